/*
 * Builds zip files for tests: WriteZip() stores each (name, content) pair deflated with minizip,
 * and XlsxMembers() assembles the member list of a minimal one-sheet workbook from XlsxParts,
 * ready to pass to WriteZip(). The package's relationships chain from _rels/.rels to
 * xl/workbook.xml, whose only sheet, rId7, resolves through xl/_rels/workbook.xml.rels to
 * worksheets/data.xml. Shared strings (rId8) and styles (rId9) get a relationship and a part only
 * when their content is non-empty.
 */
#include "support/ZipWriter.h"

#include <QFile>
#include <zip.h>

bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& members)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    // Once `ok` turns false, the short-circuit skips every later member, so nothing more is
    // written after the first failure.
    for (const auto& [name, content] : members) {
        // Zero-initialised: the members carry no timestamps or attributes.
        zip_fileinfo info{};
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, content.constData(), unsigned(content.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose() runs even after a failed member, so the handle is always released; the result is
    // true only when every member and the close succeeded.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

QList<QPair<QString, QByteArray>> XlsxMembers(const XlsxParts& p)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QList<QPair<QString, QByteArray>> m;
    // The content-types part is an empty Types element, with no Default or Override entries.
    m << qMakePair(QStringLiteral("[Content_Types].xml"),
                   QByteArray("<?xml version=\"1.0\"?><Types "
                              "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                              "content-types\"/>"));
    m << qMakePair(QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\"?><Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" +
                       rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The date1904 attribute appears only when asked for; otherwise workbookPr is empty.
    m << qMakePair(QStringLiteral("xl/workbook.xml"),
                   "<?xml version=\"1.0\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                       "\"><workbookPr" + (p.date1904 ? " date1904=\"1\"" : "") +
                       "/><sheets><sheet name=\"人员\" sheetId=\"1\" r:id=\"rId7\"/></sheets>"
                       "</workbook>");
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId7\" Type=\"" +
                      rel + "/worksheet\" Target=\"worksheets/data.xml\"/>";
    if (!p.sharedStrings.isEmpty())
        rels +=
            "<Relationship Id=\"rId8\" Type=\"" + rel + "/sharedStrings\" Target=\"strings.xml\"/>";
    if (!p.cellXfs.isEmpty())
        rels += "<Relationship Id=\"rId9\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    m << qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    // Part names differ from the usual sheet1.xml and sharedStrings.xml, so a reader finds these
    // parts only by following the relationships.
    m << qMakePair(QStringLiteral("xl/worksheets/data.xml"),
                   "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>" +
                       p.sheetData + "</sheetData></worksheet>");
    if (!p.sharedStrings.isEmpty())
        m << qMakePair(QStringLiteral("xl/strings.xml"), "<?xml version=\"1.0\"?><sst xmlns=\"" +
                                                             main + "\">" + p.sharedStrings +
                                                             "</sst>");
    // numFmts is wrapped and written whenever cellXfs is non-empty, even if numFmts itself is
    // empty.
    if (!p.cellXfs.isEmpty())
        m << qMakePair(QStringLiteral("xl/styles.xml"),
                       "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + main + "\"><numFmts>" +
                           p.numFmts + "</numFmts><cellXfs>" + p.cellXfs +
                           "</cellXfs></styleSheet>");
    return m;
}
