#include "db/Database.h"
#include "db/NameIndex.h"
#include "db/Summary.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <sys/stat.h>

namespace {
const QString ConnectionName = QStringLiteral("quenlo");
Backend g_backend = Backend::Sqlite;
int g_transactionDepth = 0;
Database::TransactionKind g_transactionKind = Database::TransactionKind::Writes;
// How long a statement waits for another program's write lock on the SQLite file.
constexpr int BusyTimeoutMs = 15000;

int g_failedStatements = 0;
QString g_lastFailure;
bool g_lastFailureConflict = false;

// The SQLite file the writable connection opened, by path and by identity (device and inode).
// SQLite goes on writing to a file that was deleted or renamed over while open, so a commit
// would report success for changes nobody will ever read; every commit first checks that the
// path still names the file that was opened.
struct OpenedFile
{
    QByteArray path; // empty: nothing to watch (a server, a read-only opening, no connection)
    dev_t device = 0;
    ino_t inode = 0;
};
OpenedFile g_opened;

// One stat() of the path: true when it still names the file that was opened (or nothing is
// watched).
bool openedFileIsInPlace()
{
    if (g_opened.path.isEmpty())
        return true;
    struct stat st = {};
    return ::stat(g_opened.path.constData(), &st) == 0 && st.st_dev == g_opened.device &&
           st.st_ino == g_opened.inode;
}

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

// The error a refused operation throws, counted (Database::failedStatements()).
DatabaseError counted(const QString& text, const QString& sqlState = QString())
{
    ++g_failedStatements;
    g_lastFailure = text;
    DatabaseError e(text, sqlState);
    g_lastFailureConflict = e.isConflict();
    return e;
}

// The error a refused statement throws. A SQLite file that stayed locked by another program's
// writer for the whole wait says so.
DatabaseError refused(const QSqlError& e)
{
    const DatabaseError plain(errorText(e), e.nativeErrorCode());
    if (g_backend != Backend::Sqlite || !plain.isBusy())
        return counted(plain.text(), plain.sqlState());
    return counted(QStringLiteral("另一个程序正在写入数据库，等待 %1 秒后仍未结束，本次操作未完成，"
                                  "请稍后再试（%2）")
                       .arg(BusyTimeoutMs / 1000)
                       .arg(plain.text()),
                   plain.sqlState());
}

DatabaseError fileGone()
{
    return counted(QStringLiteral("数据库文件已被删除或替换：%1，本次操作未保存")
                       .arg(QFile::decodeName(g_opened.path)));
}

// Runs a statement, prepared with its bound values when it has any (PostgreSQL cannot
// prepare DDL, so statements without values run directly). Failures throw.
QSqlQuery run(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = Database::connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("数据库未连接"));
    QSqlQuery q(db);
    // Forward-only on PostgreSQL streams rows in single-row mode, which breaks as soon as a
    // second statement runs while the first is still being read; there the whole result is
    // fetched at once instead.
    q.setForwardOnly(g_backend == Backend::Sqlite);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        if (!q.prepare(sql))
            throw refused(q.lastError());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        ok = q.exec();
    }
    if (!ok)
        throw refused(q.lastError());
    return q;
}

// Data-changing statements with values, prepared once for the connection's life: preparing a
// statement on a table with triggers compiles the triggers too (on SQLite several times the
// cost of running it), and a server prepares each statement in a round trip of its own. Kept
// on the heap so that nothing outlives the connection at exit; emptied when it closes.
QHash<QString, QSqlQuery>& preparedWrites()
{
    static auto* statements = new QHash<QString, QSqlQuery>;
    return *statements;
}

// Points a QSqlDatabase at the settings' database.
void configure(QSqlDatabase& db, const ConnectionSettings& s)
{
    if (s.backend == Backend::Sqlite) {
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs);
        if (!s.readOnly) {
            db.setDatabaseName(s.sqliteFile);
            db.setConnectOptions(busy);
        } else {
            // Without a write-ahead log beside it the file is read as it stands (immutable: no
            // index file is needed); with one, another program is writing and the log is read
            // through the index file it keeps.
            const bool logged = QFileInfo::exists(s.sqliteFile + QStringLiteral("-wal"));
            QUrl url = QUrl::fromLocalFile(QFileInfo(s.sqliteFile).absoluteFilePath());
            url.setQuery(logged ? QStringLiteral("mode=ro") : QStringLiteral("immutable=1"));
            db.setDatabaseName(QString::fromUtf8(url.toEncoded()));
            db.setConnectOptions(busy + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        }
    } else {
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
}

// A commit writes its pages to js.db-wal and syncs that one file (readers go on reading
// meanwhile); the mode is kept in the file, so every later connection uses it too. The -wal and
// -shm files get js.db's own mode bits. A file or folder that cannot be written keeps the mode
// it has; so does a file another connection holds in the old mode (the next opening switches
// it).
void switchToWriteAheadLog(QSqlDatabase& db)
{
    const QFileInfo fi(db.databaseName());
    if (!fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable())
        return;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("pragma journal_mode = wal")))
        qWarning("journal mode not switched: %s", qPrintable(errorText(q.lastError())));
}
} // namespace

