#include "sheets/SheetReader.h"

#include "sheets/CsvReader.h"
#include "sheets/OdsReader.h"
#include "sheets/XlsReader.h"
#include "sheets/XlsxReader.h"
#include "sheets/ZipArchive.h"

#include <QFile>
#include <QFileInfo>

const SheetCell& SheetRow::cell(int column) const
{
    static const SheetCell empty;
    return column >= 0 && column < cells.size() ? cells.at(column) : empty;
}

bool SheetRow::isBlank() const
{
    for (const auto& c : cells)
        if (!c.isBlank())
            return false;
    return true;
}

namespace {
template <class Reader>
std::unique_ptr<SheetReader> opened(std::unique_ptr<Reader> r, const QString& path, QString* error)
{
    if (r->open(path))
        return r;
    if (error)
        *error = r->error();
    return nullptr;
}

std::unique_ptr<SheetReader> refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return nullptr;
}
} // namespace

std::unique_ptr<SheetReader> SheetReader::open(const QString& path, QString* error)
{
    if (QFileInfo(path).isDir())
        return refuse(error, QStringLiteral("%1 is a folder, not a file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("the file cannot be opened: %1").arg(f.errorString()));
    const QByteArray head = f.read(4096);
    f.close();
    if (head.isEmpty())
        return refuse(error, QStringLiteral("the file is empty"));
    if (head.startsWith("PK")) {
        ZipArchive zip;
        if (!zip.open(path))
            return refuse(error,
                          QStringLiteral("the file is damaged: it is not a complete zip archive"));
        if (zip.contains(QStringLiteral("content.xml")) &&
            zip.read(QStringLiteral("mimetype"))
                .startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return opened(std::make_unique<OdsReader>(), path, error);
        if (zip.contains(QStringLiteral("[Content_Types].xml")))
            return opened(std::make_unique<XlsxReader>(), path, error);
        return refuse(error, QStringLiteral("the file is a zip archive but not an .xlsx or .ods "
                                            "workbook"));
    }
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return opened(std::make_unique<XlsReader>(), path, error);
    // Text: a NUL byte in the first block means some other binary file.
    if (head.contains('\0'))
        return refuse(error, QStringLiteral("the file is not a spreadsheet the program can read "
                                            "(.xlsx, .xls, .ods or .csv)"));
    return opened(std::make_unique<CsvReader>(), path, error);
}
