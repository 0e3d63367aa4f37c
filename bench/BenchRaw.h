#pragma once

#include "db/Database.h"
#include "grid/SqlListModel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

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
    // The statement prepared for running again and again; null after printing why.
    virtual std::unique_ptr<RawStatement> prepare(const QString& sql) = 0;
};

// The raw statements a list's opening needs, in milliseconds: the count and footer sums over
// the whole result, and the first window in the key order (as the list model asks for it).
struct RawListOpen
{
    double sums = 0;
    double window = 0;
};
RawListOpen rawListOpen(RawDatabase& raw, const QString& sql, const QVariantList& values,
                        const QList<GridColumn>& columns, const QString& key);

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
