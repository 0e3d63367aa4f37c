/*
 * Runs statements through the SQLite C API and libpq directly, beneath Qt SQL, so benchmarks can
 * measure the bare cost of a statement. RawDatabase::open returns a RawSqlite or a RawPostgres
 * that owns its handle. Either can run ad hoc statements (forEach, exec), batches (execMany,
 * insertRows) and kept prepared statements (prepare, then RawStatement::run, which reads every
 * column of every row without keeping it). rawListOpen and RawVoucherSettlement replay a list
 * opening and a voucher settlement with these calls, and settle expects a constructor whose
 * statements all prepared. Errors are printed to stderr and reported as false, -1, nullptr or
 * nullopt.
 */
#include "BenchRaw.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/BulkWrite.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
// Seventeen significant digits let the server's text-to-double conversion give back exactly the
// same double.
QByteArray textOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double)
        return QByteArray::number(v.toDouble(), 'g', 17);
    return v.toString().toUtf8();
}

// Placeholders are numbered from 1. Text is bound with SQLITE_TRANSIENT because the QByteArray
// dies at the end of the iteration, so SQLite must copy it. Any type other than null, string or
// double goes as toLongLong(). Bindings persist across resets, so each call should pass a value
// for every placeholder.
void bind(sqlite3_stmt* st, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        if (v.isNull()) {
            sqlite3_bind_null(st, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, i + 1, v.toDouble());
        } else {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
    }
}

// "insert into T (a, b) values (?, ?)" for fixed names.
QString insertStatement(const QString& table, const QStringList& columns)
{
    // One mark per column. The table and column names are pasted as they are.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}


// Owns the statement and finalizes it when destroyed. The database handle is borrowed, so the
// statement must be destroyed before the RawSqlite that made it, since sqlite3_close refuses to
// close with statements left unfinalized.
class RawSqliteStatement : public RawStatement
{
public:
    RawSqliteStatement(sqlite3* db, sqlite3_stmt* st) : m_db(db), m_st(st) {}
    ~RawSqliteStatement() override { sqlite3_finalize(m_st); }

    // Asking for each column's text and byte count makes SQLite do the conversion a real reader
    // pays for. The result is rows read for a query, sqlite3_changes for a statement without
    // columns (an update of one row gives 1), or -1 on error. The reset comes before any return so
    // the statement can be run again.
    qint64 run(const QVariantList& values) override
    {
        bind(m_st, values);
        qint64 rows = 0;
        int rc = SQLITE_OK;
        const int columns = sqlite3_column_count(m_st);
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                sqlite3_column_text(m_st, c);
                sqlite3_column_bytes(m_st, c);
            }
        }
        if (rc != SQLITE_DONE)
            std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(m_db));
        // the reset ends the statement's read of the file, as finishing a query does
        sqlite3_reset(m_st);
        if (rc != SQLITE_DONE)
            return -1;
        return columns > 0 ? rows : sqlite3_changes(m_db);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st;
};

// Owns the connection and closes it when destroyed.
class RawSqlite : public RawDatabase
{
public:
    explicit RawSqlite(sqlite3* db) : m_db(db) {}
    ~RawSqlite() override { sqlite3_close(m_db); }

    // The Row is reused and resized per row, so a callback must copy what it keeps. SQL NULL
    // arrives as a null QByteArray. The statement is finalized before the result is judged, and a
    // step that ends in anything but SQLITE_DONE prints the error and returns false.
    bool forEach(const QString& sql, const QVariantList& values,
                 const std::function<void(const Row&)>& f) override
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return failed();
        bind(st, values);
        Row row;
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            row.resize(n);
            for (int c = 0; c < n; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row[c] = text ? QByteArray(text, sqlite3_column_bytes(st, c)) : QByteArray();
            }
            f(row);
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE || failed();
    }

    bool exec(const QString& sql, const QVariantList& values) override
    {
        // The no-op callback discards rows but still steps through them all.
        return forEach(sql, values, [](const Row&) {});
    }

    // Prepares once and resets between rows. The first failing row stops the batch and leaves the
    // earlier rows applied, unless the caller's transaction is rolled back.
    bool execMany(const QString& sql, const QList<QVariantList>& rows) override
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return failed();
        for (const QVariantList& values : rows) {
            bind(st, values);
            if (sqlite3_step(st) != SQLITE_DONE) {
                sqlite3_finalize(st);
                return failed();
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        return true;
    }

    bool insertRows(const QString& table, const QStringList& columns,
                    const QList<QVariantList>& rows) override
    {
        return execMany(insertStatement(table, columns), rows);
    }

    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times. On failure
    // the error is printed and nullptr is returned.
    std::unique_ptr<RawStatement> prepare(const QString& sql) override
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK) {
            failed();
            return nullptr;
        }
        return std::make_unique<RawSqliteStatement>(m_db, st);
    }

