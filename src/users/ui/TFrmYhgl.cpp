/*
 * Builds the operator list dialog: a toolbar of actions, two search boxes and a read-only grid.
 * The grid's query is kept in a function-local static, so the next opening of the screen in the
 * same run shows the last search again. Every search goes through load, which records the query
 * and then hands it to the grid keyed on idbh. The actions read the selected operator through
 * currentNumber and currentName, where 0 means no selection. They open the matching dialog modally
 * and refresh the grid only when that dialog reports a change.
 */
#include "users/ui/TFrmYhgl.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "users/UserService.h"
#include "users/ui/TFrmqxfp.h"
#include "users/ui/UserDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Title of every prompt this screen shows.
const QString Caption = QStringLiteral("提示信息");

// The list's query for the rest of the run (the first opening lists everyone).
UserService::ListQuery& listQuery()
{
    // Initialised on the first call only; after that load overwrites it with each query, and
    // resetForNewRun puts the first-opening query back.
    static UserService::ListQuery q = UserService::everyone();
    return q;
}

// Cream cells; the selected row dark green with yellow text.
DataGrid::CellColours userCell(const QModelIndex&, bool selected, const QPalette&)
{
    // The grid calls this for each cell; only the selection flag matters, and the index and
    // palette are ignored.
    if (selected)
        return {QColor(0, 128, 0), QColor(Qt::yellow)};
    return {QColor(255, 251, 240), QColor(Qt::black)};
}
} // namespace

void TFrmYhgl::resetForNewRun()
{
    listQuery() = UserService::everyone();
}

TFrmYhgl::TFrmYhgl(QWidget* parent)
    : QDialog(parent), m_grid(new DataGrid(this)), m_pinyin(new QLineEdit(this)),
      m_name(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFrmYhgl"));
    setWindowTitle(QStringLiteral("用户信息"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    // Adds a toolbar action with an object name and connects it to the slot; the lambda captures
    // the toolbar by reference and is only used inside this constructor.
    auto action = [&](const char* text, const char* name, auto slot) {
        bar->addAction(QString::fromUtf8(text), this, slot)
            ->setObjectName(QString::fromLatin1(name));
    };
    action("添加用户", "actAdd", [this] { addUsers(); });
    action("删除用户", "actDelete", [this] { deleteUser(); });
    action("修改用户信息", "actEdit", [this] { editUser(); });
    action("修改用户密码", "actPassword", [this] { changePassword(); });
    action("打印", "actPrint", [this] { print(); });
    action("权限分配", "actRights", [this] { assignRights(); });
    action("关闭", "actClose", [this] { reject(); });
    layout->addWidget(bar);
    auto* search = new QHBoxLayout;
    m_pinyin->setObjectName(QStringLiteral("EdtPybm"));
    m_name->setObjectName(QStringLiteral("EdtXm"));
    search->addWidget(new QLabel(QStringLiteral("拼音编码："), this));
    search->addWidget(m_pinyin);
    search->addWidget(new QLabel(QStringLiteral("姓名："), this));
    search->addWidget(m_name);
    // autoDefault is turned off so that pressing Enter in a search box cannot press this button as
    // the dialog's default.
    auto* all = new QPushButton(QStringLiteral("显示全部"), this);
    all->setObjectName(QStringLiteral("btnAll"));
    all->setAutoDefault(false);
    search->addWidget(all);
    layout->addLayout(search);
    m_grid->setReadOnly(true);
    // titles sort ascending, then descending, then ascending again
    m_grid->setSortRule(DataGrid::SortRule::AscendingThenDescending);
    m_grid->setCellStyle(userCell);
    layout->addWidget(m_grid);
    // each search runs as its box changes, using only its own box
    connect(m_pinyin, &QLineEdit::textChanged, this, &TFrmYhgl::searchByPinyin);
    connect(m_name, &QLineEdit::textChanged, this, &TFrmYhgl::searchByName);
    // Lists every operator but the administrator, which is a different query from
    // UserService::everyone() used at the first opening.
    connect(all, &QPushButton::clicked, this, &TFrmYhgl::showAll);
    connect(m_grid, &DataGrid::rowActivated, this, &TFrmYhgl::editUser);
    ListScreenKeys::install(this);

    // Lists whatever query load recorded last in this run, so reopening the screen repeats the
    // previous search.
    load(listQuery().sql, listQuery().values);
    UserService::logOpened();
    m_grid->restoreLayout(QStringLiteral("list.ini"), QStringLiteral("yhgl"));
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), QStringLiteral("yhgl"));
}

