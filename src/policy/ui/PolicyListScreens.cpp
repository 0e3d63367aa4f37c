/*
 * Builds the three policy list dialogs: the yearly parameters, the deductibles and the ratio
 * bands. Each reloads its grid from a service's listSql when shown, passes adds, deletes and
 * changes to that service, and shows the outcome it returns. Row editing opens a separate dialog
 * on the current row, and the grid is refreshed only when that dialog is accepted. The two table
 * screens share one layout, built by buildTablePanel: a settings group above the grid.
 */
#include "policy/ui/PolicyListScreens.h"

#include "base/ui/CharacterFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "grid/ui/DataGrid.h"
#include "policy/DeductibleService.h"
#include "policy/RatioBandService.h"
#include "policy/YearParameterService.h"
#include "policy/ui/PolicyRowDialogs.h"
#include "policy/ui/TNdxtcsManage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Kept out of QDialog's default-button handling, so pressing Enter in an edit presses none of
    // these buttons.
    b->setAutoDefault(false);
    return b;
}

QString numberText(const QVariant& v)
{
    // Null shows as empty; 'g' with 15 significant digits shows 10000 as "10000" and 0.85 as
    // "0.85", with no trailing zeros.
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
}

bool askDelete(const char* question)
{
    return ShowMessageBox(QString::fromUtf8(question), QStringLiteral("提示"),
                          PromptIcon::Information,
                          PromptButton::Ok | PromptButton::Cancel) == PromptButton::Ok;
}

// The layout both policy tables share: a settings group (expense type, value edits, add and
// delete) above the list.
struct TablePanel
{
    QComboBox* type;
    QPushButton* add;
    QPushButton* remove;
    DataGrid* grid;
};

TablePanel buildTablePanel(QDialog* d, const char* title,
                           const QList<std::pair<const char*, QLineEdit*>>& edits,
                           const char* addCaption)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), d);
    TablePanel p{new QComboBox(group), button(group, "Button1", addCaption),
                 button(group, "Button2", "删除"), new DataGrid(d)};
    p.type->setObjectName(QStringLiteral("cbFylx"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("费用类型："), group));
    row->addWidget(p.type);
    // Each value edit is reparented into the group and placed after its label, in the order given.
    for (const auto& [label, edit] : edits) {
        edit->setParent(group);
        row->addWidget(new QLabel(QString::fromUtf8(label), group));
        row->addWidget(edit);
    }
    row->addWidget(p.add);
    row->addWidget(p.remove);
    // Installs the dialog's top layout, so this runs once per dialog, before any other layout is
    // set on d.
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(group);
    layout->addWidget(p.grid);
    return p;
}

QLineEdit* valueEdit(const char* name, int maxLength, const QString& allowed)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 skips LimitInput, as the deductible amount edit does.
    if (maxLength > 0)
        LimitInput(e, maxLength);
    CharacterFilter::install(e, allowed);
    return e;
}

// Shows the outcome of an add, focuses the refused field and refreshes the list when done.
void finishAdd(const ServiceOutcome& outcome, const QHash<QString, QLineEdit*>& fields,
               DataGrid* grid)
{
    ShowOutcome(outcome);
    // A refusal that names a mapped field moves the focus there; an empty or unknown name finds
    // nothing, and the focus stays where it was.
    if (QLineEdit* e = fields.value(outcome.focus))
        e->setFocus();
    // The grid reloads only after a successful add; on a refusal the typed text is left in place
    // for correction.
    if (outcome.ok)
        grid->refresh();
}
} // namespace

