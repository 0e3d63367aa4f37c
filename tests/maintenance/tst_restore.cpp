#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Schema.h"
#include "maintenance/BackupService.h"
#include "maintenance/RestoreService.h"
#include "maintenance/YearEndService.h"
#include "setup/DemoData.h"
#include "setup/DemoVouchers.h"
#include "support/TestDatabase.h"
#include "vouchers/OutpatientVoucherSession.h"
#include "vouchers/VoucherCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

// Putting a backup back: what is checked before, what the database holds after, and the
// refusals that leave it as it was.
class TestRestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void restoresTheBackup_data();
    void restoresTheBackup();
    void refusesABadBackup_data();
    void refusesABadBackup();
    void refusedWhileInUse();
};

namespace {
// A person of the demo data who has claimed, the hospital of the claim and an item.
struct Fixture
{
    qint64 person = 0;
    QString hospital;
    PickedItem item;
};

// The demo data: its persons, hospitals, items, policy and settled general vouchers.
Fixture fixture()
{
    DemoData::fill();
    QSqlQuery q = OpenQuerySql("select grbh, yymc from zyzz order by lsh");
    Fixture f;
    if (q.next()) {
        f.person = q.value(0).toLongLong();
        f.hospital = q.value(1).toString();
    }
    f.item = *VoucherSession::loadItem(QueryScalar("select min(bh) from ylxm").toLongLong());
    return f;
}

// Settles an outpatient voucher of the person, as the screen does.
bool settle(const Fixture& f)
{
    OutpatientVoucherSession s;
    return s.loadPerson(f.person).ok && s.saveHeader(f.hospital, QDate(2026, 12, 8)).ok &&
           s.addLine(f.item, QStringLiteral("20"), QStringLiteral("3")).ok &&
           (s.finishLines(), s.runPreview().ok) && s.settle().ok;
}

// What the tests compare before and after: the outpatient vouchers, the outpatient
// accumulators and the year.
QString state()
{
    return QStringLiteral("vouchers %1, mzlj %2, year %3")
        .arg(QueryScalar("select count(*) from mzzz").toInt())
        .arg(QueryScalar("select sum(mzlj) from grxx").toLongLong())
        .arg(QueryScalar("select xtnd from gdxtcs").toInt());
}

bool sqlite()
{
    return Database::backend() == Backend::Sqlite;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The server databases a restore of this suite made for itself and left behind.
int leftoverDatabases()
{
    if (sqlite())
        return 0;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    return QueryScalar("select count(*) from pg_database where datname like ? or datname like ?",
                       {QStringLiteral("quenlo\\_restore\\_%1\\_%").arg(pid),
                        QStringLiteral("quenlo\\_replaced\\_%1\\_%").arg(pid)})
        .toInt();
}
} // namespace

void TestRestore::init()
{
    Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
}

void TestRestore::cleanup()
{
    Clock::install(nullptr);
}

void TestRestore::restoresTheBackup_data()
{
    QTest::addColumn<bool>("folderStored");
    QTest::newRow("into the stored backup folder") << true;
    QTest::newRow("beside the backup") << false;
}

// A voucher settled after the backup is gone again, the accumulators and the year are the
// backup's, and the database as it was is kept in a copy of its own.
void TestRestore::restoresTheBackup()
{
    QFETCH(bool, folderStored);
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fixture();
    QVERIFY(settle(f));
    QTemporaryDir backups, stored;
    if (folderStored)
        RunScratchSql("update gdxtcs set bflj = ?", {stored.path()});
    const BackupService::Result backup = BackupService::backUp(backups.path());
    QVERIFY2(backup.outcome.ok, qPrintable(backup.outcome.message));
    const QString before = state();
    QCOMPARE(before.left(10), QStringLiteral("vouchers 1"));

    // a voucher settled and the year closed after the backup
    QVERIFY(settle(f));
    RunScratchSql("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)",
                  {2027, 1000.0, 50000.0});
    QVERIFY(YearEndService::run().ok);
    const QString changed = state();
    QVERIFY(changed != before);
    QCOMPARE(OperatorContext::current().currentYear, QStringLiteral("2027"));

    QList<RestoreService::Step> steps;
    const RestoreService::Result r =
        RestoreService::restore(backup.file, [&](RestoreService::Step s) { steps << s; });
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(steps, (QList<RestoreService::Step>{
                        RestoreService::Step::Checked, RestoreService::Step::SavedCurrent,
                        RestoreService::Step::Replaced, RestoreService::Step::Finished}));
    QCOMPARE(r.year, 2026);
    // the demo's vouchers of both years and the one settled before the backup
    const int vouchers = DemoVouchers::Count + DemoVouchers::PreviousYearCount + 1;
    QCOMPARE(r.vouchers, vouchers);
    QCOMPARE(state(), before);
    QCOMPARE(VoucherCheck::violations(), QStringList());
    QCOMPARE(OperatorContext::current().currentYear, QStringLiteral("2026"));
    QVERIFY2(
        r.outcome.message.startsWith(
            QStringLiteral("数据库恢复成功：当前年度为2026年，共有报销单据%1张。").arg(vouchers)),
        qPrintable(r.outcome.message));
    QCOMPARE(OperationLogLines().last(),
             QStringLiteral("恢复数据库：%1（%2）")
                 .arg(QFileInfo(backup.file).fileName(), QFileInfo(backup.file).absolutePath()));
    QCOMPARE(leftoverDatabases(), 0);

    // the database as it was, under a name that says so, restores to the state before
    const QString name = sqlite() ? QStringLiteral("恢复前-26-12-09-100000.db")
                                  : QStringLiteral("恢复前-26-12-09-100000.sql");
    const QString folder = folderStored ? stored.path() : backups.path();
    QCOMPARE(r.savedCurrent, QDir(folder).filePath(name));
    QStringList expected{QFileInfo(backup.file).fileName()};
    if (!folderStored)
        expected << name;
    QCOMPARE(entries(backups.path()), expected);
    QCOMPARE(entries(db.folder()).filter(QStringLiteral("restore")), QStringList());
    Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 5)));
    QVERIFY(RestoreService::restore(r.savedCurrent).outcome.ok);
    QCOMPARE(state(), changed);
}

