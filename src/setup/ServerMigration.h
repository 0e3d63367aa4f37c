#pragma once

#include "base/ServiceOutcome.h"
#include "db/Database.h"

#include <QStringList>
#include <functional>

// Moves a data folder's embedded database onto a PostgreSQL server.
namespace ServerMigration {
struct Result
{
    ServiceOutcome outcome;
    QStringList counts; // "table: rows" of every table copied
};

// Copies the folder's js.db into the empty server database `target` in one transaction: the
// schema, every row with its keys, identity sequences moved past the copied keys. The copy is
// kept only when every table's row count and the database check agree with the file;
// otherwise the server database is left empty. Then js.ini names the server (its user and
// password enciphered) and the folder uses it from the next start. A server database that
// already holds tables is refused untouched. The shared connection is closed afterwards.
Result toPostgres(const ConnectionSettings& target,
                  const std::function<void(const QString&)>& progress = {});
} // namespace ServerMigration
