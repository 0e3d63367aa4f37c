#pragma once

#include "sheets/SheetReader.h"

#include <functional>

// The active worksheet of an .xls file: Excel 97-2003 (BIFF8) or Excel 5/95 (BIFF5) inside
// its compound file. Numbers, texts (shared or not), booleans, error values and the cached
// results of formulas are read as Excel shows them; numbers with a date format are dates
// (in the workbook's 1900 or 1904 system). Charts and objects embedded in a sheet are passed
// over. The programs run this only inside the separate reader program (quenlo-xls-reader)
// that XlsReader starts, so that a damaged file cannot touch their memory.
namespace XlsFile {
// The largest .xls file read: Excel's own sheets of 65 536 rows stay far below it.
constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

// Calls onTotal once with the sheet's row count, then onRow for every row that holds
// anything, in row order. False, with the reason in *error, when the file cannot be read.
bool read(const QString& path, const std::function<void(quint32 total)>& onTotal,
          const std::function<void(const SheetRow&)>& onRow, QString* error);
} // namespace XlsFile
