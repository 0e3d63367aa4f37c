/*
 * Exercises the data layer through its free query functions, the scoped Transaction type,
 * RetryOnConflict, LockCurrentYear and the operation log, against a database opened by the
 * QUENLO_INSTALLED_DB or QUENLO_FRESH_DB macros. init fixes the clock before every case, so the
 * times written to the log are known in advance. Cases that only apply to one backend skip
 * according to TestDatabase::requestedBackend. Several cases open a second named QSqlDatabase to
 * act as another clerk or another program, and they remove it by name only after every handle to
 * it has left scope. Transactions nest: an inner Transaction joins the outer one and shares its
 * fate.
 */
#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/PasswordCipher.h"
#include "db/OperationLog.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "users/MenuCatalog.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <unistd.h>

class TestDataLayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every case sees the same fixed time, which operationLog compares with the stored time
    // column.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 6))); }
    void cleanup() { Clock::install(nullptr); }

    void installationRows();
    void failureInTransactionRollsBack();
    void valuesAreBoundLiterally();
    void operationLog_data();
    void operationLog();
    void operationLogWithoutConnectionIsSilent();
    void conflictIsRetriedThenReported();
    void joinedTransactionsCommitOrUndoTogether();
    void currentYearIsReadUnderALock();
    void readOnlyFileIsReadWithoutItsLog();
    void sqliteFileUsesAWriteAheadLog();
    void fileDeletedOrReplacedIsNotCommitted_data();
    void fileDeletedOrReplacedIsNotCommitted();
};

void TestDataLayer::installationRows()
{
    QUENLO_INSTALLED_DB(db);
    QSqlQuery q = OpenQuerySql(QStringLiteral("select xtnd, zcmc, bflj from gdxtcs"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2026);
    QCOMPARE(q.value(1).toString(), QStringLiteral("测试单位"));
    QVERIFY(q.value(2).toString().isEmpty());
    QVERIFY(!q.next());
    QCOMPARE(
        QueryScalar(QStringLiteral("select count(*) from ndxtcs where xtnd = ?"), {2026}).toInt(),
        1);
    q = OpenQuerySql(QStringLiteral("select idbh, xm, mm from yh"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("系统管理员"));
    // mm is compared through PasswordMatches and not as text, so the check does not depend on how
    // the password is stored.
    QVERIFY(PasswordMatches(q.value(2).toString(), QStringLiteral("admin")));
    QVERIFY(!q.next());
    q = OpenQuerySql(QStringLiteral("select fylx from fylx order by bh"));
    QStringList types;
    while (q.next())
        types << q.value(0).toString();
    QCOMPARE(types, (QStringList{QStringLiteral("门诊"), QStringLiteral("住院")}));

    // gn numbered 1, 2, 3 ... in menu order, every function granted to operator 1
    int expected = 0;
    // The expected count is the total number of items over all top menus. Numbering starts at 1
    // and has no gaps, so count(*) and max(bh) must both equal it.
    for (const auto& top : MenuCatalog::mainMenu())
        expected += top.items.size();
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from gn")).toInt(), expected);
    QCOMPARE(QueryScalar(QStringLiteral("select max(bh) from gn")).toInt(), expected);
    q = OpenQuerySql(
        QStringLiteral("select bh, mk, cd, mkms, cdms from gn where bh <= 3 order by bh"));
    // Only the first three rows are checked column by column; the count and max above cover the
    // rest.
    const QStringList want[] = {
        {QStringLiteral("1"), QStringLiteral("N1"), QStringLiteral("M_XtcsGdxtcs"),
         QStringLiteral("系统参数"), QStringLiteral("当前年度")},
        {QStringLiteral("2"), QStringLiteral("N1"), QStringLiteral("M_XtcsNdxtcs"),
         QStringLiteral("系统参数"), QStringLiteral("年度设置")},
        {QStringLiteral("3"), QStringLiteral("N1"), QStringLiteral("N38"),
         QStringLiteral("系统参数"), QStringLiteral("-")},
    };
    for (const auto& row : want) {
        QVERIFY(q.next());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(q.value(i).toString(), row.at(i));
    }
    // Operator 1 holds one yhgn row per gn row, which means every function is granted.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from yhgn where yhbh = 1")).toInt(),
             expected);
}

void TestDataLayer::failureInTransactionRollsBack()
{
    QUENLO_INSTALLED_DB(db);
    bool thrown = false;
    try {
        // The exception leaves this block before commit, which undoes the first insert as well;
        // the count below must therefore be 0.
        Transaction t;
        RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                      {QStringLiteral("甲单位"), QStringLiteral("甲")});
        // one character too long: the whole change is refused
        RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                      {QStringLiteral("乙单位"), QString(21, QLatin1Char('x'))});
        // Never reached: the 21 x characters of the second insert exceed dwjc by one, so
        // RunScratchSql throws DatabaseError first.
        t.commit();
    } catch (const DatabaseError& e) {
        thrown = true;
        QVERIFY(!e.text().isEmpty());
    }
    QVERIFY(thrown);
    // After the failure no transaction is left open, so later statements do not run inside the
    // dead one.
    QVERIFY(!Database::inTransaction());
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from dwxx")).toInt(), 0);
}

