#include "cli/CliCommand.h"
#include "db/Database.h"
#include "vouchers/VoucherCheck.h"

namespace {
const char* const Usage =
    "verify   check the vouchers and accumulators; one line per violation, exit status 1 when any";

int runVerify(const QStringList& args)
{
    if (!args.isEmpty())
        return CliCommand::usageError(QStringLiteral("verify takes no arguments"), Usage);
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    QStringList found;
    try {
        found = VoucherCheck::violations();
    } catch (const DatabaseError& e) {
        CliCommand::error(QStringLiteral("verify: %1").arg(e.text()));
        Database::close();
        return 1;
    }
    Database::close();
    for (const QString& line : found)
        CliCommand::out(line);
    return found.isEmpty() ? 0 : 1;
}

const CliCommand::Registrar verifyCommand{"verify", Usage, runVerify,
                                          CliCommand::Access::ReadsOnly};
} // namespace