void TestRestore::refusesABadBackup_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("sqliteRefusal"); // the message begins so
    QTest::addColumn<QString>("postgresRefusal");
    QTest::newRow("damaged") << "damaged"
                             << "备份文件已损坏"
                             << "备份文件不完整，没有恢复";
    QTest::newRow("not a database") << "text"
                                    << "备份文件已损坏或不是数据库备份，没有恢复"
                                    << "所选文件不是服务器数据库的备份，没有恢复";
    const QString newerVersion =
        QStringLiteral("备份文件的数据库版本为99，本程序的数据库版本为%1，无法恢复")
            .arg(Schema::Version);
    QTest::newRow("unknown schema version") << "version 99" << newerVersion << newerVersion;
    QTest::newRow("failing the check") << "accumulator off"
                                       << "备份文件的数据检查发现1处问题，没有恢复"
                                       << "备份文件的数据检查发现1处问题，没有恢复";
    QTest::newRow("a psql command in the dump") << "psql command"
                                                << ""
                                                << "备份文件第";
    QTest::newRow("a psql command after a text that seems to begin rows") << "hidden psql command"
                                                                          << ""
                                                                          << "备份文件第";
    QTest::newRow("missing") << "missing"
                             << "备份文件不存在："
                             << "备份文件不存在：";
}