void TestDataLayer::valuesAreBoundLiterally()
{
    QUENLO_INSTALLED_DB(db);
    // The value holds a quote, the like wildcards, a backslash and a statement separator. Bound as
    // a parameter, it is stored and matched exactly as given.
    const QString tricky = QStringLiteral("O'Brien %_\\ ; drop");
    RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                  {tricky, QStringLiteral("x")});
    QCOMPARE(
        QueryScalar(QStringLiteral("select dwmc from dwxx where dwmc = ?"), {tricky}).toString(),
        tricky);
    // The part before the quote matches nothing, which shows the value was not cut at the quote.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from dwxx where dwmc = ?"),
                         {QStringLiteral("O'Brien")})
                 .toInt(),
             0);
}

void TestDataLayer::operationLog_data()
{
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("stored"); // the rows, in order
    QTest::newRow("plain") << "系统管理员"
                           << ""
                           << "系统管理员登陆系统" << QStringList{"系统管理员登陆系统"};
    QTest::newRow("apostrophe") << "O'Neil"
                                << ""
                                << "删除单位'甲'" << QStringList{"删除单位'甲'"};
    // a long line goes on in marked rows, nothing of it lost
    const QString longText = QString(150, QChar(0x6587)) + QStringLiteral("尾");
    // 150 copies of one character plus one more make 151. The first row holds 100 of them; the
    // second holds the mark followed by the remaining 51.
    QTest::newRow("151 characters")
        << "张三"
        << "" << longText
        << QStringList{longText.left(100), QStringLiteral("（续）") + longText.mid(100)};
    // the command line's origin ends every row
    QTest::newRow("151 characters from the command line")
        << "张三"
        << "命令行 clerk@office" << longText
        << QStringList{longText.left(82) + QStringLiteral("（命令行 clerk@office）"),
                       QStringLiteral("（续）") + longText.mid(82) +
                           QStringLiteral("（命令行 clerk@office）")};
}

void TestDataLayer::operationLog()
{
    QFETCH(QString, operatorName);
    QFETCH(QString, origin);
    QFETCH(QString, text);
    QFETCH(QStringList, stored);
    QUENLO_INSTALLED_DB(db);
    // WriteOperationLog takes the operator name and origin from the shared OperatorContext, so
    // both are set before the call.
    OperatorContext::current().operatorName = operatorName;
    OperatorContext::current().origin = origin;
    WriteOperationLog(text);
    // The origin is cleared right after the write so that later cases log without it.
    OperatorContext::current().origin.clear();
    QSqlQuery q = OpenQuerySql(QStringLiteral("select czy, sj, cz from czrz order by bh"));
    for (const QString& row : stored) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), operatorName);
        // Every row carries init's fixed time, written to the second.
        QCOMPARE(q.value(1).toString(), QStringLiteral("2026-03-04 09:05:06"));
        QCOMPARE(q.value(2).toString(), row);
    }
    QVERIFY(!q.next());
}

void TestDataLayer::operationLogWithoutConnectionIsSilent()
{
    Database::close();
    // With no open connection the write neither throws, which would fail the case, nor opens a
    // connection.
    WriteOperationLog(QStringLiteral("无连接"));
    QVERIFY(!Database::isOpen());
}

