/*
 * Provides one list dialog for any code table described by a CodeTable, the three concrete screens
 * that each pass their own table, and the dialog that adds or modifies a single entry. The screen
 * fills its grid from CodeTableService. It opens CodeTableDialog with key 0 to add, or with the
 * current row's key, name and ms to modify, and refreshes the grid after an accepted dialog.
 * Deleting first asks the service whether the name is in use, then asks the operator, then removes
 * the entry by key. Both classes keep a reference to the CodeTable, which must outlive them.
 */
#include "refdata/ui/CodeTableScreens.h"

#include "base/Prompter.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "grid/ui/DataGrid.h"
#include "refdata/CodeTableService.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("提示信息");

// This style is used only when the table asks for painted cells. Selected cells take one fixed
// colour pair and all other cells another; the index and palette are not used.
DataGrid::CellColours creamCell(const QModelIndex&, bool selected, const QPalette&)
{
    if (selected)
        return {QColor(0, 128, 0), QColor(255, 255, 0)};
    return {QColor(255, 251, 240), QColor(Qt::black)};
}

// Returns the maximum length for an edit, taken from the schema's width for that column of that
// table.
int widthOf(const QString& table, const QString& column)
{
    return Schema::table(table)->column(column)->width;
}
} // namespace

CodeTableScreen::CodeTableScreen(const CodeTable& table, QWidget* parent)
    : QDialog(parent), m_table(table), m_grid(new DataGrid(this))
{
    // The toolbar actions and the grid get fixed object names, so they can be found by name.
    setObjectName(table.screenClass);
    setWindowTitle(table.screenCaption);
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("添加"), this, [this] { addEntry(); })
        ->setObjectName(QStringLiteral("actAdd"));
    bar->addAction(QStringLiteral("删除"), this, [this] { deleteEntry(); })
        ->setObjectName(QStringLiteral("actDelete"));
    bar->addAction(QStringLiteral("修改"), this, [this] { modifyEntry(); })
        ->setObjectName(QStringLiteral("actModify"));
    bar->addAction(QStringLiteral("关闭"), this, [this] { reject(); })
        ->setObjectName(QStringLiteral("actClose"));
    layout->addWidget(bar);
    m_grid->setObjectName(QStringLiteral("dbg1"));
    m_grid->setReadOnly(true);
    // titles sort ascending, then descending, then ascending again
    m_grid->setSortRule(DataGrid::SortRule::AscendingThenDescending);
    if (table.paintedCells)
        m_grid->setCellStyle(creamCell);
    layout->addWidget(m_grid);
    // Activating a row opens the same modify dialog as the 修改 action.
    connect(m_grid, &DataGrid::rowActivated, this, &CodeTableScreen::modifyEntry);
    ListScreenKeys::install(this);
    // The grid is filled before the opening of the screen is logged.
    reload();
    CodeTableService::logOpened(table);
}

void CodeTableScreen::reload()
{
    const auto q = CodeTableService::list(m_table);
    m_grid->setQuery(q.sql, q.values, CodeTableService::columns(m_table), m_table.keyColumn);
}

void CodeTableScreen::addEntry()
{
    // Key 0 with an empty name and description makes the dialog an add. The grid is reread only
    // when the dialog was accepted.
    CodeTableDialog dialog(m_table, 0, {}, {}, this);
    if (dialog.exec() == QDialog::Accepted)
        m_grid->refresh();
}

