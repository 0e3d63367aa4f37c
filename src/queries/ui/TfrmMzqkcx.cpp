/*
 * Builds the outpatient voucher query on the shared query screen. The constructor adds a position
 * box, a category lookup and a by-date switch to the base screen's panel next to the base's own
 * fields, then calls finish and adds a close button. The category lookup is read from the database
 * only on the first show, with a blank first entry. criteria() takes the base criteria and adds
 * the three extra fields to them. The two overrides supply the outpatient print template names and
 * open the outpatient lines dialog.
 */
#include "queries/ui/TfrmMzqkcx.h"

#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "queries/ui/TfrmMzmxqkcx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmMzqkcx::TfrmMzqkcx(QWidget* parent)
    : VoucherQueryScreen(VoucherKind::Outpatient,
                         VoucherQueryService::layoutSection(VoucherKind::Outpatient), parent),
      m_position(new QLineEdit(this)), m_category(new QComboBox(this)),
      m_byDate(new QCheckBox(QStringLiteral("是否按时间查询"), this))
{
    setObjectName(QStringLiteral("TfrmMzqkcx"));
    setWindowTitle(QStringLiteral("门诊情况查询"));
    m_position->setObjectName(QStringLiteral("Edit3"));
    LimitInput(m_position, 20);
    m_category->setObjectName(QStringLiteral("DBLookupComboboxEh3"));
    m_byDate->setObjectName(QStringLiteral("CheckBox2"));

    place(0, 0, QStringLiteral("编        号："), numberEdit());
    place(0, 1, QStringLiteral("姓        名："), nameEdit());
    place(0, 2, QStringLiteral("职        位："), m_position);
    place(1, 0, QStringLiteral("单位编号："), unitNumberEdit());
    place(1, 1, QStringLiteral("单位名称："), unitLookup());
    place(1, 2, QStringLiteral("医院名称："), hospitalLookup());
    place(2, 0, QStringLiteral("人员类别："), m_category);
    m_panel->addWidget(m_byDate, 2, 3);
    m_panel->addWidget(unsettledBox(), 2, 5);
    place(3, 0, QStringLiteral("开始时间："), fromDate());
    place(3, 1, QStringLiteral("结束时间："), toDate());

    finish({QStringLiteral("N1"), QStringLiteral("N3"), QStringLiteral("N2")});
    auto* close = addButton("BtnClose", QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    grid()->setFrozenColumns(VoucherQueryService::frozenColumns(VoucherKind::Outpatient));
}

void TfrmMzqkcx::showEvent(QShowEvent* event)
{
    VoucherQueryScreen::showEvent(event);
    // Fill only on the first show, so showing the screen again keeps the user's chosen category.
    if (m_filled)
        return;
    m_filled = true;
    try {
        m_category->clear();
        // The blank entry comes first and is current after filling, so by default the criteria
        // carry an empty category.
        m_category->addItem(QString());
        m_category->addItems(VoucherQueryService::categories());
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
}

VoucherCriteria TfrmMzqkcx::criteria() const
{
    VoucherCriteria c = VoucherQueryScreen::criteria();
    c.position = m_position->text();
    c.category = m_category->currentText();
    c.byDate = m_byDate->isChecked();
    return c;
}

QString TfrmMzqkcx::voucherTemplate(bool withLines) const
{
    return withLines ? QStringLiteral("门诊单据2.rmf") : QStringLiteral("门诊单据.rmf");
}

void TfrmMzqkcx::openLines(qint64 lsh)
{
    // A modal dialog on the stack: exec blocks until it closes, and the dialog is destroyed when
    // this method returns.
    TfrmMzmxqkcx lines(lsh, this);
    lines.exec();
}