private:
    // Returns false so that call sites can write return failed() or rc == SQLITE_DONE || failed().
    bool failed()
    {
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(m_db));
        return false;
    }
    sqlite3* m_db;
};

// "?" outside quotes becomes $1, $2, ...
QByteArray numbered(const QString& sql)
{
    // A single quote toggles the quoted state, so the doubled quote '' of an escaped quote toggles
    // twice and leaves the state unchanged. For example, select ? where a = '?' and b = ? becomes
    // select $1 where a = '?' and b = $2. Scanning UTF-8 bytes is sound because multi-byte
    // sequences never contain ASCII bytes.
    QByteArray text;
    const QByteArray utf8 = sql.toUtf8();
    bool quoted = false;
    int n = 0;
    for (char ch : utf8) {
        if (ch == '\'')
            quoted = !quoted;
        if (ch == '?' && !quoted)
            text += '$' + QByteArray::number(++n);
        else
            text += ch;
    }
    return text;
}

// The values as text parameters; `held` keeps the texts alive.
std::vector<const char*> texts(const QVariantList& values, QList<QByteArray>& held)
{
    // Every parameter is sent as text, and the server infers its type. A null QVariant becomes a
    // null pointer, which libpq sends as SQL NULL. held must outlive the libpq call that reads the
    // pointers.
    held.reserve(values.size());
    std::vector<const char*> params;
    for (const QVariant& v : values) {
        held << textOf(v);
        params.push_back(v.isNull() ? nullptr : held.last().constData());
    }
    return params;
}

// Wraps a named server-side prepared statement. The destructor deallocates it by name, so it must
// run while the owning RawPostgres connection is still open.
class RawPostgresStatement : public RawStatement
{
public:
    RawPostgresStatement(PGconn* c, const QByteArray& name) : m_conn(c), m_name(name) {}
    ~RawPostgresStatement() override
    {
        // the name is made by prepare(), never taken from outside
        PQclear(PQexec(m_conn, ("deallocate " + m_name).constData()));
    }

    // PQexecPrepared buffers the whole result client side. The loop then touches every value, as
    // the SQLite path does. For commands the count comes from PQcmdTuples, which is empty for
    // begin or commit and so gives 0, a non-negative result. An error yields -1.
    qint64 run(const QVariantList& values) override
    {
        QList<QByteArray> held;
        std::vector<const char*> params = texts(values, held);
        PGresult* r = PQexecPrepared(m_conn, m_name.constData(), int(params.size()), params.data(),
                                     nullptr, nullptr, 0);
        qint64 rows = -1;
        switch (PQresultStatus(r)) {
        case PGRES_TUPLES_OK:
            rows = PQntuples(r);
            for (int row = 0; row < rows; ++row)
                for (int c = 0; c < PQnfields(r); ++c) {
                    PQgetvalue(r, row, c);
                    PQgetlength(r, row, c);
                }
            break;
        case PGRES_COMMAND_OK:
            rows = QByteArray(PQcmdTuples(r)).toLongLong();
            break;
        default:
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
        }
        PQclear(r);
        return rows;
    }

private:
    PGconn* m_conn;
    QByteArray m_name;
};

class RawPostgres : public RawDatabase
{
public:
    // Owns the connection and finishes it when destroyed.
    explicit RawPostgres(PGconn* c) : m_conn(c) {}
    ~RawPostgres() override { PQfinish(m_conn); }

