// What the .xls reader program hands back, fed with arbitrary bytes: a reader program that a
// damaged file has thrown off may write anything, and reading it back must end in rows or a
// failed read, never in a crash or undefined behaviour.
#include "sheets/XlsRowStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const XlsRowStream::Decoded d = XlsRowStream::decode(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const SheetRow& row : d.rows)
        (void)row.isBlank();
    return 0;
}
