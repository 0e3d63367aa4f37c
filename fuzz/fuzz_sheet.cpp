// One spreadsheet reader fed with arbitrary bytes: it must end in rows or an error, never in
// a crash, a hang or undefined behaviour. FUZZ_READER names the reader class, FUZZ_SUFFIX the
// file name's extension, FUZZ_OPEN the reader's opening function (open by default).
#include "FuzzFile.h"
#include "sheets/CsvReader.h"
#include "sheets/OdsReader.h"
#include "sheets/XlsReader.h"
#include "sheets/XlsxReader.h"

#ifndef FUZZ_OPEN
#define FUZZ_OPEN open
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile::ensureApplication();
    const QString path = FuzzFile::write(data, size, QStringLiteral(FUZZ_SUFFIX));
    {
        FUZZ_READER reader;
        if (reader.FUZZ_OPEN(path)) {
            SheetRow row;
            // a bounded number of rows: a tiny file may describe a sheet of a million
            for (int n = 0; n < 100000 && reader.next(row); ++n) {
                for (const SheetCell& c : row.cells)
                    (void)c.isBlank();
            }
            (void)reader.progressDone();
            (void)reader.progressTotal();
        }
    }
    QFile::remove(path);
    return 0;
}
