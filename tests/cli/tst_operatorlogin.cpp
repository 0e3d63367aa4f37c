/*
 * Runs every data-changing quenloctl command on a demo folder under three sign-ins that must fail:
 * none, a wrong password, and operator 2 without the command's menu right. For each it checks
 * status 1, the message and that a fingerprint of the data, js.ini and the backup folder is
 * unchanged. grantedRight then gives operator 2 one right through yhgn and shows that only that
 * command passes. Commands that only read run with no operator at all. Every case shares the one
 * demo folder made in initTestCase.
 */
#include "db/Database.h"
#include "setup/DemoVouchers.h"
#include "support/CtlOperator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl's commands that change data sign an operator in and check his menu rights; those
// that only read need none.
class TestOperatorLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void refused_data();
    void refused();
    void grantedRight();
    void readingNeedsNoOperator_data();
    void readingNeedsNoOperator();

private:
    // operator "N:password", or none when empty
    int run(const QStringList& args, const QString& signIn, QString* err = nullptr);
    QString fingerprint();
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_backups;
};

namespace {
QString sheet(const QString& name)
{
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/sheets/") + name;
}
} // namespace

int TestOperatorLogin::run(const QStringList& args, const QString& signIn, QString* err)
{
    QProcessEnvironment env =
        operatorEnvironment(signIn.section(u':', 1), signIn.section(u':', 0, 0));
    if (signIn.isEmpty()) {
        // Removed, not emptied, so the program finds no operator at all.
        env.remove(QStringLiteral("QUENLO_OPERATOR"));
        env.remove(QStringLiteral("QUENLO_PASSWORD"));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    // Standard input is closed so a command that asks for input, such as passwd, meets end of
    // input instead of waiting.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QVariant TestOperatorLogin::scalar(const QString& sql, const QVariantList& values)
{
    return folderScalar(m_folder, sql, values);
}

// What a refused command must leave as it was: the data (the log aside), js.ini and the
// backup folder.
QString TestOperatorLogin::fingerprint()
{
    QStringList parts;
    // Row counts, the ylfy sum, the count of vouchers whose sfycx is 是, the year and the joined
    // yh.mm column together catch a change to any of them.
    for (const char* sql :
         {"select count(*) || '/' || coalesce(sum(ylfy), 0) from zyzz",
          "select count(*) || '/' || coalesce(max(sfycx), '') from zyzz where sfycx = '是'",
          "select count(*) from mzzz", "select count(*) from grxx", "select count(*) from ylxm",
          "select xtnd from gdxtcs", "select group_concat(mm) from yh"})
        parts << scalar(QString::fromLatin1(sql)).toString();
    // js.ini is taken whole, so a use or migrate that rewrote it is caught; an unreadable file
    // adds nothing.
    QFile ini(m_folder + QStringLiteral("/js.ini"));
    if (ini.open(QIODevice::ReadOnly))
        parts << QString::fromUtf8(ini.readAll());
    // File names in the backup folder catch a backup written despite a refusal.
    parts << QDir(m_backups).entryList(QDir::Files).join(u',');
    return parts.join(u'|');
}

void TestOperatorLogin::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    m_backups = m_dir.filePath(QStringLiteral("backups"));
    // The folder exists beforehand, so backup --to is refused for the sign-in and not for a
    // missing folder.
    QVERIFY(QDir().mkpath(m_backups));
    QString err;
    // The demo itself runs with no operator.
    QCOMPARE(run({QStringLiteral("demo")}, {}, &err), 0);
}

void TestOperatorLogin::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("signIn");
    QTest::addColumn<QString>("message");
    const QString persons = sheet(QStringLiteral("persons.csv"));
    const QString items = sheet(QStringLiteral("items.csv"));
    // Each command is paired with the menu right whose name appears in operator 2's refusal.
    const struct
    {
        const char* name;
        QStringList args;
        const char* right;
    } commands[] = {
        {"claim",
         {"claim", "--person", "1", "--type", "住院", "--hospital", "x", "--date", "2026-03-01",
          "--line", "1:1"},
         "医疗费用报销"},
        {"outpatient claim",
         {"claim", "--outpatient", "--person", "1", "--hospital", "x", "--date", "2026-03-01",
          "--line", "1:1"},
         "门诊报销"},
        {"cancel", {"cancel", "1", "--yes"}, "报销单据撤销"},
        {"restore", {"restore", "1", "--yes"}, "撤销单据还原"},
        {"year-end", {"year-end", "--yes"}, "年度结算"},
        {"import persons", {"import", "persons", persons, "--unit", "1"}, "人员信息管理"},
        {"import items", {"import", "items", items}, "医疗项目管理"},
        {"backup", {"backup", "--to", m_backups}, "备份数据库"},
        {"use", {"use", "sqlite"}, "数据库设置"},
        {"migrate", {"migrate", "--to-postgres", "--server", "nowhere.invalid"}, "数据库设置"},
        {"passwd", {"passwd", "1"}, "用户管理"},
        {"restore-backup", {"restore-backup", m_dir.filePath("backup.db")}, "恢复数据库"},
    };
    // Three rows per command, 36 in all: no operator, operator 1 with a wrong password, and
    // operator 2 with its demo password but without the right.
    for (const auto& c : commands) {
        QTest::addRow("%s, no operator", c.name)
            << c.args << QString() << QStringLiteral("须指明操作员");
        QTest::addRow("%s, wrong password", c.name)
            << c.args << QStringLiteral("1:guess") << QStringLiteral("用户密码不正确");
        QTest::addRow("%s, operator without the right", c.name)
            << c.args << QStringLiteral("2:demo")
            << QStringLiteral("操作员2（李会计）没有“%1”的权限").arg(QString::fromUtf8(c.right));
    }
}