// Another clerk's committed change to a row this transaction read: the server refuses the
// update as a serialization failure, and the work runs again from its start and succeeds; a
// conflict on every attempt is reported after the last one, never swallowed.
void TestDataLayer::conflictIsRetriedThenReported()
{
    if (TestDatabase::requestedBackend() != Backend::Postgres)
        QSKIP("serialization failures are the server's");
    QUENLO_FRESH_DB(db);
    RunScratchSql(QStringLiteral("create table acc (id integer primary key, total integer)"));
    RunScratchSql(QStringLiteral("insert into acc values (1, 0)"));
    const QString other = QStringLiteral("datalayer-other-clerk");
    {
        // The second connection uses the same settings. Its update runs outside the transaction
        // under test and takes effect without waiting for that transaction.
        QSqlDatabase clerk = Database::openAdditional(other, db.settings());
        QVERIFY(clerk.isOpen());
        // Interfering once shows a retry that succeeds. Interfering 99 times, more often than the
        // attempts allowed, shows the last failure being reported.
        for (const int interfering : {1, 99}) {
            int attempts = 0;
            auto work = [&] {
                ++attempts;
                Transaction t;
                // Under repeatable read, updating a row that another connection changed and
                // committed after this transaction read it fails with a serialization failure.
                RunScratchSql(QStringLiteral("set transaction isolation level repeatable read"));
                const int total = QueryScalar(QStringLiteral("select total from acc")).toInt();
                // The other clerk adds 100 after total was read, so the update that follows
                // conflicts.
                if (attempts <= interfering) {
                    QSqlQuery q(clerk);
                    q.exec(QStringLiteral("update acc set total = total + 100"));
                }
                RunScratchSql(QStringLiteral("update acc set total = ?"), {total + 1});
                t.commit();
                return total + 1;
            };
            const int before = QueryScalar(QStringLiteral("select total from acc")).toInt();
            if (interfering == 1) {
                // Attempt 1 reads before, the clerk adds 100, and the update fails. Attempt 2
                // reads before + 100 with no interference and writes before + 101.
                QCOMPARE(RetryOnConflict(work), before + 100 + 1);
                QCOMPARE(attempts, 2);
            } else {
                bool reported = false;
                try {
                    // With at most 3 attempts, each attempt lets the clerk add 100 and then fails.
                    // After the third, the error is passed on with SQLSTATE 40001.
                    RetryOnConflict(work, 3);
                } catch (const DatabaseError& e) {
                    reported = e.isConflict() && e.sqlState() == QLatin1String("40001");
                }
                QVERIFY(reported);
                QCOMPARE(attempts, 3);
                QVERIFY(!Database::inTransaction());
                // The other clerk's three additions stay (3 × 100), and none of this transaction's
                // writes do.
                QCOMPARE(QueryScalar(QStringLiteral("select total from acc")).toInt(),
                         before + 300);
            }
        }
        clerk.close();
    }
    // removeDatabase runs only after the clerk handle has gone out of scope, so no QSqlDatabase
    // still refers to that connection.
    QSqlDatabase::removeDatabase(other);
}

// A transaction begun inside another joins it: only the outermost commit commits, and an inner
// one that ends without committing undoes the whole, so a command made of several steps is
// whole or absent. Inside an open transaction a conflict is not retried by the inner step.
void TestDataLayer::joinedTransactionsCommitOrUndoTogether()
{
    QUENLO_INSTALLED_DB(db);
    const QString insert = QStringLiteral("insert into dwxx (dwmc) values (?)");
    const QString count = QStringLiteral("select count(*) from dwxx");
    {
        Transaction outer;
        RunScratchSql(insert, {QStringLiteral("甲")});
        {
            Transaction inner;
            RunScratchSql(insert, {QStringLiteral("乙")});
            // The inner commit only ends the inner step; the transaction stays open until the
            // outer commit.
            inner.commit();
        }
        QVERIFY(Database::inTransaction());
        outer.commit();
    }
    QVERIFY(!Database::inTransaction());
    QCOMPARE(QueryScalar(count).toInt(), 2);

    bool refused = false;
    {
        Transaction outer;
        RunScratchSql(insert, {QStringLiteral("丙")});
        {
            Transaction inner; // a step that refuses: ends without its commit
            RunScratchSql(insert, {QStringLiteral("丁")});
        }
        // Leaving the inner block without its commit rolls back the whole transaction at once, the
        // outer insert included.
        QVERIFY(!Database::inTransaction());
        try {
            // The outer commit then finds nothing to commit and throws, so the caller learns that
            // the command did not go through.
            outer.commit();
        } catch (const DatabaseError&) {
            refused = true;
        }
    }
    QVERIFY(refused);
    // Still 2: neither insert of this round was kept.
    QCOMPARE(QueryScalar(count).toInt(), 2);

    int attempts = 0;
    bool thrown = false;
    try {
        Transaction outer;
        // 40P01 counts as a conflict. With an outer Transaction open, the work runs only once and
        // the error is passed on, so attempts stays 1.
        RetryOnConflict([&] {
            ++attempts;
            Transaction t;
            throw DatabaseError(QStringLiteral("deadlock"), QStringLiteral("40P01"));
        });
    } catch (const DatabaseError& e) {
        thrown = e.isConflict();
    }
    QVERIFY(thrown);
    QCOMPARE(attempts, 1);
    // The outer Transaction, left by the exception, is closed as well.
    QVERIFY(!Database::inTransaction());
}

