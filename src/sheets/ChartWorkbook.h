#pragma once

#include "sheets/SheetWriter.h"

#include <QList>
#include <QString>
#include <QVariantList>

// Writes small tables to an .xlsx workbook, one sheet each, with native spreadsheet charts
// drawn from their cells (so that the charts follow the figures when the sheet is edited).
// Written like SheetWriter's files: under a temporary name, renamed at the end, regular files
// only; nothing is left under the chosen name on a failure.
namespace ChartWorkbook {
struct Chart
{
    enum class Type
    {
        StackedColumns, // one column per row, the value columns stacked
        Columns,        // the value columns side by side
        Bars,           // horizontal bars, the first row at the top
        Line,
        Pie,            // the first value column, with percentages on the slices
    };
    Type type = Type::Columns;
    QString title;
    int categoryColumn = 0;
    QList<int> valueColumns;
    int firstRow = 0; // the rows of the table the chart draws: [firstRow, firstRow + rows)
    int rows = -1;    // -1: to the end
};

struct Table
{
    QString sheet;   // the sheet's name (at most 31 characters, no []:*?/\)
    QString heading; // a line above the table; none when empty
    QList<SheetColumn> columns;
    QList<QVariantList> rows;
    QList<Chart> charts; // placed to the right of the table, one under the other
};

// False with a reason in `error` (Chinese, with the path) when the file could not be written.
bool write(const QString& path, const QList<Table>& tables, QString* error = nullptr);
} // namespace ChartWorkbook