TNdxtcs::TNdxtcs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNdxtcs"));
    setWindowTitle(QStringLiteral("年度参数管理"));
    resize(560, 420);
    auto* group = new QGroupBox(QStringLiteral("年度列表"), this);
    m_grid = new DataGrid(group);
    (new QVBoxLayout(group))->addWidget(m_grid);
    auto* fields = new QHBoxLayout;
    // The four read-only edits mirror the selected row; their order must match the field list in
    // showCurrent.
    for (const char* label : {"系统年度", "门诊支付限额", "住院支付限额", "门诊报销比例"}) {
        auto* e = new QLineEdit(this);
        e->setEnabled(false);
        fields->addWidget(new QLabel(QString::fromUtf8(label), this));
        fields->addWidget(e);
        m_current << e;
    }
    auto* insert = button(this, "btnInsert", "添加");
    auto* update = button(this, "btnUpdate", "修改");
    auto* exit = button(this, "btnExit", "返回");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(update);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(insert, &QPushButton::clicked, this, &TNdxtcs::insertYear);
    connect(update, &QPushButton::clicked, this, &TNdxtcs::updateYear);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &DataGrid::rowActivated, this, &TNdxtcs::updateYear);
    connect(m_grid, &DataGrid::currentRowChanged, this, &TNdxtcs::showCurrent);
    // Enter on a focused button presses it; Esc does not close the list
    ListScreenKeys::install(this);
}

void TNdxtcs::showEvent(QShowEvent* event)
{
    // always fresh when shown; titles sort ascending, then descending
    m_grid->setSortRule(DataGrid::SortRule::AscendingThenDescending);
    m_grid->setQuery(YearParameterService::listSql(), {}, YearParameterService::columns(),
                     QStringLiteral("xtnd"));
    QDialog::showEvent(event);
}

void TNdxtcs::showCurrent(int row)
{
    // Same order as the edits built in the constructor; a row of −1 (no selection) clears them
    // all.
    const char* fields[] = {"xtnd", "mzzfxe", "zyzfxe", "mzbl"};
    for (int i = 0; i < m_current.size(); ++i)
        m_current[i]->setText(
            row < 0 ? QString()
                    : numberText(m_grid->model()->value(row, QString::fromLatin1(fields[i]))));
}

void TNdxtcs::insertYear()
{
    // The add dialog starts with an empty entry, and the grid reloads only when the dialog is
    // accepted.
    TNdxtcsManage dialog(TNdxtcsManage::Mode::Add, {}, this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->refresh();
}

void TNdxtcs::updateYear()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    auto v = [&](const char* f) {
        return numberText(m_grid->model()->value(row, QString::fromLatin1(f)));
    };
    // The row's values are passed as text in the order year, outpatient limit, general limit,
    // ratio.
    TNdxtcsManage dialog(TNdxtcsManage::Mode::Modify,
                         {v("xtnd"), v("mzzfxe"), v("zyzfxe"), v("mzbl")}, this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->refresh();
}

TfrmQfbz::TfrmQfbz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmQfbz"));
    setWindowTitle(QStringLiteral("起付标准设置"));
    resize(520, 400);
    // No length limit here, only decimal characters; an empty amount is refused by the service.
    m_amount = valueEdit("edtQfbz", 0, CharacterFilter::Decimal);
    const TablePanel p =
        buildTablePanel(this, "起付标准设置", {{"起付标准：", m_amount}}, "设置起付标准");
    m_type = p.type;
    // The type list is filled once, at construction, unlike the ratio screen, which refills it on
    // each show.
    m_type->addItems(DeductibleService::expenseTypes());
    m_grid = p.grid;
    connect(p.add, &QPushButton::clicked, this, &TfrmQfbz::add);
    connect(p.remove, &QPushButton::clicked, this, &TfrmQfbz::remove);
    connect(m_grid, &DataGrid::rowActivated, this, &TfrmQfbz::editRow);
    ListScreenKeys::install(this);
}

void TfrmQfbz::showEvent(QShowEvent* event)
{
    m_type->setCurrentIndex(0);
    m_grid->setQuery(DeductibleService::listSql(), {},
                     {GridColumn::integer("bh", "编号", 60), GridColumn::text("fylx", "费用类型"),
                      GridColumn::integer("qfbz", "起付标准")},
                     QStringLiteral("bh"));
    QDialog::showEvent(event);
}

void TfrmQfbz::add()
{
    // Only the amount field is mapped, so a refusal naming it moves the focus there.
    finishAdd(DeductibleService::add(m_type->currentText(), m_amount->text()),
              {{DeductibleService::AmountField, m_amount}}, m_grid);
}

