/*
 * Streams the active worksheet of an .xlsx package row by row. open follows the package relations
 * to the workbook, picks the sheet, and loads the shared strings into one buffer and one date flag
 * per cell style. It then opens the sheet member and leaves the XML reader in place for next. Each
 * part is read through a ZipMemberDevice wrapped in an XmlGuard, and partProblem turns their
 * failure states and XML errors into one reason. next returns one non-blank row per call, and
 * readCell decides each cell's kind from its t and s attributes.
 */
#include "sheets/XlsxReader.h"

#include "sheets/SheetDates.h"
#include "sheets/SheetValues.h"

#include <QHash>
#include <optional>

namespace {
constexpr QLatin1String MainNs("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
constexpr QLatin1String StrictMainNs("http://purl.oclc.org/ooxml/spreadsheetml/main");
constexpr QLatin1String
    RelNs("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
constexpr QLatin1String StrictRelNs("http://purl.oclc.org/ooxml/officeDocument/relationships");
constexpr QLatin1String
    PackageRelNs("http://schemas.openxmlformats.org/package/2006/relationships");

// An element of the spreadsheet namespace (or of none: some writers leave it out).
bool is(const QXmlStreamReader& x, QLatin1String name)
{
    if (x.name() != name)
        return false;
    const auto ns = x.namespaceUri();
    // Both the transitional and the Strict main namespace are accepted.
    return ns.isEmpty() || ns == MainNs || ns == StrictMainNs;
}

// "BC12" (or "bc12") -> column 54 (from 0); -1 for what is not a cell reference.
int columnOfRef(QStringView ref)
{
    // Letters count in base 26 with A as 1: "BC" is 2*26+3 = 55, so column 54 once shifted to
    // start from 0. Reading stops at the first non-letter, and a fourth letter gives -1.
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u >= 'A' && u <= 'Z') {
            col = col * 26 + (u - 'A' + 1);
            if (++letters > 3)
                return -1;
        } else {
            break;
        }
    }
    // A reference with no leading letter, such as "12", gives -1.
    return letters ? col - 1 : -1;
}

// Texts of the format escape characters XML cannot hold as _xHHHH_ (and "_" itself before
// such a pattern as _x005F_).
QString decodeEscapes(const QString& s)
{
    // A text without "_x" cannot hold an escape and is returned unchanged.
    if (!s.contains(QLatin1String("_x")))
        return s;
    auto hex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    };
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        // A match takes seven characters: "_", "x", four hex digits and "_". For example,
        // "a_x0041_b" becomes "aAb". The check i + 6 < size keeps the closing "_" inside the text,
        // and an incomplete pattern is copied character by character.
        if (s.at(i) == QLatin1Char('_') && i + 6 < s.size() && s.at(i + 1) == QLatin1Char('x') &&
            s.at(i + 6) == QLatin1Char('_') && hex(s.at(i + 2)) && hex(s.at(i + 3)) &&
            hex(s.at(i + 4)) && hex(s.at(i + 5))) {
            out += QChar(char16_t(QStringView(s).mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 7;
            continue;
        }
        out += s.at(i++);
    }
    return out;
}

void capText(QString& text)
{
    // Cuts to one character past MaxCellText, so an over-long text stays longer than the limit.
    if (text.size() > SheetLimits::MaxCellText)
        text.truncate(SheetLimits::MaxCellText + 1);
}

QString inFolder(const QString& folder, const QString& name)
{
    // An empty folder is the package root.
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// A target of a relationship, relative to the folder of the part that holds it; nothing when
// it climbs out of the package.
std::optional<QString> resolveTarget(const QString& folder, const QString& target)
{
    // A relative target starts from the folder's segments, and a leading "/" starts from the
    // package root. Empty segments and "." are dropped, and ".." removes one segment. From folder
    // "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "/xl/styles.xml" gives
    // "xl/styles.xml", and "../../a" gives nothing.
    QStringList parts;
    QString path = target;
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    else if (!folder.isEmpty())
        parts = folder.split(QLatin1Char('/'));
    for (const QString& p : path.split(QLatin1Char('/'))) {
        if (p == QLatin1String("..")) {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
        } else if (!p.isEmpty() && p != QLatin1String(".")) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char('/'));
}

struct Relation
{
    QString target; // empty when it leads out of the package
    QString type;   // the last part of the type: "worksheet", "chartsheet", "styles" ...
};

// The relations of a .rels part by id, and the first target of each type.
struct Relations
{
    QHash<QString, Relation> byId;
    QHash<QString, QString> byType;
};

// Only Relationship elements with no namespace or the package namespace count, and external
// targets are skipped. A target that climbs out of the package is kept with an empty target, so
// the caller can still tell that the id exists. A repeated Id replaces the earlier one, while
// byType keeps the first non-empty target of each type.
Relations readRelations(QXmlStreamReader& x, const QString& folder)
{
    Relations r;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement ||
            x.name() != QLatin1String("Relationship") ||
            (!x.namespaceUri().isEmpty() && x.namespaceUri() != PackageRelNs))
            continue;
        const auto a = x.attributes();
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        Relation rel;
        rel.type = a.value(QLatin1String("Type")).toString().section(QLatin1Char('/'), -1);
        rel.target =
            resolveTarget(folder, a.value(QLatin1String("Target")).toString()).value_or(QString());
        r.byId.insert(a.value(QLatin1String("Id")).toString(), rel);
        if (!rel.target.isEmpty() && !r.byType.contains(rel.type))
            r.byType.insert(rel.type, rel.target);
    }
    return r;
}

