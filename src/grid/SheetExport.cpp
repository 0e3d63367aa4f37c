/*
 * Writes list rows to a spreadsheet through SheetWriter. It checks the target path with
 * OutputTarget first, maps each GridColumn to a SheetColumn kind, and converts each value as the
 * row callback passes it on. writeQuery runs SQL, wrapped in an outer ordered select when an order
 * is given, and picks each column's value by field name. A DatabaseError becomes the error text,
 * and the function returns false.
 */
#include "grid/SheetExport.h"

#include "db/Database.h"
#include "db/OutputTarget.h"
#include "sheets/SheetWriter.h"

#include <QSqlRecord>

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// How the sheet writer writes a list column: numbers as numbers (ratios with their scale's
// decimals), money with two decimals, dates as dates.
SheetColumn sheetColumn(const GridColumn& c)
{
    SheetColumn s;
    s.title = c.title;
    // Text columns keep the SheetColumn defaults.
    switch (c.kind) {
    case GridColumn::Kind::Money:
        s.kind = SheetColumn::Kind::Money;
        break;
    case GridColumn::Kind::Ratio:
        s.kind = SheetColumn::Kind::Number;
        s.decimals = c.scale;
        break;
    case GridColumn::Kind::Integer:
    case GridColumn::Kind::Float:
        s.kind = SheetColumn::Kind::Number;
        break;
    case GridColumn::Kind::Date:
        s.kind = SheetColumn::Kind::Date;
        break;
    case GridColumn::Kind::Text:
        break;
    }
    return s;
}

// A stored value as the sheet writer takes it: a ratio as the fraction it stands for, a
// floating number as a double; the others as stored.
QVariant sheetValue(const GridColumn& c, const QVariant& v)
{
    // Null and invalid values pass through unchanged, so empty cells stay empty.
    if (v.isNull() || !v.isValid())
        return v;
    if (c.kind == GridColumn::Kind::Ratio)
        return c.ratioValue(v);
    if (c.kind == GridColumn::Kind::Float)
        return v.toDouble();
    return v;
}

} // namespace

bool SheetExport::write(const QString& path, const QList<GridColumn>& columns,
                        const RowSource& rows, QString* error)
{
    // A non-empty problem stops the export before anything is written.
    if (const QString why = OutputTarget::problem(path); !why.isEmpty())
        return fail(error, why);
    QList<SheetColumn> sheet;
    for (const auto& c : columns)
        sheet << sheetColumn(c);
    return SheetWriter::write(
        path, sheet,
        [&](QVariantList& row) {
            // A row source returning false ends the rows.
            if (!rows(row))
                return false;
            // Only positions that have a column are converted; any extra values pass as they are.
            for (int i = 0; i < row.size() && i < columns.size(); ++i)
                row[i] = sheetValue(columns.at(i), row.at(i));
            return true;
        },
        error);
}

bool SheetExport::writeQuery(const QString& path, const QString& sql, const QVariantList& values,
                             const QList<GridColumn>& columns, const QString& orderBy,
                             QString* error)
{
    try {
        // Wrapping the query as a subquery named list_all lets the order clause apply to any
        // select; orderBy is inserted into the SQL as text.
        QSqlQuery q =
            OpenQuerySql(orderBy.isEmpty() ? sql
                                           : QStringLiteral("select * from (") + sql +
                                                 QStringLiteral(") list_all order by ") + orderBy,
                         values);
        QList<int> at;
        const QSqlRecord rec = q.record();
        // Field positions are looked up once, before the rows are read.
        for (const auto& c : columns)
            at << rec.indexOf(c.field);
        return write(
            path, columns,
            [&](QVariantList& row) {
                if (!q.next())
                    return false;
                row.clear();
                for (int i : at)
                    row << (i < 0 ? QVariant() : q.value(i));
                return true;
            },
            error);
    } catch (const DatabaseError& e) {
        // A DatabaseError raised while opening the query or while reading its rows ends the export
        // with its text.
        return fail(error, e.text());
    }
}