    // Single-row mode makes each row arrive as its own PGresult instead of a whole buffered
    // result. PQgetResult must then be drained until it returns null before the connection accepts
    // another command, which is why an error only marks ok false and draining goes on.
    bool forEach(const QString& sql, const QVariantList& values,
                 const std::function<void(const Row&)>& f) override
    {
        const QByteArray text = numbered(sql);
        QList<QByteArray> held;
        std::vector<const char*> params = texts(values, held);
        if (!PQsendQueryParams(m_conn, text.constData(), int(params.size()), nullptr, params.data(),
                               nullptr, nullptr, 0) ||
            !PQsetSingleRowMode(m_conn)) {
            std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(m_conn));
            return false;
        }
        bool ok = true;
        Row row;
        while (PGresult* r = PQgetResult(m_conn)) {
            const ExecStatusType s = PQresultStatus(r);
            if (s == PGRES_SINGLE_TUPLE) {
                const int cols = PQnfields(r);
                row.resize(cols);
                for (int c = 0; c < cols; ++c)
                    row[c] = PQgetisnull(r, 0, c)
                                 ? QByteArray()
                                 : QByteArray(PQgetvalue(r, 0, c), PQgetlength(r, 0, c));
                f(row);
            } else if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
                ok = false;
            }
            PQclear(r);
        }
        return ok;
    }

    bool exec(const QString& sql, const QVariantList& values) override
    {
        return forEach(sql, values, [](const Row&) {});
    }

    // Uses the unnamed statement, which the next unnamed prepare replaces. Only PGRES_COMMAND_OK
    // counts as success, so the statement must not return rows. The first failing row ends the
    // batch.
    bool execMany(const QString& sql, const QList<QVariantList>& rows) override
    {
        PGresult* p = PQprepare(m_conn, "", numbered(sql).constData(), 0, nullptr);
        const bool prepared = PQresultStatus(p) == PGRES_COMMAND_OK;
        if (!prepared)
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(p));
        PQclear(p);
        if (!prepared)
            return false;
        for (const QVariantList& values : rows) {
            QList<QByteArray> held;
            std::vector<const char*> params = texts(values, held);
            PGresult* r =
                PQexecPrepared(m_conn, "", int(params.size()), params.data(), nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok)
                std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
            PQclear(r);
            if (!ok)
                return false;
        }
        return true;
    }

    bool insertRows(const QString& table, const QStringList& columns,
                    const QList<QVariantList>& rows) override
    {
        // Uses COPY in text format: fields are separated by tabs, rows end in a newline, and each
        // field is written by BulkWrite::appendCopyField.
        const QByteArray copy = QStringLiteral("copy %1 (%2) from stdin")
                                    .arg(table, columns.join(QStringLiteral(", ")))
                                    .toUtf8();
        PGresult* started = PQexec(m_conn, copy.constData());
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        if (!copying)
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(started));
        PQclear(started);
        if (!copying)
            return false;
        // the rows go in pieces of about 256 kB, each a whole number of lines
        constexpr qsizetype Piece = 256 * 1024;
        QByteArray data;
        // The extra 4096 bytes leave room for the row that pushes the buffer past Piece. With rows
        // of about 200 bytes, a piece goes out after 1311 rows.
        data.reserve(Piece + 4096);
        bool sent = true;
        for (const QVariantList& row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c) {
                if (c > 0)
                    data += '\t';
                BulkWrite::appendCopyField(data, row.at(c));
            }
            data += '\n';
            if (data.size() >= Piece) {
                sent = PQputCopyData(m_conn, data.constData(), int(data.size())) == 1;
                data.clear();
                if (!sent)
                    break;
            }
        }
        if (sent && !data.isEmpty())
            sent = PQputCopyData(m_conn, data.constData(), int(data.size())) == 1;
        // a failed piece ends the copy with an error, so that the server refuses what it got
        if (PQputCopyEnd(m_conn, sent ? nullptr : "bench: a piece was not sent") != 1)
            sent = false;
        // The copy's final status only arrives through PQgetResult after PQputCopyEnd, and all
        // results must be drained before the connection is used again.
        bool ok = sent;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
                ok = false;
            }
            PQclear(r);
        }
        if (!sent)
            std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(m_conn));
        return ok;
    }

    std::unique_ptr<RawStatement> prepare(const QString& sql) override
    {
        // The counter is static, so it is shared by every RawPostgres in the process. This keeps
        // names distinct on a connection: the first is bench_statement_1, the next
        // bench_statement_2.
        static int count = 0;
        const QByteArray name = "bench_statement_" + QByteArray::number(++count);
        PGresult* p = PQprepare(m_conn, name.constData(), numbered(sql).constData(), 0, nullptr);
        const bool prepared = PQresultStatus(p) == PGRES_COMMAND_OK;
        if (!prepared)
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(p));
        PQclear(p);
        if (!prepared)
            return nullptr;
        return std::make_unique<RawPostgresStatement>(m_conn, name);
    }

private:
    PGconn* m_conn;
};

