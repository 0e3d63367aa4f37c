#include "app/LoginService.h"
#include "base/OperatorContext.h"
#include "db/Database.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl passwd: a forgotten password set again from standard input.
class TestPasswdCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void passwd_data();
    void passwd();

private:
    int run(const QStringList& args, const QByteArray& input, QString* err);
    QTemporaryDir m_dir;
    QString m_folder;
};

int TestPasswdCommand::run(const QStringList& args, const QByteArray& input, QString* err)
{
    QProcess p;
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
    QCOMPARE(
        run({"init", "--org", "某某公司", "--year", "2026", "--admin-password", "lost"}, {}, &err),
        0);
}

void TestPasswdCommand::passwd_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("loginWith"); // the password that logs operator 1 in afterwards
    QTest::newRow("entries differ")
        << QStringList{"passwd", "1"} << QByteArray("s3cret\nsecret\n") << 1 << "lost";
    QTest::newRow("only once") << QStringList{"passwd", "1"} << QByteArray("s3cret\n") << 1
                               << "lost";
    QTest::newRow("empty") << QStringList{"passwd", "1"} << QByteArray("\n\n") << 1 << "lost";
    QTest::newRow("no such operator")
        << QStringList{"passwd", "7"} << QByteArray("s3cret\ns3cret\n") << 1 << "lost";
    QTest::newRow("not a number") << QStringList{"passwd", "x"} << QByteArray() << 2 << "lost";
    QTest::newRow("set") << QStringList{"passwd", "1"} << QByteArray("s3cret\ns3cret\n") << 0
                         << "s3cret";
}

void TestPasswdCommand::passwd()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, loginWith);
    QString err;
    QCOMPARE(run(args, input, &err), status);
    QCOMPARE(err.isEmpty(), status == 0);
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    QVERIFY(LoginService::attempt(QStringLiteral("1"), loginWith).accepted);
    if (status == 0)
        QCOMPARE(QueryScalar(QStringLiteral("select cz from czrz order by bh desc")).toString(),
                 QStringLiteral("修改用户密码　用户编号：1;用户名称系统管理员"));
    Database::close();
}

QTEST_GUILESS_MAIN(TestPasswdCommand)
#include "tst_passwdcommand.moc"
