/*
 * Tests the main window TMain with Qt Test, building a fresh window in each test. The Expected
 * table serves twice: menuMatchesTheDesign walks the menu tree against it entry by entry, and
 * menuInitialisation checks the gn rows the rebuild writes against it. Collaborators are set up
 * before the window acts: ScriptedPrompter records every message and answers from its queue,
 * ModalDialog runs a callback on a modal dialog as it opens, and ScreenRegistry::add or
 * RegisterScreens decide what a menu item opens. Answers must be queued and the database opened
 * with QUENLO_INSTALLED_DB before an action is triggered, because each prompt is answered when it
 * is raised.
 */
#include "app/LoginService.h"
#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"
#include "app/ui/TMain.h"
#include "base/OperatorContext.h"
#include "policy/ui/TGdxtcs.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Each slot with a _data companion runs once per row that the companion adds, with the columns
// read back by QFETCH.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuMatchesTheDesign();
    void bigButtonsFollowTheirItems_data();
    void bigButtonsFollowTheirItems();
    void exitAsksFirst_data();
    void exitAsksFirst();
    void statusBarAndCaption();
    void menuInitialisation_data();
    void menuInitialisation();
    void menuInitialisationFailureEnds();
    void hiddenItemsFollowTheSetting();
};

namespace {
// One menu entry in design order. An empty caption marks a separator, and visible is the state the
// entry must have when the window is first built.
struct Item
{
    const char* top;
    const char* name;
    const char* caption;
    bool visible;
};
// The main menu as the office knows it: every item in order, separators and hidden items too.
const Item Expected[] = {
    {"N1", "M_XtcsGdxtcs", "当前年度", true},
    {"N1", "M_XtcsNdxtcs", "年度设置", true},
    {"N1", "N38", "", true},
    {"N1", "M_XtcsDatabaselogin", "数据库设置", false},
    {"N1", "N15", "", false},
    {"N1", "N4", "用户管理", true},
    {"N1", "M_XtcsMmxg", "修改密码", true},
    {"N1", "M_XtcsYhdl", "用户登录", true},
    {"N1", "N21", "", true},
    {"N1", "N32", "菜单初始化", true},
    {"N1", "M_XtcsStrz", "系统日志", true},
    {"N1", "N22", "", true},
    {"N1", "N14", "年度结算", true},
    {"N1", "N24", "", true},
    {"N1", "M_XtcsExit", "退出系统", true},
    {"N2", "N12", "单位信息管理", true},
    {"N2", "N16", "", true},
    {"N2", "N5", "人员类别管理", true},
    {"N2", "M_Grxx", "人员信息管理", true},
    {"N2", "N17", "", true},
    {"N2", "N34", "医院类型管理", true},
    {"N2", "N9", "定点医院管理", true},
    {"N2", "N36", "", true},
    {"N2", "N55", "医疗项目管理", true},
    {"N2", "N37", "", false},
    {"N2", "N35", "费用类型管理", false},
    {"N2", "N39", "", true},
    {"N2", "N45", "起付标准设置", true},
    {"N2", "N40", "报销比例设置", true},
    {"N2", "N41", "", true},
    {"N2", "N42", "系统报表编辑", true},
    {"N23", "N57", "人员停止报销", true},
    {"N23", "N10", "人员单位调动", true},
    {"N23", "N33", "人员类别修改", true},
    {"N7", "N11", "门诊报销", false},
    {"N7", "N8", "医疗费用报销", true},
    {"N7", "N13", "", true},
    {"N7", "N27", "门诊报销单据撤销", false},
    {"N7", "N28", "报销单据撤销", true},
    {"N7", "N29", "", true},
    {"N7", "N30", "门诊撤销单据还原", false},
    {"N7", "N31", "撤销单据还原", false},
    {"N7", "N18", "", false},
    {"N7", "N19", "门诊情况查询", false},
    {"N7", "N20", "报销情况查询", true},
    {"N6", "N3", "人员情况查询", true},
    {"N6", "N46", "人员报销情况查询", true},
    {"N6", "N47", "参保单位报销情况查询", true},
    {"N6", "N60", "", true},
    {"N6", "N59", "基金支出分析", true},
    {"N25", "N43", "关于", true},
    {"N25", "N44", "备份数据库", true},
    {"N25", "N58", "恢复数据库", true},
};

} // namespace