// Runs one statement on the server's "postgres" database; false after printing why.
bool serverAdmin(const ConnectionSettings& server, const QString& sql)
{
    // Uses its own named Qt connection to the maintenance database "postgres", because PostgreSQL
    // cannot drop or create a database while connected to it. The inner scope destroys db and q
    // before removeDatabase, which Qt requires to avoid a connection still in use.
    const QString name = QStringLiteral("bench-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool plainName(const QString& name)
{
    // Database names cannot be bound as parameters in create or drop, so they are pasted, and only
    // this shape is let through. bench_1 passes; Bench and 1db fail.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return true;
    std::fprintf(stderr, "not a plain database name (a-z, 0-9, _): %s\n", qPrintable(name));
    return false;
}
} // namespace

std::unique_ptr<RawDatabase> RawDatabase::open(const ConnectionSettings& s, QString* error)
{
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE means the file must already exist. On
    // failure the handle still carries the error message, and it must be closed anyway.
    if (s.backend == Backend::Sqlite) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(s.sqliteFile).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close(db);
            return nullptr;
        }
        // Waits up to a minute for another connection's lock instead of failing at once with
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db, 60000);
        // each commit synced as the program's connection syncs it
        sqlite3_exec(db, "pragma synchronous = full", nullptr, nullptr, nullptr);
        return std::make_unique<RawSqlite>(db);
    }
    const QByteArray host = s.host.toUtf8(), port = QByteArray::number(s.port),
                     database = s.database.toUtf8(), user = s.user.toUtf8(),
                     password = s.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    // An empty user or password is passed as a null pointer, so libpq falls back to its own
    // defaults. The last argument, expand_dbname = 0, takes the database name literally.
    const char* vals[] = {host.constData(),
                          port.constData(),
                          database.constData(),
                          user.isEmpty() ? nullptr : user.constData(),
                          password.isEmpty() ? nullptr : password.constData(),
                          nullptr};
    PGconn* c = PQconnectdbParams(keys, vals, 0);
    // A failed PGconn still holds memory and the error text, so it is finished only after the
    // message is copied.
    if (PQstatus(c) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    return std::make_unique<RawPostgres>(c);
}

double RawDatabase::run(const QString& sql, const QVariantList& values, int* rows)
{
    int n = 0;
    bool ok = true;
    // The time covers the whole forEach, including fetching and counting rows. A failure returns
    // -1 in place of the time.
    const double ms = elapsedMs([&] { ok = forEach(sql, values, [&](const Row&) { ++n; }); });
    if (rows)
        *rows = n;
    return ok ? ms : -1;
}

RawListOpen rawListOpen(RawDatabase& raw, const QString& sql, const QVariantList& values,
                        const QList<GridColumn>& columns, const QString& key,
                        const ListTotals& totals)
{
    RawListOpen open;
    // the model reads the kept figures when they hold every sum of the footer
    open.kept =
        !totals.isEmpty() && std::all_of(columns.begin(), columns.end(), [&](const GridColumn& c) {
            return c.footer != GridColumn::Footer::Sum ||
                   totals.fields.contains(c.field, Qt::CaseInsensitive);
        });
    if (open.kept) {
        open.sums = raw.run(totals.sql, totals.values);
    } else {
        // Otherwise sums over the whole list as a subquery. Two Sum columns a and b give select
        // count(*), sum(a), sum(b) from (…) list_all.
        QStringList aggregates{QStringLiteral("count(*)")};
        for (const GridColumn& c : columns)
            if (c.footer == GridColumn::Footer::Sum)
                aggregates << QStringLiteral("sum(%1)").arg(c.field);
        open.sums = raw.run(QStringLiteral("select ") + aggregates.join(QStringLiteral(", ")) +
                                QStringLiteral(" from (") + sql + QStringLiteral(") list_all"),
                            values);
    }
    QVariantList windowValues = values;
    // limit and offset come last in the text, so their values are appended after the list's own
    // values to open the first page.
    windowValues << SqlListModel::PageSize << 0;
    open.window =
        raw.run(QStringLiteral("select * from (") + sql + QStringLiteral(") list_page order by ") +
                    key + QStringLiteral(" limit ? offset ?"),
                windowValues);
    return open;
}

