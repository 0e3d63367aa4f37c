/*
 * Drives the command-line program's cancel, restore and outpatient claim subcommands as separate
 * processes. They run on a demo data folder built by the demo subcommand, and results are read
 * back from the folder's database. After each change, verify must exit 0 and print nothing. Cancel
 * without --yes only previews; with --yes it changes the register and logs the operator, and
 * restore reverses it. The refusal rows expect status 1 for refused vouchers and 2 for a missing
 * argument.
 */
#include "db/Database.h"
#include "support/CtlOperator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl cancel, restore and claim --outpatient, run as programs on a demo data folder;
// verify stays clean after every step.
class TestCancelCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cancelAndRestoreAGeneralVoucher();
    void outpatientClaimCancelRestore();
    void refusals_data();
    void refusals();

private:
    int run(const QStringList& args, QString* out = nullptr, QString* err = nullptr);
    // Reads one value from the folder's database through folderScalar; it is also used for an
    // update, whose result is ignored.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    void verifyClean();
    QTemporaryDir m_dir;
    QString m_folder;
};

// Runs the program with the demo operator environment and the data folder, waiting up to two
// minutes. Either output pointer may be null when that text is not needed.
int TestCancelCommand::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(120000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash gives -1, which no expected status matches.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QVariant TestCancelCommand::scalar(const QString& sql, const QVariantList& values)
{
    return folderScalar(m_folder, sql, values);
}

void TestCancelCommand::verifyClean()
{
    QString out;
    // verify reports its findings on standard output, so clean means exit 0 and empty output.
    QCOMPARE(run({QStringLiteral("verify")}, &out), 0);
    QCOMPARE(out, QString());
}

void TestCancelCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    // The demo subcommand builds the data set that every test here reads.
    QCOMPARE(run({QStringLiteral("demo")}), 0);
}

void TestCancelCommand::cancelAndRestoreAGeneralVoucher()
{
    const qint64 lsh =
        // a voucher of this year: last year's are archived and cannot be cancelled
        scalar("select min(lsh) from zyzz where fylx = ? and sfyjs = ? and sfycx = ? and "
               "ybnd = (select xtnd from gdxtcs)",
               {QStringLiteral("住院"), QStringLiteral("是"), QStringLiteral("否")})
            .toLongLong();
    const qint64 person = scalar("select grbh from zyzz where lsh = ?", {lsh}).toLongLong();
    // The person's zylj before cancelling; it must drop after the cancel and come back equal after
    // the restore.
    const qint64 before = scalar("select zylj from grxx where idbh = ?", {person}).toLongLong();
    const QString id = QString::number(lsh);

    // without --yes: what would move, nothing changed
    QString out, err;
    // Without --yes the command exits 0, prints the planned change to zylj and leaves the voucher
    // in force.
    QCOMPARE(run({QStringLiteral("cancel"), id}, &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("zylj - ")), qPrintable(out));
    QCOMPARE(scalar("select sfycx from zyzz where lsh = ?", {lsh}).toString(),
             QStringLiteral("否"));

    QCOMPARE(run({QStringLiteral("cancel"), id, QStringLiteral("--yes")}, &out, &err), 0);
    QCOMPARE(out.trimmed(), QStringLiteral("单据撤销成功"));
    QVERIFY(scalar("select zylj from grxx where idbh = ?", {person}).toLongLong() < before);
    // the log names the operator signed in and the one who ran the command
    QCOMPARE(scalar("select czy from czrz order by bh desc").toString(),
             QStringLiteral("系统管理员"));
    const QString logged = scalar("select cz from czrz order by bh desc").toString();
    QVERIFY2(logged.endsWith(QStringLiteral("（命令行 %1）").arg(commandLineUser())),
             qPrintable(logged));
    verifyClean();
    // A second cancel of the same voucher exits 1, with a message naming it as already cancelled.
    QCOMPARE(run({QStringLiteral("cancel"), id, QStringLiteral("--yes")}, &out, &err), 1);
    QVERIFY2(err.contains(
                 QStringLiteral("单据撤销失败，具体原因为：流水号为 %1 的单据已被撤销").arg(lsh)),
             qPrintable(err));

    QCOMPARE(run({QStringLiteral("restore"), id, QStringLiteral("--yes")}, &out, &err), 0);
    QCOMPARE(out.trimmed(), QStringLiteral("住院单据恢复成功"));
    // Restoring adds back exactly what the cancel removed.
    QCOMPARE(scalar("select zylj from grxx where idbh = ?", {person}).toLongLong(), before);
    verifyClean();
}

