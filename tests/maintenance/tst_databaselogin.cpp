/*
 * Drives the TDatabaselogin connection dialog through its child widgets, found by object name,
 * while a ScriptedPrompter records every message box instead of showing it. Tests that need a live
 * server read its socket directory, port and user from QUENLO_TEST_PG_* environment variables.
 * They skip when the socket variable is empty, or fail if QUENLO_TEST_REQUIRE_PG is set. The flow
 * checked is fill the fields, click the test button, then save. Saving is enabled only after a
 * successful test of the current field values, and saved settings are read back through
 * ConnectionConfig::load from a temporary data folder.
 */
#include "base/DataFolder.h"
#include "db/ConnectionConfig.h"
#include "maintenance/ui/TDatabaselogin.h"
#include "setup/DatabaseSetup.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The server connection dialog, against the private PostgreSQL test server.
class TestDatabaselogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutSettings();
    void refusedTests_data();
    void refusedTests();
    void saveOnlyWhatTheLastTestConnectedWith();
    void switchOfferedOnlyForOurDatabase();

private:
    // Fills the fields with the test server's settings and `database`.
    void fill(TDatabaselogin& d, const QString& database);
};

namespace {
// Expected prompt after a connection attempt that reaches the server code and fails; refusedTests
// also uses equality with it to pick the expected caption.
const QString Failed = QStringLiteral("测试连接,请重新检查输入的信息！");

bool haveServer()
{
    // Only the socket variable is checked; fill still reads the port and user variables, which
    // come back empty if unset.
    return !qEnvironmentVariable("QUENLO_TEST_PG_SOCKET").isEmpty();
}

// The do/while(0) makes the macro one statement. QFAIL and QSKIP return from the enclosing
// function, so the macro must sit directly in a test slot, not in a helper.
#define NEED_SERVER()                                                                              \
    do {                                                                                           \
        if (!haveServer()) {                                                                       \
            if (qEnvironmentVariableIsSet("QUENLO_TEST_REQUIRE_PG"))                               \
                QFAIL("required: no PostgreSQL test server");                                      \
            QSKIP("no PostgreSQL test server (QUENLO_TEST_PG_SOCKET unset)");                      \
        }                                                                                          \
    } while (0)

void setText(QLineEdit* e, const QString& text)
{
    // Clear and insert rather than setText, so the dialog sees an edit; the save button is
    // expected to turn off after such a change.
    e->clear();
    e->insert(text);
}

QPushButton* button(TDatabaselogin& d, const char* name)
{
    // Object names here must match those the dialog gives its children.
    return d.findChild<QPushButton*>(QLatin1String(name));
}

QLineEdit* field(TDatabaselogin& d, const char* name)
{
    return d.findChild<QLineEdit*>(QLatin1String(name));
}
} // namespace

void TestDatabaselogin::fill(TDatabaselogin& d, const QString& database)
{
    // The server box is editable, so the socket directory goes in as edit text; PostgreSQL's
    // client library treats a host starting with a slash as a socket directory.
    d.findChild<QComboBox*>(QStringLiteral("cbServer"))
        ->setEditText(qEnvironmentVariable("QUENLO_TEST_PG_SOCKET"));
    setText(field(d, "edPort"), qEnvironmentVariable("QUENLO_TEST_PG_PORT"));
    setText(field(d, "edUser"), qEnvironmentVariable("QUENLO_TEST_PG_USER"));
    // Fixed test password; the save test checks it never appears in the ini file yet loads back.
    setText(field(d, "edPassword"), QStringLiteral("secret"));
    setText(field(d, "edDatabase"), database);
}

void TestDatabaselogin::defaultsWithoutSettings()
{
    // An empty temporary data folder means no saved connection, so the dialog shows its built-in
    // defaults.
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    TDatabaselogin d;
    QCOMPARE(d.windowTitle(), QStringLiteral("配置数据库连接"));
    QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("cbServer"))->currentText(),
             QStringLiteral("localhost"));
    QCOMPARE(field(d, "edPort")->text(), QStringLiteral("5432"));
    QCOMPARE(field(d, "edUser")->text(), QStringLiteral("postgres"));
    // The user field is masked like a password.
    QCOMPARE(field(d, "edUser")->echoMode(), QLineEdit::Password);
    QCOMPARE(field(d, "edPassword")->text(), QString());
    QCOMPARE(field(d, "edDatabase")->text(), QStringLiteral("js"));
    // Nothing has been tested yet, so saving starts disabled.
    QVERIFY(!button(d, "btnSave")->isEnabled());
}

void TestDatabaselogin::refusedTests_data()
{
    QTest::addColumn<QString>("edit"); // field changed from the working settings
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // Blank server and blank user each get their own notice; the other rows reach a connection
    // attempt and get the shared failure text.
    QTest::newRow("no server") << "cbServer"
                               << "  "
                               << "请输入PostgreSQL服务器的名称！";
    QTest::newRow("no user") << "edUser"
                             << " "
                             << "请输入PostgreSQL服务器的用户名称，默认为postgres";
    QTest::newRow("unknown user") << "edUser"
                                  << "nobody_here" << Failed;
    QTest::newRow("unknown database") << "edDatabase"
                                      << "no_such_db" << Failed;
    QTest::newRow("nothing listening") << "cbServer"
                                       << "/nonexistent-socket-dir" << Failed;
}

