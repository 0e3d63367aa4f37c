/*
 * Builds the log viewer's dialog and connects its controls to OperationLogService. The search and
 * list actions turn the controls' state into a ListQuery, and load hands its SQL and values to the
 * grid, keyed by column bh. Delete and clear ask for confirmation, call the service, show its
 * outcome and refresh the grid. Constructing the dialog writes a log line.
 */
#include "users/ui/TFrmCzrz.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/ui/DateBox.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "users/OperationLogService.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("提示信息");

// Selected rows are drawn yellow on green and all others black on a light cream, whatever the
// cell's column.
DataGrid::CellColours logCell(const QModelIndex&, bool selected, const QPalette&)
{
    if (selected)
        return {QColor(0, 128, 0), QColor(Qt::yellow)};
    return {QColor(255, 251, 240), QColor(Qt::black)};
}

} // namespace

TFrmCzrz::TFrmCzrz(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TFrmCzrz"));
    setWindowTitle(QStringLiteral("日志管理"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("删除指定日志"), this, [this] { deleteEntry(); })
        ->setObjectName(QStringLiteral("actDelete"));
    bar->addAction(QStringLiteral("清空日志"), this, [this] { clearLog(); })
        ->setObjectName(QStringLiteral("actClear"));
    bar->addAction(QStringLiteral("日志倒排序"), this, [this] { newestFirst(); })
        ->setObjectName(QStringLiteral("actNewest"));
    bar->addAction(QStringLiteral("关闭"), this, [this] { reject(); })
        ->setObjectName(QStringLiteral("actClose"));
    layout->addWidget(bar);

    auto* criteria = new QHBoxLayout;
    auto* option = new QGroupBox(QStringLiteral("时间选项"), this);
    auto* optionLayout = new QVBoxLayout(option);
    m_useDates = new QRadioButton(QStringLiteral("选用时间"), option);
    m_useDates->setObjectName(QStringLiteral("rbUseDates"));
    m_noDates = new QRadioButton(QStringLiteral("不用时间"), option);
    m_noDates->setObjectName(QStringLiteral("rbNoDates"));
    // No dates is the starting choice, and the date group starts disabled to match; the toggled
    // connection keeps the group enabled exactly while use dates is checked.
    m_noDates->setChecked(true);
    optionLayout->addWidget(m_useDates);
    optionLayout->addWidget(m_noDates);
    criteria->addWidget(option);
    auto* dates = new QGroupBox(QStringLiteral("按时间"), this);
    auto* datesLayout = new QFormLayout(dates);
    m_start = NewDateBox(dates, "dtStart", Clock::today());
    m_end = NewDateBox(dates, "dtEnd", Clock::today());
    datesLayout->addRow(QStringLiteral("起始时间："), m_start);
    datesLayout->addRow(QStringLiteral("结束时间："), m_end);
    dates->setEnabled(false);
    criteria->addWidget(dates);
    connect(m_useDates, &QRadioButton::toggled, dates, &QWidget::setEnabled);
    auto* texts = new QGroupBox(QStringLiteral("以下支持模糊查询"), this);
    auto* textsLayout = new QFormLayout(texts);
    m_name = new QLineEdit(texts);
    m_name->setObjectName(QStringLiteral("EdtName"));
    // Both texts are limited to 20 characters here; the service applies no length limit of its
    // own.
    LimitInput(m_name, 20);
    m_action = new QLineEdit(texts);
    m_action->setObjectName(QStringLiteral("EdtAction"));
    LimitInput(m_action, 20);
    textsLayout->addRow(QStringLiteral("姓名："), m_name);
    textsLayout->addRow(QStringLiteral("操作内容："), m_action);
    criteria->addWidget(texts);
    auto* buttons = new QVBoxLayout;
    auto* find = new QPushButton(QStringLiteral("查　询"), this);
    find->setObjectName(QStringLiteral("btnSearch"));
    // Neither button is an auto default, so pressing Enter in a line edit is not taken as a click
    // on either of them.
    find->setAutoDefault(false);
    auto* all = new QPushButton(QStringLiteral("显示全部"), this);
    all->setObjectName(QStringLiteral("btnAll"));
    all->setAutoDefault(false);
    buttons->addWidget(find);
    buttons->addWidget(all);
    criteria->addLayout(buttons);
    layout->addLayout(criteria);
    m_grid->setReadOnly(true);
    // titles sort ascending, then descending, then ascending again
    m_grid->setSortRule(DataGrid::SortRule::AscendingThenDescending);
    m_grid->setCellStyle(logCell);
    layout->addWidget(m_grid, 1);
    connect(find, &QPushButton::clicked, this, &TFrmCzrz::search);
    connect(all, &QPushButton::clicked, this, &TFrmCzrz::showAll);
    // Enter in the name moves to the action; Enter in the action searches
    connect(m_name, &QLineEdit::returnPressed, m_action, qOverload<>(&QWidget::setFocus));
    ListScreenKeys::install(this)->addSearch(m_action, find);
    // The opening is logged in the constructor, so creating the dialog writes the line even if it
    // is never shown.
    OperationLogService::logOpened();
}

void TFrmCzrz::load(const QString& sql, const QVariantList& values)
{
    // bh is passed as the key column; deleteEntry reads it back through currentValue to learn
    // which entry to delete.
    m_grid->setQuery(sql, values, OperationLogService::columns(), QStringLiteral("bh"));
}

void TFrmCzrz::search()
{
    OperationLogService::Criteria c;
    c.useDates = m_useDates->isChecked();
    c.start = m_start->date();
    c.end = m_end->date();
    c.name = m_name->text();
    c.action = m_action->text();
    ServiceOutcome refusal;
    const auto q = OperationLogService::search(c, &refusal);
    if (!q) {
        ShowOutcome(refusal);
        // Only the refusal for a missing criterion names a focus, and it is the name field; the
        // refusal for reversed dates leaves focus where it is.
        if (refusal.focus == QLatin1String("name"))
            m_name->setFocus();
        return;
    }
    load(q->sql, q->values);
}

void TFrmCzrz::showAll()
{
    const auto q = OperationLogService::all();
    load(q.sql, q.values);
}

void TFrmCzrz::newestFirst()
{
    const auto q = OperationLogService::newestFirst();
    load(q.sql, q.values);
}

void TFrmCzrz::deleteEntry()
{
    const qint64 entry =
        m_grid->currentRow() < 0 ? 0 : m_grid->currentValue(QStringLiteral("bh")).toLongLong();
    if (entry == 0) {
        ShowMessageBox(QStringLiteral("请选择要删除的日志记录！"), Caption,
                       PromptIcon::Information);
        showAll();
        return;
    }
    // an audit record: the entry goes only when the operator confirms
    if (ShowMessageBox(QStringLiteral("你确认删除编号为 %1 的日志记录吗？").arg(entry), Caption,
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    // The row is saved before the delete so the selection can stay in place. After the refresh it
    // is clamped to the last row, so deleting index 4 of 5 rows selects the new last row, index 3.
    const int row = m_grid->currentRow();
    const ServiceOutcome removed = OperationLogService::remove(entry);
    ShowOutcome(removed);
    m_grid->refresh();
    m_grid->setCurrentRow(std::min(row, m_grid->model()->totalRows() - 1));
}

void TFrmCzrz::clearLog()
{
    if (ShowMessageBox(QStringLiteral("你确认清空所有日志记录吗？"), Caption,
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    const ServiceOutcome cleared = OperationLogService::clear();
    // The grid has columns only once a query has been loaded. Before any search the clear still
    // runs and reports its outcome, but the grid is not refreshed.
    if (m_grid->model()->columnCount() > 0)
        m_grid->refresh();
    ShowOutcome(cleared);
}
