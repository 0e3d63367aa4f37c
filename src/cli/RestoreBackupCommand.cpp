/*
 * Adds the restore-backup command. The database is opened and an operator signs in with the N58
 * right. RestoreService then puts the named backup in place, and the command prints the current
 * year, the voucher count and where the database as it was got saved.
 */
#include "cli/CliCommand.h"
#include "maintenance/RestoreService.h"

#include <QDir>

namespace {
const char* const Usage = "restore-backup FILE   put a backup made by backup back as the database "
                          "(the database as it is is backed up first)";

int restoreBackup(const QStringList& args)
{
    if (args.size() != 1)
        return CliCommand::usageError(QStringLiteral("restore-backup takes one backup file"),
                                      Usage);
    // The || stops at the first failure, so no sign-in is tried when the database did not open;
    // either failure gives exit status 1.
    if (!CliCommand::openDatabase() || !CliCommand::signIn({QStringLiteral("N58")}))
        return 1;
    const RestoreService::Result r = RestoreService::restore(args.first());
    if (!r.outcome.ok) {
        CliCommand::error(QStringLiteral("restore-backup: ") + r.outcome.message);
        return 1;
    }
    CliCommand::out(QStringLiteral("current year: %1").arg(r.year));
    CliCommand::out(QStringLiteral("vouchers: %1").arg(r.vouchers));
    CliCommand::out(
        QStringLiteral("saved before restoring: %1").arg(QDir::toNativeSeparators(r.savedCurrent)));
    return 0;
}

// the data folder must exist already: its database is what is replaced
const CliCommand::Registrar restoreBackupCommand{"restore-backup", Usage, restoreBackup,
                                                 CliCommand::Access::ReadsOnly};
} // namespace
