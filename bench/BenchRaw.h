#pragma once

#include "db/Database.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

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
};

// Milliseconds `f` took.
template <typename F> double elapsedMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}
