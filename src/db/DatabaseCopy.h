#pragma once

#include "db/Database.h"

#include <QList>
#include <functional>

// Copies a database of ours, every table with its keys, into the open connection.
namespace DatabaseCopy {
struct TableCount
{
    QString table;
    qint64 source = 0;
    qint64 copied = 0;
};

// The number of tables the open connection's schema already holds (PostgreSQL: the current
// schema; SQLite: the file).
int tableCount();

// Inside the caller's transaction on the open (empty) connection: creates the schema, copies
// every row of every table of `source` with its keys, moves each identity sequence past the
// highest key the source ever gave out, and counts the rows on both sides. `progress` gets one
// line per table. Database failures throw DatabaseError.
QList<TableCount> copyFrom(const ConnectionSettings& source,
                           const std::function<void(const QString&)>& progress = {});
} // namespace DatabaseCopy