void TfrmQfbz::remove()
{
    // Needs a selected row and a confirmed prompt; the deletion goes by the row's fylx, since a
    // type has at most one deductible.
    if (m_grid->currentRow() < 0 || !askDelete("确定要删除此种起付标准类型吗？"))
        return;
    const ServiceOutcome outcome =
        DeductibleService::remove(m_grid->currentValue(QStringLiteral("fylx")).toString());
    ShowOutcome(outcome);
    // The grid reloads whatever the outcome, so after a failed delete it still shows the table as
    // it now is.
    m_grid->refresh();
}

void TfrmQfbz::editRow()
{
    if (m_grid->currentRow() < 0)
        return;
    // The row dialog gets the row's number, type and amount, and the grid reloads only if the
    // dialog is accepted.
    Tfrmsetqfbz dialog(m_grid->currentValue(QStringLiteral("bh")).toInt(),
                       m_grid->currentValue(QStringLiteral("fylx")).toString(),
                       m_grid->currentValue(QStringLiteral("qfbz")).toInt(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->refresh();
}

Tfrmbxbl::Tfrmbxbl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmbxbl"));
    setWindowTitle(QStringLiteral("报销比例设置"));
    resize(620, 400);
    // These limits match the service's checks: eight digits for the bound and four characters for
    // the ratio.
    m_bound = valueEdit("edtZfje", 8, CharacterFilter::Digits);
    m_ratio = valueEdit("edtZfbl", 4, CharacterFilter::Decimal);
    const TablePanel p = buildTablePanel(
        this, "报销参数", {{"医疗费用：", m_bound}, {"报销比例：", m_ratio}}, "设置报销比例");
    m_type = p.type;
    m_grid = p.grid;
    connect(p.add, &QPushButton::clicked, this, &Tfrmbxbl::add);
    connect(p.remove, &QPushButton::clicked, this, &Tfrmbxbl::remove);
    connect(m_grid, &DataGrid::rowActivated, this, &Tfrmbxbl::editRow);
    ListScreenKeys::install(this);
}

void Tfrmbxbl::showEvent(QShowEvent* event)
{
    // Cleared and refilled on each show, so the types follow fylx as it is now, with the first one
    // selected.
    m_type->clear();
    m_type->addItems(RatioBandService::expenseTypes());
    m_type->setCurrentIndex(0);
    m_grid->setQuery(RatioBandService::listSql(), {},
                     {GridColumn::text("fylx", "费用类型"), GridColumn::integer("zfje", "医疗费用"),
                      GridColumn::number("zfbl", "报销比例")},
                     QStringLiteral("fylx, zfje"));
    QDialog::showEvent(event);
}

void Tfrmbxbl::add()
{
    // Both fields are mapped, so an empty bound or ratio puts the focus on its edit.
    finishAdd(RatioBandService::add(m_type->currentText(), m_bound->text(), m_ratio->text()),
              {{RatioBandService::BoundField, m_bound}, {RatioBandService::RatioField, m_ratio}},
              m_grid);
}

void Tfrmbxbl::remove()
{
    if (m_grid->currentRow() < 0 || !askDelete("确定要删除此种报销比例吗？"))
        return;
    // Type, bound and ratio together name the band, so changeOneBand removes exactly one row even
    // when a twin shares all three.
    const ServiceOutcome outcome =
        RatioBandService::remove(m_grid->currentValue(QStringLiteral("fylx")).toString(),
                                 m_grid->currentValue(QStringLiteral("zfje")).toInt(),
                                 m_grid->currentValue(QStringLiteral("zfbl")).toDouble());
    ShowOutcome(outcome);
    // The grid reloads whatever the outcome, so a band already changed elsewhere shows its current
    // state.
    m_grid->refresh();
}

void Tfrmbxbl::editRow()
{
    if (m_grid->currentRow() < 0)
        return;
    // The row dialog gets the band's type, bound and ratio, which identify the row when it saves.
    Tfrmsetbxbl dialog(m_grid->currentValue(QStringLiteral("fylx")).toString(),
                       m_grid->currentValue(QStringLiteral("zfje")).toInt(),
                       m_grid->currentValue(QStringLiteral("zfbl")).toDouble(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->refresh();
}
