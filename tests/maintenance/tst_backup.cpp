/*
 * Tests the backup service: the stored backup folder, the dated name of the copy, and copying the
 * open database into a folder. For SQLite a copy is made while another connection holds an open
 * transaction, then checked with SQLite's integrity check and opened as the program's own
 * database; for a server database a pg_dump file is checked instead. The failure tests check that
 * the folder holds exactly what it held before. init fixes the clock so every backup takes the
 * same day's name, and the Writer and Reader connection names are each removed after their scope
 * so they can be used again.
 */
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "maintenance/BackupService.h"
#include "support/FullDisk.h"
#include "support/TestDatabase.h"
#include "vouchers/VoucherCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The backup folder and the dated copy of the open database.
class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fileName_data();
    void fileName();
    void storesTheFolder();
    void copiesWhileAnotherConnectionWrites();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void fullDiskLeavesNothing();
    void staleTemporariesAreRemoved();
    void serverDatabaseIsDumped();
    void missingPgDumpIsSaid();
};

namespace {
// Names of the extra Qt connections; each is removed with removeDatabase only after its
// QSqlDatabase and QSqlQuery objects have gone out of scope, which is why the tests wrap them in
// braces.
const QString Writer = QStringLiteral("backup-test-writer");
const QString Reader = QStringLiteral("backup-test-reader");

// Returns -1 when the query fails or gives no row, so a broken copy can never match a real count,
// which is zero or more.
int logRows(const QString& connection)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.exec(QStringLiteral("select count(*) from czrz")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// What SQLite says of the copy's integrity, read through a connection of its own.
QString integrity(const QString& file)
{
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Reader);
        db.setDatabaseName(file);
        // Opened read-only so the check cannot change the copy it judges.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("pragma integrity_check")) && q.next())
                result = q.value(0).toString();
        }
    }
    // Outside the block so the database handle is already destroyed; Qt warns when a connection
    // still in use is removed.
    QSqlDatabase::removeDatabase(Reader);
    return result;
}

bool sqliteOnly()
{
    return TestDatabase::requestedBackend() == Backend::Sqlite;
}
} // namespace

void TestBackup::init()
{
    Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
}

void TestBackup::cleanup()
{
    Clock::install(nullptr);
}

void TestBackup::fileName_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("name");
    QTest::newRow("December") << QDate(2026, 12, 9) << "26-12-09.db";
    // The year is cut to two digits, so the century is lost: year 2100 gives a name starting "00".
    QTest::newRow("new century") << QDate(2100, 1, 5) << "00-01-05.db";
}

void TestBackup::fileName()
{
    QFETCH(QDate, day);
    QFETCH(QString, name);
    QCOMPARE(BackupService::fileName(day), name);
}

void TestBackup::storesTheFolder()
{
    QUENLO_INSTALLED_DB(db);
    // A folder of blanks counts as no folder: it is refused and nothing is stored.
    const ServiceOutcome empty = BackupService::storeFolder(QStringLiteral("  "));
    QVERIFY(!empty.ok);
    QCOMPARE(empty.message, QStringLiteral("备份路径尚未选择"));
    QCOMPARE(BackupService::storedFolder(), QString());

    // The trailing slash and the non-ASCII name must come back exactly as given.
    const QString folder = QStringLiteral("/srv/备份/");
    const ServiceOutcome stored = BackupService::storeFolder(folder);
    QVERIFY(stored.ok);
    QCOMPARE(stored.message, QStringLiteral("备份路径设置成功"));
    QCOMPARE(BackupService::storedFolder(), folder);
}

