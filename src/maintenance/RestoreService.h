#pragma once

#include "base/ServiceOutcome.h"

#include <QString>
#include <functional>

// Putting a backup made by BackupService back as the database in use. The backup is checked
// first on a copy of its own (SQLite: the file's integrity; both: our schema version and a
// clean voucher check), nothing is done while another program uses the database, and the
// database as it was is backed up ("恢复前-yy-MM-dd-HHmmss.db"/".sql") before it is replaced
// whole: a SQLite database by SQLite's online backup into the open file (one transaction: a
// crash leaves the old database or the new one), a server database by restoring the dump into
// a new database and renaming it into the place of the old one.
namespace RestoreService {
// The steps as they are done, in this order.
enum class Step
{
    Checked,
    SavedCurrent,
    Replaced,
    Finished
};

struct Result
{
    ServiceOutcome outcome;
    QString savedCurrent; // the copy of the database as it was, empty when none was made
    int year = 0;         // the restored current year (gdxtcs.xtnd)
    int vouchers = 0;     // the restored general and outpatient vouchers (headers)
};

// Restores `backupFile` over the open database. The connection is open on the database in
// use afterwards, whatever the outcome; after a restore the operator context holds the restored
// year and limits as the login reads them, and one log line names the file. The copy of the
// current database goes to the stored backup folder, or beside the backup when none is stored.
// `onStep` is called after each step.
Result restore(const QString& backupFile, const std::function<void(Step)>& onStep = {});
} // namespace RestoreService
