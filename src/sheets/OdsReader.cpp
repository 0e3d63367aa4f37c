/*
 * Reads one table of an OpenDocument spreadsheet, either content.xml inside the zip or a flat XML
 * file, as sheet rows by streaming XML through an XmlGuard. open takes the ActiveTable name from
 * settings.xml before opening content.xml; openFlat takes the name from the view settings as it
 * streams. next skips every table but the named one, or takes the first when no name is found, and
 * builds each row with readRow and readCellText. It expands number-rows-repeated through
 * m_repeated and m_repeatLeft, and skips blank rows while still counting them. damaged reports the
 * most specific failure it can find.
 */
#include "sheets/OdsReader.h"

#include "sheets/SheetValues.h"

namespace {
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString ConfigNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");
const QString CalcExtNs =
    QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");
constexpr int MaxColumns = SheetLimits::MaxColumns;

// True at a config-item named ActiveTable, whose text is the name of the table shown when the file
// was saved.
bool isActiveTableItem(const QXmlStreamReader& x)
{
    return x.name() == QLatin1String("config-item") && x.namespaceUri() == ConfigNs &&
           x.attributes().value(ConfigNs, QLatin1String("name")) == QLatin1String("ActiveTable");
}
} // namespace

qint64 OdsReader::progressDone() const
{
    // For a zip, the bytes of content.xml delivered so far; for a flat file, the read position.
    return m_content ? m_content->delivered() : m_flat.isOpen() ? m_flat.pos() : 0;
}

qint64 OdsReader::progressTotal() const
{
    return m_content ? m_content->total() : m_flat.isOpen() ? m_flat.size() : 0;
}

