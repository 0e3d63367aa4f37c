#include "sheets/OdsReader.h"

namespace {
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString ConfigNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");
constexpr int MaxColumns = 16384;
} // namespace

bool OdsReader::open(const QString& path)
{
    if (!m_zip.open(path))
        return fail(QStringLiteral("the file is damaged: it is not a complete zip archive"));
    // the table shown when the file was saved, as an office expects; without view settings
    // the first one
    QXmlStreamReader settings(m_zip.read(QStringLiteral("settings.xml")));
    while (!settings.atEnd() && m_activeTable.isEmpty()) {
        if (settings.readNext() == QXmlStreamReader::StartElement &&
            settings.name() == QLatin1String("config-item") &&
            settings.attributes().value(ConfigNs, QLatin1String("name")) ==
                QLatin1String("ActiveTable"))
            m_activeTable = settings.readElementText();
    }
    m_content = std::make_unique<ZipMemberDevice>(m_zip);
    if (!m_content->openMember(QStringLiteral("content.xml")))
        return fail(QStringLiteral("the file is not a spreadsheet: content.xml is missing"));
    m_xml.setDevice(m_content.get());
    return true;
}

bool OdsReader::damaged()
{
    m_done = true;
    if (m_content->damaged())
        return fail(QStringLiteral("the file is damaged: the sheet cannot be read past row %1")
                        .arg(m_rowNumber));
    return fail(QStringLiteral("the sheet is damaged after row %1: %2")
                    .arg(m_rowNumber)
                    .arg(m_xml.hasError() ? m_xml.errorString()
                                          : QStringLiteral("it ends without closing its rows")));
}

// The text of a cell: its paragraphs joined by line breaks, <text:s> as blanks.
QString OdsReader::readCellText()
{
    QString text;
    int depth = 1;
    bool firstParagraph = true;
    while (depth > 0 && !m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (m_xml.namespaceUri() != TextNs)
                continue;
            const auto n = m_xml.name();
            if (n == QLatin1String("p")) {
                if (!firstParagraph)
                    text += QLatin1Char('\n');
                firstParagraph = false;
            } else if (n == QLatin1String("s")) {
                const auto c = m_xml.attributes().value(TextNs, QLatin1String("c"));
                text += QString(c.isEmpty() ? 1 : qBound(1, c.toInt(), 1000), QLatin1Char(' '));
            } else if (n == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (n == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            } else if (n == QLatin1String("note") || n == QLatin1String("annotation")) {
                m_xml.skipCurrentElement();
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        } else if (t == QXmlStreamReader::Characters) {
            text += m_xml.text();
        }
    }
    return text;
}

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
            d = d.isValid()
                    ? QDateTime(d.date(), d.time(), Qt::UTC)
                    : QDateTime(QDate::fromString(v.left(10), Qt::ISODate), QTime(0, 0), Qt::UTC);
            const QString shown = readCellText();
            cell = d.isValid() ? SheetCell::dateCell(d) : SheetCell::textCell(shown);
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
            m_done = true; // only the first table is read
            return false;
        }
        if (t != QXmlStreamReader::StartElement || m_xml.namespaceUri() != TableNs)
            continue;
        if (m_xml.name() == QLatin1String("table") && !m_inTable) {
            const auto name = m_xml.attributes().value(TableNs, QLatin1String("name"));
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
            m_rowNumber += repeat;
            continue;
        }
        row.number = ++m_rowNumber;
        if (repeat > 1) {
            m_repeated = row;
            m_repeatLeft = qMin(repeat - 1, 1048576);
        }
        return true;
    }
    if (m_done)
        return false;
    if (!m_inTable && !m_xml.hasError() && !m_content->damaged()) {
        m_done = true;
        return fail(QStringLiteral("the file has no table \"%1\"").arg(m_activeTable));
    }
    return damaged();
}
