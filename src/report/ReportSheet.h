#pragma once

#include "report/ReportLayout.h"

#include <QList>
#include <QString>
#include <QStringList>

// A laid-out report as a table: its texts in rows and columns as they stand on the pages.
// Texts whose tops are level (within a millimetre) share a row, texts whose left sides line up
// over the whole report share a column; two texts in one cell are joined by a space. The pages
// follow one another, an empty row between them.
namespace ReportSheet {
QList<QStringList> table(const ReportDocument& doc);
// Writes the table to an .xlsx (or .csv) file through the sheet writer, after the target check
// of OutputTarget; false with the reason in `error`.
bool write(const ReportDocument& doc, const QString& path, QString* error = nullptr);
} // namespace ReportSheet
