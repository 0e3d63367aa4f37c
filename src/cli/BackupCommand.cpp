/*
 * Registers the "backup" command: it parses an optional --to folder, opens the database, signs in
 * with the N44 right and writes one backup, printing the file path on success.
 */
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "maintenance/BackupService.h"

namespace {
const char* Usage = "backup [--to DIR]  (without --to: the stored backup folder)";

int backup(const QStringList& args)
{
    QString folder;
    bool given = false;
    for (int i = 0; i < args.size(); ++i) {
        // A --to with no following value, or any other argument, is a usage error; a repeated --to
        // keeps the last folder.
        if (args.at(i) == QLatin1String("--to") && i + 1 < args.size()) {
            folder = args.at(++i);
            given = true;
        } else {
            return CliCommand::usageError(QStringLiteral("unexpected argument %1").arg(args.at(i)),
                                          Usage);
        }
    }
    if (!CliCommand::openDatabase() || !CliCommand::signIn({QStringLiteral("N44")}))
        return 1;
    if (!given) {
        try {
            // The stored folder is read only after sign-in, since reading it needs the open
            // database.
            folder = BackupService::storedFolder();
        } catch (const DatabaseError& e) {
            CliCommand::error(QStringLiteral("backup: ") + e.text());
            return 1;
        }
    }
    const BackupService::Result r = BackupService::backUp(folder);
    if (!r.outcome.ok) {
        CliCommand::error(QStringLiteral("backup: ") + r.outcome.message);
        return 1;
    }
    CliCommand::out(r.file);
    return 0;
}

const CliCommand::Registrar backupCommand{"backup", Usage, backup, CliCommand::Access::ReadsOnly};
} // namespace
