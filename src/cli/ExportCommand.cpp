/*
 * Implements the read-only export subcommand, which writes units, the persons of one unit, items
 * or a general voucher query to a spreadsheet file. exportList checks the shape of the arguments
 * and takes SQL, values and grid columns from the matching service. It then opens the database
 * read-only and hands these to SheetExport::writeQuery. Vouchers go through exportVouchers, which
 * builds criteria from the screen's defaults and the given options before VoucherQueryService
 * builds the query.
 */
#include "base/Clock.h"
#include "cli/CliCommand.h"
#include "cli/VoucherCriteriaArgs.h"
#include "db/Database.h"
#include "grid/SheetExport.h"
#include "queries/VoucherQueryService.h"
#include "refdata/ItemService.h"
#include "refdata/PersonService.h"
#include "refdata/UnitService.h"

namespace {
const char* const Usage =
    "export units FILE  (.xlsx, or .csv by extension)\n"
    "  export persons --unit N FILE\n"
    "  export items FILE\n"
    "  export vouchers FILE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--type T]\n"
    "    [--unit N] [--cancelled] [--unsettled]";

// The general voucher query's result with the criteria of its screen ("查询" with those boxes
// set); both dates inclusive, today unless given.
int exportVouchers(const QStringList& args)
{
    // FILE must come first; an option in its place is reported as a missing file.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return CliCommand::usageError(QStringLiteral("export vouchers needs a FILE"), Usage);
    const QString file = args.first();
    VoucherCriteria c = VoucherQueryService::defaults();
    QStringList rest = args.mid(1);
    while (!rest.isEmpty()) {
        const QString a = rest.takeFirst();
        bool taken = false;
        QString why;
        // take may consume a value from rest. It returns false when the value cannot be used, and
        // leaves taken false for an argument that is none of its options.
        if (!VoucherCriteriaArgs::take(c, a, rest, &taken, &why))
            return CliCommand::usageError(why, Usage);
        if (!taken)
            return CliCommand::usageError(QStringLiteral("unknown argument \"%1\"").arg(a), Usage);
    }
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    ServiceOutcome refusal;
    const auto q = VoucherQueryService::search(VoucherKind::General, c, &refusal);
    // A refused search closes the database and exits with 2, like an argument error.
    if (!q) {
        Database::close();
        CliCommand::error(refusal.message);
        return 2;
    }
    QString error;
    if (!SheetExport::writeQuery(file, q->sql, q->values,
                                 VoucherQueryService::columns(VoucherKind::General),
                                 QStringLiteral("lsh"), &error)) {
        CliCommand::error(QStringLiteral("export failed: ") + error);
        return 1;
    }
    return 0;
}

// Writes a list with the columns of its screen's grid, in the grid's order.
int exportList(const QStringList& args)
{
    const QString what = args.value(0);
    QString file;
    QString sql;
    QVariantList values;
    QList<GridColumn> columns;
    QString key;
    qint64 unit = 0;
    // Vouchers parse their own options; the other lists accept only the exact shapes units FILE,
    // persons --unit N FILE and items FILE.
    if (what == QLatin1String("vouchers"))
        return exportVouchers(args.mid(1));
    if (what == QLatin1String("units") && args.size() == 2) {
        // The query's SQL and values are taken before the database opens; the database is opened
        // only after the arguments pass.
        const auto q = UnitService::all();
        file = args.at(1);
        sql = q.sql;
        values = q.values;
        columns = UnitService::columns();
        key = QStringLiteral("idbh");
    } else if (what == QLatin1String("persons") && args.size() == 4 &&
               args.at(1) == QLatin1String("--unit")) {
        bool ok = false;
        unit = args.at(2).toLongLong(&ok);
        if (!ok || unit <= 0)
            return CliCommand::usageError(
                QStringLiteral("--unit needs a unit number, not \"%1\"").arg(args.at(2)), Usage);
        const auto q = PersonService::byUnit(unit);
        file = args.at(3);
        sql = q.sql;
        values = q.values;
        columns = PersonService::columns();
        key = QStringLiteral("idbh");
    } else if (what == QLatin1String("items") && args.size() == 2) {
        const auto q = ItemService::all();
        file = args.at(1);
        sql = q.sql;
        values = q.values;
        columns = ItemService::columns();
        key = QStringLiteral("bh");
    } else {
        return CliCommand::usageError(QStringLiteral("nothing to export"), Usage);
    }
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    // unit is nonzero only for persons; a unit number that parses but does not exist is refused
    // once the database is open.
    if (unit && !PersonService::unitExists(unit)) {
        CliCommand::error(QStringLiteral("there is no unit %1").arg(unit));
        return 1;
    }
    QString error;
    if (!SheetExport::writeQuery(file, sql, values, columns, key, &error)) {
        CliCommand::error(QStringLiteral("export failed: ") + error);
        return 1;
    }
    return 0;
}

// ReadsOnly: the command gets an existing data folder and never creates one.
const CliCommand::Registrar exportCommand{"export", Usage, exportList,
                                          CliCommand::Access::ReadsOnly};
} // namespace
