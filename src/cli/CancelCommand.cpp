/*
 * Registers the "cancel" and "restore" commands, which share one routine. It parses a voucher
 * serial number and flags and inspects what the action would move. It then either prints that
 * preview or, with --yes, signs in for the kind's menu item and runs the action.
 */
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "vouchers/VoucherCancelService.h"

namespace {
using VoucherCancelService::Action;
using VoucherCancelService::Kind;

const char* const CancelUsage =
    "cancel LSH [--outpatient] [--yes]   take a voucher out of force and subtract its amounts "
    "from the person's accumulators; without --yes only show what would move";
const char* const RestoreUsage =
    "restore LSH [--outpatient] [--yes]   put a cancelled voucher back in force and add its "
    "amounts again; without --yes only show what would move";

int act(Action action, const QStringList& args)
{
    const char* usage = action == Action::Cancel ? CancelUsage : RestoreUsage;
    const QString command =
        action == Action::Cancel ? QStringLiteral("cancel") : QStringLiteral("restore");
    qint64 lsh = 0;
    bool outpatient = false;
    bool yes = false;
    // Flags may come in any order. The first positive integer is the serial number; a second
    // number, zero, a negative or any other text is a usage error.
    for (const QString& a : args) {
        bool number = false;
        if (a == QLatin1String("--outpatient"))
            outpatient = true;
        else if (a == QLatin1String("--yes"))
            yes = true;
        else if (const qint64 v = a.toLongLong(&number); number && v > 0 && lsh == 0)
            lsh = v;
        else
            return CliCommand::usageError(
                QStringLiteral("%1: unexpected argument %2").arg(command, a), usage);
    }
    // Reached when no number was given at all.
    if (lsh == 0)
        return CliCommand::usageError(
            QStringLiteral("%1: a voucher serial number is required").arg(command), usage);
    const Kind kind = outpatient ? Kind::Outpatient : Kind::General;
    // The voucher kind's traits supply the menu item whose right each action needs.
    const VoucherKindTraits& traits = Traits(kind);
    // without --yes it only shows what would move and needs no operator
    if (!CliCommand::openDatabase() ||
        (yes && !CliCommand::signIn(
                    {action == Action::Cancel ? traits.cancelMenuItem : traits.restoreMenuItem})))
        return 1;
    // Filled by inspect with the reason when the voucher cannot take the action.
    ServiceOutcome refusal;
    std::optional<VoucherCancelService::Movement> mv;
    try {
        mv = VoucherCancelService::inspect(kind, action, lsh, &refusal);
    } catch (const DatabaseError& e) {
        CliCommand::error(command + QStringLiteral(": ") + e.text());
        return 1;
    }
    if (!mv) {
        CliCommand::error(refusal.message);
        return 1;
    }
    // The preview changes nothing. It names the voucher, person and year, then lists each column
    // with the action's sign and its amount.
    if (!yes) {
        CliCommand::out(QStringLiteral("voucher %1 of %2 (person %3), year %4, %5")
                            .arg(lsh)
                            .arg(mv->name)
                            .arg(mv->person)
                            .arg(mv->year)
                            .arg(mv->settled
                                     ? QStringLiteral("settled")
                                     : QStringLiteral("not settled: no accumulator moves")));
        const QString sign = action == Action::Cancel ? QStringLiteral("-") : QStringLiteral("+");
        for (const auto& [column, amount] : mv->amounts)
            CliCommand::out(QStringLiteral("  %1 %2 %3").arg(column, sign, amount.toText()));
        CliCommand::out(QStringLiteral("nothing changed; add --yes to %1 it").arg(command));
        return 0;
    }
    // Runs the action itself; its outcome message is printed on success and reported as an error
    // on failure.
    const ServiceOutcome done = VoucherCancelService::run(kind, action, lsh);
    if (!done.ok) {
        CliCommand::error(done.message);
        return 1;
    }
    CliCommand::out(done.message);
    return 0;
}

// Thin wrappers that give the shared routine each command's action.
int cancel(const QStringList& args)
{
    return act(Action::Cancel, args);
}
int restore(const QStringList& args)
{
    return act(Action::Restore, args);
}

const CliCommand::Registrar cancelCommand{"cancel", CancelUsage, cancel,
                                          CliCommand::Access::ReadsOnly};
const CliCommand::Registrar restoreCommand{"restore", RestoreUsage, restore,
                                           CliCommand::Access::ReadsOnly};
} // namespace