// Entries are matched by position across all six menus, so Expected is read as one sequence from
// N1 through N25.
void TestMainWindow::menuMatchesTheDesign()
{
    TMain main;
    const QList<QAction*> tops = main.menuBar()->actions();
    const QStringList topNames{QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N23"),
                               QStringLiteral("N7"), QStringLiteral("N6"), QStringLiteral("N25")};
    const QStringList topCaptions{QStringLiteral("系统参数"), QStringLiteral("基本信息"),
                                  QStringLiteral("人事变动"), QStringLiteral("费用报销"),
                                  QStringLiteral("综合查询"), QStringLiteral("帮助")};
    QCOMPARE(tops.size(), 6);
    QList<const Item*> seen;
    for (int t = 0; t < tops.size(); ++t) {
        QMenu* menu = tops.at(t)->menu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), topNames.at(t));
        QCOMPARE(menu->title(), topCaptions.at(t));
        for (QAction* a : menu->actions()) {
            // The counter runs on across menus; the first action of N2 is Expected[15], because N1
            // holds 15 entries.
            const int i = seen.size();
            // This stops an extra action from reading past the table, and the message names that
            // action.
            QVERIFY2(i < int(std::size(Expected)), qPrintable(a->objectName()));
            const Item& e = Expected[i];
            seen << &e;
            QCOMPARE(topNames.at(t), QString::fromLatin1(e.top));
            QCOMPARE(a->objectName(), QString::fromLatin1(e.name));
            QCOMPARE(a->isSeparator(), QByteArray(e.caption).isEmpty());
            if (!a->isSeparator())
                QCOMPARE(a->text(), QString::fromUtf8(e.caption));
            QCOMPARE(a->isVisible(), e.visible);
            QCOMPARE(main.menuAction(QString::fromLatin1(e.name).toLower()), a);
        }
    }
    // This catches a menu that is shorter than the table, which the loop alone would not notice.
    QCOMPARE(seen.size(), int(std::size(Expected)));
    QCOMPARE(main.size().width(), 688);
}

void TestMainWindow::bigButtonsFollowTheirItems_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("screen");
    QTest::newRow("reimbursement") << "LbSpeedButton2"
                                   << "费用报销"
                                   << "N8"
                                   << "TfrmZybx";
    QTest::newRow("query") << "LbSpeedButton4"
                           << "报销查询"
                           << "N20"
                           << "TfrmZyqkcx";
    QTest::newRow("persons") << "LbSpeedButton1"
                             << "人员信息"
                             << "M_Grxx"
                             << "TgrFrm";
    QTest::newRow("items") << "LbSpeedButton3"
                           << "医疗项目"
                           << "N55"
                           << "TFrmSjlrYlxm";
}

// The registered factory counts its openings and returns a dialog that accepts itself on the first
// pass of its own event loop, so a modal exec returns instead of waiting.
void TestMainWindow::bigButtonsFollowTheirItems()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, item);
    QFETCH(QString, screen);
    TMain main;
    int opened = 0;
    ScreenRegistry::add(screen, [&opened](QWidget* parent) {
        ++opened;
        auto* d = new QDialog(parent);
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    auto* b = main.findChild<QToolButton*>(button);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    // While the item is disabled, the button must open nothing: it follows the item's enabled
    // state at the moment of the click.
    main.setItemEnabled(item, false);
    b->click();
    QCOMPARE(opened, 0);
    main.setItemEnabled(item, true);
    b->click();
    QCOMPARE(opened, 1);
}

void TestMainWindow::exitAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("ok") << int(PromptButton::Ok) << true;
    QTest::newRow("cancel") << int(PromptButton::Cancel) << false;
}

// The exit item asks once with a question icon and Ok and Cancel buttons. Ok both hides the window
// and closes the database, and Cancel leaves both as they were.
void TestMainWindow::exitAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TMain main;
    main.show();
    // The answer is queued before the trigger, because the prompt is answered from the queue while
    // trigger() runs.
    prompter.queueAnswer(PromptButton(answer));
    main.menuAction(QStringLiteral("M_XtcsExit"))->trigger();
    QCOMPARE(prompter.prompts().size(), 1);
    const Prompt p = prompter.prompts().first();
    QCOMPARE(p.text, QStringLiteral("您真的需要退出吗？"));
    QCOMPARE(p.caption, QStringLiteral("提示信息"));
    QCOMPARE(p.icon, PromptIcon::Question);
    QCOMPARE(p.buttons, PromptButton::Ok | PromptButton::Cancel);
    QCOMPARE(main.isVisible(), !closes);
    QCOMPARE(Database::isOpen(), !closes);
}