// Why a part could not be read whole; empty when it was.
QString partProblem(const QString& part, const QXmlStreamReader& x, const XmlGuard& guard,
                    const ZipMemberDevice& d)
{
    // The checks run in this order: a size refusal wins over a guard failure, damage or an XML
    // error on the same part. Shifting by 20 turns bytes into MB.
    if (d.tooLarge())
        return QStringLiteral("文件被拒绝：%1 解压后超过 %2 MB（文件已损坏或是压缩炸弹）")
            .arg(part)
            .arg(d.maxDelivered() >> 20);
    if (!guard.failure().isEmpty())
        return QStringLiteral("工作簿已损坏：%1：%2").arg(part, guard.failure());
    if (d.damaged())
        return QStringLiteral("文件已损坏：无法读取 %1").arg(part);
    if (x.hasError())
        return QStringLiteral("工作簿已损坏：无法读取 %1（%2）").arg(part, x.errorString());
    return {};
}
} // namespace

// The XmlGuard gets its element budget from XmlGuard::elementsFor on the member's packed size. A
// callback that calls fail itself leaves error() set, and that reason is kept. Otherwise the first
// problem that partProblem finds becomes the error.
bool XlsxReader::readPart(const QString& path, const std::function<void(QXmlStreamReader&)>& read)
{
    ZipMemberDevice d(m_zip);
    if (!d.openMember(path))
        return fail(QStringLiteral("工作簿已损坏：缺少 %1").arg(path));
    XmlGuard guard(&d, XmlGuard::elementsFor(d.packed()));
    QXmlStreamReader x(&guard);
    read(x);
    if (!error().isEmpty())
        return false;
    const QString problem = partProblem(path, x, guard, d);
    return problem.isEmpty() || fail(problem);
}

bool XlsxReader::open(const QString& path)
{
    // The order matters: readWorkbook fills m_1904, the shared strings and the date styles that
    // readCell later needs.
    if (!m_zip.open(path))
        return fail(QStringLiteral("文件已损坏：不是完整的 zip 压缩包"));
    QString sheetPath;
    if (!readWorkbook(&sheetPath))
        return false;
    // The sheet's device and guard stay as members because next reads the sheet after open
    // returns. The guard reads through m_sheet.
    m_sheet = std::make_unique<ZipMemberDevice>(m_zip);
    if (!m_sheet->openMember(sheetPath))
        return fail(QStringLiteral("工作簿已损坏：缺少工作表 %1").arg(sheetPath));
    m_guard = std::make_unique<XmlGuard>(m_sheet.get(), XmlGuard::elementsFor(m_sheet->packed()));
    m_xml.setDevice(m_guard.get());
    return true;
}

