#include "db/BulkWrite.h"

#include "db/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

namespace {
// Rows of one multi-row SQLite statement (within the host parameter limit); progress is
// reported as often.
constexpr int SqliteRowsPerStatement = 256;
// PostgreSQL: new rows go in at most MaxChunks COPY chunks of at least MinChunkRows rows, each
// under a savepoint of its own (more than 64 subtransactions would slow every other session's
// snapshots); updates go in pipelines of PipelineRows statements.
constexpr qsizetype MaxChunks = 32;
constexpr qsizetype MinChunkRows = 1000;
constexpr qsizetype PipelineRows = 256;

// "insert into T (a, b) values (?, ?), (?, ?) …" for `rows` rows.
QString insertSql(const QString& table, const QStringList& columns, int rows)
{
    QString one = QStringLiteral("(?");
    for (qsizetype i = 1; i < columns.size(); ++i)
        one += QStringLiteral(", ?");
    one += QLatin1Char(')');
    QString sql = QStringLiteral("insert into %1 (%2) values ")
                      .arg(table, columns.join(QStringLiteral(", ")));
    sql.reserve(sql.size() + rows * (one.size() + 2));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += QStringLiteral(", ");
        sql += one;
    }
    return sql;
}

// "update T set a = ?, b = ? where id = ?", with $1, $2 … for libpq when `numbered`.
QString updateSql(const QString& table, const QStringList& columns, const QString& idColumn,
                  bool numbered)
{
    auto mark = [numbered](qsizetype i) {
        return numbered ? QStringLiteral("$%1").arg(i + 1) : QStringLiteral("?");
    };
    QStringList sets;
    for (qsizetype i = 0; i < columns.size(); ++i)
        sets << columns.at(i) + QStringLiteral(" = ") + mark(i);
    return QStringLiteral("update %1 set %2 where %3 = %4")
        .arg(table, sets.join(QStringLiteral(", ")), idColumn, mark(columns.size()));
}

// A null variant or a null text: the driver stores both as NULL.
bool isNullValue(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString &&
                          static_cast<const QString*>(v.constData())->isNull());
}

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A value that is not null as the server reads it: UTF-8 text.
QByteArray valueText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->toUtf8();
    if (isInteger(v))
        return QByteArray::number(v.toLongLong());
    if (v.typeId() == QMetaType::Double)
        return QByteArray::number(v.toDouble(), 'g', 17);
    return v.toString().toUtf8();
}

// Inserts the rows again one statement each through the driver, in the open transaction, to
// tell which one the database refuses: its index, with its error in `error`, or -1 when none
// is refused (the rows are then written).
qsizetype refusedOneByOne(QSqlQuery& q, const QString& table, const QStringList& columns,
                          qsizetype from, qsizetype to, const BulkWrite::RowSource& row,
                          DatabaseError* error)
{
    if (!q.prepare(insertSql(table, columns, 1)))
        return -1;
    QVariantList values;
    for (qsizetype i = from; i < to; ++i) {
        values.clear();
        row(i, values);
        for (int c = 0; c < values.size(); ++c)
            q.bindValue(c, values.at(c));
        if (!q.exec()) {
            const QSqlError e = q.lastError();
            *error = DatabaseError(e.databaseText().isEmpty() ? e.text() : e.databaseText(),
                                   e.nativeErrorCode());
            return i;
        }
    }
    return -1;
}

// SQLite: statements prepared once on the connection's handle.

sqlite3* sqliteHandle()
{
    const QVariant v = Database::connection().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

// The error as the driver words it.
DatabaseError sqliteError(sqlite3* db)
{
    return DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)),
                         QString::number(sqlite3_extended_errcode(db)));
}

