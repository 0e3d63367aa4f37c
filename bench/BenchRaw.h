#pragma once

#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "vouchers/VoucherSession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// One statement prepared once on a raw connection and run again with new values, as a program
// that keeps its statements would run it. It must not outlive the connection it came from.
class RawStatement
{
public:
    virtual ~RawStatement() = default;
    // Runs the statement with the values, stepping every row and reading every column: the
    // rows it returned, or for a statement without rows the rows it changed; -1 after printing
    // the failure.
    virtual qint64 run(const QVariantList& values = {}) = 0;
};

// The storage's own speed, for the benchmarks' comparisons: a second connection to the same
// database through the sqlite3 library or libpq, with no Qt in between. Statements use the
// program's "?" placeholders; values are bound as the program binds them.
class RawDatabase
{
public:
    // One row as the library hands it out: the text of each column, null as a null array.
    using Row = QList<QByteArray>;

    static std::unique_ptr<RawDatabase> open(const ConnectionSettings& settings, QString* error);
    virtual ~RawDatabase() = default;

    // Runs the statement, steps every row and reads every column; milliseconds. A failure is
    // printed and gives -1.
    double run(const QString& sql, const QVariantList& values = {}, int* rows = nullptr);
    // Hands every row to `f`; false after printing the failure.
    virtual bool forEach(const QString& sql, const QVariantList& values,
                         const std::function<void(const Row&)>& f) = 0;
    // A statement without rows (begin, commit, rollback, an update); false after printing why.
    virtual bool exec(const QString& sql, const QVariantList& values = {}) = 0;
    // One statement prepared once and run for each list of values; false after printing why.
    virtual bool execMany(const QString& sql, const QList<QVariantList>& rows) = 0;
    // The rows into the table's columns (fixed names from code) the quickest way the storage
    // takes many rows: one insert prepared once and run for each row (sqlite3), or COPY FROM
    // STDIN in text format (libpq). Run it inside a transaction; false after printing why.
    virtual bool insertRows(const QString& table, const QStringList& columns,
                            const QList<QVariantList>& rows) = 0;
    // The statement prepared for running again and again; null after printing why.
    virtual std::unique_ptr<RawStatement> prepare(const QString& sql) = 0;
};

// The raw statements a list's opening needs, in milliseconds (-1 after a failure): the footer
// (the kept figures of `totals` where the list model takes them, else the count and sums over
// the whole result), and the first window in the key order (as the list model asks for it).
struct RawListOpen
{
    double sums = 0;
    double window = 0;
    bool kept = false; // the footer came from `totals`
};
RawListOpen rawListOpen(RawDatabase& raw, const QString& sql, const QVariantList& values,
                        const QList<GridColumn>& columns, const QString& key,
                        const ListTotals& totals = {});

// A general voucher the program entered and previewed, settled by statements prepared once on
// a raw connection: the statements VoucherSession::settle runs, in its order, with the amounts
// of the preview, so that triggers on the tables fire as they do for the program. The writes
// (begin, the header and the person's row locked, the header, the accumulators, the log line,
// commit) are timed apart from the reads between them (the year under its lock, what the claim
// is measured against, the lines' sums, the claim policy).
class RawVoucherSettlement
{
public:
    struct Times
    {
        double writes = 0; // ms of the writes, begin and commit
        double all = 0;    // ms of the whole transaction
    };

    RawVoucherSettlement(RawDatabase& raw, Backend backend, const QString& expenseType);
    // False after printing why a statement could not be prepared.
    bool prepared() const;
    // The reads the program's preview made on its own connection (what the claim is measured
    // against, the lines), untimed here, so that the raw connection settles with the same pages
    // at hand. False after printing why.
    bool warm(const VoucherSession& s);
    // Settles the voucher `s` previewed (of this expense type) in the year; nothing after
    // printing why (rolled back).
    std::optional<Times> settle(const VoucherSession& s, int year);

private:
    RawDatabase& m_raw;
    QString m_type;
    AccumulatorSet m_set;
    std::unique_ptr<RawStatement> m_begin, m_year, m_headerLock, m_personLock, m_previous, m_lines,
        m_limit, m_deductible, m_bands, m_header, m_accumulators, m_log, m_commit;
};

// Drops the server database `name` if it exists and creates it afresh (as a copy of
// `templateName` when one is given), through a connection of its own to the server's
// "postgres" database. Names cannot be bound: only plain ones (a-z, 0-9, _) are taken.
// False after printing why.
bool recreateServerDatabase(const ConnectionSettings& server, const QString& name,
                            const QString& templateName = {});
bool dropServerDatabase(const ConnectionSettings& server, const QString& name);

// Milliseconds `f` took.
template <typename F> double elapsedMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}
