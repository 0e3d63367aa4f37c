/*
 * Adds the stats command. It turns its options into FundAnalysisService criteria and runs the
 * analysis on a database opened only for reading, then closes the database. The result is written
 * as a workbook, as one JSON object or as text. Wrong options go to CliCommand::usageError; a
 * failed open, analysis or workbook gives status 1.
 */
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "queries/FundAnalysisService.h"

#include <cstdio>

namespace {
const char* const Usage =
    "stats --year Y [--to-year Y2] [--unit N] [--type T] [--json] [--xlsx FILE]\n"
    "         the fund's spending of the settled vouchers in force of policy year Y (to Y2):\n"
    "         by month of settlement and expense type, by hospital and unit, the persons near\n"
    "         their yearly limits, the year so far; --json one object, --xlsx the figures with\n"
    "         their charts";

int runStats(const QStringList& args)
{
    FundAnalysisService::Criteria c;
    bool json = false;
    QString xlsx;
    bool toGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Gives the option's value and moves i past it; at the end of the list it gives nothing
        // and i stays where it is.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args.at(++i);
        };
        // The value is consumed even when it is not a number; returning false then lets the option
        // fall to the needs-a-number branch below.
        auto number = [&](qint64* out) {
            const auto v = value();
            bool ok = false;
            const qint64 n = v ? v->toLongLong(&ok) : 0;
            if (ok)
                *out = n;
            return ok;
        };
        qint64 n = 0;
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--year") && number(&n)) {
            c.fromYear = int(n);
            if (!toGiven)
                c.toYear = int(n);
        } else if (a == QLatin1String("--to-year") && number(&n)) {
            c.toYear = int(n);
            toGiven = true;
        } else if (a == QLatin1String("--unit") && number(&n)) {
            c.unit = n;
        } else if (a == QLatin1String("--type")) {
            const auto v = value();
            if (!v)
                return CliCommand::usageError(QStringLiteral("--type needs a value"), Usage);
            c.expenseType = *v;
        } else if (a == QLatin1String("--xlsx")) {
            const auto v = value();
            if (!v)
                return CliCommand::usageError(QStringLiteral("--xlsx needs a file name"), Usage);
            xlsx = *v;
        } else if (a == QLatin1String("--year") || a == QLatin1String("--to-year") ||
                   a == QLatin1String("--unit")) {
            return CliCommand::usageError(QStringLiteral("%1 needs a number").arg(a), Usage);
        } else {
            return CliCommand::usageError(QStringLiteral("unexpected argument %1").arg(a), Usage);
        }
    }
    // Only the start year is required to be positive; the end year is not checked against it here.
    if (c.fromYear <= 0)
        return CliCommand::usageError(QStringLiteral("--year is required"), Usage);
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    ServiceOutcome failure;
    const auto analysis = FundAnalysisService::analyse(c, &failure);
    if (!analysis) {
        Database::close();
        CliCommand::error(QStringLiteral("stats: %1").arg(failure.message));
        return 1;
    }
    // The analysis is kept in memory, so the database is closed before anything is written or
    // printed.
    Database::close();
    if (!xlsx.isEmpty()) {
        QString error;
        if (!FundAnalysisService::writeWorkbook(*analysis, xlsx, &error)) {
            CliCommand::error(QStringLiteral("stats: %1").arg(error));
            return 1;
        }
    }
    // --json and --xlsx can both be given; text is printed only when neither is. The JSON bytes go
    // straight to stdout and are flushed at once.
    if (json) {
        const QByteArray bytes = FundAnalysisService::toJson(*analysis);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    } else if (xlsx.isEmpty()) {
        const QString text = FundAnalysisService::toText(*analysis);
        CliCommand::out(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text);
    }
    return 0;
}

const CliCommand::Registrar statsCommand{"stats", Usage, runStats, CliCommand::Access::ReadsOnly};
} // namespace
