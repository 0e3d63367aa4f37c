#include "sheets/XlsxReader.h"

#include "sheets/SheetDates.h"

#include <QHash>

namespace {
// "BC12" -> column 54 (from 0), row 12; -1 for what is not a cell reference.
int columnOfRef(QStringView ref)
{
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            col = col * 26 + (c.unicode() - 'A' + 1);
            if (++letters > 3)
                return -1;
        } else {
            break;
        }
    }
    return letters ? col - 1 : -1;
}

// A target of a relationship, relative to the folder of the part that holds it.
QString resolveTarget(const QString& folder, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = folder.isEmpty() ? QStringList() : folder.split(QLatin1Char('/'));
    for (const QString& p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// Relationship id -> target, and type suffix -> target, of a .rels part.
struct Relations
{
    QHash<QString, QString> byId;
    QHash<QString, QString> byType;
};

Relations readRelations(const QByteArray& xml, const QString& folder)
{
    Relations r;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement &&
            x.name() == QLatin1String("Relationship")) {
            const auto a = x.attributes();
            const QString target =
                resolveTarget(folder, a.value(QLatin1String("Target")).toString());
            r.byId.insert(a.value(QLatin1String("Id")).toString(), target);
            const QString type = a.value(QLatin1String("Type")).toString();
            r.byType.insert(type.section(QLatin1Char('/'), -1), target);
        }
    }
    return r;
}
} // namespace

bool XlsxReader::xmlFailed(const QString& part)
{
    return fail(QStringLiteral("the workbook is damaged: %1 cannot be read (%2)")
                    .arg(part, m_xml.errorString()));
}

bool XlsxReader::open(const QString& path)
{
    if (!m_zip.open(path))
        return fail(QStringLiteral("the file is damaged: it is not a complete zip archive"));
    QString sheetPath;
    if (!readWorkbook(&sheetPath))
        return false;
    m_sheet = std::make_unique<ZipMemberDevice>(m_zip);
    if (!m_sheet->openMember(sheetPath))
        return fail(
            QStringLiteral("the workbook is damaged: its sheet %1 is missing").arg(sheetPath));
    m_xml.setDevice(m_sheet.get());
    return true;
}

bool XlsxReader::readWorkbook(QString* sheetPath)
{
    bool ok = false;
    const Relations root = readRelations(m_zip.read(QStringLiteral("_rels/.rels"), &ok), QString());
    QString workbook = root.byType.value(QStringLiteral("officeDocument"));
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    const QByteArray book = m_zip.read(workbook, &ok);
    if (!ok)
        return fail(
            QStringLiteral("the file is not a workbook: %1 is missing or damaged").arg(workbook));
    const QString folder = workbook.section(QLatin1Char('/'), 0, -2);
    const QString relsPath = folder + QStringLiteral("/_rels/") +
                             workbook.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
    const Relations rels = readRelations(m_zip.read(relsPath), folder);

    QStringList sheetIds; // in the workbook's order
    int activeTab = 0;
    m_xml.clear();
    m_xml.addData(book);
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = m_xml.attributes();
        if (m_xml.name() == QLatin1String("workbookPr")) {
            const auto d = a.value(QLatin1String("date1904"));
            m_1904 = d == QLatin1String("1") || d == QLatin1String("true");
        } else if (m_xml.name() == QLatin1String("workbookView")) {
            activeTab = a.value(QLatin1String("activeTab")).toInt();
        } else if (m_xml.name() == QLatin1String("sheet")) {
            QString id;
            for (const auto& attr : a)
                if (attr.name() == QLatin1String("id"))
                    id = attr.value().toString();
            sheetIds << id;
        }
    }
    if (m_xml.hasError())
        return xmlFailed(workbook);
    // the sheet the workbook was saved with in front, as an office expects
    *sheetPath = rels.byId.value(sheetIds.value(activeTab, sheetIds.value(0)));
    if (sheetPath->isEmpty())
        *sheetPath = folder + QStringLiteral("/worksheets/sheet1.xml");

    QString strings = rels.byType.value(QStringLiteral("sharedStrings"));
    if (strings.isEmpty())
        strings = folder + QStringLiteral("/sharedStrings.xml");
    if (!readSharedStrings(strings))
        return false;
    QString styles = rels.byType.value(QStringLiteral("styles"));
    readStyles(styles.isEmpty() ? folder + QStringLiteral("/styles.xml") : styles);
    m_xml.clear();
    return true;
}

QString XlsxReader::readInlineText(QLatin1String endName)
{
    // at <si> or <is>: <t> directly, or runs <r><t>; <rPh> holds phonetic hints, not text
    QString text;
    int phonetic = 0;
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (m_xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (m_xml.name() == QLatin1String("t") && phonetic == 0)
                text += m_xml.readElementText();
        } else if (t == QXmlStreamReader::EndElement) {
            if (m_xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (m_xml.name() == endName)
                break;
        }
    }
    return text;
}

bool XlsxReader::readSharedStrings(const QString& path)
{
    if (!m_zip.contains(path))
        return true; // a workbook without texts, or with inline strings only
    ZipMemberDevice d(m_zip);
    if (!d.openMember(path))
        return fail(QStringLiteral("the workbook is damaged: %1 cannot be read").arg(path));
    m_xml.setDevice(&d);
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() == QXmlStreamReader::StartElement &&
            m_xml.name() == QLatin1String("si"))
            m_strings << readInlineText(QLatin1String("si"));
    }
    const bool bad = m_xml.hasError() || d.damaged();
    if (bad && !m_xml.hasError())
        m_xml.raiseError(QStringLiteral("damaged data"));
    if (bad)
        return xmlFailed(path);
    m_xml.setDevice(nullptr);
    return true;
}