class SqliteStatement
{
public:
    SqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) !=
            SQLITE_OK)
            throw sqliteError(db);
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the values to the parameters from `first` (1-based) on, as the driver binds them;
    // texts are bound in place and must live until the statement has run.
    void bind(int first, const QVariantList& values)
    {
        for (int c = 0; c < values.size(); ++c) {
            const QVariant& v = values.at(c);
            const int at = first + c;
            int rc;
            if (isNullValue(v)) {
                rc = sqlite3_bind_null(m_statement, at);
            } else if (v.typeId() == QMetaType::QString) {
                const QString* s = static_cast<const QString*>(v.constData());
                rc = sqlite3_bind_text16(m_statement, at, s->utf16(),
                                         int(s->size() * sizeof(QChar)), SQLITE_STATIC);
            } else if (isInteger(v)) {
                rc = sqlite3_bind_int64(m_statement, at, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(m_statement, at, v.toDouble());
            } else {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(m_statement, at, s.utf16(), int(s.size() * sizeof(QChar)),
                                         SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                throw sqliteError(m_db);
        }
    }
    // Runs the statement; the error when the database refused it (SQLite undoes the statement
    // alone).
    std::optional<DatabaseError> run()
    {
        const int rc = sqlite3_step(m_statement);
        std::optional<DatabaseError> error;
        if (rc != SQLITE_DONE)
            error = sqliteError(m_db);
        sqlite3_reset(m_statement);
        return error;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

sqlite3* sqliteWriting()
{
    sqlite3* db = sqliteHandle();
    if (!db)
        throw DatabaseError(QStringLiteral("数据库未连接"));
    return db;
}

bool sqliteInsert(const QString& table, const QStringList& columns, qsizetype count,
                  const BulkWrite::RowSource& row, const BulkWrite::Progress& progress,
                  qsizetype* refusedRow)
{
    sqlite3* db = sqliteWriting();
    const int cols = int(columns.size());
    const int perStatement = qBound(1, sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / cols,
                                    SqliteRowsPerStatement);
    SqliteStatement many(db, insertSql(table, columns, perStatement));
    SqliteStatement one(db, insertSql(table, columns, 1));
    QList<QVariantList> batch(perStatement);
    qsizetype done = 0;
    while (done < count) {
        const bool whole = count - done >= perStatement;
        const int rows = whole ? perStatement : 1;
        SqliteStatement& statement = whole ? many : one;
        for (int r = 0; r < rows; ++r) {
            batch[r].clear();
            row(done + r, batch[r]);
            statement.bind(r * cols + 1, batch[r]);
        }
        if (const auto error = statement.run()) {
            // unless the error ended the transaction, the statement's rows again one by one
            // name the refused one
            qsizetype at = -1;
            DatabaseError refused = *error;
            if (!sqlite3_get_autocommit(db)) {
                QSqlQuery q(Database::connection());
                at = refusedOneByOne(q, table, columns, done, done + rows, row, &refused);
            }
            if (refusedRow)
                *refusedRow = at >= 0 ? at : done;
            throw at >= 0 ? refused : *error;
        }
        const qsizetype before = done;
        done += rows;
        const bool report =
            done / SqliteRowsPerStatement != before / SqliteRowsPerStatement || done == count;
        if (progress && report && !progress(done))
            return false;
    }
    return true;
}

bool sqliteUpdate(const QString& table, const QStringList& columns, const QString& idColumn,
                  qsizetype count, const BulkWrite::RowSource& row,
                  const BulkWrite::Progress& progress, qsizetype* refusedRow)
{
    sqlite3* db = sqliteWriting();
    SqliteStatement statement(db, updateSql(table, columns, idColumn, false));
    QVariantList values;
    for (qsizetype i = 0; i < count; ++i) {
        values.clear();
        row(i, values);
        statement.bind(1, values);
        if (const auto error = statement.run()) {
            if (refusedRow)
                *refusedRow = i;
            throw *error;
        }
        if (progress && ((i + 1) % SqliteRowsPerStatement == 0 || i + 1 == count) &&
            !progress(i + 1))
            return false;
    }
    return true;
}

// PostgreSQL: the connection the driver holds, idle inside our transaction.

PGconn* postgresWriting()
{
    const QVariant v = Database::connection().driver()->handle();
    PGconn* conn = nullptr;
    // the driver's metatype name is that of PGconn's struct
    if (v.isValid() &&
        (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        conn = *static_cast<PGconn* const*>(v.constData());
    if (!conn || PQtransactionStatus(conn) != PQTRANS_INTRANS)
        throw DatabaseError(QStringLiteral("数据库连接不在写入事务中"));
    return conn;
}

// The error as the driver words it: the server's message and its SQLSTATE.
DatabaseError postgresError(PGconn* conn, const PGresult* r)
{
    const char* message = r ? PQresultErrorMessage(r) : "";
    QString text = QString::fromUtf8(message[0] ? message : PQerrorMessage(conn));
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state)
        text += QStringLiteral("(%1)").arg(QLatin1String(state));
    return DatabaseError(text, state ? QString::fromLatin1(state) : QString());
}

// Runs a statement without values and rows (the savepoints); failures throw.
void command(PGconn* conn, const char* sql)
{
    PGresult* r = PQexec(conn, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const DatabaseError error = postgresError(conn, r);
        PQclear(r);
        throw error;
    }
    PQclear(r);
}


// Streams rows from…to-1 through one COPY; the error when the database refused them.
std::optional<DatabaseError> copyChunk(PGconn* conn, const QByteArray& copy, qsizetype from,
                                       qsizetype to, const BulkWrite::RowSource& row)
{
    PGresult* r = PQexec(conn, copy.constData());
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        const DatabaseError error = postgresError(conn, r);
        PQclear(r);
        return error;
    }
    PQclear(r);
    constexpr qsizetype Flush = 64 * 1024;
    QByteArray data;
    data.reserve(Flush + 4096);
    QVariantList values;
    bool sent = true;
    for (qsizetype i = from; i < to && sent; ++i) {
        values.clear();
        row(i, values);
        for (int c = 0; c < values.size(); ++c) {
            if (c)
                data += '\t';
            BulkWrite::appendCopyField(data, values.at(c));
        }
        data += '\n';
        if (data.size() >= Flush || i + 1 == to) {
            sent = PQputCopyData(conn, data.constData(), int(data.size())) == 1;
            data.clear();
        }
    }
    std::optional<DatabaseError> error;
    if (!sent || PQputCopyEnd(conn, nullptr) != 1)
        error = postgresError(conn, nullptr);
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !error)
            error = postgresError(conn, result);
        PQclear(result);
    }
    return error;
}

bool postgresInsert(const QString& table, const QStringList& columns, qsizetype count,
                    const BulkWrite::RowSource& row, const BulkWrite::Progress& progress,
                    qsizetype* refusedRow)
{
    PGconn* conn = postgresWriting();
    const QByteArray copy = QStringLiteral("copy %1 (%2) from stdin")
                                .arg(table, columns.join(QStringLiteral(", ")))
                                .toUtf8();
    const qsizetype chunk = qMax(MinChunkRows, (count + MaxChunks - 1) / MaxChunks);
    for (qsizetype from = 0; from < count; from += chunk) {
        const qsizetype to = qMin(count, from + chunk);
        command(conn, "savepoint bulk_write");
        if (const auto error = copyChunk(conn, copy, from, to, row)) {
            // back to before the chunk, whose rows again one by one name the refused one
            command(conn, "rollback to savepoint bulk_write");
            DatabaseError refused = *error;
            qsizetype at;
            {
                QSqlQuery q(Database::connection());
                at = refusedOneByOne(q, table, columns, from, to, row, &refused);
                // the refusal aborted the transaction again: back to the savepoint, so that
                // the driver can free its statement
                if (at >= 0)
                    PQclear(PQexec(conn, "rollback to savepoint bulk_write"));
            }
            if (refusedRow)
                *refusedRow = at >= 0 ? at : from;
            throw at >= 0 ? refused : *error;
        }
        command(conn, "release savepoint bulk_write");
        if (progress && !progress(to))
            return false;
    }
    return true;
}

// Runs the update for rows from…to-1 in one pipeline: the statement prepared (unnamed), each
// row's execution, one round trip in all. The first refusal and its row, if any; the server
// skips the rest.
std::optional<DatabaseError> updatePipeline(PGconn* conn, const QByteArray& sql, qsizetype from,
                                            qsizetype to, const BulkWrite::RowSource& row,
                                            qsizetype* refused)
{
    if (PQenterPipelineMode(conn) != 1)
        return postgresError(conn, nullptr);
    bool sent = PQsendPrepare(conn, "", sql.constData(), 0, nullptr) == 1;
    QVariantList values;
    QList<QByteArray> texts;
    std::vector<const char*> params;
    for (qsizetype i = from; i < to && sent; ++i) {
        values.clear();
        row(i, values);
        texts.clear();
        params.clear();
        for (const QVariant& v : std::as_const(values)) {
            if (isNullValue(v)) {
                params.push_back(nullptr);
            } else {
                texts << valueText(v);
                params.push_back(texts.last().constData());
            }
        }
        sent = PQsendQueryPrepared(conn, "", int(params.size()), params.data(), nullptr, nullptr,
                                   0) == 1;
    }
    std::optional<DatabaseError> error;
    if (!sent || PQpipelineSync(conn) != 1) {
        error = postgresError(conn, nullptr);
    } else {
        // each statement's results end with a null; the preparation counts as statement -1
        qsizetype statement = -1;
        bool synced = false;
        while (!synced && statement <= to - from) {
            PGresult* r = PQgetResult(conn);
            if (!r) {
                ++statement;
                continue;
            }
            const ExecStatusType status = PQresultStatus(r);
            synced = status == PGRES_PIPELINE_SYNC;
            if ((status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) && !error) {
                error = postgresError(conn, r);
                *refused = statement >= 0 ? from + statement : from;
            }
            PQclear(r);
        }
        if (!synced && !error)
            error = postgresError(conn, nullptr);
    }
    PQexitPipelineMode(conn);
    return error;
}

bool postgresUpdate(const QString& table, const QStringList& columns, const QString& idColumn,
                    qsizetype count, const BulkWrite::RowSource& row,
                    const BulkWrite::Progress& progress, qsizetype* refusedRow)
{
    PGconn* conn = postgresWriting();
    const QByteArray sql = updateSql(table, columns, idColumn, true).toUtf8();
    for (qsizetype from = 0; from < count; from += PipelineRows) {
        const qsizetype to = qMin(count, from + PipelineRows);
        qsizetype refused = from;
        if (const auto error = updatePipeline(conn, sql, from, to, row, &refused)) {
            if (refusedRow)
                *refusedRow = refused;
            throw *error;
        }
        if (progress && !progress(to))
            return false;
    }
    return true;
}

void checkWriting()
{
    if (!Database::inTransaction() ||
        Database::transactionKind() != Database::TransactionKind::Writes)
        throw DatabaseError(QStringLiteral("只能在写入事务中写入"));
}
} // namespace

bool BulkWrite::insert(const QString& table, const QStringList& columns, qsizetype count,
                       const RowSource& row, const Progress& progress, qsizetype* refusedRow)
{
    checkWriting();
    if (count <= 0 || columns.isEmpty())
        return true;
    return Database::backend() == Backend::Sqlite
               ? sqliteInsert(table, columns, count, row, progress, refusedRow)
               : postgresInsert(table, columns, count, row, progress, refusedRow);
}

bool BulkWrite::update(const QString& table, const QStringList& columns, const QString& idColumn,
                       qsizetype count, const RowSource& row, const Progress& progress,
                       qsizetype* refusedRow)
{
    checkWriting();
    if (count <= 0 || columns.isEmpty())
        return true;
    return Database::backend() == Backend::Sqlite
               ? sqliteUpdate(table, columns, idColumn, count, row, progress, refusedRow)
               : postgresUpdate(table, columns, idColumn, count, row, progress, refusedRow);
}

void BulkWrite::appendCopyField(QByteArray& out, const QVariant& v)
{
    if (isNullValue(v)) {
        out += "\\N";
        return;
    }
    const QByteArray text = valueText(v);
    for (const char ch : text) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += ch;
        }
    }
}