void CodeTableScreen::modifyEntry()
{
    // With no current row, or a row whose key reads as 0, the key stays 0 and a warning is shown
    // instead of the dialog.
    const qint64 key =
        m_grid->currentRow() < 0 ? 0 : m_grid->currentValue(m_table.keyColumn).toLongLong();
    if (key == 0) {
        ShowMessageBox(QStringLiteral("没有选择记录！"), Caption, PromptIcon::Warning);
        return;
    }
    // The row index is taken before the refresh, so the cursor can return to the same position
    // afterwards.
    const int row = m_grid->currentRow();
    CodeTableDialog dialog(m_table, key, m_grid->currentValue(m_table.nameColumn).toString(),
                           m_grid->currentValue(QStringLiteral("ms")).toString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_grid->refresh();
    m_grid->setCurrentRow(row);
}

void CodeTableScreen::deleteEntry()
{
    // Returns silently on an empty grid or when there is no current row, unlike modifyEntry, which
    // warns.
    if (m_grid->model()->totalRows() == 0 || m_grid->currentRow() < 0)
        return;
    // the key and name of the current row, wherever the operator moved their columns
    const qint64 key = m_grid->currentValue(m_table.keyColumn).toLongLong();
    const QString name = m_grid->currentValue(m_table.nameColumn).toString().trimmed();
    try {
        // The usage check runs before the question, so the operator is never asked to confirm a
        // delete that cannot happen. A database error during the check is shown and stops the
        // delete.
        const ServiceOutcome unused = CodeTableService::checkUnused(m_table, name);
        if (!unused.ok) {
            ShowOutcome(unused);
            return;
        }
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
        return;
    }
    if (ShowMessageBox(CodeTableService::deleteQuestion(m_table, name), Caption,
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    // The outcome message is shown whether or not the delete succeeded; the grid is refreshed only
    // on success.
    const ServiceOutcome removed = CodeTableService::remove(m_table, key);
    if (removed.ok)
        m_grid->refresh();
    ShowOutcome(removed);
}

// The three screens differ only in the CodeTable they pass to the base class.
TFrmKhlxgl::TFrmKhlxgl(QWidget* parent) : CodeTableScreen(CodeTable::personCategories(), parent) {}

TFrmyylxgl::TFrmyylxgl(QWidget* parent) : CodeTableScreen(CodeTable::hospitalTypes(), parent) {}

TFrmfylxgl::TFrmfylxgl(QWidget* parent) : CodeTableScreen(CodeTable::expenseTypes(), parent) {}

CodeTableDialog::CodeTableDialog(const CodeTable& table, qint64 key, const QString& name,
                                 const QString& description, QWidget* parent)
    : QDialog(parent), m_table(table), m_key(key), m_name(new QLineEdit(name.trimmed(), this)),
      m_description(new QLineEdit(description.trimmed(), this))
{
    setObjectName(table.dialogClass);
    // Key 0 gives the 添加 title and any other key gives 修改, each followed by the table's word. The
    // number box stays empty for a new entry.
    setWindowTitle((key == 0 ? QStringLiteral("添加") : QStringLiteral("修改")) + table.word);
    auto* number = new QLineEdit(key == 0 ? QString() : QString::number(key), this);
    number->setObjectName(QStringLiteral("EdtBh"));
    number->setEnabled(false);
    m_name->setObjectName(QStringLiteral("EdtName"));
    // Both edits are limited to their column widths in the table's schema.
    LimitInput(m_name, widthOf(table.table, table.nameColumn));
    m_description->setObjectName(QStringLiteral("EdtMs"));
    LimitInput(m_description, widthOf(table.table, QStringLiteral("ms")));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编   号"), number);
    form->addRow(table.nameLabel, m_name);
    form->addRow(QStringLiteral("描   述"), m_description);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    m_ok = AddDialogButtons(this, layout, QStringLiteral("取 消"), QStringLiteral("确 定")).ok;
    connect(m_ok, &QPushButton::clicked, this, &CodeTableDialog::confirm);
    // The size is fixed: the width is at least 320, and the height comes from the layout's size
    // hint.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void CodeTableDialog::showEvent(QShowEvent* event)
{
    // Logs the window title each time the dialog is shown, then starts the operator in the name
    // field.
    WriteOperationLog(windowTitle());
    m_name->setFocus();
    QDialog::showEvent(event);
}

void CodeTableDialog::confirm()
{
    // Key 0 adds and any other key modifies that entry. On failure the dialog stays open. Focus
    // goes to the description when the outcome names "description", otherwise to the name.
    const ServiceOutcome stored =
        m_key == 0
            ? CodeTableService::add(m_table, m_name->text(), m_description->text())
            : CodeTableService::modify(m_table, m_key, m_name->text(), m_description->text());
    if (stored.ok) {
        accept();
        return;
    }
    ShowOutcome(stored);
    (stored.focus == QLatin1String("description") ? m_description : m_name)->setFocus();
}