void TestBackup::copiesWhileAnotherConnectionWrites()
{
    if (!sqliteOnly())
        QSKIP("the copy is made of a SQLite database");
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir target;
    // Counted before the writer starts; this is what the first copy must hold.
    const int committed = QueryScalar(QStringLiteral("select count(*) from czrz")).toInt();
    {
        // another connection has written part of a transaction when the copy is made
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Writer);
        writer.setDatabaseName(db.settings().sqliteFile);
        // The writer waits up to 5000 ms for a lock instead of failing at once.
        writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QVERIFY(writer.open());
        QVERIFY(writer.transaction());
        QSqlQuery insert(writer);
        insert.prepare(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"));
        for (int i = 0; i < 500; ++i) {
            insert.addBindValue(QStringLiteral("乙"));
            insert.addBindValue(QStringLiteral("2026-12-09 10:00:00"));
            insert.addBindValue(QStringLiteral("写入%1").arg(i));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }

        // Taken while the writer's 500 inserts are still uncommitted.
        const BackupService::Result first = BackupService::backUp(target.path());
        QVERIFY2(first.outcome.ok, qPrintable(first.outcome.message));
        QCOMPARE(first.outcome.message, QStringLiteral("备份成功"));
        QCOMPARE(first.outcome.caption, QStringLiteral("提示"));
        QCOMPARE(first.file, QDir(target.path()).filePath(QStringLiteral("26-12-09.db")));
        // Committed only after the first copy, so these rows sit in the write-ahead log when the
        // second copy is made.
        QVERIFY(writer.commit());
        writer.close();
    }
    QSqlDatabase::removeDatabase(Writer);

    const QString copy = QDir(target.path()).filePath(QStringLiteral("26-12-09.db"));
    QCOMPARE(integrity(copy), QStringLiteral("ok"));
    // The copy must be readable by neither the group nor others.
    QCOMPARE(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // the copy holds what was committed when it was made, not the other's open transaction
    {
        QSqlDatabase r = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Reader);
        r.setDatabaseName(copy);
        QVERIFY(r.open());
        QCOMPARE(logRows(Reader), committed);
    }
    QSqlDatabase::removeDatabase(Reader);

    // a second backup the same day replaces the first whole, with the rows written since,
    // which are still in the database's write-ahead log only
    QVERIFY(QFileInfo(db.settings().sqliteFile + QStringLiteral("-wal")).size() > 0);
    // The single entry afterwards shows the copy was replaced and that no temporary file was left
    // behind.
    QVERIFY(BackupService::backUp(target.path()).outcome.ok);
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("26-12-09.db")});
    QCOMPARE(integrity(copy), QStringLiteral("ok"));

    // the program opens the copy as its database
    Database::close();
    // Opening the copy through the program's own open path, then checking schema version, year and
    // the voucher check, shows it is a whole, usable database.
    ConnectionSettings s;
    s.sqliteFile = copy;
    QString why;
    QVERIFY2(Database::open(s, &why), qPrintable(why));
    QCOMPARE(Database::schemaVersion(), Schema::Version);
    // The 500 more rows show that the second copy took in the writer's commit.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from czrz")).toInt(), committed + 500);
    QCOMPARE(QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt(), 2026);
    QCOMPARE(VoucherCheck::violations(), QStringList());
}

void TestBackup::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("folder"); // relative to a fresh temporary folder
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << ""
                               << "备份路径尚未设置";
    QTest::newRow("folder missing") << "gone"
                                    << "备份失败，错误代码为：备份路径不存在：";
    QTest::newRow("a file, not a folder") << "plain"
                                          << "备份失败，错误代码为：备份路径不存在：";
    // the day's name is taken by a folder: the rename fails
    QTest::newRow("name taken") << "."
                                << "备份失败，错误代码为：";
}

void TestBackup::failureLeavesNothing()
{
    if (!sqliteOnly())
        QSKIP("the copy is made of a SQLite database");
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir tmp;
    // A plain file named "plain" and a folder with the day's file name feed the "a file, not a
    // folder" and "name taken" rows; the "." row backs up into the temporary folder itself, where
    // that folder blocks the rename.
    QFile plain(tmp.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("26-12-09.db")));
    const QStringList before = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const BackupService::Result r =
        BackupService::backUp(folder.isEmpty() ? QString() : tmp.filePath(folder));
    QVERIFY(!r.outcome.ok);
    QVERIFY2(r.outcome.message.startsWith(message), qPrintable(r.outcome.message));
    QCOMPARE(r.file, QString());
    // The caption is only checked when a folder was given; the no-folder case is not held to it.
    if (!folder.isEmpty())
        QCOMPARE(r.outcome.caption, QStringLiteral("重要信息"));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The folder under the day's name stays empty, so nothing was written into it.
    QVERIFY(QDir(tmp.filePath(QStringLiteral("26-12-09.db"))).isEmpty());
}

