/*
 * Drives quenloctl as a child process against a fresh data folder for each test function, then
 * checks the exit status, the printed text and the database contents. init() sets the folder up
 * for 2026 and adds one person with nonzero accumulators. The tests then exercise year-end, backup
 * and restore-backup against that state. run() launches the program with the operator environment
 * and the folder. scalar() reads or writes the folder's database between runs, so every check sees
 * what the program left behind.
 */
#include "db/Database.h"
#include "support/CtlOperator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl year-end and backup, run as a shell or cron would.
class TestMaintenanceCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void yearEnd();
    void backup();
    void restoreBackup();

private:
    // Returns the program's exit code, or -1 when it did not exit normally. Standard output and
    // error come back trimmed: inner newlines stay and the trailing one goes.
    int run(const QStringList& args, QString* out, QString* err);
    // runs `sql` on the data folder's database with the connection closed again afterwards
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Parent of every per-test folder; it and its contents go when the test object is destroyed.
    QTemporaryDir m_dir;
    // Set by init() to a subfolder named after the running test function, such as .../yearEnd, so
    // no test sees another's data.
    QString m_folder;
};

int TestMaintenanceCommands::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    // Password "pw" matches the admin password that init() gives the folder.
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("pw")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(60000);
    *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    *err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QVariant TestMaintenanceCommands::scalar(const QString& sql, const QVariantList& values)
{
    return folderScalar(m_folder, sql, values);
}

void TestMaintenanceCommands::init()
{
    // init() runs before each test function, so yearEnd, backup and restoreBackup each start from
    // a newly initialised folder.
    m_folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QString out, err;
    QCOMPARE(
        run({"init", "--org", "某某公司", "--year", "2026", "--admin-password", "pw"}, &out, &err),
        0);
    // The single person gets mzlj 12345 and zylj 678. yearEnd expects these values archived and
    // cleared, and restoreBackup's check objects to them.
    scalar(QStringLiteral("insert into grxx (dwid, xm, mzlj, zylj) values (1, ?, 12345, 678)"),
           {QStringLiteral("张三")});
}

void TestMaintenanceCommands::yearEnd()
{
    QString out, err;
    // refused without the next year's parameters, with the screen's message
    QCOMPARE(run({"year-end", "--yes"}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("还没有设置新的年度系统参数，请检查!")), qPrintable(err));
    QCOMPARE(run({"year-end"}, &out, &err), 1);

    // Supplies the 2027 parameters whose absence caused the two refusals above.
    scalar(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (2027, 3000, 50000)"));
    // without --yes it only says what it would do
    QCOMPARE(run({"year-end"}, &out, &err), 0);
    // The count of 1 is the person from init(). The reads below show that neither the year nor the
    // accumulators changed on this run.
    QVERIFY2(out.contains(QStringLiteral("would close 2026: archive 1 persons")), qPrintable(out));
    QCOMPARE(scalar(QStringLiteral("select xtnd from gdxtcs")).toInt(), 2026);
    QCOMPARE(scalar(QStringLiteral("select mzlj from grxx")).toInt(), 12345);

    QCOMPARE(run({"year-end", "--yes"}, &out, &err), 0);
    QVERIFY2(out.contains(QStringLiteral("current year: 2027")), qPrintable(out));
    QCOMPARE(scalar(QStringLiteral("select xtnd from gdxtcs")).toInt(), 2027);
    // After closing, both accumulators are zero (0 + 0 = 0), while the archived 2026 copy keeps
    // zylj 678.
    QCOMPARE(scalar(QStringLiteral("select mzlj + zylj from grxx")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("select zylj from grxx_bak where xtnd = 2026")).toInt(), 678);

    // An option the command does not know gives status 2, distinct from the refusal status 1.
    QCOMPARE(run({"year-end", "--no"}, &out, &err), 2);
}

void TestMaintenanceCommands::backup()
{
    QString out, err;
    // A fresh folder has no stored backup path, so backup without --to is refused.
    QCOMPARE(run({"backup"}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("备份路径尚未设置")), qPrintable(err));

    QTemporaryDir given;
    QCOMPARE(run({"backup", "--to", given.path()}, &out, &err), 0);
    // Standard output is only the written file's path, which must name an existing .db file
    // directly inside the given folder.
    QVERIFY(QFileInfo(out).isFile());
    QCOMPARE(QFileInfo(out).absolutePath(), QFileInfo(given.path()).absoluteFilePath());
    QVERIFY(QFileInfo(out).fileName().endsWith(QLatin1String(".db")));

    QTemporaryDir stored;
    // Stores a backup path in gdxtcs.bflj; backup without --to then writes there.
    scalar(QStringLiteral("update gdxtcs set bflj = ?"), {stored.path()});
    QCOMPARE(run({"backup"}, &out, &err), 0);
    QCOMPARE(QFileInfo(out).absolutePath(), QFileInfo(stored.path()).absoluteFilePath());

    // A --to folder that does not exist is a failure with status 1 and an error code in the
    // message.
    QCOMPARE(run({"backup", "--to", given.filePath(QStringLiteral("missing"))}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("备份失败，错误代码为：")), qPrintable(err));
}

void TestMaintenanceCommands::restoreBackup()
{
    QString out, err;
    QTemporaryDir backups;
    // the person's accumulators that init() set have no vouchers behind them: the check refuses
    QCOMPARE(run({"backup", "--to", backups.path()}, &out, &err), 0);
    const QString file = out;
    QCOMPARE(run({"restore-backup", file}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("备份文件的数据检查发现2处问题，没有恢复")),
             qPrintable(err));
    // The refused restore left the backup folder holding just the one backup, so no copy of the
    // live database was saved first.
    QCOMPARE(QDir(backups.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

    // Clearing the accumulators removes the two problems the check reported. A second backup into
    // the same folder follows before the restore.
    scalar(QStringLiteral("update grxx set mzlj = 0, zylj = 0"));
    QCOMPARE(run({"backup", "--to", backups.path()}, &out, &err), 0);
    // Moving the live year to 2027 makes the restore visible: the restored data reports 2026
    // again.
    scalar(QStringLiteral("update gdxtcs set xtnd = 2027"));
    QCOMPARE(run({"restore-backup", file}, &out, &err), 0);
    const QStringList lines = out.split(QLatin1Char('\n'));
    // The output lines are the restored year, its voucher count, then where the live database was
    // saved beforehand. That save sits in the backup folder under a 恢复前- prefix.
    QCOMPARE(lines.mid(0, 2), (QStringList{"current year: 2026", "vouchers: 0"}));
    QVERIFY2(lines.value(2).startsWith(QStringLiteral("saved before restoring: ") +
                                       QFileInfo(backups.path()).absoluteFilePath() +
                                       QStringLiteral("/恢复前-")),
             qPrintable(out));
    QCOMPARE(scalar(QStringLiteral("select xtnd from gdxtcs")).toInt(), 2026);
    // Exactly one czrz line starting with 恢复数据库： records the restore in the database now in use.
    QCOMPARE(scalar(QStringLiteral("select count(*) from czrz where cz like ?"),
                    {QStringLiteral("恢复数据库：%")})
                 .toInt(),
             1);

    // restore-backup without a file is a usage error, status 2.
    QCOMPARE(run({"restore-backup"}, &out, &err), 2);
}

QTEST_GUILESS_MAIN(TestMaintenanceCommands)
#include "tst_maintenancecommands.moc"
