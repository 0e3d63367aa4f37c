// The .xls reader itself (compound file, BIFF records) fed with arbitrary bytes in this
// process, where the sanitizers see every access: it must end in rows or a refusal, never in
// a crash, a hang or undefined behaviour. fuzz_xls runs the same reader through its program.
#include "FuzzFile.h"
#include "sheets/XlsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile::ensureApplication();
    const QString path = FuzzFile::write(data, size, QStringLiteral("xls"));
    QString error;
    int rows = 0;
    XlsFile::read(
        path, [](quint32) {}, [&](const SheetRow& row) { rows += int(row.cells.size() > 0); },
        &error);
    QFile::remove(path);
    return 0;
}
