#pragma once

#include "base/ServiceOutcome.h"
#include "db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The backup folder kept in gdxtcs.bflj and the dated copies of the open database made in it.
namespace BackupService {
// bflj of the first gdxtcs row, empty when none is stored. Database failures throw.
QString storedFolder();
// Stores the folder for every later backup.
ServiceOutcome storeFolder(const QString& folder);

// The name of the day's copy: "yy-MM-dd.db" (26-12-09.db for 9 December 2026); of a server
// database's dump "yy-MM-dd.sql".
QString fileName(const QDate& day, Backend backend = Backend::Sqlite);
// The name of the copy made just before a restore: "恢复前-yy-MM-dd-HHmmss.db" (".sql").
QString preRestoreFileName(const QDateTime& now, Backend backend);

struct Result
{
    ServiceOutcome outcome;
    QString file; // the copy written, empty when none was
};
// Copies the open database, consistent while it is in use, into `folder` under today's name;
// a server database is dumped with pg_dump (the password passed through the environment).
// The copy is written under a temporary name and renamed when complete, so a second backup on
// the same day replaces the first whole and a failure leaves nothing half-written. The hidden
// temporary files of a backup that was killed midway, untouched for an hour, are removed first.
Result backUp(const QString& folder);
// The same under another name.
Result backUp(const QString& folder, const QString& name);

// Runs a PostgreSQL client program (pg_dump, psql) on `database` of the open connection's
// server as its user, the password passed through the environment; `purpose` ("备份",
// "恢复") names the work in the message when the program is missing. The reason when it could
// not be run or failed, empty when it succeeded.
QString runServerClient(const QString& program, const QString& purpose, const QString& database,
                        const QStringList& args);
} // namespace BackupService