void TestDataLayer::currentYearIsReadUnderALock()
{
    QUENLO_INSTALLED_DB(db);
    const int stored = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    // Outside any transaction the lock is refused with DatabaseError.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, LockCurrentYear(YearLock::Shared));
    {
        // A snapshot transaction is refused as well; only an ordinary Transaction may take the
        // lock.
        Transaction snapshot(Database::TransactionKind::Snapshot);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, LockCurrentYear(YearLock::Shared));
    }
    {
        Transaction t;
        // In one transaction the shared lock and then the exclusive lock both return the stored
        // year. The second does not wait on the first.
        QCOMPARE(LockCurrentYear(YearLock::Shared), stored);
        QCOMPARE(LockCurrentYear(YearLock::Exclusive), stored);
        t.commit();
    }
    if (db.backend() != Backend::Postgres)
        return;
    // a year-end's exclusive lock waits for a clerk's shared one (and the reverse)
    const QString other = QStringLiteral("datalayer-year-end");
    {
        QSqlDatabase yearEnd = Database::openAdditional(other, db.settings());
        QVERIFY(yearEnd.isOpen());
        QSqlQuery q(yearEnd);
        // A lock timeout of 200 ms makes the blocked select on this connection fail quickly
        // instead of waiting for the clerk's commit.
        QVERIFY(q.exec(QStringLiteral("set lock_timeout = 200")));
        Transaction clerk;
        LockCurrentYear(YearLock::Shared);
        QVERIFY(yearEnd.transaction());
        // select for update needs the row that the clerk's shared lock holds, so it fails once the
        // timeout passes.
        QVERIFY(!q.exec(QStringLiteral("select xtnd from gdxtcs for update")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("55P03")); // lock not available
        yearEnd.rollback();
        // Once the clerk has committed, its shared lock is gone and the year-end's for update
        // succeeds.
        clerk.commit();
        QVERIFY(yearEnd.transaction());
        QVERIFY(q.exec(QStringLiteral("select xtnd from gdxtcs for update")));
        // The same timeout on the main connection, so the clerk that the year-end now blocks also
        // fails fast.
        RunScratchSql(QStringLiteral("set lock_timeout = 200"));
        Transaction late;
        // A clerk starting now waits on the year-end's row lock and gets DatabaseError when the
        // timeout passes.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, LockCurrentYear(YearLock::Shared));
        yearEnd.rollback();
        yearEnd.close();
    }
    QSqlDatabase::removeDatabase(other);
}

// A data folder that cannot be written: the file is opened for reading, without the log's
// index file that could not be made there, and every write is refused.
void TestDataLayer::readOnlyFileIsReadWithoutItsLog()
{
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("a SQLite file");
    QUENLO_INSTALLED_DB(db);
    ConnectionSettings s = db.settings();
    Database::close();
    // After close no -shm file exists, so any file found later was made by the read-only open.
    QVERIFY(!QFile::exists(s.sqliteFile + QStringLiteral("-shm")));
    s.readOnly = true;
    QString why;
    QVERIFY2(Database::open(s, &why), qPrintable(why));
    // Reading works without the index file.
    QVERIFY(QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt() > 0);
    QVERIFY(!QFile::exists(s.sqliteFile + QStringLiteral("-shm")));
    // Any write throws DatabaseError instead of changing the file.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             RunScratchSql(QStringLiteral("update gdxtcs set bflj = ?"), {"x"}));
    Database::close();
}

// A file made before (rollback journal) is switched to the write-ahead log when opened, the
// mode stays in the file, commits sync the log, and the log files are no more readable than
// the database.
void TestDataLayer::sqliteFileUsesAWriteAheadLog()
{
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("the journal of a SQLite file");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("js.db"));
    const QString other = QStringLiteral("datalayer-old-file");
    // Opens the file on a separate plain QSQLITE connection and returns its journal mode. The
    // connection object leaves scope before removeDatabase, so the name can be added again.
    auto journalOf = [&]() {
        QString mode;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("pragma journal_mode")) && q.next())
                    mode = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(other);
        return mode;
    };
    {
        // Creating the file on a plain connection gives SQLite's default rollback journal, which
        // reports as delete.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (x integer)")));
    }
    QSqlDatabase::removeDatabase(other);
    // The database gets owner-only permissions, which the log files must match.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(journalOf(), QStringLiteral("delete"));

    ConnectionSettings s;
    s.sqliteFile = file;
    QString why;
    QVERIFY2(Database::open(s, &why), qPrintable(why));
    // Opening through Database switches an existing rollback-journal file to wal.
    QCOMPARE(QueryScalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(QueryScalar(QStringLiteral("pragma synchronous")).toInt(), 2); // full
    {
        Transaction t;
        RunScratchSql(QStringLiteral("insert into t values (?)"), {42});
        t.commit();
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString log = file + QLatin1String(suffix);
        QVERIFY2(QFile::exists(log), suffix);
        // Each log file gets exactly the database's permissions, here owner read and write only.
        QCOMPARE(QFile::permissions(log), QFile::permissions(file));
    }
    Database::close();
    // the last connection folds the log into the file and removes it; the mode stays
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    // The mode is read by a fresh connection after the last one closed, so it persisted in the
    // file.
    QCOMPARE(journalOf(), QStringLiteral("wal"));
    QVERIFY2(Database::open(s, &why), qPrintable(why));
    QCOMPARE(QueryScalar(QStringLiteral("select x from t")).toInt(), 42);
    Database::close();
}