bool XlsxReader::readWorkbook(QString* sheetPath)
{
    Relations root;
    const QString rootRels = QStringLiteral("_rels/.rels");
    // Without _rels/.rels, or without an officeDocument relation in it, the workbook is taken to
    // be "xl/workbook.xml".
    if (m_zip.contains(rootRels) &&
        !readPart(rootRels, [&](QXmlStreamReader& x) { root = readRelations(x, QString()); }))
        return false;
    QString workbook = root.byType.value(QStringLiteral("officeDocument"));
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    if (!m_zip.contains(workbook))
        return fail(QStringLiteral("文件不是工作簿：缺少 %1").arg(workbook));
    // For "xl/workbook.xml" the folder is "xl" and the relations are in
    // "xl/_rels/workbook.xml.rels".
    const QString folder = workbook.section(QLatin1Char('/'), 0, -2);
    const QString relsPath =
        inFolder(folder, QStringLiteral("_rels/") + workbook.section(QLatin1Char('/'), -1) +
                             QStringLiteral(".rels"));
    Relations rels;
    if (m_zip.contains(relsPath) &&
        !readPart(relsPath, [&](QXmlStreamReader& x) { rels = readRelations(x, folder); }))
        return false;

    // Each sheet element adds its relationship id, even an empty one, so positions stay in line
    // with activeTab; only the first workbookView's activeTab counts.
    QStringList sheetIds; // in the workbook's order
    int activeTab = 0;
    bool viewSeen = false;
    const bool read = readPart(workbook, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (is(x, QLatin1String("workbookPr"))) {
                const auto d = a.value(QLatin1String("date1904"));
                // date1904 is on only for "1" or "true"; otherwise the 1900 system is used.
                m_1904 = d == QLatin1String("1") || d == QLatin1String("true");
            } else if (is(x, QLatin1String("workbookView")) && !viewSeen) {
                activeTab = a.value(QLatin1String("activeTab")).toInt();
                viewSeen = true;
            } else if (is(x, QLatin1String("sheet"))) {
                QString id;
                for (const auto& attr : a)
                    if (attr.name() == QLatin1String("id") &&
                        (attr.namespaceUri() == RelNs || attr.namespaceUri() == StrictRelNs))
                        id = attr.value().toString();
                sheetIds << id;
            }
        }
    });
    if (!read)
        return false;
    // the sheet the workbook was saved with in front, as an office expects; a chart shown
    // there holds no rows, so then the first worksheet
    const QString activeId = sheetIds.value(activeTab, sheetIds.value(0));
    Relation sheet = rels.byId.value(activeId);
    // A known id whose target resolveTarget emptied points outside the package and is refused. An
    // id missing from the relations leaves the target empty and leads to the default sheet path
    // below.
    if (rels.byId.contains(activeId) && sheet.target.isEmpty())
        return fail(QStringLiteral("工作簿已损坏：工作表指向文件之外的部件"));
    // When the active sheet is of another type, such as a chartsheet, the first worksheet in
    // workbook order with a target inside the package is used.
    if (!sheet.target.isEmpty() && sheet.type != QLatin1String("worksheet")) {
        sheet = {};
        for (const QString& id : sheetIds) {
            const Relation r = rels.byId.value(id);
            if (r.type == QLatin1String("worksheet") && !r.target.isEmpty()) {
                sheet = r;
                break;
            }
        }
        if (sheet.target.isEmpty())
            return fail(QStringLiteral("工作簿中没有工作表，只有图表"));
    }
    *sheetPath = sheet.target.isEmpty() ? inFolder(folder, QStringLiteral("worksheets/sheet1.xml"))
                                        : sheet.target;

    // Shared strings and styles come from their relation's target, or else from the default file
    // in the workbook folder. Both parts are optional.
    QString strings = rels.byType.value(QStringLiteral("sharedStrings"));
    if (strings.isEmpty())
        strings = inFolder(folder, QStringLiteral("sharedStrings.xml"));
    if (!readSharedStrings(strings))
        return false;
    QString styles = rels.byType.value(QStringLiteral("styles"));
    return readStyles(styles.isEmpty() ? inFolder(folder, QStringLiteral("styles.xml")) : styles);
}