bool OdsReader::openFlat(const QString& path)
{
    m_flat.setFileName(path);
    if (!m_flat.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件无法打开：%1").arg(m_flat.errorString()));
    // the view settings come before the tables: the active one is taken on the way
    m_guard = std::make_unique<XmlGuard>(&m_flat);
    m_xml.setDevice(m_guard.get());
    return true;
}

bool OdsReader::open(const QString& path)
{
    if (!m_zip.open(path))
        return fail(QStringLiteral("文件已损坏：不是完整的 zip 压缩包"));
    // the table shown when the file was saved, as an office expects; without view settings
    // the first one
    {
        ZipMemberDevice settingsPart(m_zip);
        if (settingsPart.openMember(QStringLiteral("settings.xml"))) {
            // The guard's element limit is derived from the member's packed size.
            XmlGuard guard(&settingsPart, XmlGuard::elementsFor(settingsPart.packed()));
            QXmlStreamReader settings(&guard);
            // Stops at the first ActiveTable; the name is cut to 256 characters.
            while (!settings.atEnd() && m_activeTable.isEmpty()) {
                if (settings.readNext() == QXmlStreamReader::StartElement &&
                    isActiveTableItem(settings))
                    m_activeTable =
                        settings.readElementText(QXmlStreamReader::SkipChildElements).left(256);
            }
        }
    }
    // Kept as a member because m_guard and m_xml go on reading from it in next.
    m_content = std::make_unique<ZipMemberDevice>(m_zip);
    if (!m_content->openMember(QStringLiteral("content.xml")))
        return fail(QStringLiteral("文件不是电子表格：缺少 content.xml"));
    m_guard =
        std::make_unique<XmlGuard>(m_content.get(), XmlGuard::elementsFor(m_content->packed()));
    m_xml.setDevice(m_guard.get());
    return true;
}

// Sets m_done so that next reads no further, then reports in this order: content over the unpacked
// size limit, a guard failure, a damaged zip member, and finally the XML error or an early end.
bool OdsReader::damaged()
{
    m_done = true;
    if (m_content && m_content->tooLarge())
        return fail(
            QStringLiteral("文件被拒绝：content.xml 解压后超过 %1 MB（文件已损坏或是压缩炸弹）")
                .arg(m_content->maxDelivered() >> 20));
    if (!m_guard->failure().isEmpty())
        return fail(
            QStringLiteral("工作表第%1行之后已损坏：%2").arg(m_rowNumber).arg(m_guard->failure()));
    if (m_content && m_content->damaged())
        return fail(QStringLiteral("文件已损坏：工作表第%1行之后无法读取").arg(m_rowNumber));
    return fail(QStringLiteral("工作表第%1行之后已损坏：%2")
                    .arg(m_rowNumber)
                    .arg(m_xml.hasError() ? m_xml.errorString()
                                          : QStringLiteral("行没有结束文件就终止了")));
}

// The text of a cell: its paragraphs joined by line breaks, <text:s> as blanks; the blanks
// that indent a pretty-printed file between the elements are not text.
QString OdsReader::readCellText()
{
    QString text;
    // Starts at 1 for the cell's own element, so the loop ends at the cell's end tag.
    int depth = 1;
    int paragraphs = 0; // open <text:p> elements
    bool firstParagraph = true;
    while (depth > 0 && !m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            const auto n = m_xml.name();
            // a comment on the cell (office:annotation) or a note is not its text
            if (n == QLatin1String("annotation") || n == QLatin1String("note")) {
                m_xml.skipCurrentElement();
                // skipCurrentElement consumed the end tag as well, so the depth counted for it is
                // taken back.
                --depth;
                continue;
            }
            // Elements of other namespaces and text elements without a branch here, such as spans,
            // add only their characters.
            if (m_xml.namespaceUri() != TextNs)
                continue;
            if (n == QLatin1String("p") || n == QLatin1String("h")) {
                if (!firstParagraph)
                    text += QLatin1Char('\n');
                firstParagraph = false;
                ++paragraphs;
            } else if (n == QLatin1String("s")) {
                const auto c = m_xml.attributes().value(TextNs, QLatin1String("c"));
                // <text:s text:c="3"/> gives three blanks, a missing c gives one, and the count is
                // bounded to 1–1000.
                text += QString(c.isEmpty() ? 1 : qBound(1, c.toInt(), 1000), QLatin1Char(' '));
            } else if (n == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (n == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (m_xml.namespaceUri() == TextNs &&
                (m_xml.name() == QLatin1String("p") || m_xml.name() == QLatin1String("h")))
                --paragraphs;
        } else if (t == QXmlStreamReader::Characters && paragraphs > 0) {
            text += m_xml.text();
        }
        // Kept at one character past MaxCellText, as CsvReader keeps its fields.
        if (text.size() > SheetLimits::MaxCellText)
            text.truncate(SheetLimits::MaxCellText + 1);
    }
    return text;
}

// Consumes up to </table:table-row>. The first end tag seen here belongs to the row, because each
// cell is read to its end by readCellText or skipCurrentElement. Returns false on an XML error or
// when the document ends first.
bool OdsReader::readRow(SheetRow& row)
{
    // at <table:table-row>
    int column = 0;
    row.cells.clear();
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement)
            return true; // </table:table-row>
        if (t != QXmlStreamReader::StartElement)
            continue;
        const auto a = m_xml.attributes();
        // Missing or invalid counts give 0, raised to 1.
        int repeat = a.value(TableNs, QLatin1String("number-columns-repeated")).toInt();
        repeat = qMax(1, repeat);
        SheetCell cell;
        const auto type = a.value(OfficeNs, QLatin1String("value-type"));
        if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
            type == QLatin1String("currency")) {
            cell = SheetCell::numberCell(a.value(OfficeNs, QLatin1String("value")).toString());
            m_xml.skipCurrentElement();
        } else if (type == QLatin1String("date")) {
            const QString v = a.value(OfficeNs, QLatin1String("date-value")).toString();
            QDateTime d = QDateTime::fromString(v, Qt::ISODate);
            // A full ISO date and time is taken as UTC; otherwise the first ten characters are
            // read as a date at midnight. When both fail, the cell keeps the text shown.
            d = d.isValid()
                    ? QDateTime(d.date(), d.time(), Qt::UTC)
                    : QDateTime(QDate::fromString(v.left(10), Qt::ISODate), QTime(0, 0), Qt::UTC);
            const QString shown = readCellText();
            cell = d.isValid() ? SheetCell::dateCell(d) : SheetCell::textCell(shown);
        } else if (a.value(CalcExtNs, QLatin1String("value-type")) == QLatin1String("error")) {
            cell = SheetCell::errorCell(readCellText());
        } else if (type == QLatin1String("boolean")) {
            cell = SheetCell::booleanCell(a.value(OfficeNs, QLatin1String("boolean-value")) ==
                                          QLatin1String("true"));
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == QLatin1String("covered-table-cell") && type.isEmpty()) {
            m_xml.skipCurrentElement();
        } else {
            // strings, booleans and times as shown
            const QString text = readCellText();
            if (!text.isEmpty())
                cell = SheetCell::textCell(text);
        }
        if (m_xml.hasError())
            return false;
        if (cell.kind != SheetCell::Kind::Empty) {
            // A cell at column 5 with repeat 3 fills columns 5–7, never past MaxColumns. Empty
            // cells only move the column, so trailing empty cells do not lengthen the row.
            const int end = qMin(column + repeat, MaxColumns);
            if (row.cells.size() < end)
                row.cells.resize(end);
            for (int c = column; c < end; ++c)
                row.cells[c] = cell;
        }
        column = qMin(column + repeat, MaxColumns);
    }
    return false;
}

