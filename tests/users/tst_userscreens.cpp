/*
 * Drives the user list, the add and edit dialogs, the rights tree, the own-password dialog and the
 * log viewer against an installed database made for each test. Message boxes go through a
 * ScriptedPrompter that answers from queued buttons and records their texts. Modal dialogs are
 * driven by a ModalDialog waiter built before the call that runs exec(); each waiter handles one
 * dialog only. init() runs before every test to reset the data folder, the list's remembered query
 * and the signed-in operator.
 */
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "base/PasswordCipher.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"
#include "users/ui/TFrmCzrz.h"
#include "users/ui/TFrmYhgl.h"
#include "users/ui/TFrmqxfp.h"
#include "users/ui/UserDialogs.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>

// The user list, its dialogs, the rights tree and the log viewer, offscreen.
class TestUserScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void listKeepsItsQueryForTheRun();
    void addFromTheKeyboardThenEditAndDelete();
    void rightsTreeTicksAndStores();
    void ownPasswordDialog();
    void logViewerSearchesWithEnter();
    void logNewestFirstThenTitleClicks_data();
    void logNewestFirstThenTitleClicks();

private:
    // One temporary folder for the whole class, made the data folder again before each test.
    QTemporaryDir m_dir;
};

namespace {
// Reads the display text of column c for every row the model holds.
QStringList column(DataGrid* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->data(grid->model()->index(r, c), Qt::DisplayRole).toString();
    return out;
}

// Every clerk's stored password is "old", which ownPasswordDialog types as the correct original
// password.
qint64 addClerk(const QString& name)
{
    return InsertReturningId(QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
                             {name, QStringLiteral("x"), EncryptPassword(QStringLiteral("old"))},
                             QStringLiteral("idbh"));
}

// First exact caption match anywhere in the tree, or null, so a missing item fails the following
// QVERIFY instead of crashing.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& caption)
{
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

void TestUserScreens::init()
{
    DataFolder::setCurrent(m_dir.path());
    // The user list remembers its last query for the run, as listKeepsItsQueryForTheRun shows, so
    // each test starts from a reset list.
    TFrmYhgl::resetForNewRun();
    // Operator 1 is signed in unless a test changes it; ownPasswordDialog does.
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    OperatorContext::current().operatorId = 1;
}

void TestUserScreens::listKeepsItsQueryForTheRun()
{
    QUENLO_INSTALLED_DB(db);
    addClerk(QStringLiteral("李会计"));
    {
        TFrmYhgl screen;
        // A fresh run lists both users, operator 1 included.
        QCOMPARE(column(screen.grid(), 1), (QStringList{"系统管理员", "李会计"}));
        screen.nameEdit()->insert(QStringLiteral("会")); // typed
        QCOMPARE(column(screen.grid(), 1), QStringList{"李会计"});
        screen.nameEdit()->clear();
        screen.showAll();
        // After the filter is cleared and showAll() runs, the list still holds only the clerk.
        QCOMPARE(column(screen.grid(), 1), QStringList{"李会计"});
    }
    // opened again in the same run: the last list, operator 1 still left out
    TFrmYhgl again;
    // A second screen in the same run opens with that last list instead of the first one.
    QCOMPARE(column(again.grid(), 1), QStringList{"李会计"});
}

void TestUserScreens::addFromTheKeyboardThenEditAndDelete()
{
    QUENLO_INSTALLED_DB(db);
    addClerk(QStringLiteral("李会计"));
    ScriptedPrompter prompter;
    TFrmYhgl screen;
    screen.show();
    // name, password, confirmation and Enter on the last field: added, the dialog stays open
    ModalDialog<TFrmyhtj> adding([](TFrmyhtj* d) {
        d->edit("name")->insert(QStringLiteral("张三")); // typed
        QTest::keyClick(d->edit("name"), Qt::Key_Return);
        QTest::keyClicks(d->edit("password"), QStringLiteral("pw"));
        QTest::keyClick(d->edit("password"), Qt::Key_Return);
        QTest::keyClicks(d->edit("confirmation"), QStringLiteral("pw"));
        QTest::keyClick(d->edit("confirmation"), Qt::Key_Return);
        // Enter on the confirmation adds the user, clears the fields and keeps the dialog open for
        // the next one, so the handler has to reject it.
        QVERIFY(d->isVisible());
        QCOMPARE(d->edit("name")->text(), QString());
        d->reject();
    });
    screen.addUsers();
    QVERIFY(adding.handled());
    QCOMPARE(prompter.texts(), QStringList{"添加用户成功！"});
    QCOMPARE(column(screen.grid(), 1), (QStringList{"系统管理员", "李会计", "张三"}));

    // edit: a cancelled edit writes no log line
    screen.grid()->setCurrentRow(2);
    ModalDialog<TFrmyhxg> cancelled([](TFrmyhxg* d) { d->reject(); });
    screen.editUser();
    // The like pattern counts log lines with this edit prefix; a cancelled edit must leave none.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from czrz where cz like ?"),
                         {QStringLiteral("用户管理　修改%")})
                 .toInt(),
             0);
    // A new waiter is needed because `cancelled` has already handled its one dialog and stays
    // idle.
    ModalDialog<TFrmyhxg> renamed([](TFrmyhxg* d) {
        d->edit("name")->setText(QStringLiteral("张三丰"));
        d->okButton()->click();
    });
    screen.editUser();
    QCOMPARE(screen.grid()->currentValue("xm").toString(), QStringLiteral("张三丰"));