QString XlsxReader::readInlineText(QXmlStreamReader& x, QLatin1String endName)
{
    // at <si> or <is>: <t> directly, or runs <r><t>; <rPh> holds phonetic hints, not text
    QString text;
    // phonetic counts the depth of open rPh elements, so a <t> inside one, even a nested one, is
    // skipped. The texts of all runs are joined, and the result is capped after each piece.
    int phonetic = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("rPh"))) {
                ++phonetic;
            } else if (is(x, QLatin1String("t")) && phonetic == 0) {
                text += decodeEscapes(x.readElementText(QXmlStreamReader::SkipChildElements));
                capText(text);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (is(x, QLatin1String("rPh")))
                --phonetic;
            else if (is(x, endName))
                break;
        }
    }
    return text;
}

QString XlsxReader::sharedString(qsizetype i) const
{
    // All shared texts live in one QString, and entry i runs from its start to the next start or
    // to the end. For "ab", "" and "cde", m_strings is "abcde" and the starts are 0, 2 and 2, so
    // entry 1 is empty and entry 2 is "cde". The caller must keep i in range, as readCell does.
    const qsizetype start = m_stringStarts.at(i);
    const qsizetype end =
        i + 1 < m_stringStarts.size() ? m_stringStarts.at(i + 1) : m_strings.size();
    return m_strings.mid(start, end - start);
}

bool XlsxReader::readSharedStrings(const QString& path)
{
    if (!m_zip.contains(path))
        return true; // a workbook without texts, or with inline strings only
    return readPart(path, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || !is(x, QLatin1String("si")))
                continue;
            const QString t = readInlineText(x, QLatin1String("si"));
            // Both limits are checked before the text is added. fail inside the callback ends the
            // loop, and readPart then returns false with this reason.
            if (m_stringStarts.size() >= SheetLimits::MaxSharedStrings ||
                m_strings.size() + t.size() > SheetLimits::MaxSharedChars) {
                fail(QStringLiteral("工作簿的共享文本超出可读取的上限（最多 %1 百万条、共 %2 "
                                    "百万个字符）；请将工作表另存为 .csv 后再导入")
                         .arg(SheetLimits::MaxSharedStrings >> 20)
                         .arg(SheetLimits::MaxSharedChars >> 20));
                return;
            }
            m_stringStarts << quint32(m_strings.size());
            m_strings += t;
        }
    });
}

bool XlsxReader::readStyles(const QString& path)
{
    // Without styles every number is a number: no cell is a date.
    if (!m_zip.contains(path))
        return true;
    // codes holds custom format codes by id as collected so far, so each xf sees only the numFmt
    // elements read before it. A built-in id has no code here, and isDateFormat then gets an empty
    // string.
    QHash<int, QString> codes;
    bool inCellXfs = false;
    return readPart(path, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                const auto a = x.attributes();
                if (is(x, QLatin1String("numFmt"))) {
                    codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                 a.value(QLatin1String("formatCode")).toString());
                } else if (is(x, QLatin1String("cellXfs"))) {
                    inCellXfs = true;
                } else if (inCellXfs && is(x, QLatin1String("xf")) && m_dateStyles.size() < 65536) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    m_dateStyles << SheetDates::isDateFormat(id, codes.value(id));
                }
            } else if (t == QXmlStreamReader::EndElement && is(x, QLatin1String("cellXfs"))) {
                inCellXfs = false;
            }
        }
    });
}

