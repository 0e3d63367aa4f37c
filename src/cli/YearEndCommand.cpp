/*
 * Adds the year-end command. Without --yes it asks YearEndService for a plan and prints the year
 * it would close, the persons it would archive and the new year. With --yes, after an operator
 * with the N14 right signs in, it runs the year end and prints its message and the new current
 * year.
 */
#include "base/OperatorContext.h"
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "maintenance/YearEndService.h"

namespace {
const char* Usage = "year-end [--yes]  (without --yes it only says what it would do)";

int yearEnd(const QStringList& args)
{
    bool yes = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--yes"))
            yes = true;
        else
            return CliCommand::usageError(QStringLiteral("unexpected argument %1").arg(a), Usage);
    }
    // without --yes it only says what it would do and needs no operator
    if (!CliCommand::openDatabase() || (yes && !CliCommand::signIn({QStringLiteral("N14")})))
        return 1;
    if (!yes) {
        YearEndService::Plan p;
        try {
            // A DatabaseError thrown by plan is caught here and gives status 1; a plan whose
            // refusal is not ok is reported the same way, before anything is printed.
            p = YearEndService::plan();
        } catch (const DatabaseError& e) {
            CliCommand::error(QStringLiteral("year-end: ") + e.text());
            return 1;
        }
        if (!p.refusal.ok) {
            CliCommand::error(QStringLiteral("year-end: ") + p.refusal.message);
            return 1;
        }
        CliCommand::out(QStringLiteral("would close %1: archive %2 persons, reset their "
                                       "accumulators and make %3 the current year; run with "
                                       "--yes to do it")
                            .arg(p.closingYear)
                            .arg(p.persons)
                            .arg(p.newYear));
        return 0;
    }
    const ServiceOutcome done = YearEndService::run();
    if (!done.ok) {
        CliCommand::error(QStringLiteral("year-end: ") + done.message);
        return 1;
    }
    CliCommand::out(done.message);
    // The current year is read after run, so it reflects what run left in the operator context.
    CliCommand::out(QStringLiteral("current year: %1").arg(OperatorContext::current().currentYear));
    return 0;
}

const CliCommand::Registrar yearEndCommand{"year-end", Usage, yearEnd,
                                           CliCommand::Access::ReadsOnly};
} // namespace
