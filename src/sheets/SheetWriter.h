#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

// One column of a table written to a spreadsheet: its title and how its values are written.
struct SheetColumn
{
    enum class Kind
    {
        Text,   // the value's text
        Number, // a number; `decimals` < 0 writes it as it is, else with that many decimals
        Money,  // a Money value, with two decimals
        Date,   // stored text "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" as a date; other text as text
    };
    QString title;
    Kind kind = Kind::Text;
    int decimals = -1;
};

// Writes a table to a spreadsheet: for a name ending in ".xlsx" a workbook (numbers as numbers,
// dates as dates, money with two decimals; a table longer than a sheet's 1 048 575 rows below
// its titles goes on in a second sheet, and so on), for one ending in ".csv" UTF-8 text with a
// byte order mark; any other name is refused. The titles are the first line (of every sheet);
// a table whose columns have no titles at all has no title line.
// The file is built under a temporary name in the target folder (AtomicFile, regular files
// only) and renamed at the end, so a failure never leaves a half file under the chosen name.
// The workbook is written in constant memory, row by row.
namespace SheetWriter {
// Yields the values of the next row (in column order); false when there are no more.
using RowSource = std::function<bool(QVariantList& row)>;

// False with a reason in `error` (Chinese, with the path) when the file could not be written.
bool write(const QString& path, const QList<SheetColumn>& columns, const RowSource& rows,
           QString* error = nullptr);
} // namespace SheetWriter