RawVoucherSettlement::RawVoucherSettlement(RawDatabase& raw, Backend backend,
                                           const QString& expenseType)
    : m_raw(raw), m_type(expenseType), m_set(AccumulatorSet::forExpenseType(expenseType))
{
    // Prepares every statement once, so a settlement only binds and runs. A failed prepare leaves
    // a null pointer, which prepared() reports. On SQLite, begin immediate takes the write lock at
    // the start, and the no-op updates stand in for row locks: their change count of 1 also proves
    // that the header is still open and the person exists. On PostgreSQL, for no key update locks
    // the row.
    const bool sqlite = backend == Backend::Sqlite;
    // as Transaction (writes) begins, LockCurrentYear(Shared) reads and lockOpenHeader and
    // LockPersonRow lock
    m_begin = raw.prepare(sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
    m_year = raw.prepare(sqlite ? QStringLiteral("select xtnd from gdxtcs")
                                : QStringLiteral("select xtnd from gdxtcs for share"));
    m_headerLock = raw.prepare(
        sqlite ? QStringLiteral("update zyzz set sfyjs = sfyjs where lsh = ? and sfyjs = ? and "
                                "sfycx = ?")
               : QStringLiteral("select 1 from zyzz where lsh = ? and sfyjs = ? and sfycx = ? for "
                                "no key update"));
    m_personLock = raw.prepare(
        sqlite ? QStringLiteral("update grxx set zylj = zylj where idbh = ?")
               : QStringLiteral("select 1 from grxx where idbh = ? for no key update"));
    // what the claim is measured against and the lines, read again (the general kind)
    m_previous = raw.prepare(QStringLiteral(
        "select sum(zfje) from zyzz where sfycx = ? and grbh = ? and ybnd = ? and fylx = ?"));
    m_lines =
        raw.prepare(QStringLiteral("select sum(ylfy), sum(bxfy), sum(zffy), sum(ylzf), "
                                   "sum(zff), count(*), max(zymxbh) from zymx where lsh = ?"));
    // the claim policy, as LoadClaimPolicy reads it (a limit only for the two fixed types)
    if (expenseType == QStringLiteral("住院") || expenseType == QStringLiteral("门诊"))
        m_limit = raw.prepare(expenseType == QStringLiteral("住院")
                                  ? QStringLiteral("select zyzfxe from ndxtcs where xtnd = ?")
                                  : QStringLiteral("select mzzfxe from ndxtcs where xtnd = ?"));
    m_deductible = raw.prepare(QStringLiteral("select qfbz from qfbz where fylx = ? order by bh"));
    m_bands = raw.prepare(QStringLiteral(
        "select zfje, zfbl from bxbl where fylx = ? order by coalesce(zfje, 0), zfbl"));
    // the writes of the settlement itself
    m_header = raw.prepare(QStringLiteral(
        "update zyzz set bxfy = ?, ylfy = ?, zffy = ?, ylzf = ?, zff = ?, ywzf = ?, sfyjs = ?, "
        "sj = ?, ybnd = ?, zfje = ? where lsh = ? and sfyjs = ? and sfycx = ?"));
    QStringList sets;
    // One coalesce(column, 0) + ? per pair of the set, followed by the person's key, which is the
    // order settle binds.
    for (const AccumulatorSet::Pair& p : m_set.pairs())
        sets << QStringLiteral("%1 = coalesce(%1, 0) + ?").arg(p.accumulator);
    m_accumulators = raw.prepare(
        QStringLiteral("update grxx set %1 where idbh = ?").arg(sets.join(QStringLiteral(", "))));
    m_log = raw.prepare(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"));
    m_commit = raw.prepare(QStringLiteral("commit"));
}

bool RawVoucherSettlement::prepared() const
{
    // m_limit is left out because it is absent for most expense types.
    for (const auto* st : {&m_begin, &m_year, &m_headerLock, &m_personLock, &m_previous, &m_lines,
                           &m_deductible, &m_bands, &m_header, &m_accumulators, &m_log, &m_commit})
        if (!*st)
            return false;
    return true;
}

bool RawVoucherSettlement::warm(const VoucherSession& s)
{
    // Runs the two reads once before timing, so the first timed settlement does not pay for cold
    // pages. The aggregate queries always return one row, so anything other than 1 means an error.
    const int year = OperatorContext::current().currentYear.toInt();
    return m_previous->run({QStringLiteral("否"), s.person().idbh, year, m_type}) == 1 &&
           m_lines->run({s.serialNumber()}) == 1;
}

std::optional<RawVoucherSettlement::Times> RawVoucherSettlement::settle(const VoucherSession& s,
                                                                        int year)
{
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const VoucherPreview& shown = *s.preview();
    const VoucherAmounts& a = shown.amounts;
    const qint64 lsh = s.serialNumber();
    const qint64 person = s.person().idbh;
    // The binds follow m_header's placeholders: ten new values, then lsh and two 否 values, so only
    // an open, uncancelled voucher is updated.
    const QVariantList header{a.reimbursed.toStored(),
                              a.medical.toStored(),
                              a.selfPaidCost.toStored(),
                              a.categoryB.toStored(),
                              a.ratioSelfPay.toStored(),
                              shown.previous.toStored(),
                              yes,
                              Clock::todayText(),
                              year,
                              a.selfPaid.toStored(),
                              lsh,
                              no,
                              no};
    // One amount per pair in m_set.pairs() order, then the person, matching m_accumulators'
    // placeholders.
    QVariantList accumulated;
    for (const AccumulatorSet::Pair& p : m_set.pairs())
        accumulated << AccumulatorSet::amountOf(a, p.headerColumn).toStored();
    accumulated << person;
    // the log line as WriteOperationLogInTransaction writes a short one
    const OperatorContext& ctx = OperatorContext::current();
    const QVariantList log{
        ctx.operatorName, Clock::nowText(),
        s.traits().settleLog + QStringLiteral("%1,流水号：%2").arg(s.person().xm).arg(lsh) +
            (ctx.origin.isEmpty() ? QString() : QStringLiteral("（%1）").arg(ctx.origin))};

    // All values are built before the clock starts, so the times cover only the statements.
    Times t;
    QElapsedTimer all;
    all.start();
    // a write: run and timed into t.writes; `rows` is what it must change (-1: anything)
    const auto write = [&](RawStatement& st, const QVariantList& values, qint64 rows) {
        QElapsedTimer w;
        w.start();
        const qint64 n = st.run(values);
        t.writes += double(w.nsecsElapsed()) / 1e6;
        // For example, a begin whose run gives 0 passes with rows = -1, while a header update that
        // changed 0 rows fails against the 1 it must change.
        return rows < 0 ? n >= 0 : n == rows;
    };
    // The chain stops at the first failure. Writes are timed into t.writes, and reads count only
    // in t.all. The year, previous-sum and lines reads must give exactly one row, while the policy
    // reads only need to succeed and may give none.
    const bool ok = write(*m_begin, {}, -1) && m_year->run() == 1 &&
                    write(*m_headerLock, {lsh, no, no}, 1) && write(*m_personLock, {person}, 1) &&
                    m_previous->run({no, person, year, m_type}) == 1 && m_lines->run({lsh}) == 1 &&
                    (!m_limit || m_limit->run({year}) >= 0) && m_deductible->run({m_type}) >= 0 &&
                    m_bands->run({m_type}) >= 0 && write(*m_header, header, 1) &&
                    write(*m_accumulators, accumulated, 1) && write(*m_log, log, 1) &&
                    write(*m_commit, {}, -1);
    t.all = double(all.nsecsElapsed()) / 1e6;
    if (!ok) {
        std::fprintf(stderr, "raw settlement of voucher %lld failed\n", lsh);
        // Undoes whatever part of the transaction ran. t.all was already measured but is not
        // returned.
        m_raw.exec(QStringLiteral("rollback"));
        return std::nullopt;
    }
    return t;
}

bool recreateServerDatabase(const ConnectionSettings& server, const QString& name,
                            const QString& templateName)
{
    // Both names are pasted into the statements, so both are checked first. An empty template
    // means a plain create.
    if (!plainName(name) || (!templateName.isEmpty() && !plainName(templateName)))
        return false;
    QString create = QStringLiteral("create database ") + name;
    // a copy of the files rather than through the log: much quicker for a large database
    if (!templateName.isEmpty())
        create +=
            QStringLiteral(" template ") + templateName + QStringLiteral(" strategy file_copy");
    // The drop goes first, so an existing database of that name is replaced. PostgreSQL refuses
    // both the drop and a template copy while other sessions are connected to those databases.
    return serverAdmin(server, QStringLiteral("drop database if exists ") + name) &&
           serverAdmin(server, create);
}

bool dropServerDatabase(const ConnectionSettings& server, const QString& name)
{
    // The name is checked before it is pasted. if exists makes dropping a missing database
    // succeed.
    return plainName(name) &&
           serverAdmin(server, QStringLiteral("drop database if exists ") + name);
}