    // delete asks first; Cancel keeps him, OK removes him
    prompter.clear();
    prompter.queueAnswer(PromptButton::Cancel);
    screen.deleteUser();
    QCOMPARE(prompter.texts(), QStringList{"您确认删除指定的用户: 张三丰 ？"});
    // Cancel kept all three users.
    QCOMPARE(screen.grid()->model()->totalRows(), 3);
    prompter.queueAnswer(PromptButton::Ok);
    screen.deleteUser();
    QCOMPARE(prompter.texts().last(), QStringLiteral("删除用户成功！"));
    QCOMPARE(screen.grid()->model()->totalRows(), 2);
}

void TestUserScreens::rightsTreeTicksAndStores()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 clerk = addClerk(QStringLiteral("李会计"));
    // Looks up the gn id of the function with cd M_XtcsNdxtcs and grants it to the clerk directly
    // in yhgn.
    const int year =
        QueryScalar(QStringLiteral("select bh from gn where cd = ?"), {"M_XtcsNdxtcs"}).toInt();
    RunScratchSql(QStringLiteral("insert into yhgn (yhbh, gnbh) values (?, ?)"), {clerk, year});
    ScriptedPrompter prompter;
    TFrmqxfp rights(clerk, QStringLiteral("李会计"));
    QTreeWidget* tree = rights.tree();
    QTreeWidgetItem* settings = findItem(tree, QStringLiteral("系统参数"));
    QVERIFY(settings);
    // The module is checked because it holds the one function already granted.
    QCOMPARE(settings->checkState(0), Qt::Checked); // holds one of its functions
    QCOMPARE(findItem(tree, QStringLiteral("年度设置"))->checkState(0), Qt::Checked);
    QCOMPARE(findItem(tree, QStringLiteral("当前年度"))->checkState(0), Qt::Unchecked);
    QVERIFY(findItem(tree, QStringLiteral("门诊报销"))); // hidden items are listed
    QVERIFY(!findItem(tree, QStringLiteral("-")));       // separators are not
    // ticking a module ticks all its functions; unticking one function leaves the module
    QTreeWidgetItem* basics = findItem(tree, QStringLiteral("基本信息"));
    // Checking a module checks each of its functions.
    basics->setCheckState(0, Qt::Checked);
    for (int i = 0; i < basics->childCount(); ++i)
        QCOMPARE(basics->child(i)->checkState(0), Qt::Checked);
    findItem(tree, QStringLiteral("年度设置"))->setCheckState(0, Qt::Unchecked);
    QCOMPARE(settings->checkState(0), Qt::Checked);
    const QSet<int> ticked = rights.ticked();
    // The expected count equals the functions of 基本信息, so neither the unticked 年度设置 nor the
    // still-checked 系统参数 item adds an id.
    QCOMPARE(ticked.size(), basics->childCount());
    rights.okButton()->click();
    QCOMPARE(rights.result(), int(QDialog::Accepted));
    QSet<int> stored;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select gnbh from yhgn where yhbh = ?"), {clerk});
    while (q.next())
        stored.insert(q.value(0).toInt());
    // OK replaces the clerk's grants: the stored set equals the ticked set, and the earlier
    // M_XtcsNdxtcs grant is gone.
    QCOMPARE(stored, ticked);
    QVERIFY(prompter.prompts().isEmpty());

    // before the menu functions exist: the message and an empty tree
    RunScratchSql(QStringLiteral("delete from gn"));
    TFrmqxfp empty(clerk, QStringLiteral("李会计"));
    QCOMPARE(prompter.texts(), QStringList{"还未初始化菜单，请执行'功能初始化功能'"});
    QCOMPARE(empty.tree()->topLevelItem(0)->childCount(), 0);
}

void TestUserScreens::ownPasswordDialog()
{
    QUENLO_INSTALLED_DB(db);
    // Signs in as the clerk, whose stored password is "old".
    OperatorContext::current().operatorId = int(addClerk(QStringLiteral("李会计")));
    ScriptedPrompter prompter;
    TUpdatePwd dialog;
    dialog.show();
    dialog.edit("old")->setText(QStringLiteral("bad"));
    dialog.edit("new")->setText(QStringLiteral("new"));
    dialog.edit("confirmation")->setText(QStringLiteral("new"));
    dialog.okButton()->click();
    QCOMPARE(prompter.texts(), QStringList{"原始密码不正确，请重新输入原始密码！"});
    // After a wrong original password, focus goes back to that field for retyping.
    QCOMPARE(dialog.focusWidget(), dialog.edit("old"));
    dialog.edit("old")->setText(QStringLiteral("old"));
    dialog.okButton()->click();
    QCOMPARE(prompter.texts().last(), QStringLiteral("用户密码修改成功！"));
    QVERIFY(dialog.isVisible()); // stays open; "返回" closes it
    // The stored value is checked with PasswordMatches() rather than compared as text.
    QVERIFY(PasswordMatches(QueryScalar(QStringLiteral("select mm from yh where idbh = ?"),
                                        {OperatorContext::current().operatorId})
                                .toString(),
                            QStringLiteral("new")));
}