bool XlsxReader::readCell(SheetRow& row, int& column)
{
    const auto a = m_xml.attributes();
    const auto ref = a.value(QLatin1String("r"));
    // A cell without r follows the previous one. next starts column at -1, so a first cell without
    // r is column 0.
    column = ref.isEmpty() ? column + 1 : columnOfRef(ref);
    if (column < 0)
        return fail(QStringLiteral("第%1行：无法识别单元格引用 \"%2\"")
                        .arg(row.number)
                        .arg(SheetValues::quoted(ref.toString())));
    if (column >= SheetLimits::MaxColumns)
        return fail(QStringLiteral("第%1行：单元格超出工作表的最后一列（第 %2 列）")
                        .arg(row.number)
                        .arg(SheetLimits::MaxColumns));
    const QStringView type = a.value(QLatin1String("t"));
    // A missing or non-numeric s gives style 0.
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    // Each child is read to its end by readElementText, readInlineText or skipCurrentElement, so
    // the first end element met is the cell's own.
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (is(m_xml, QLatin1String("v"))) {
                value = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
                capText(value);
                hasValue = true;
            } else if (is(m_xml, QLatin1String("is"))) {
                inlineText = readInlineText(m_xml, QLatin1String("is"));
                hasInline = true;
            } else {
                m_xml.skipCurrentElement(); // the formula, extensions
            }
        } else if (t == QXmlStreamReader::EndElement) {
            break; // </c>
        }
    }
    // Returns without a reason, so next finds error() empty, stops reading, and sheetFailed
    // reports the XML error.
    if (m_xml.hasError())
        return false;
    SheetCell cell;
    if (type == QLatin1String("s")) {
        // <c t="s"/> and <v/> hold nothing, as Excel shows them
        if (!value.trimmed().isEmpty()) {
            bool ok = false;
            const int i = value.trimmed().toInt(&ok);
            if (!ok || i < 0 || i >= m_stringStarts.size())
                return fail(
                    QStringLiteral("第%1行：单元格引用了工作簿中没有的文本").arg(row.number));
            cell = SheetCell::textCell(sharedString(i));
        }
    } else if (type == QLatin1String("inlineStr")) {
        if (hasInline)
            cell = SheetCell::textCell(inlineText);
    } else if (type == QLatin1String("str")) {
        if (hasValue)
            cell = SheetCell::textCell(decodeEscapes(value));
    } else if (type == QLatin1String("e")) {
        if (!value.isEmpty())
            cell = SheetCell::errorCell(value);
    } else if (type == QLatin1String("b")) {
        if (!value.isEmpty())
            cell = SheetCell::booleanCell(value == QLatin1String("1") ||
                                          value == QLatin1String("true"));
    } else if (type == QLatin1String("d")) {
        // A full ISO date-time is used first, and then an ISO date at midnight, both in UTC. When
        // neither parses, the raw value is kept as text if a <v> was present; otherwise the cell
        // stays empty.
        QDateTime d = QDateTime::fromString(value, Qt::ISODate);
        d = d.isValid() ? QDateTime(d.date(), d.time(), Qt::UTC)
                        : QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0), Qt::UTC);
        if (d.isValid())
            cell = SheetCell::dateCell(d);
        else if (hasValue)
            cell = SheetCell::textCell(value);
    } else if (hasValue && !value.isEmpty()) {
        // Any other type needs a value that parses as a double. The style flag and fromSerial
        // decide whether the cell is a date; otherwise the cell keeps the original text, not the
        // parsed number. A style outside m_dateStyles is never a date.
        const bool isDate = style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style);
        bool ok = false;
        const double n = value.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("第%1行：无法识别数字 \"%2\"")
                            .arg(row.number)
                            .arg(SheetValues::quoted(value)));
        const auto date = isDate ? SheetDates::fromSerial(n, m_1904) : std::nullopt;
        cell = date ? SheetCell::dateCell(*date) : SheetCell::numberCell(value);
    }
    // A later cell in the same column replaces the earlier one. m_rowChars totals the text of the
    // current row only, because next resets it.
    if (cell.kind != SheetCell::Kind::Empty) {
        if (row.cells.size() <= column)
            row.cells.resize(column + 1);
        row.cells[column] = cell;
        m_rowChars += cell.text.size();
        if (m_rowChars > SheetLimits::MaxRowChars)
            return fail(QStringLiteral("第%1行超过 %2 百万个字符")
                            .arg(row.number)
                            .arg(SheetLimits::MaxRowChars >> 20));
    }
    return true;
}

