/*
 * Builds the general reimbursement screen on top of VoucherScreen: search by ID number, an
 * expense-type list at the front of the locate row, boxes for the person, and editable department,
 * doctor and diagnosis fields. The session reads the chosen type through expenseType, and
 * buttonsUpdated disables the list whenever the session locks it. showHeaderFields and headerInput
 * move the three header texts between the boxes and VoucherHeaderInput. headerField maps a zyzz
 * column to its box, and enterInHeader walks Enter through hospital, department, doctor, diagnosis
 * and date.
 */
#include "vouchers/ui/TfrmZybx.h"

#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "grid/ui/DataGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfrmZybx::TfrmZybx(QWidget* parent)
    : VoucherScreen({VoucherKind::General,
                     "TfrmZybx",
                     "医疗费用报销",
                     "edtSfzh",
                     "身份证号",
                     20,
                     VoucherSession::SearchBy::IdNumber,
                     "dtpRysj",
                     "费用明细录入",
                     "费用报销",
                     "医疗信息",
                     // the self-paid cost is kept but not shown
                     {{"ylfy", "总医疗费用", "edtZylfy"},
                      {"zffy", "自费金额", "edtZffy", false},
                      {"ylzf", "乙类自付", "edtYlzf"},
                      {"zff", "比例自付", "edtBlzf"},
                      {"bxfy", "报销金额", "edtBxje"},
                      {"zfje", "自付金额", "edtZfje"}},
                     true,
                     false},
                    parent)
{
    resize(1000, 720);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbFylx"));
    // Both widgets are inserted at position 0, the label last, so the label ends up in front of
    // the list at the start of the row.
    m_locateRow->insertWidget(0, m_type);
    m_locateRow->insertWidget(0, label("费用类型"));

    m_name = box("edtXm", false);
    m_category = box("edtRylb", false);
    m_birth = box("edtCssj", false);
    m_startYear = box("edtGl", false);
    m_hospitalType = box("edtYylx", false);
    m_department = box("edtKs", true);
    m_doctor = box("edtYs", true);
    m_diagnosis = box("edtRyzd", true);
    m_previous = box("edtYwzf", false);
    // the fields are capped at their columns' widths
    for (const auto& [edit, column] :
         {std::pair{m_department, "ks"}, std::pair{m_doctor, "ys"}, std::pair{m_diagnosis, "ryzd"}})
        LimitInput(
            edit,
            Schema::table(QStringLiteral("zyzz"))->column(QString::fromLatin1(column))->width);
    const QList<std::pair<const char*, QWidget*>> fields = {
        {"姓    名", m_name},      {"人员类别", m_category}, {"出生时间", m_birth},
        {"参保年份", m_startYear}, {"医院名称", m_hospital}, {"医院类型", m_hospitalType},
        {"科   室", m_department}, {"医    师", m_doctor},   {"病情诊断", m_diagnosis},
        {"费用时间", m_date},      {"以往自付", m_previous}};
    placeFields(fields, 8);
    setTabOrder(m_hospital, m_department);
    setTabOrder(m_department, m_doctor);
    setTabOrder(m_doctor, m_diagnosis);
    setTabOrder(m_diagnosis, m_date);
    // The type box shows the item data of the selected hospital. Index -1 (no hospital selected)
    // clears it.
    connect(m_hospital, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_hospitalType->setText(i < 0 ? QString() : m_hospital->itemData(i).toString());
    });
    finishLayout();
    try {
        m_type->addItems(VoucherSession::expenseTypes());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
    // With no types, -1 leaves nothing chosen, and expenseType then returns an empty text.
    m_type->setCurrentIndex(m_type->count() > 0 ? 0 : -1);
    // The zfbl column of the lines grid is hidden on this screen.
    linesGrid()->setColumnVisible(linesGrid()->model()->columnOf(QStringLiteral("zfbl")), false);
}

QString TfrmZybx::expenseType() const
{
    return m_type->currentText();
}

void TfrmZybx::buttonsUpdated()
{
    // The list follows the session's lock, so the type cannot change while a voucher is being
    // worked on.
    m_type->setEnabled(!m_session.expenseTypeLocked());
}

QList<std::pair<QLineEdit*, QString>> TfrmZybx::personFields(const VoucherPerson& p) const
{
    return {{m_name, p.xm},
            {m_category, p.rylb},
            {m_birth, p.cssj.left(10)},
            {m_startYear, QString::number(p.startYear)},
            {m_previous, p.previous.toText()}};
}

void TfrmZybx::showHeaderFields(const VoucherHeaderInput& h)
{
    m_department->setText(h.department);
    m_doctor->setText(h.doctor);
    m_diagnosis->setText(h.diagnosis);
    // Only a reopened voucher brings its own expense type. For a new one the operator's choice
    // stays, and a type missing from the list leaves the selection as it was.
    if (m_session.reopened())
        m_type->setCurrentText(m_session.expenseType());
}

VoucherHeaderInput TfrmZybx::headerInput() const
{
    // Only the three text fields are filled here. Hospital and date are left empty in this value.
    VoucherHeaderInput in;
    in.department = m_department->text();
    in.doctor = m_doctor->text();
    in.diagnosis = m_diagnosis->text();
    return in;
}

QWidget* TfrmZybx::headerField(const QString& column) const
{
    const QHash<QString, QWidget*> fields = {{QStringLiteral("ks"), m_department},
                                             {QStringLiteral("ys"), m_doctor},
                                             {QStringLiteral("ryzd"), m_diagnosis}};
    // A column other than ks, ys or ryzd gives nullptr.
    return fields.value(column);
}

// Enter moves one field forward through the header. For any other widget it returns false.
bool TfrmZybx::enterInHeader(QWidget* w)
{
    if (w == m_hospital)
        m_department->setFocus();
    else if (w == m_department)
        m_doctor->setFocus();
    else if (w == m_doctor)
        m_diagnosis->setFocus();
    else if (w == m_diagnosis)
        m_date->setFocus();
    else
        return false;
    return true;
}
