#include "cli/CliCommand.h"
#include "sheets/SheetReader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const char* const Usage = "sheet FILE  (what an import reads from the file, one JSON line a row)";

QString kindOf(SheetCell::Kind kind)
{
    switch (kind) {
    case SheetCell::Kind::Number:
        return QStringLiteral("N");
    case SheetCell::Kind::Date:
        return QStringLiteral("D");
    case SheetCell::Kind::Boolean:
        return QStringLiteral("B");
    case SheetCell::Kind::Error:
        return QStringLiteral("E");
    default:
        return QStringLiteral("T");
    }
}

// A JSON value as compact text; an object's keys stay in the order written.
QString json(const QJsonValue& v)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Prints the rows of the sheet an import would read, as the import gets them:
//   {"row":N,"cells":[[column,KIND,value],...]}
// with KIND T text, N number (its text as read), D date (yyyy-MM-ddTHH:mm:ss), B boolean,
// E error value, empty cells left out and columns from 0; then
//   {"end":true,"error":"","rows":K,"opened":true}
// Exit status 0 when the sheet was read whole, 1 when the file was refused.
int printSheet(const QStringList& args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return CliCommand::usageError(QStringLiteral("sheet needs one FILE"), Usage);
    QString error;
    const std::unique_ptr<SheetReader> reader = SheetReader::open(args.first(), &error);
    int rows = 0;
    if (reader) {
        SheetRow row;
        while (reader->next(row)) {
            QJsonArray cells;
            for (int c = 0; c < row.cells.size(); ++c) {
                const SheetCell& cell = row.cells.at(c);
                // a text of no characters is an empty cell to the import as well
                if (cell.kind == SheetCell::Kind::Empty ||
                    (cell.kind == SheetCell::Kind::Text && cell.text.isEmpty()))
                    continue;
                const QString value =
                    cell.kind == SheetCell::Kind::Date
                        ? cell.date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                        : cell.text;
                cells.append(QJsonArray{c, kindOf(cell.kind), value});
            }
            CliCommand::out(
                QStringLiteral("{\"row\":%1,\"cells\":%2}").arg(row.number).arg(json(cells)));
            ++rows;
        }
        error = reader->error();
    }
    CliCommand::out(QStringLiteral("{\"end\":true,\"error\":%1,\"rows\":%2,\"opened\":%3}")
                        .arg(json(error))
                        .arg(rows)
                        .arg(reader ? QStringLiteral("true") : QStringLiteral("false")));
    return error.isEmpty() ? 0 : 1;
}

// it reads a file, never the data folder
const CliCommand::Registrar sheetCommand{"sheet", Usage, printSheet, CliCommand::Access::NoData};
} // namespace
