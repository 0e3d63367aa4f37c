/*
 * Adds the verify command, which lists the rule violations VoucherCheck finds. With
 * --repair-totals it first rebuilds the summaries, which needs a database opened for writing and
 * an operator signed in with the N58 right. Exit status is 1 on any violation or failure.
 */
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "vouchers/VoucherCheck.h"

namespace {
const char* const Usage =
    "verify [--repair-totals]   check the vouchers, accumulators and summaries; one line per\n"
    "         violation, exit status 1 when any. --repair-totals first rebuilds the summaries\n"
    "         from the vouchers (an operator with the right to restore the database)";

int runVerify(const QStringList& args)
{
    bool repair = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--repair-totals"))
            repair = true;
        else
            return CliCommand::usageError(QStringLiteral("unexpected argument %1").arg(a), Usage);
    }
    if (!CliCommand::openDatabase(repair ? CliCommand::DatabaseUse::Writes
                                         : CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    // The database is closed on every failure path after opening, including a failed sign-in and a
    // DatabaseError thrown by the checks.
    if (repair && !CliCommand::signIn({QStringLiteral("N58")})) {
        Database::close();
        return 1;
    }
    QStringList found;
    try {
        // Repairing before the check means the violations listed are those left after the rebuild.
        if (repair)
            CliCommand::out(QStringLiteral("totals rebuilt from the vouchers: %1 groups differed")
                                .arg(VoucherCheck::repairTotals()));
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