void TestDataLayer::fileDeletedOrReplacedIsNotCommitted_data()
{
    QTest::addColumn<QString>("replacement"); // what comes under the file's name
    QTest::newRow("deleted") << QString();
    QTest::newRow("replaced by a copy") << QStringLiteral("copy");
    QTest::newRow("replaced by another database") << QStringLiteral("other");
}

// SQLite goes on writing to a file deleted or renamed over while it is open. A commit then
// undoes its changes instead, and every later one fails the same way, through a Transaction
// and through the screens' commit.
void TestDataLayer::fileDeletedOrReplacedIsNotCommitted()
{
    QFETCH(QString, replacement);
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("a SQLite file");
    QUENLO_INSTALLED_DB(db);
    const QString file = db.settings().sqliteFile;
    const QString other = QStringLiteral("datalayer-other-file");
    // Runs one statement on a separate connection to path and returns the first column of its
    // first row. It returns -1 when the open, the statement or the row fails; the create table
    // below yields no row and so gives -1, leaving a new database file behind.
    auto rowsIn = [&](const QString& path, const QString& sql) {
        int rows = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            c.setDatabaseName(path);
            QSqlQuery q(c);
            if (c.open() && q.exec(sql) && q.next())
                rows = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(other);
        return rows;
    };
    auto addUnit = [](const char* name) {
        Transaction t;
        RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                      {QString::fromUtf8(name), QStringLiteral("x")});
        t.commit();
    };
    addUnit("甲单位");
    // the opened file stays reachable under a second name
    const QString kept = file + QStringLiteral(".kept");
    // ::link returns 0 on success. The file's data stays reachable through kept after its name is
    // removed or renamed over.
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()), 0);
    const QString next = file + QStringLiteral(".next");
    // copy makes an identical database; other makes a new database holding only table t. Either
    // one is renamed over the original name, while deleted just removes that name.
    if (replacement == QLatin1String("copy"))
        QVERIFY(QFile::copy(file, next));
    else if (replacement == QLatin1String("other"))
        QCOMPARE(rowsIn(next, QStringLiteral("create table t (x integer)")), -1);
    if (replacement.isEmpty())
        QVERIFY(QFile::remove(file));
    else
        QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData()),
                 0);

    const QString message =
        QStringLiteral("数据库文件已被删除或替换：%1，本次操作未保存").arg(file);
    // The commit finds that the file under the name is no longer the one opened, and it throws
    // with the message naming the path.
    try {
        addUnit("乙单位");
        QFAIL("the commit reported success");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.text(), message);
    }
    QVERIFY(!Database::inTransaction());
    // The same failure through the screens' path: a transaction begun directly and committed by
    // CommitPendingWork.
    Database::beginTransaction();
    RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                  {QStringLiteral("丙单位"), QStringLiteral("x")});
    // CommitPendingWork reports failure through ok rather than throwing, and lastFailure holds the
    // same message.
    QVERIFY(!CommitPendingWork().ok);
    QCOMPARE(Database::lastFailure(), message);
    Database::close();

    // The opened file holds what was committed before and nothing after. SQLite leaves the log
    // of a file that moved beside the old name; the kept name takes it along.
    QFile::remove(file + QStringLiteral("-shm"));
    // The -wal file is moved to the kept name so that opening kept finds its log.
    if (QFile::exists(file + QStringLiteral("-wal")))
        QVERIFY(QFile::rename(file + QStringLiteral("-wal"), kept + QStringLiteral("-wal")));
    // Only the first unit, committed before the file was swapped, is in the opened file.
    QCOMPARE(rowsIn(kept, QStringLiteral("select count(*) from dwxx")), 1);
}

QTEST_GUILESS_MAIN(TestDataLayer)
#include "tst_datalayer.moc"