void TestCancelCommand::outpatientClaimCancelRestore()
{
    scalar("update ndxtcs set mzbl = ? where xtnd = (select xtnd from gdxtcs)", {0.8});
    // The first person whose sfzf is not 是; coalesce lets a null sfzf count as well.
    const qint64 person =
        scalar("select min(idbh) from grxx where coalesce(sfzf, '') <> ?", {QStringLiteral("是")})
            .toLongLong();
    const QString hospital = scalar("select mc from ddyljg order by bh").toString();
    const qint64 item = scalar("select min(bh) from ylxm").toLongLong();
    QString out, err;
    // One --line for the first item at the first hospital, settled in the same run. The JSON
    // output carries lsh and settled.
    QCOMPARE(
        run({QStringLiteral("claim"), QStringLiteral("--outpatient"), QStringLiteral("--person"),
             QString::number(person), QStringLiteral("--hospital"), hospital,
             QStringLiteral("--date"), QStringLiteral("2026-03-02"), QStringLiteral("--line"),
             QStringLiteral("%1:2").arg(item), QStringLiteral("--settle")},
            &out, &err),
        0);
    const QJsonObject claim = QJsonDocument::fromJson(out.toUtf8()).object();
    QVERIFY2(claim.value(QStringLiteral("settled")).toBool(), qPrintable(out + err));
    // The serial number from the JSON names the voucher for the cancel and restore below.
    const QString id = QString::number(claim.value(QStringLiteral("lsh")).toInteger());
    verifyClean();
    // --outpatient directs the cancel to the outpatient voucher with this serial number.
    QCOMPARE(
        run({QStringLiteral("cancel"), id, QStringLiteral("--outpatient"), QStringLiteral("--yes")},
            &out, &err),
        0);
    QCOMPARE(out.trimmed(), QStringLiteral("门诊单据撤销成功"));
    verifyClean();
    QCOMPARE(run({QStringLiteral("restore"), id, QStringLiteral("--outpatient"),
                  QStringLiteral("--yes")},
                 &out, &err),
             0);
    verifyClean();

    // a voucher left open is settled as it stands by a claim with --settle alone
    const QStringList claimOf = {QStringLiteral("claim"), QStringLiteral("--outpatient"),
                                 QStringLiteral("--person"), QString::number(person)};
    // Without --settle the claim is left open, and its lsh is kept.
    QCOMPARE(run(claimOf + QStringList{QStringLiteral("--hospital"), hospital,
                                       QStringLiteral("--date"), QStringLiteral("2026-03-03"),
                                       QStringLiteral("--line"), QStringLiteral("%1:1").arg(item)},
                 &out, &err),
             0);
    const qint64 open =
        QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("lsh")).toInteger();
    // --settle with no hospital, date or line settles that open voucher and returns the same lsh.
    QCOMPARE(run(claimOf + QStringList{QStringLiteral("--settle")}, &out, &err), 0);
    const QJsonObject settled = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(settled.value(QStringLiteral("lsh")).toInteger(), open);
    QVERIFY2(settled.value(QStringLiteral("settled")).toBool(), qPrintable(out + err));
    // With no open voucher left, --settle alone exits 1.
    QCOMPARE(run(claimOf + QStringList{QStringLiteral("--settle")}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("此人没有未结算的门诊报销单")), qPrintable(err));
    verifyClean();
}

void TestCancelCommand::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such voucher") << QStringList{"cancel", "99999", "--yes"} << 1
                                     << "单据撤销失败，具体原因为：没有流水号为 99999 的单据";
    // Restoring a voucher that is still in force is refused with status 1.
    QTest::newRow("restore of a voucher in force")
        << QStringList{"restore", "1", "--yes"} << 1 << "住院单据恢复失败";
    // A missing serial number is a usage error with status 2.
    QTest::newRow("no serial number")
        << QStringList{"cancel", "--yes"} << 2 << "a voucher serial number is required";
}

void TestCancelCommand::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QString out, err;
    QCOMPARE(run(args, &out, &err), status);
    // Messages are matched by containment on standard error.
    QVERIFY2(err.contains(message), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCancelCommand)
#include "tst_cancelcommand.moc"
