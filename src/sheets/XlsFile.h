#pragma once

#include "sheets/SheetReader.h"

#include <functional>

// The first worksheet of an .xls (BIFF) file, read with libfreexl in this process. Whole and
// fractional numbers are numbers; freexl gives formula and boolean cells no value, so they
// read empty. libfreexl reads past its own buffers on some damaged files, so the programs run
// this only inside the separate reader program (quenlo-xls-reader) that XlsReader starts.
namespace XlsFile {
// Calls onTotal once with the sheet's row count, then onRow for every row that holds
// anything. False, with the reason in *error, when the file cannot be read.
bool read(const QString& path, const std::function<void(quint32 total)>& onTotal,
          const std::function<void(const SheetRow&)>& onRow, QString* error);
} // namespace XlsFile