bool XlsxReader::sheetFailed()
{
    // Setting m_done makes later calls to next return false. The reasons run from a size refusal
    // or guard failure, through damage and XML errors, to the case where the input ran out before
    // </sheetData>.
    m_done = true;
    const QString problem = partProblem(QStringLiteral("工作表"), m_xml, *m_guard, *m_sheet);
    if (m_sheet->tooLarge() || !m_guard->failure().isEmpty())
        return fail(problem);
    if (m_sheet->damaged())
        return fail(QStringLiteral("文件已损坏：工作表第%1行之后无法读取").arg(m_lastRow));
    if (m_xml.hasError())
        return fail(
            QStringLiteral("工作表第%1行之后已损坏：%2").arg(m_lastRow).arg(m_xml.errorString()));
    return fail(QStringLiteral("工作表已损坏：行没有结束文件就终止了"));
}

bool XlsxReader::next(SheetRow& row)
{
    if (m_done || !m_sheet)
        return false;
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        // </sheetData> ends the sheet normally; nothing after it is read.
        if (t == QXmlStreamReader::EndElement && is(m_xml, QLatin1String("sheetData"))) {
            m_done = true;
            return false;
        }
        if (t != QXmlStreamReader::StartElement || !is(m_xml, QLatin1String("row")))
            continue;
        const auto r = m_xml.attributes().value(QLatin1String("r"));
        bool numbered = true;
        // A row without r follows the previous row. Rows must rise strictly: after row 5, r="5" or
        // r="3" fails.
        row.number = r.isEmpty() ? m_lastRow + 1 : r.toInt(&numbered);
        if (!numbered)
            return fail(QStringLiteral("工作表已损坏：行号为 \"%1\"")
                            .arg(SheetValues::quoted(r.toString())));
        if (row.number <= m_lastRow)
            return fail(QStringLiteral("工作表已损坏：第%1行出现在第%2行之后")
                            .arg(row.number)
                            .arg(m_lastRow));
        if (row.number > SheetLimits::MaxRows)
            return fail(QStringLiteral("工作表超过 %1 行").arg(SheetLimits::MaxRows));
        m_lastRow = row.number;
        // row is reused by the caller, so its old cells are cleared before this row's cells are
        // read.
        row.cells.clear();
        m_rowChars = 0;
        int column = -1;
        while (!m_xml.atEnd()) {
            const auto c = m_xml.readNext();
            if (c == QXmlStreamReader::StartElement) {
                if (is(m_xml, QLatin1String("c"))) {
                    if (!readCell(row, column))
                        break;
                } else {
                    m_xml.skipCurrentElement();
                }
            } else if (c == QXmlStreamReader::EndElement) {
                break; // </row>
            }
        }
        // readCell failed with a reason of its own.
        if (!error().isEmpty())
            return false;
        if (m_xml.hasError())
            break;
        // Rows that isBlank reports as blank are skipped and the loop goes on, so each true return
        // carries a row with content.
        if (!row.isBlank())
            return true;
    }
    // Reached after an XML error, or when the input ends before </sheetData>.
    return sheetFailed();
}