// The context is filled before the window is built and read when the show methods are called.
// Panel 3 stays empty while no database is open.
void TestMainWindow::statusBarAndCaption()
{
    auto& ctx = OperatorContext::current();
    ctx.operatorName = QStringLiteral("系统管理员");
    ctx.organizationName = QStringLiteral("示范公司");
    TMain main;
    main.showOperatorStatus();
    main.showOrganization();
    QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("当前用户: 系统管理员"));
    QVERIFY(main.statusPanel(1)->text().startsWith(QStringLiteral("本机IP地址：")));
    QVERIFY(!main.statusPanel(2)->text().isEmpty());
    QCOMPARE(main.statusPanel(3)->text(), QString());
    const int widths[] = {150, 250, 200, 350};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(main.statusPanel(i)->width(), widths[i]);
    QCOMPARE(main.windowTitle(), QStringLiteral("示范公司Quenlo"));
    QCOMPARE(main.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("示范公司"));
    // a later login does not change them
    ctx.organizationName = QStringLiteral("别的公司");
    // The title and Label1 keep the first organisation name: calling showOrganization again does
    // not replace it.
    main.showOrganization();
    QCOMPARE(main.windowTitle(), QStringLiteral("示范公司Quenlo"));

    // with a database open, the last panel names the one this desktop works on
    QUENLO_INSTALLED_DB(db);
    // A second call fills panel 3. SQLite shows only the file name; PostgreSQL shows database,
    // host and port, so database js on host h, port 5432 gives js followed by (PostgreSQL h:5432).
    main.showOperatorStatus();
    const ConnectionSettings s = db.settings();
    QCOMPARE(
        main.statusPanel(3)->text(),
        db.backend() == Backend::Sqlite
            ? QStringLiteral("数据库：js.db")
            : QStringLiteral("数据库：%1（PostgreSQL %2:%3）").arg(s.database, s.host).arg(s.port));
}

// The answers list holds only the prompts that may appear. With a first Cancel the second
// confirmation must never be asked, so only one answer is queued.
void TestMainWindow::menuInitialisation_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("both confirmed")
        << QList<int>{int(PromptButton::Ok), int(PromptButton::Ok)} << true;
    QTest::newRow("first cancelled") << QList<int>{int(PromptButton::Cancel)} << false;
    QTest::newRow("second cancelled")
        << QList<int>{int(PromptButton::Ok), int(PromptButton::Cancel)} << false;
}

// The extra gn row 999 and the yhgn grant for operator 7 make a rebuild visible: a real rebuild
// removes both.
void TestMainWindow::menuInitialisation()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, rebuilt);
    QUENLO_INSTALLED_DB(db);
    // a stale list: one function too many, grants of another operator
    RunScratchSql(QStringLiteral("insert into gn (bh, mk, cd, mkms, cdms) values (?, ?, ?, ?, ?)"),
                  {999, QStringLiteral("N9"), QStringLiteral("Gone"), QStringLiteral("x"),
                   QStringLiteral("y")});
    RunScratchSql(QStringLiteral("insert into yhgn (yhbh, gnbh) values (?, ?)"), {7, 3});
    ScriptedPrompter prompter;
    for (int a : answers)
        prompter.queueAnswer(PromptButton(a));
    TMain main;
    bool loginShown = false;
    // The dialog is rejected at once so the test does not block. The callback notes whether the
    // dialog that opened was TLogin.
    ModalDialog<QDialog> login([&loginShown](QDialog* d) {
        loginShown = d->objectName() == QLatin1String("TLogin");
        d->reject();
    });
    main.menuAction(QStringLiteral("N32"))->trigger();
    // Pending events are run so that work posted by the action has happened before the checks.
    QCoreApplication::processEvents();
    const QStringList texts = prompter.texts();
    QCOMPARE(texts.first(),
             QStringLiteral("在第一次使用软件或所有用户权限重新设置时启用，是否确认？"));
    // A Cancel at either question must leave gn untouched, with row 999 still present, and must
    // not ask for a new login.
    if (!rebuilt) {
        QCOMPARE(QueryScalar(QStringLiteral("select count(*) from gn where bh = 999")).toInt(), 1);
        QVERIFY(!loginShown);
        return;
    }
    QCOMPARE(texts.at(1), QStringLiteral("即将执行菜单初始化，是否确认？"));
    QCOMPARE(prompter.prompts().at(1).icon, PromptIcon::Question);
    QCOMPARE(texts.at(2), QStringLiteral("菜单初始化完成,请重新登录！"));
    QVERIFY(loginShown);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from yhgn")).toInt(), 0);
    // The rebuilt gn holds exactly the 53 entries of Expected, separators and hidden items
    // included.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from gn")).toInt(),
             int(std::size(Expected)));
    // numbered 1, 2, 3 ... in menu order, separators and hidden items included
    QSqlQuery q = OpenQuerySql(QStringLiteral("select bh, mk, cd from gn order by bh"));
    // Row numbers start at 1, so Expected[0] must be bh 1 with mk N1 and cd M_XtcsGdxtcs, and
    // Expected[52] must be bh 53 with mk N25 and cd N58.
    for (int i = 0; i < int(std::size(Expected)); ++i) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), i + 1);
        QCOMPARE(q.value(1).toString(), QString::fromLatin1(Expected[i].top));
        QCOMPARE(q.value(2).toString(), QString::fromLatin1(Expected[i].name));
    }
    // The newest czrz row, highest bh, must be the completion entry written by the rebuild.
    QCOMPARE(QueryScalar(QStringLiteral("select cz from czrz order by bh desc")).toString(),
             QStringLiteral("菜单初始化完成"));
}