bool Database::open(const ConnectionSettings& s, QString* error)
{
    close();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    QSqlDatabase db;
    if (s.backend == Backend::Sqlite) {
        const QFileInfo fi(s.sqliteFile);
        if (!fi.exists())
            return fail(QStringLiteral("数据库文件不存在：%1").arg(s.sqliteFile));
        if (!fi.isFile() || !fi.isReadable())
            return fail(QStringLiteral("数据库文件无法读取：%1").arg(s.sqliteFile));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ConnectionName);
    }
    configure(db, s);
    if (!db.open())
        return fail(errorText(db.lastError()));
    g_backend = s.backend;
    g_transactionDepth = 0;
    if (s.backend == Backend::Sqlite) {
        // A file that is not a database fails here, before anything is written to it.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select count(*) from sqlite_master")))
            return fail(errorText(q.lastError()));
        q.finish();
        // An empty file is left as it is until the set-up creates the schema in it.
        if (!s.readOnly && QFileInfo(s.sqliteFile).size() > 0)
            switchToWriteAheadLog(db);
        // FULL syncs the log at every commit: a settlement the clerk saw finished survives a
        // power cut, at the price of one sync per commit.
        if (!s.readOnly)
            q.exec(QStringLiteral("pragma synchronous = full"));
        // The file SQLite has open (it opened it above): the path as it resolves now. A
        // read-only opening writes nothing and is not watched.
        struct stat st = {};
        const QByteArray path = QFile::encodeName(QFileInfo(s.sqliteFile).absoluteFilePath());
        if (!s.readOnly && ::stat(path.constData(), &st) == 0)
            g_opened = {path, st.st_dev, st.st_ino};
    }
    return true;
}