void TestUserScreens::logViewerSearchesWithEnter()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TFrmCzrz screen;
    screen.show();
    // The viewer starts empty, and its dates are disabled until useDates is ticked.
    QCOMPARE(screen.grid()->model()->rowCount(), 0); // empty until a search
    QVERIFY(!screen.startDate()->isEnabled());
    screen.nameEdit()->insert(QStringLiteral("系统")); // typed
    QTest::keyClick(screen.nameEdit(), Qt::Key_Return);
    // Enter in the name field moves focus to the action field; Enter there runs the search.
    QCOMPARE(screen.focusWidget(), screen.actionEdit());
    screen.actionEdit()->insert(QStringLiteral("日志")); // typed
    QTest::keyClick(screen.actionEdit(), Qt::Key_Return);
    // Opening the viewer wrote its own log line, the only one matching both filters.
    QCOMPARE(column(screen.grid(), 3), QStringList{"日志管理"}); // the screen's own line
    // the date range: an end before the start is refused, the list kept
    screen.useDates()->setChecked(true);
    QVERIFY(screen.startDate()->isEnabled());
    // An end date one day before the start date.
    screen.endDate()->setDate(screen.startDate()->date().addDays(-1));
    screen.search();
    QCOMPARE(prompter.texts(), QStringList{"开始时间不能大于结束时间！"});
    // The refused search keeps the one row already listed.
    QCOMPARE(screen.grid()->model()->rowCount(), 1);
    // delete asks, then the entry goes and a line says so
    screen.grid()->setCurrentRow(0);
    prompter.queueAnswer(PromptButton::Ok);
    screen.deleteEntry();
    screen.showAll();
    // After showAll() the deletion's own log line is the last row.
    QVERIFY(
        column(screen.grid(), 3).last().startsWith(QStringLiteral("日志管理　删除日志　编号：")));
}

void TestUserScreens::logNewestFirstThenTitleClicks_data()
{
    // Clicks on the 编号 title, column 0, made after the newest-first toolbar button.
    QTest::addColumn<int>("clicks"); // on the 编号 title after "日志倒排序"
    QTest::addColumn<bool>("ascending");
    QTest::newRow("no click: newest first") << 0 << false;
    QTest::newRow("once: ascending") << 1 << true;
    QTest::newRow("twice: descending") << 2 << false;
    QTest::newRow("thrice: ascending again") << 3 << true;
}

void TestUserScreens::logNewestFirstThenTitleClicks()
{
    QFETCH(int, clicks);
    QFETCH(bool, ascending);
    QUENLO_INSTALLED_DB(db);
    // Three lines written here, plus the line the viewer writes when it opens, make four.
    for (int i = 1; i <= 3; ++i)
        WriteOperationLog(QStringLiteral("操作%1").arg(i));
    ScriptedPrompter prompter;
    TFrmCzrz screen;
    screen.show();
    // Waits for the window to be exposed so the header has real geometry for the clicks below.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QAction* newest = nullptr;
    for (QAction* a : screen.findChildren<QAction*>())
        if (a->text() == QStringLiteral("日志倒排序"))
            newest = a;
    QVERIFY(newest);
    QToolBar* bar = screen.findChild<QToolBar*>();
    QTest::mouseClick(bar->widgetForAction(newest), Qt::LeftButton);
    QHeaderView* titles = screen.grid()->view()->horizontalHeader();
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(0) + 5, titles->height() / 2));
    QList<int> numbers;
    for (const QString& n : column(screen.grid(), 0))
        numbers << n.toInt();
    QCOMPARE(numbers.size(), 4); // three lines and the screen's own
    // The expected order is the same numbers sorted ascending, reversed for the descending cases.
    QList<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    if (!ascending)
        std::reverse(sorted.begin(), sorted.end());
    QCOMPARE(numbers, sorted);
    // The viewer's own line is written last and so has the highest number: it is the last row when
    // ascending and the first when descending.
    QCOMPARE(column(screen.grid(), 3).at(ascending ? 3 : 0), QStringLiteral("日志管理"));
    // every click leaves the column sorted, with its marker
    QCOMPARE(titles->sortIndicatorSection(), clicks > 0 ? 0 : -1);
}

QTEST_MAIN(TestUserScreens)
#include "tst_userscreens.moc"
