#pragma once

#include "base/ServiceOutcome.h"
#include "db/Schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

// Where the one connection goes: the SQLite file js.db of the data folder (default) or a
// PostgreSQL server.
struct ConnectionSettings
{
    Backend backend = Backend::Sqlite;
    QString sqliteFile;
    QString host; // host name, or a socket folder for a local server
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // SQLite: opened for reading only, for the commands that only read a data folder that
    // cannot be written (the write-ahead log's index file cannot be made there).
    bool readOnly = false;
};

// A statement failed; what() is the engine's own text, sqlState() the server's SQLSTATE code
// when it gave one.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString& text, const QString& sqlState = QString())
        : std::runtime_error(text.toStdString()), m_sqlState(sqlState)
    {
    }
    QString text() const { return QString::fromStdString(what()); }
    QString sqlState() const { return m_sqlState; }
    // A serialization failure or a deadlock: the server undid the transaction, and running
    // it again from its start may succeed.
    bool isConflict() const
    {
        return m_sqlState == QLatin1String("40001") || m_sqlState == QLatin1String("40P01");
    }
    // SQLite found the database locked by another connection (SQLITE_BUSY or SQLITE_LOCKED,
    // with their extended codes).
    bool isBusy() const
    {
        bool ok = false;
        const int code = m_sqlState.toInt(&ok);
        return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
    }

private:
    QString m_sqlState;
};

// The process's one database connection, opened at start-up and closed at exit.
namespace Database {
// Opens the connection; the SQLite file must exist and hold our schema (nothing is created
// or overwritten here). On failure the connection stays closed and error says why.
bool open(const ConnectionSettings& settings, QString* error = nullptr);
void close();
bool isOpen();
// Opens a connection of its own with the settings and closes it again, leaving the shared
// connection alone; false with the reason in `error` when it could not be opened. When asked,
// `schemaVersion` gets the version of our schema found there (0: none).
bool testConnection(const ConnectionSettings& settings, QString* error = nullptr,
                    int* schemaVersion = nullptr);
// Which database the open connection uses, for the main window's status bar: "js.db" or
// "js（PostgreSQL localhost:5432）"; empty when none is open.
QString describeOpen();
// Opens a further connection under `name` (the copy to a server uses one); the caller removes
// it with QSqlDatabase::removeDatabase. Not open, with the reason in `error`, on failure.
QSqlDatabase openAdditional(const QString& name, const ConnectionSettings& settings,
                            QString* error = nullptr);
Backend backend();
QSqlDatabase connection();

// SQLite: switches the open file to the write-ahead log, kept in the file (nothing on a
// server). open() does it for a file that already holds a database; the set-up does it for a
// new one before creating the schema. Outside any transaction.
void useWriteAheadLog();
// Creates every table and index of the schema and the version row on the open connection,
// inside the caller's transaction when one is open.
void createSchema();
// The schema version stored in the database, 0 when there is none.
int schemaVersion();
// Brings a database made by an earlier version of the program up to this one in one
// transaction: what it lacks is created and the tables kept by triggers are filled from the
// rows already there. Nothing happens to a current database. Failures throw DatabaseError and
// leave it as it was.
void upgradeSchema();

// How a transaction begins. Writes: SQLite takes the write lock at the start (BEGIN IMMEDIATE),
// waiting up to the busy timeout for another program's writer, so that a transaction never
// fails half-way on a lock; PostgreSQL begins as usual (read committed). Snapshot: a read-only
// view of one moment for checks that read many tables (PostgreSQL: repeatable read).
enum class TransactionKind
{
    Writes,
    Snapshot
};

bool inTransaction();
TransactionKind transactionKind();
// Begins a transaction; inside an open one it joins it (the outermost commit commits, any
// rollback undoes the whole).
void beginTransaction(TransactionKind kind = TransactionKind::Writes);
// Commits the outermost transaction (an inner one only leaves); throws DatabaseError when the
// transaction was rolled back meanwhile or the commit failed.
void commit();
// Undoes the whole open transaction, however deeply joined.
void rollback();

// Statements the database refused since the program started, and the last refusal's text:
// input that reaches the database unchecked shows up here even where a screen swallows the
// error.
int failedStatements();
QString lastFailure();
// Whether that refusal was a deadlock or a serialization failure: the server undid the whole
// transaction, and running it again from its start may succeed (for work that composes several
// steps, each of which turns its failure into a message).
bool lastFailureWasConflict();
} // namespace Database

// Runs a select with bound values and returns the query positioned before the first row.
// Failures throw DatabaseError.
QSqlQuery OpenQuerySql(const QString& sql, const QVariantList& values = {});
// Runs a statement with bound values; false when it failed (or there is no connection).
bool ExecQuerySql(const QString& sql, const QVariantList& values = {});
// Runs a statement with bound values and returns the rows it changed; failures throw
// DatabaseError.
int RunScratchSql(const QString& sql, const QVariantList& values = {});
// Runs an insert and returns the identity value the database assigned to `idColumn`.
qint64 InsertReturningId(const QString& sql, const QVariantList& values, const QString& idColumn);
// The first column of the first row, or a null variant when there is no row.
QVariant QueryScalar(const QString& sql, const QVariantList& values = {});

// The current policy year (gdxtcs.xtnd), read inside the caller's write transaction under a lock
// held until the transaction ends. Every transaction that moves money takes it Shared as its
// first statement and refuses a voucher of another year; the year-end takes it Exclusive, so
// no posting commits between the year-end's reading of the accumulators and its change of
// the year. PostgreSQL: the gdxtcs row for share / for update; SQLite: the write lock that
// every write transaction holds from its start. Throws DatabaseError outside a write
// transaction or when there is no year.
enum class YearLock
{
    Shared,
    Exclusive
};
int LockCurrentYear(YearLock lock);

// Ends an open transaction by committing; a failed commit is rolled back and the outcome
// carries the message to show.
ServiceOutcome CommitPendingWork();

// Runs `work` (which opens and commits its own transaction) and runs it again, up to
// `attempts` times in all, while it fails with a serialization failure or a deadlock; any
// other failure, and the last conflict, is thrown to the caller.
// Inside a transaction that is already open the work runs once: the conflict undoes the outer
// transaction too, so only the outer caller can run it again.
template <typename Work> auto RetryOnConflict(Work&& work, int attempts = 5) -> decltype(work())
{
    if (Database::inTransaction())
        return work();
    for (int i = 1;; ++i) {
        try {
            return work();
        } catch (const DatabaseError& e) {
            if (!e.isConflict() || i >= attempts)
                throw;
            Database::rollback();
        }
    }
}

// Commits on commit(), rolls back on destruction otherwise. Inside an open transaction it
// joins it: its commit leaves the outer one open, and its destruction without a commit undoes
// the whole (the outer commit then throws).
class Transaction
{
public:
    explicit Transaction(Database::TransactionKind kind = Database::TransactionKind::Writes);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    bool m_done = false;
};