bool Database::testConnection(const ConnectionSettings& s, QString* error, int* schemaVersion)
{
    if (schemaVersion)
        *schemaVersion = 0;
    const QString name = QStringLiteral("quenlo-connection-test");
    bool ok = false;
    {
        if (s.backend == Backend::Sqlite && !QFileInfo(s.sqliteFile).isFile()) {
            if (error)
                *error = QStringLiteral("数据库文件不存在：%1").arg(s.sqliteFile);
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(
            s.backend == Backend::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
            name);
        configure(db, s);
        ok = db.open();
        if (!ok && error)
            *error = errorText(db.lastError());
        if (ok && schemaVersion) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select max(version) from schema_version")) && q.next())
                *schemaVersion = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QSqlDatabase Database::openAdditional(const QString& name, const ConnectionSettings& s,
                                      QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(
        s.backend == Backend::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
    configure(db, s);
    if (!db.open() && error)
        *error = errorText(db.lastError());
    return db;
}

QString Database::describeOpen()
{
    if (!isOpen())
        return {};
    const QSqlDatabase db = connection();
    if (g_backend == Backend::Sqlite)
        return QFileInfo(db.databaseName()).fileName();
    return QStringLiteral("%1（PostgreSQL %2:%3）")
        .arg(db.databaseName(), db.hostName())
        .arg(db.port());
}

void Database::close()
{
    preparedWrites().clear();
    if (QSqlDatabase::contains(ConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
    }
    g_transactionDepth = 0;
    g_opened = {};
}

bool Database::isOpen()
{
    return QSqlDatabase::contains(ConnectionName) &&
           QSqlDatabase::database(ConnectionName, false).isOpen();
}

Backend Database::backend()
{
    return g_backend;
}

QSqlDatabase Database::connection()
{
    return QSqlDatabase::database(ConnectionName, false);
}

void Database::useWriteAheadLog()
{
    if (g_backend != Backend::Sqlite || !isOpen())
        return;
    QSqlDatabase db = connection();
    switchToWriteAheadLog(db);
}

void Database::createSchema()
{
    for (const QString& sql : Schema::createStatements(g_backend))
        RunScratchSql(sql);
    RunScratchSql(QStringLiteral("insert into schema_version (version) values (?)"),
                  {Schema::Version});
}

void Database::upgradeSchema()
{
    const int version = schemaVersion();
    if (version <= 0 || version >= Schema::Version)
        return;
    Transaction t;
    for (const QString& sql : Schema::upgradeStatements(version, g_backend))
        RunScratchSql(sql);
    Summary::rebuild(version);
    if (version < 2)
        NameIndex::rebuild();
    RunScratchSql(QStringLiteral("insert into schema_version (version) values (?)"),
                  {Schema::Version});
    t.commit();
}

int Database::schemaVersion()
{
    try {
        return QueryScalar(QStringLiteral("select max(version) from schema_version")).toInt();
    } catch (const DatabaseError&) {
        return 0;
    }
}

bool Database::inTransaction()
{
    return g_transactionDepth > 0;
}

Database::TransactionKind Database::transactionKind()
{
    return g_transactionKind;
}

void Database::beginTransaction(TransactionKind kind)
{
    if (g_transactionDepth > 0) {
        if (kind == TransactionKind::Writes && g_transactionKind != TransactionKind::Writes)
            throw DatabaseError(QStringLiteral("只读事务中不能开始写入"));
        ++g_transactionDepth;
        return;
    }
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("数据库未连接"));
    // BEGIN as a writer on SQLite: a deferred transaction that reads first and writes later
    // fails at once, without waiting, when another program committed in between.
    QString begin;
    if (g_backend == Backend::Sqlite)
        begin = kind == TransactionKind::Writes ? QStringLiteral("begin immediate")
                                                : QStringLiteral("begin");
    else if (kind == TransactionKind::Snapshot)
        begin = QStringLiteral("begin isolation level repeatable read read only");
    if (begin.isEmpty()) {
        if (!db.transaction())
            throw refused(db.lastError());
    } else {
        QSqlQuery q(db);
        if (!q.exec(begin))
            throw refused(q.lastError());
    }
    g_transactionKind = kind;
    g_transactionDepth = 1;
}

void Database::commit()
{
    if (g_transactionDepth == 0)
        throw DatabaseError(QStringLiteral("事务已被撤回，本次操作未完成"));
    if (--g_transactionDepth > 0)
        return;
    QSqlDatabase db = connection();
    // A file deleted or replaced meanwhile: the changes would go to a file no one reads, so
    // they are undone instead of committed.
    if (!openedFileIsInPlace()) {
        db.rollback();
        throw fileGone();
    }
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        throw refused(e);
    }
    // A replacement between the check above and the commit is a race we accept: the commit
    // then went to the old file and cannot be undone, but this second look still reports it
    // as not saved. One later than this one is no different from any later replacement.
    if (!openedFileIsInPlace())
        throw fileGone();
}

int Database::failedStatements()
{
    return g_failedStatements;
}

QString Database::lastFailure()
{
    return g_lastFailure;
}

bool Database::lastFailureWasConflict()
{
    return g_lastFailureConflict;
}

void Database::rollback()
{
    if (g_transactionDepth == 0)
        return;
    g_transactionDepth = 0;
    connection().rollback();
}

QSqlQuery OpenQuerySql(const QString& sql, const QVariantList& values)
{
    return run(sql, values);
}

bool ExecQuerySql(const QString& sql, const QVariantList& values)
{
    if (!Database::isOpen())
        return false;
    try {
        run(sql, values);
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

int RunScratchSql(const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return run(sql, values).numRowsAffected();
    QSqlDatabase db = Database::connection();
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("数据库未连接"));
    QHash<QString, QSqlQuery>& kept = preparedWrites();
    auto it = kept.find(sql);
    if (it == kept.end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw refused(q.lastError());
        if (kept.size() >= 256) // a bound on what statements built at run time can add
            kept.clear();
        it = kept.insert(sql, q);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        const DatabaseError error = refused(q.lastError());
        q.finish();
        throw error;
    }
    const int changed = q.numRowsAffected();
    q.finish(); // done with: holds nothing until it runs again
    return changed;
}

qint64 InsertReturningId(const QString& sql, const QVariantList& values, const QString& idColumn)
{
    // Both engines return the assigned key from the insert itself.
    QSqlQuery q = run(sql + QStringLiteral(" returning ") + idColumn, values);
    if (!q.next())
        throw DatabaseError(QStringLiteral("插入记录后未返回编号"));
    return q.value(0).toLongLong();
}

QVariant QueryScalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = OpenQuerySql(sql, values);
    if (!q.next())
        return {};
    return q.value(0);
}

int LockCurrentYear(YearLock lock)
{
    if (!Database::inTransaction() ||
        Database::transactionKind() != Database::TransactionKind::Writes)
        throw DatabaseError(QStringLiteral("当前年度只能在写入事务中读取"));
    QString sql = QStringLiteral("select xtnd from gdxtcs");
    if (g_backend == Backend::Postgres)
        sql += lock == YearLock::Exclusive ? QStringLiteral(" for update")
                                           : QStringLiteral(" for share");
    const QVariant year = QueryScalar(sql);
    bool ok = false;
    const int value = year.toString().trimmed().toInt(&ok);
    if (year.isNull() || !ok || value <= 0)
        throw DatabaseError(QStringLiteral("当前年度未设置"));
    return value;
}

ServiceOutcome CommitPendingWork()
{
    if (!Database::inTransaction())
        return ServiceOutcome::done();
    try {
        Database::commit();
        return ServiceOutcome::done();
    } catch (const DatabaseError&) {
        Database::rollback();
        return ServiceOutcome::failed(QStringLiteral("向数据库提交数据时发生错误，本次操作取消！"),
                                      QStringLiteral("提示信息"));
    }
}

Transaction::Transaction(Database::TransactionKind kind)
{
    Database::beginTransaction(kind);
}

Transaction::~Transaction()
{
    if (!m_done)
        Database::rollback();
}

void Transaction::commit()
{
    m_done = true;
    Database::commit();
}