void TestOperatorLogin::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, signIn);
    QFETCH(QString, message);
    const QString before = fingerprint();
    QString err;
    // Every refusal ends with status 1.
    QCOMPARE(run(args, signIn, &err), 1);
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(fingerprint(), before);
}

void TestOperatorLogin::grantedRight()
{
    // operator 2 granted 备份数据库 backs up; the other rights stay refused
    scalar("insert into yhgn (yhbh, gnbh) select 2, bh from gn where cd = ?",
           {QStringLiteral("N44")});
    QString err;
    QCOMPARE(run({QStringLiteral("backup"), QStringLiteral("--to"), m_backups},
                 QStringLiteral("2:demo"), &err),
             0);
    // One file: the refused backups wrote nothing, so this is the first.
    QCOMPARE(QDir(m_backups).entryList(QDir::Files).size(), 1);
    QCOMPARE(
        run({QStringLiteral("year-end"), QStringLiteral("--yes")}, QStringLiteral("2:demo"), &err),
        1);
    QVERIFY2(err.contains(QStringLiteral("没有“年度结算”的权限")), qPrintable(err));
}

void TestOperatorLogin::readingNeedsNoOperator_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("verify") << QStringList{"verify"};
    QTest::newRow("calc") << QStringList{"calc", "--type", "住院", "--claim", "100"};
    // the demo's first voucher of the current year (last year's come first and are archived)
    QTest::newRow("cancel without --yes")
        << QStringList{"cancel", QString::number(DemoVouchers::PreviousYearCount + 1)};
    QTest::newRow("export") << QStringList{"export", "units", m_dir.filePath("units.xlsx")};
    QTest::newRow("import --dry-run")
        << QStringList{"import",    "items",          sheet(QStringLiteral("items.csv")),
                       "--dry-run", "--on-duplicate", "skip"};
}

void TestOperatorLogin::readingNeedsNoOperator()
{
    QFETCH(QStringList, args);
    QString err;
    // No sign-in, and stderr must not mention 操作员.
    QCOMPARE(run(args, {}, &err), 0);
    QVERIFY2(!err.contains(QStringLiteral("操作员")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestOperatorLogin)
#include "tst_operatorlogin.moc"