bool OdsReader::next(SheetRow& row)
{
    // The remaining copies of a repeated row are returned with new numbers before any more XML is
    // read.
    if (m_repeatLeft > 0) {
        --m_repeatLeft;
        row = m_repeated;
        row.number = ++m_rowNumber;
        return true;
    }
    while (!m_done && !m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && m_inTable &&
            m_xml.name() == QLatin1String("table") && m_xml.namespaceUri() == TableNs) {
            // The end of the selected table ends reading; m_done keeps later calls from going on.
            m_done = true; // only the first table is read
            return false;
        }
        if (t == QXmlStreamReader::StartElement && !m_inTable && m_activeTable.isEmpty() &&
            isActiveTableItem(m_xml)) {
            m_activeTable = m_xml.readElementText(QXmlStreamReader::SkipChildElements).left(256);
            continue;
        }
        if (t != QXmlStreamReader::StartElement || m_xml.namespaceUri() != TableNs)
            continue;
        if (m_xml.name() == QLatin1String("table") && !m_inTable) {
            const auto name = m_xml.attributes().value(TableNs, QLatin1String("name"));
            // With no ActiveTable name the first table is read; any other table is skipped whole.
            if (m_activeTable.isEmpty() || name == m_activeTable)
                m_inTable = true;
            else
                m_xml.skipCurrentElement();
            continue;
        }
        if (!m_inTable || m_xml.name() != QLatin1String("table-row"))
            continue;
        const int repeat = qMax(
            1, m_xml.attributes().value(TableNs, QLatin1String("number-rows-repeated")).toInt());
        if (!readRow(row))
            return damaged();
        if (row.isBlank()) {
            // Blank rows, which may carry huge repeat counts, only advance the row number, capped
            // at MaxRows + 1 so the int cannot overflow.
            m_rowNumber = int(qMin<qint64>(qint64(m_rowNumber) + repeat, SheetLimits::MaxRows + 1));
            continue;
        }
        row.number = ++m_rowNumber;
        // Row 10 repeated 5 times ends at row 14; the row is refused when that end passes MaxRows.
        if (qint64(m_rowNumber) + repeat - 1 > SheetLimits::MaxRows) {
            m_done = true;
            return fail(QStringLiteral("工作表超过 %1 行").arg(SheetLimits::MaxRows));
        }
        if (repeat > 1) {
            m_repeated = row;
            m_repeatLeft = repeat - 1;
        }
        return true;
    }
    if (m_done)
        return false;
    // The document ended cleanly without reaching the named table, so that table does not exist in
    // it.
    if (!m_inTable && !m_xml.hasError() && !(m_content && m_content->damaged()) &&
        m_guard->failure().isEmpty()) {
        m_done = true;
        return fail(QStringLiteral("文件中没有工作表 \"%1\"").arg(m_activeTable));
    }
    return damaged();
}
