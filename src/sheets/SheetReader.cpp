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
        return refuse(error, QStringLiteral("这是一个文件夹，不是文件：%1").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("文件无法打开：%1").arg(f.errorString()));
    const QByteArray head = f.read(4096);
    f.close();
    if (head.isEmpty())
        return refuse(error, QStringLiteral("文件是空的"));
    if (head.startsWith("PK")) {
        ZipArchive zip;
        if (!zip.open(path))
            return refuse(error, QStringLiteral("文件已损坏：不是完整的 zip 压缩包"));
        // an .ods saved with a password keeps its parts enciphered
        if (zip.read(QStringLiteral("META-INF/manifest.xml")).contains("encryption-data"))
            return refuse(error, passwordRefusal());
        if (zip.contains(QStringLiteral("content.xml")) &&
            zip.read(QStringLiteral("mimetype"))
                .startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return opened(std::make_unique<OdsReader>(), path, error);
        if (zip.contains(QStringLiteral("xl/workbook.bin")))
            return refuse(
                error, QStringLiteral(
                           "这是 Excel 二进制工作簿（.xlsb），无法读取；请另存为 .xlsx 后再导入"));
        if (zip.contains(QStringLiteral("[Content_Types].xml")))
            return opened(std::make_unique<XlsxReader>(), path, error);
        return refuse(error, QStringLiteral("文件是 zip 压缩包，但不是 .xlsx 或 .ods 工作簿"));
    }
    // a compound file: an .xls workbook, or an .xlsx encrypted with a password
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return opened(std::make_unique<XlsReader>(), path, error);
    // the first record of an Excel 2, 3 or 4 workbook (BOF), which is no compound file
    if (head.size() >= 4 && head.at(0) == '\x09' &&
        (head.at(1) == '\x00' || head.at(1) == '\x02' || head.at(1) == '\x04') &&
        head.at(3) == '\x00' && head.at(2) >= 4 && head.at(2) <= 16)
        return refuse(error, oldExcelRefusal());
    // a flat OpenDocument spreadsheet (.fods) is the XML of an .ods in one file
    if (head.contains("<office:document") &&
        head.contains("application/vnd.oasis.opendocument.spreadsheet")) {
        auto r = std::make_unique<OdsReader>();
        if (r->openFlat(path))
            return r;
        return refuse(error, r->error());
    }
    // Text: a NUL byte in the first block means some other binary file, unless the text is
    // UTF-16 with its byte order mark.
    const bool utf16 = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if (head.contains('\0') && !utf16)
        return refuse(error,
                      QStringLiteral("文件不是本程序能读取的表格（.xlsx、.xls、.ods 或 .csv）"));
    return opened(std::make_unique<CsvReader>(), path, error);
}
