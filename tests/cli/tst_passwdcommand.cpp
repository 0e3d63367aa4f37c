/*
 * Sets operator 1's password with quenloctl passwd, typed twice on standard input, in a folder
 * created with admin password "lost". It checks the exit status and that the secret never appears
 * in any output. It also checks which password logs operator 1 in afterwards, and the newest czrz
 * log line. The data rows run in order on that one folder: rows before "set" must leave "lost" in
 * place, and the recover rows start from s3cret. After each run the test process opens the
 * database to read the log and call LoginService::attempt, then closes it.
 */
#include "app/LoginService.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "support/CtlOperator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl passwd: a password set from standard input by a signed-in operator, and operator
// 1's forgotten one recovered by the owner of js.db.
class TestPasswdCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void passwd_data();
    void passwd();

private:
    // Returns -2 when the first input line shows up in standard output or error, ahead of the exit
    // code; -1 after an abnormal exit.
    int run(const QStringList& args, const QByteArray& input, QString* err,
            const QString& signInWith = {});
    QTemporaryDir m_dir;
    QString m_folder;
};

int TestPasswdCommand::run(const QStringList& args, const QByteArray& input, QString* err,
                           const QString& signInWith)
{
    QProcess p;
    QProcessEnvironment env = operatorEnvironment(signInWith);
    if (signInWith.isEmpty()) {
        // With no password given, both variables are removed, so the program runs without an
        // operator.
        env.remove(QStringLiteral("QUENLO_OPERATOR"));
        env.remove(QStringLiteral("QUENLO_PASSWORD"));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    *err = QString::fromUtf8(p.readAllStandardError());
    // the password is never echoed
    const QByteArray secret = input.split('\n').first();
    if (!secret.isEmpty() && (out.contains(secret) || err->contains(QString::fromUtf8(secret))))
        return -2;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestPasswdCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("office"));
    QString err;
    // "lost" is the password every row before "set" expects to still log operator 1 in.
    QCOMPARE(
        run({"init", "--org", "某某公司", "--year", "2026", "--admin-password", "lost"}, {}, &err),
        0);
}

void TestPasswdCommand::passwd_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("signInWith"); // operator 1's password in the environment
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("loginWith"); // the password that logs operator 1 in afterwards
    QTest::addColumn<QString>("logged");    // the last log line, when it changed
    // Each failing row ends with status 1 or 2, leaves "lost" in place and adds no log line.
    QTest::newRow("entries differ")
        << QStringList{"passwd", "1"} << "lost" << QByteArray("s3cret\nsecret\n") << 1 << "lost"
        << "";
    QTest::newRow("only once") << QStringList{"passwd", "1"} << "lost" << QByteArray("s3cret\n")
                               << 1 << "lost"
                               << "";
    QTest::newRow("empty") << QStringList{"passwd", "1"} << "lost" << QByteArray("\n\n") << 1
                           << "lost"
                           << "";
    QTest::newRow("no such operator")
        << QStringList{"passwd", "7"} << "lost" << QByteArray("s3cret\ns3cret\n") << 1 << "lost"
        << "";
    // A non-numeric operator is a usage error, status 2, found before any input is read.
    QTest::newRow("not a number") << QStringList{"passwd", "x"} << "lost" << QByteArray() << 2
                                  << "lost"
                                  << "";
    QTest::newRow("no operator") << QStringList{"passwd", "1"} << ""
                                 << QByteArray("s3cret\ns3cret\n") << 1 << "lost"
                                 << "";
    // A wrong password adds a log line of its own; %1 is filled in with commandLineUser().
    QTest::newRow("wrong password")
        << QStringList{"passwd", "1"} << "guess" << QByteArray("s3cret\ns3cret\n") << 1 << "lost"
        << "系统管理员用户密码不正确（命令行 %1）";
    // From here on operator 1's password is s3cret.
    QTest::newRow("set") << QStringList{"passwd", "1"} << "lost" << QByteArray("s3cret\ns3cret\n")
                         << 0 << "s3cret"
                         << "修改用户密码　用户编号：1;用户名称系统管理员（命令行 %1）";
    // Recovery is refused for operator 2 with status 2, and s3cret still logs operator 1 in.
    QTest::newRow("recover another operator") << QStringList{"passwd", "2", "--recover"} << ""
                                              << QByteArray("found\nfound\n") << 2 << "s3cret"
                                              << "";
    // With no sign-in, the test process, which created js.db, recovers operator 1's password as
    // "found".
    QTest::newRow("recover as the file's owner") << QStringList{"passwd", "1", "--recover"} << ""
                                                 << QByteArray("found\nfound\n") << 0 << "found"
                                                 << "恢复用户密码（未登录，凭数据库文件所有者）　用"
                                                    "户编号：1;用户名称系统管理员（命令行 %1）";
}

void TestPasswdCommand::passwd()
{
    QFETCH(QStringList, args);
    QFETCH(QString, signInWith);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, loginWith);
    QFETCH(QString, logged);
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    // The newest log line by bh, read before and after the run to detect a new entry.
    const QString lastLine = QStringLiteral("select cz from czrz order by bh desc");
    QVERIFY(Database::open(s));
    const QString before = QueryScalar(lastLine).toString();
    Database::close();
    QString err;
    QCOMPARE(run(args, input, &err, signInWith), status);
    // stderr is empty exactly when the command succeeded.
    QCOMPARE(err.isEmpty(), status == 0);
    QVERIFY(Database::open(s));
    const QString after = QueryScalar(lastLine).toString();
    // Logging operator 1 in with loginWith must be accepted, which shows the password stored after
    // the run.
    QVERIFY(LoginService::attempt(QStringLiteral("1"), loginWith).accepted);
    Database::close();
    if (logged.isEmpty())
        QCOMPARE(after, before);
    else
        QCOMPARE(after, logged.arg(commandLineUser()));
}

QTEST_GUILESS_MAIN(TestPasswdCommand)
#include "tst_passwdcommand.moc"