void TestMainWindow::menuInitialisationFailureEnds()
{
    QUENLO_INSTALLED_DB(db);
    // The count is taken before anything changes, so it can later show that the failed rebuild was
    // undone.
    const int functions = QueryScalar(QStringLiteral("select count(*) from gn")).toInt();
    // the grants table is gone: the rebuild fails after emptying gn
    RunScratchSql(QStringLiteral("drop table yhgn"));
    ScriptedPrompter prompter;
    TMain main;
    bool ended = false;
    connect(&main, &TMain::fatalError, this, [&ended] { ended = true; });
    bool loginShown = false;
    ModalDialog<QDialog> login([&loginShown](QDialog* d) {
        loginShown = true;
        d->reject();
    });
    main.menuAction(QStringLiteral("N32"))->trigger();
    QCoreApplication::processEvents();
    // No answers are queued, yet three messages are expected: two confirmations, then the failure
    // notice.
    QCOMPARE(prompter.texts().size(), 3);
    QCOMPARE(prompter.texts().last(), QStringLiteral("菜单初始化失败！"));
    QCOMPARE(prompter.prompts().last().caption, QStringLiteral("提示信息"));
    // A failure raises fatalError and skips the login, unlike a successful rebuild.
    QVERIFY(ended);
    QVERIFY(!loginShown);
    // the failed rebuild is rolled back: the function list is whole
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from gn")).toInt(), functions);
    // No completion entry may be logged for a rebuild that was undone.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from czrz where cz = ?"),
                         {QStringLiteral("菜单初始化完成")})
                 .toInt(),
             0);
}

// Operator 1 shows the hidden items on 当前年度; the menu follows as the screen closes.
void TestMainWindow::hiddenItemsFollowTheSetting()
{
    // Operator 1 and the real screens are set up, so M_XtcsGdxtcs opens the actual TGdxtcs.
    QUENLO_INSTALLED_DB(db);
    OperatorContext::current().operatorId = 1;
    RegisterScreens();
    TMain main;
    QAction* restore = main.menuAction(QStringLiteral("N31"));
    QVERIFY(!restore->isVisible());
    // Each pass clicks the checkbox once, which toggles the setting: the first pass shows the
    // hidden items and the second hides them again.
    for (const bool shown : {true, false}) {
        ModalDialog<TGdxtcs> screen([](TGdxtcs* d) {
            d->findChild<QCheckBox*>(QStringLiteral("cbShowHidden"))->click();
            d->reject();
        });
        main.menuAction(QStringLiteral("M_XtcsGdxtcs"))->trigger();
        // handled() confirms that the screen really opened, so the visibility checks are not
        // passing by default.
        QVERIFY(screen.handled());
        QCOMPARE(restore->isVisible(), shown);
        // N11 starts hidden like N31 and follows the same setting, while N8, which is always
        // visible, is not affected.
        QCOMPARE(main.menuAction(QStringLiteral("N11"))->isVisible(), shown);
        QVERIFY(main.menuAction(QStringLiteral("N8"))->isVisible());
    }
}

// QTEST_MAIN creates a QApplication, which every widget built in these tests needs.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