void XlsxReader::readStyles(const QString& path)
{
    // Without styles every number is a number: no cell is a date.
    const QByteArray xml = m_zip.read(path);
    if (xml.isEmpty())
        return;
    QHash<int, QString> codes;
    QXmlStreamReader x(xml);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const auto a = x.attributes();
            if (x.name() == QLatin1String("numFmt")) {
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            } else if (x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                m_dateStyles << SheetDates::isDateFormat(id, codes.value(id));
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
}

bool XlsxReader::readCell(SheetRow& row, int& column)
{
    const auto a = m_xml.attributes();
    const auto ref = a.value(QLatin1String("r"));
    column = ref.isEmpty() ? column + 1 : columnOfRef(ref);
    if (column < 0)
        return fail(QStringLiteral("row %1: the cell reference \"%2\" cannot be read")
                        .arg(row.number)
                        .arg(ref.toString()));
    const QStringView type = a.value(QLatin1String("t"));
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (m_xml.name() == QLatin1String("v")) {
                value = m_xml.readElementText();
                hasValue = true;
            } else if (m_xml.name() == QLatin1String("is")) {
                inlineText = readInlineText(QLatin1String("is"));
                hasInline = true;
            } else {
                m_xml.skipCurrentElement(); // the formula, extensions
            }
        } else if (t == QXmlStreamReader::EndElement) {
            break; // </c>
        }
    }
    if (m_xml.hasError())
        return false;
    SheetCell cell;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.toInt(&ok);
        if (!ok || i < 0 || i >= m_strings.size())
            return fail(QStringLiteral("row %1: the cell refers to a text the workbook does not "
                                       "hold")
                            .arg(row.number));
        cell = SheetCell::textCell(m_strings.at(i));
    } else if (type == QLatin1String("inlineStr")) {
        if (hasInline)
            cell = SheetCell::textCell(inlineText);
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        if (hasValue)
            cell = SheetCell::textCell(value);
    } else if (type == QLatin1String("b")) {
        if (hasValue)
            cell = SheetCell::textCell(value == QLatin1String("1") ? QStringLiteral("TRUE")
                                                                   : QStringLiteral("FALSE"));
    } else if (type == QLatin1String("d")) {
        QDateTime d = QDateTime::fromString(value, Qt::ISODate);
        d = d.isValid() ? QDateTime(d.date(), d.time(), Qt::UTC)
                        : QDateTime(QDate::fromString(value, Qt::ISODate), QTime(0, 0), Qt::UTC);
        if (d.isValid())
            cell = SheetCell::dateCell(d);
        else if (hasValue)
            cell = SheetCell::textCell(value);
    } else if (hasValue && !value.isEmpty()) {
        const bool isDate = style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style);
        bool ok = false;
        const double n = value.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("row %1: the number \"%2\" cannot be read")
                            .arg(row.number)
                            .arg(value));
        const auto date = isDate ? SheetDates::fromSerial(n, m_1904) : std::nullopt;
        cell = date ? SheetCell::dateCell(*date) : SheetCell::numberCell(value);
    }
    if (cell.kind != SheetCell::Kind::Empty && column < 16384) {
        if (row.cells.size() <= column)
            row.cells.resize(column + 1);
        row.cells[column] = cell;
    }
    return true;
}

bool XlsxReader::next(SheetRow& row)
{
    if (m_done || !m_sheet)
        return false;
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && m_xml.name() == QLatin1String("sheetData")) {
            m_done = true;
            return false;
        }
        if (t != QXmlStreamReader::StartElement || m_xml.name() != QLatin1String("row"))
            continue;
        const auto r = m_xml.attributes().value(QLatin1String("r"));
        row.number = r.isEmpty() ? m_lastRow + 1 : r.toInt();
        if (row.number <= m_lastRow)
            return fail(QStringLiteral("the sheet is damaged: row %1 comes after row %2")
                            .arg(row.number)
                            .arg(m_lastRow));
        m_lastRow = row.number;
        row.cells.clear();
        int column = -1;
        while (!m_xml.atEnd()) {
            const auto c = m_xml.readNext();
            if (c == QXmlStreamReader::StartElement) {
                if (m_xml.name() == QLatin1String("c")) {
                    if (!readCell(row, column))
                        break;
                } else {
                    m_xml.skipCurrentElement();
                }
            } else if (c == QXmlStreamReader::EndElement) {
                break; // </row>
            }
        }
        if (!error().isEmpty())
            return false;
        if (m_xml.hasError())
            break;
        if (!row.isBlank())
            return true;
    }
    m_done = true;
    if (m_xml.hasError() || m_sheet->damaged()) {
        if (m_sheet->damaged())
            return fail(QStringLiteral("the file is damaged: the sheet cannot be read past row %1")
                            .arg(m_lastRow));
        return fail(QStringLiteral("the sheet is damaged after row %1: %2")
                        .arg(m_lastRow)
                        .arg(m_xml.errorString()));
    }
    return fail(QStringLiteral("the sheet is damaged: it ends without closing its rows"));
}