// Each bad backup is refused with its reason before anything is written: the database, the
// folders and the server stay as they were.
void TestRestore::refusesABadBackup()
{
    QFETCH(QString, backup);
    QFETCH(QString, sqliteRefusal);
    QFETCH(QString, postgresRefusal);
    QUENLO_INSTALLED_DB(db);
    const QString refusal = sqlite() ? sqliteRefusal : postgresRefusal;
    if (refusal.isEmpty())
        QSKIP("a server dump only");
    const Fixture f = fixture();
    QTemporaryDir backups;
    // a change made in the database for the backup only
    auto backUpWith = [&](const QString& change, const QString& undo) {
        RunScratchSql(change);
        const BackupService::Result r = BackupService::backUp(backups.path());
        RunScratchSql(undo);
        return r.file;
    };
    QString file;
    if (backup == QLatin1String("version 99"))
        file = backUpWith("update schema_version set version = 99",
                          "update schema_version set version = 1");
    else if (backup == QLatin1String("accumulator off"))
        file =
            backUpWith("update grxx set mzlj = mzlj + 1 where idbh = (select min(idbh) from grxx)",
                       "update grxx set mzlj = mzlj - 1 where idbh = (select min(idbh) from grxx)");
    else
        file = BackupService::backUp(backups.path()).file;
    QVERIFY(QFileInfo(file).isFile());
    QFile f2(file);
    if (backup == QLatin1String("damaged")) {
        // SQLite: pages in the middle overwritten; a dump: cut off half-way
        QVERIFY(f2.open(QIODevice::ReadWrite));
        if (sqlite()) {
            QVERIFY(f2.seek(3 * 4096));
            f2.write(QByteArray(4 * 4096, '\xa5'));
        } else {
            QVERIFY(f2.resize(f2.size() / 2));
        }
    } else if (backup == QLatin1String("text")) {
        QVERIFY(f2.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f2.write("这不是数据库的备份\n");
    } else if (backup == QLatin1String("psql command")) {
        QVERIFY(f2.open(QIODevice::Append));
        f2.write("\\! touch restore-ran-a-program\n");
    } else if (backup == QLatin1String("hidden psql command")) {
        // psql reads the COPY line as part of the text, and runs the command after it
        QVERIFY(f2.open(QIODevice::Append));
        f2.write(
            "select 'x;\nCOPY public.gn FROM stdin;\n' \\! touch restore-ran-a-program\n\\.\n");
    } else if (backup == QLatin1String("missing")) {
        QVERIFY(f2.remove());
    }
    f2.close();
    QVERIFY(settle(f));
    const QString before = state();
    const QStringList files = entries(backups.path());
    const QStringList log = OperationLogLines();

    const RestoreService::Result r = RestoreService::restore(file);
    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.startsWith(refusal), qPrintable(r.outcome.message));
    QCOMPARE(r.savedCurrent, QString());
    QCOMPARE(state(), before);
    QCOMPARE(OperationLogLines(), log);
    QCOMPARE(entries(backups.path()), files);
    QCOMPARE(leftoverDatabases(), 0);
    if (sqlite())
        QCOMPARE(entries(db.folder()).filter(QStringLiteral("restore")), QStringList());
}

// Another program with the database open is named, and nothing is done.
void TestRestore::refusedWhileInUse()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir backups;
    const QString file = BackupService::backUp(backups.path()).file;
    RunScratchSql("update gdxtcs set xtnd = ?", {2027});
    QString expected;
    QProcess holder;
    const QString other = QStringLiteral("quenlo-restore-other");
    if (sqlite()) {
        // this suite run as another program that opens the file and waits for its input to end
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), db.settings().sqliteFile});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
        expected = QStringLiteral("tst_restore（进程号%1）").arg(holder.processId());
    } else {
        ConnectionSettings s = db.settings();
        QSqlDatabase session = Database::openAdditional(other, s);
        QVERIFY(session.isOpen());
        QSqlQuery q(session);
        QVERIFY(q.exec(QStringLiteral("set application_name = 'other-clerk'")));
        expected = QStringLiteral("other-clerk（本机，用户");
    }
    const RestoreService::Result r = RestoreService::restore(file);
    if (sqlite()) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
    } else {
        QSqlDatabase::database(other, false).close();
        QSqlDatabase::removeDatabase(other);
    }
    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.startsWith(QStringLiteral("另一个程序正在使用数据库")),
             qPrintable(r.outcome.message));
    QVERIFY2(r.outcome.message.contains(expected), qPrintable(r.outcome.message));
    QCOMPARE(QueryScalar("select xtnd from gdxtcs").toInt(), 2027);
    QCOMPARE(entries(backups.path()), QStringList{QFileInfo(file).fileName()});

    // once it is closed the restore goes ahead
    QVERIFY(RestoreService::restore(file).outcome.ok);
    QCOMPARE(QueryScalar("select xtnd from gdxtcs").toInt(), 2026);
}

namespace {
// Another program for refusedWhileInUse: opens the SQLite file, reads it, says "ready" and
// keeps it open until its input ends.
int holdDatabase(const QString& file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        db.setDatabaseName(file);
        if (!db.open())
            return 1;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select count(*) from gn")) || !q.next())
            return 1;
        std::puts("ready");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    TestRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_restore.moc"