void TestBackup::fullDiskLeavesNothing()
{
    if (!sqliteOnly())
        QSKIP("the copy is made of a SQLite database");
    FullDisk disk;
    if (!disk.mounted())
        QSKIP("no small file system can be mounted here; SQLite writes the copy itself");
    QUENLO_INSTALLED_DB(db);
    // The disk is filled only after the database is installed, so only the backup meets the full
    // disk.
    disk.fill();
    const BackupService::Result r = BackupService::backUp(disk.path());
    QVERIFY(!r.outcome.ok);
    QVERIFY(r.outcome.message.startsWith(QStringLiteral("备份失败，错误代码为：")));
    QCOMPARE(disk.entries(), QStringList());
}

void TestBackup::serverDatabaseIsDumped()
{
    if (sqliteOnly())
        QSKIP("a server database only");
    QUENLO_INSTALLED_DB(db);
    if (QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
        QSKIP("pg_dump is not installed");
    // A value with a quote and non-ASCII text must appear unchanged in the dump text.
    RunScratchSql(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"),
                  {QStringLiteral("乙"), QStringLiteral("2026-12-09 10:00:00"),
                   QStringLiteral("O'Brien 的记录")});
    QTemporaryDir target;
    const BackupService::Result r = BackupService::backUp(target.path());
    QVERIFY2(r.outcome.ok, qPrintable(r.outcome.message));
    QCOMPARE(r.file, QDir(target.path()).filePath(QStringLiteral("26-12-09.sql")));
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("26-12-09.sql")});
    QFile dump(r.file);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    QVERIFY(text.contains(QStringLiteral("CREATE TABLE public.zyzz")));
    QVERIFY(text.contains(QStringLiteral("O'Brien 的记录")));
}

// Without pg_dump on the path the reason is said and no file is left behind.
void TestBackup::missingPgDumpIsSaid()
{
    if (sqliteOnly())
        QSKIP("a server database only");
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir target;
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // PATH is pointed at an empty folder so pg_dump cannot be found, and restored right after the
    // call, before any check can end the test early.
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    const BackupService::Result r = BackupService::backUp(target.path());
    qputenv("PATH", path);
    QVERIFY(!r.outcome.ok);
    QVERIFY2(
        r.outcome.message.contains(QStringLiteral("没有找到备份服务器数据库所需的程序pg_dump")),
        qPrintable(r.outcome.message));
    QVERIFY(QDir(target.path()).isEmpty());
}

// What a backup killed midway left (its hidden temporary copy and SQLite's journal of it) goes
// at the next backup; a temporary file still being written, and other files, stay.
void TestBackup::staleTemporariesAreRemoved()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir target;
    // The extension follows the backend: a SQLite copy or a server dump.
    const QString ext = sqliteOnly() ? QStringLiteral(".db") : QStringLiteral(".sql");
    // A hidden temporary named after an earlier day, plus the journal SQLite keeps beside it.
    const QStringList stale = {QStringLiteral(".26-12-08") + ext + QStringLiteral(".a1B2c3"),
                               QStringLiteral(".26-12-08") + ext +
                                   QStringLiteral(".a1B2c3-journal")};
    // Kept: a temporary for the day's own name, an unrelated hidden file, and an earlier finished
    // backup.
    const QStringList kept = {QStringLiteral(".26-12-09") + ext + QStringLiteral(".x9Y8z7"),
                              QStringLiteral(".notes"), QStringLiteral("26-12-08") + ext};
    for (const QString& name : stale + kept) {
        const QString path = QDir(target.path()).filePath(name);
        QVERIFY(AtomicFile::writeWhole(path, "partial", nullptr));
        // Every file except the day's temporary is aged by 7200 s, so that temporary is the only
        // fresh one among them.
        if (name != kept.first()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                                  QFileDevice::FileModificationTime));
        }
    }
    const BackupService::Result done = BackupService::backUp(target.path());
    // Skips only when the failure names pg_dump and pg_dump truly is missing; any other failure
    // still fails the test.
    if (!done.outcome.ok && done.outcome.message.contains(QStringLiteral("pg_dump")) &&
        QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
        QSKIP("pg_dump is not installed");
    QVERIFY2(done.outcome.ok, qPrintable(done.outcome.message));
    QStringList expected = kept;
    expected << QStringLiteral("26-12-09") + ext;
    expected.sort();
    // Hidden is needed to list the dot files; both lists are sorted so the comparison does not
    // depend on directory order.
    QStringList names = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, expected);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
