#include "cli/CliCommand.h"
#include "grid/SheetExport.h"
#include "refdata/ItemService.h"
#include "refdata/PersonService.h"
#include "refdata/UnitService.h"

namespace {
const char* const Usage = "export units FILE  (.xlsx, or .csv by extension)\n"
                          "  export persons --unit N FILE\n"
                          "  export items FILE";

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
    if (what == QLatin1String("units") && args.size() == 2) {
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
    if (!CliCommand::openDatabase())
        return 1;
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

const CliCommand::Registrar exportCommand{"export", Usage, exportList,
                                          CliCommand::Access::ReadsOnly};
} // namespace
