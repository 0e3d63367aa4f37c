/*
 * Runs Startup::run end to end, with its set-up, settings and login dialogs replaced by the
 * offerSetup, connectionDialog and login callbacks. Each test points DataFolder at a fresh
 * temporary folder before Startup is built. Some tests first create a database there with
 * DatabaseSetup::createDataFolder or save PostgreSQL settings that cannot connect. The checks
 * cover the splash text history and fade steps, the messages ScriptedPrompter recorded, whether
 * the database is open at login, and the main window. Tests that may leave a database open end
 * with Database::close, so the next test starts closed.
 */
#include "app/ui/Startup.h"
#include "app/ui/TFlashShow.h"
#include "app/ui/TFrmSetup.h"
#include "app/ui/TLogin.h"
#include "app/ui/TMain.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"
#include "setup/DatabaseSetup.h"
#include "support/ScriptedPrompter.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splashTextsInOrder();
    void cancelledLoginEnds();
    void platformDialogsInChinese();
    void unusableDatabaseIsReported_data();
    void unusableDatabaseIsReported();
    void setupDialogCreatesTheDatabase();
    void unreachableServerOffersTheSettings_data();
    void unreachableServerOffersTheSettings();
    void loginDialogAtStartup();
    void dialogsInFrontOfTheSplash_data();
    void dialogsInFrontOfTheSplash();
};

namespace {
// The connecting text appears twice in a normal splash history.
const QString Connecting = QStringLiteral("正在连接数据库...");
// This is the one message expected whenever the database cannot be opened.
const QString Failed =
    QStringLiteral("数据库连接信息已经失效，无法连接指定数据库，请重新设定连接信息");

// Settings of a PostgreSQL server that cannot be reached (its socket folder does not exist).
bool saveUnreachableServer(const QTemporaryDir& dir)
{
    // The host is a path inside the temporary folder that is never created. For PostgreSQL a host
    // starting with a slash names a socket folder, so the connection fails without any network.
    // The function returns whether the settings were saved.
    ConnectionSettings server;
    server.backend = Backend::Postgres;
    server.host = dir.filePath(QStringLiteral("no-server-here"));
    server.database = QStringLiteral("js");
    server.user = QStringLiteral("clerk");
    return ConnectionConfig::save(server);
}

// Notes, for every message, whether the splash was still kept above the other windows.
class SplashWatchingPrompter : public ScriptedPrompter
{
public:
    explicit SplashWatchingPrompter(const Startup& startup) : m_startup(startup) {}
    PromptButton message(const Prompt& prompt) override
    {
        // Before the splash exists, splash() is null and false is recorded.
        splashOnTop << (m_startup.splash() &&
                        m_startup.splash()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The call is passed on, so the queued answers still decide each message.
        return ScriptedPrompter::message(prompt);
    }
    QList<bool> splashOnTop;

private:
    const Startup& m_startup;
};
} // namespace

// This runs the full path over a freshly created database with a login callback that accepts.
void TestStartup::splashTextsInOrder()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    QString why;
    QVERIFY2(DatabaseSetup::createDataFolder(
                 dir.path(), {QStringLiteral("示范公司"), 2026, QStringLiteral("pw")}, &why),
             qPrintable(why));
    ScriptedPrompter prompter;
    Startup startup;
    bool databaseOpenAtLogin = false;
    // Because the real login is replaced, the organisation name is set here, since the window
    // title is built from the context.
    startup.login = [&](TMain&) {
        databaseOpenAtLogin = Database::isOpen();
        OperatorContext::current().organizationName = QStringLiteral("示范公司");
        return true;
    };
    QVERIFY(startup.run());
    QVERIFY(databaseOpenAtLogin);
    QCOMPARE(
        startup.splash()->history(),
        (QStringList{Connecting, Connecting, QStringLiteral("数据库连接成功"),
                     QStringLiteral("正在系统登录..."), QStringLiteral("正在初始化系统环境信息..."),
                     QStringLiteral("系统初始化完毕,开始运行系统...")}));
    // The splash fades from 235 down to 15 in steps of 20, which gives 12 steps.
    QCOMPARE(startup.splash()->fadeSteps(),
             (QList<int>{235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15}));
    QVERIFY(!startup.splash()->isVisible());
    QVERIFY(startup.mainWindow()->isVisible());
    QCOMPARE(startup.mainWindow()->windowTitle(), QStringLiteral("示范公司Quenlo"));
    QVERIFY(prompter.prompts().isEmpty());
    Database::close();
}

// With an empty folder, a declined set-up and a refused login, run fails. The main window is built
// but never shown.
void TestStartup::cancelledLoginEnds()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    ScriptedPrompter prompter;
    Startup startup;
    startup.offerSetup = [] { return false; };
    startup.login = [](TMain&) { return false; };
    QVERIFY(!startup.run());
    QVERIFY(!startup.mainWindow()->isVisible());
}