void TFrmYhgl::load(const QString& sql, const QVariantList& values)
{
    // Recorded before the grid runs it, so the next TFrmYhgl opens with this same query.
    listQuery() = {sql, values};
    m_grid->setQuery(sql, values, UserService::columns(), QStringLiteral("idbh"));
}

qint64 TFrmYhgl::currentNumber() const
{
    // 0 stands for no selection: the grid has no current row, or the value is invalid or not a
    // number, since toLongLong then gives 0. Every action checks for it.
    return m_grid->currentRow() < 0 ? 0 : m_grid->currentValue(QStringLiteral("idbh")).toLongLong();
}

QString TFrmYhgl::currentName() const
{
    return m_grid->currentValue(QStringLiteral("xm")).toString().trimmed();
}

void TFrmYhgl::searchByPinyin()
{
    // Only the pinyin box is used; the name box keeps its text but no longer filters the list.
    const auto q = UserService::byPinyin(m_pinyin->text());
    load(q.sql, q.values);
}

void TFrmYhgl::searchByName()
{
    const auto q = UserService::byName(m_name->text());
    load(q.sql, q.values);
}

void TFrmYhgl::showAll()
{
    const auto q = UserService::allButAdministrator();
    load(q.sql, q.values);
}

void TFrmYhgl::addUsers()
{
    TFrmyhtj dialog(this);
    dialog.exec();
    // Refreshes only when at least one operator was added; TFrmyhtj stays open across additions
    // and counts them.
    if (dialog.added() > 0)
        m_grid->refresh();
}

void TFrmYhgl::deleteUser()
{
    const int rows = m_grid->model()->totalRows();
    // Nothing happens when the list is empty or no row is current.
    if (rows == 0 || currentNumber() == 0)
        return;
    // A one-row list goes straight to UserService::remove with the row count, and only its outcome
    // is shown; the grid is left as it is.
    if (rows == 1) {
        ShowOutcome(UserService::remove(currentNumber(), currentName(), rows));
        return;
    }
    if (ShowMessageBox(QStringLiteral("您确认删除指定的用户: ") + currentName() +
                           QStringLiteral(" ？"),
                       Caption, PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    // The row count goes to the service here as well. The grid is refreshed only on success, and
    // the outcome is shown either way.
    const ServiceOutcome removed = UserService::remove(currentNumber(), currentName(), rows);
    if (removed.ok)
        m_grid->refresh();
    ShowOutcome(removed);
}

void TFrmYhgl::editUser()
{
    if (currentNumber() == 0) {
        ShowMessageBox(QStringLiteral("没有选择记录！"), Caption, PromptIcon::Warning);
        return;
    }
    // The row index is kept because refresh reloads the grid, and it is restored afterwards so the
    // same position stays selected.
    const int row = m_grid->currentRow();
    TFrmyhxg dialog(currentNumber(), currentName(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_grid->refresh();
    m_grid->setCurrentRow(row);
}

void TFrmYhgl::changePassword()
{
    // Unlike editing and rights assignment, no warning is shown when nothing is selected.
    if (currentNumber() == 0)
        return;
    TFrmXgmm dialog(currentNumber(), currentName(), this);
    dialog.exec();
}

void TFrmYhgl::assignRights()
{
    if (currentNumber() == 0) {
        ShowMessageBox(QStringLiteral("没有选择人员，不能进行权限分配！"), Caption,
                       PromptIcon::Warning);
        return;
    }
    TFrmqxfp rights(currentNumber(), currentName(), this);
    rights.exec();
}

ListPrintJob TFrmYhgl::printJob() const
{
    ListPrintJob job;
    // The heading and operator line come from the logged-in context and today's date as
    // yyyy-MM-dd; the grid's printJob completes the job from its own contents.
    job.heading = OperatorContext::current().organizationName + QStringLiteral("用户管理");
    job.operatorLine = QStringLiteral("操作员：") + OperatorContext::current().operatorName +
                       QStringLiteral("   日期：") +
                       Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    return m_grid->printJob(job);
}

void TFrmYhgl::print()
{
    try {
        // printJob is built before the preview starts; a DatabaseError from either step is shown
        // in an error box instead of leaving the slot.
        m_grid->printPreview(printJob());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}