// A test that cannot connect says so and leaves "保存" disabled; the program's own connection
// goes on working meanwhile.
void TestDatabaselogin::refusedTests()
{
    NEED_SERVER();
    QFETCH(QString, edit);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QUENLO_FRESH_DB(db); // the embedded database the program works on
    // Scratch table used at the end to prove the program's own connection still accepts writes.
    RunScratchSql(QStringLiteral("create table t (x integer)"));
    ScriptedPrompter prompter;
    TDatabaselogin d;
    // Starts from settings that would connect to the server's postgres database, then breaks
    // exactly one field per row.
    fill(d, QStringLiteral("postgres"));
    // The server is a combo box and the rest are line edits, hence two ways to set the value.
    if (edit == QLatin1String("cbServer"))
        d.findChild<QComboBox*>(edit)->setEditText(value);
    else
        setText(d.findChild<QLineEdit*>(edit), value);
    button(d, "btnTest")->click();
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(prompter.prompts().first().caption,
             message == Failed ? QStringLiteral("错误信息") : QStringLiteral("提示信息"));
    QVERIFY(!button(d, "btnSave")->isEnabled());
    // The program's database stays open on the same backend and still inserts one row.
    QVERIFY(Database::isOpen());
    QCOMPARE(Database::backend(), db.backend());
    QCOMPARE(RunScratchSql(QStringLiteral("insert into t values (1)")), 1);
}

void TestDatabaselogin::saveOnlyWhatTheLastTestConnectedWith()
{
    NEED_SERVER();
    QTemporaryDir dir;
    // Saved settings go to this temporary folder and are read back from js.ini below.
    DataFolder::setCurrent(dir.path());
    ScriptedPrompter prompter;
    TDatabaselogin d;
    fill(d, QStringLiteral("postgres"));
    button(d, "btnTest")->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("测试成功！")});
    QVERIFY(button(d, "btnSave")->isEnabled());

    // an edit after the test: the edited settings were never tried, so they cannot be saved
    setText(field(d, "edDatabase"), QStringLiteral("no_such_db"));
    QVERIFY(!button(d, "btnSave")->isEnabled());
    // Testing the edited settings fails on the missing database, so save stays off.
    button(d, "btnTest")->click();
    QVERIFY(!button(d, "btnSave")->isEnabled());
    setText(field(d, "edDatabase"), QStringLiteral("postgres"));
    button(d, "btnTest")->click();
    QVERIFY(button(d, "btnSave")->isEnabled());
    // Cleared so that only the save's prompts are counted.
    prompter.clear();
    button(d, "btnSave")->click();
    // the server's postgres database holds none of our tables: no switch is offered
    QCOMPARE(prompter.texts().value(0), QStringLiteral("连接信息保存成功,请返回！"));
    QCOMPARE(prompter.texts().size(), 2);
    QVERIFY(prompter.texts().at(1).contains(QStringLiteral("migrate --to-postgres")));

    QFile ini(dir.filePath(QStringLiteral("js.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(!text.contains("secret"));
    // QSettings writes a space in an ini key as %20, so this looks for a plain "User ID=" entry
    // holding the test user.
    QVERIFY(!text.contains("User%20ID=" + qgetenv("QUENLO_TEST_PG_USER")));
    const ConnectionSettings s = ConnectionConfig::load();
    // Saving alone keeps the Sqlite backend; only a Yes to the switch question changes it.
    QCOMPARE(s.backend, Backend::Sqlite);
    QCOMPARE(s.host, qEnvironmentVariable("QUENLO_TEST_PG_SOCKET"));
    QCOMPARE(s.port, qEnvironmentVariableIntValue("QUENLO_TEST_PG_PORT"));
    QCOMPARE(s.user, qEnvironmentVariable("QUENLO_TEST_PG_USER"));
    QCOMPARE(s.password, QStringLiteral("secret"));
    QCOMPARE(s.database, QStringLiteral("postgres"));

    // opened again, the dialog shows what was saved, and "保存" waits for a test again
    TDatabaselogin again;
    QCOMPARE(field(again, "edUser")->text(), s.user);
    QCOMPARE(field(again, "edPassword")->text(), QStringLiteral("secret"));
    QVERIFY(!button(again, "btnSave")->isEnabled());
}

// A server database of ours: after the save the programs may be switched to it.
void TestDatabaselogin::switchOfferedOnlyForOurDatabase()
{
    NEED_SERVER();
    TestDatabase server;
    QString why;
    // Creates a fresh database on the test server; why receives the reason if that fails.
    QVERIFY2(server.startOn(Backend::Postgres, &why), qPrintable(why));
    // Creates the program's tables there, which is what makes the switch question appear.
    DatabaseSetup::populate({QStringLiteral("测试单位"), 2026, QStringLiteral("pw")});
    Database::close();
    // No must leave the backend at Sqlite, Yes must set Postgres.
    for (const PromptButton answer : {PromptButton::No, PromptButton::Yes}) {
        ScriptedPrompter prompter;
        TDatabaselogin d;
        fill(d, server.settings().database);
        button(d, "btnTest")->click();
        prompter.clear();
        // First queued answer acknowledges the save confirmation, the second answers the switch
        // question.
        prompter.queueAnswer(PromptButton::Ok);
        prompter.queueAnswer(answer);
        button(d, "btnSave")->click();
        QCOMPARE(prompter.texts().value(1), QStringLiteral("是否从下次启动起使用此数据库服务器？"));
        QCOMPARE(ConnectionConfig::load().backend,
                 answer == PromptButton::Yes ? Backend::Postgres : Backend::Sqlite);
    }
}

// QTEST_MAIN supplies main with an application object for the widgets; the .moc include provides
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestDatabaselogin)
#include "tst_databaselogin.moc"