void TestStartup::platformDialogsInChinese()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    ScriptedPrompter prompter;
    Startup startup;
    startup.offerSetup = [] { return false; };
    startup.login = [](TMain&) { return false; };
    // The result of run is ignored: only the platform translations it loads are checked here.
    startup.run();
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    QCOMPARE(preview.windowTitle(), QStringLiteral("打印预览"));
    // the folder chooser: "Look in" and its buttons
    QFileDialog folders;
    // The non-native dialog is needed so that its Qt labels and buttons exist as children that can
    // be inspected.
    folders.setOption(QFileDialog::DontUseNativeDialog);
    folders.setFileMode(QFileDialog::Directory);
    QStringList labels;
    for (QLabel* l : folders.findChildren<QLabel*>())
        labels << l->text();
    QVERIFY2(labels.contains(QStringLiteral("查找范围：")), qPrintable(labels.join(u'|')));
    QStringList buttons;
    for (QPushButton* b : folders.findChildren<QPushButton*>())
        buttons << b->text();
    QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(u'|')));
    QVERIFY2(!buttons.contains(QStringLiteral("Cancel")), qPrintable(buttons.join(u'|')));
}

void TestStartup::unusableDatabaseIsReported_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing, set-up declined") << QByteArray() << false;
    // The line is 22 bytes long, so the file holds 2200 bytes of text that is not a database.
    QTest::newRow("foreign file") << QByteArray("not a database at all\n").repeated(100) << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestStartup::unusableDatabaseIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    const QString file = DataFolder::databaseFile();
    // The QFile closes at the end of this block, so the content is on disk before Startup opens
    // the file.
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ScriptedPrompter prompter;
    Startup startup;
    bool offered = false;
    startup.offerSetup = [&offered] {
        offered = true;
        return false;
    };
    int loginAttempts = 0;
    startup.login = [&loginAttempts](TMain&) {
        ++loginAttempts;
        return false;
    };
    QVERIFY(!startup.run());
    // Set-up is offered only when the file is missing; a file that exists but cannot be used is
    // reported and never replaced.
    QCOMPARE(offered, !exists);
    // The login callback is still reached even though the database did not open.
    QCOMPARE(loginAttempts, 1); // the login still opens
    QCOMPARE(prompter.texts(), QStringList{Failed});
    // The failure message is shown with an empty caption.
    QCOMPARE(prompter.prompts().first().caption, QString());
    QVERIFY(!Database::isOpen());
    QCOMPARE(startup.splash()->history().contains(QStringLiteral("数据库连接成功")), false);
    // nothing was written over the file
    QCOMPARE(QFile::exists(file), exists);
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

void TestStartup::setupDialogCreatesTheDatabase()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    ScriptedPrompter prompter;
    TFrmSetup setup(dir.path());
    setup.organizationEdit()->setText(QStringLiteral("新单位"));
    setup.yearEdit()->setText(QStringLiteral("2027"));
    setup.passwordEdit()->setText(QStringLiteral("secret"));
    // The repeated password differs in its last letter, so the first OK must be rejected with a
    // message and no file may be created.
    setup.repeatEdit()->setText(QStringLiteral("secrex"));
    setup.okButton()->click();
    QCOMPARE(prompter.texts().last(), QStringLiteral("两次输入的密码不一致，请重新输入！"));
    QVERIFY(!QFile::exists(DataFolder::databaseFile()));
    setup.repeatEdit()->setText(QStringLiteral("secret"));
    setup.okButton()->click();
    QCOMPARE(setup.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(DataFolder::databaseFile()));

    Startup startup;
    bool offered = false;
    startup.offerSetup = [&offered] {
        offered = true;
        return false;
    };
    // The login succeeds only if gdxtcs holds the organisation typed into the dialog, so run
    // returning true proves the value was stored.
    startup.login = [](TMain&) {
        return QueryScalar(QStringLiteral("select zcmc from gdxtcs")).toString() ==
               QStringLiteral("新单位");
    };
    QVERIFY(startup.run());
    QVERIFY(!offered);
    Database::close();
}

void TestStartup::unreachableServerOffersTheSettings_data()
{
    QTest::addColumn<bool>("accept");     // the offer of the settings dialog
    QTest::addColumn<bool>("switchBack"); // what is done in the dialog
    QTest::newRow("declined") << false << false;
    QTest::newRow("settings corrected") << true << true;
    QTest::newRow("dialog left unchanged") << true << false;
}

// A server that cannot be reached: the connection message, then the settings dialog is
// offered; settings corrected there are used at once.
void TestStartup::unreachableServerOffersTheSettings()
{
    QFETCH(bool, accept);
    QFETCH(bool, switchBack);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    QString why;
    QVERIFY2(DatabaseSetup::createDataFolder(
                 dir.path(), {QStringLiteral("示范公司"), 2026, QStringLiteral("pw")}, &why),
             qPrintable(why));
    // The saved PostgreSQL settings take the place of the SQLite file just created, so the
    // connection fails even though a usable file exists.
    QVERIFY(saveUnreachableServer(dir));

    ScriptedPrompter prompter;
    // The first answer closes the failure message, and the second answers the offer to open the
    // settings.
    prompter.queueAnswer(PromptButton::Ok);
    prompter.queueAnswer(accept ? PromptButton::Yes : PromptButton::No);
    Startup startup;
    int dialogs = 0;
    startup.connectionDialog = [&] {
        ++dialogs;
        // Switching back to SQLite makes the retry open the local file created above.
        if (switchBack)
            ConnectionConfig::setBackend(Backend::Sqlite);
    };
    bool openAtLogin = false;
    startup.login = [&](TMain&) {
        openAtLogin = Database::isOpen();
        return false;
    };
    QVERIFY(!startup.run());
    QCOMPARE(dialogs, accept ? 1 : 0);
    QCOMPARE(openAtLogin, switchBack);
    QStringList expected{Failed, QStringLiteral("是否现在设置数据库连接？")};
    // When the dialog leaves the settings unchanged, the retry fails once more. No second offer
    // follows.
    if (accept && !switchBack)
        expected << Failed;
    QCOMPARE(prompter.texts(), expected);
    Database::close();
}

void TestStartup::loginDialogAtStartup()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    QString why;
    QVERIFY2(DatabaseSetup::createDataFolder(
                 dir.path(), {QStringLiteral("示范公司"), 2026, QStringLiteral("demo")}, &why),
             qPrintable(why));
    ScriptedPrompter prompter;
    // a wrong password first, then the right one
    int attempts = 0;
    // Both attempts use user 1 and differ only in the case of the first letter. The loop stops
    // once a successful login hides the dialog.
    ModalDialog<TLogin> login([&](TLogin* d) {
        for (const char* password : {"Demo", "demo"}) {
            d->userEdit()->setText(QStringLiteral("1"));
            d->passwordEdit()->setText(QString::fromLatin1(password));
            ++attempts;
            d->okButton()->click();
            if (!d->isVisible())
                break;
        }
    });
    Startup startup;
    QVERIFY(startup.run());
    QCOMPARE(attempts, 2);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("用户密码不正确，请重新输入！")});
    TMain* main = startup.mainWindow();
    QCOMPARE(main->windowTitle(), QStringLiteral("示范公司Quenlo"));
    QCOMPARE(main->statusPanel(0)->text(), QStringLiteral("当前用户: 系统管理员"));
    // The log is read in bh order: the failed attempt first, then the successful login.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select cz from czrz order by bh"));
    QStringList log;
    while (q.next())
        log << q.value(0).toString();
    QCOMPARE(log, (QStringList{QStringLiteral("系统管理员用户密码不正确"),
                               QStringLiteral("系统管理员登陆系统")}));
    Database::close();
}

void TestStartup::dialogsInFrontOfTheSplash_data()
{
    QTest::addColumn<bool>("server"); // a server that cannot be reached, else no database file
    QTest::newRow("set-up offered") << false;
    QTest::newRow("server unreachable") << true;
}

// The set-up dialog, the messages, the settings dialog and the login open while the splash is
// no longer kept on top (it stays shown behind them); the splash is on top again afterwards.
void TestStartup::dialogsInFrontOfTheSplash()
{
    QFETCH(bool, server);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    if (server)
        QVERIFY(saveUnreachableServer(dir));
    Startup startup;
    SplashWatchingPrompter prompter(startup);
    prompter.queueAnswer(PromptButton::Ok);
    prompter.queueAnswer(PromptButton::Yes);
    QStringList dialogs;
    // Each hooked dialog must find the splash shown. Its name is recorded only if the splash is no
    // longer on top at that moment.
    auto dialog = [&](const char* name) {
        QVERIFY(startup.splash()->isVisible());
        if (!startup.splash()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            dialogs << QString::fromLatin1(name);
    };
    startup.offerSetup = [&] {
        dialog("set-up");
        return false;
    };
    startup.connectionDialog = [&] { dialog("settings"); };
    startup.login = [&](TMain&) {
        dialog("login");
        return false;
    };
    QVERIFY(!startup.run());
    QCOMPARE(dialogs,
             server ? (QStringList{"settings", "login"}) : (QStringList{"set-up", "login"}));
    // The server case records three messages: the failure, the offer, and the failure again after
    // the unchanged settings. The other case records one. The splash must be off top for every one
    // of them.
    QCOMPARE(prompter.splashOnTop, QList<bool>(server ? 3 : 1, false));
    QVERIFY(startup.splash()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Database::close();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
