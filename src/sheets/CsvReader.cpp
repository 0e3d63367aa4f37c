#include "sheets/CsvReader.h"

namespace {
constexpr qint64 Chunk = 1 << 16;
}

bool CsvReader::open(const QString& path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the file cannot be opened: %1").arg(m_file.errorString()));
    m_size = m_file.size();
    // Valid UTF-8 throughout is UTF-8; anything else is read as GBK (GB18030 holds it whole).
    QStringDecoder probe(QStringDecoder::Utf8);
    while (!m_file.atEnd()) {
        const QString decoded = probe.decode(m_file.read(Chunk));
        if (probe.hasError())
            break;
    }
    m_encoding = probe.hasError() ? QStringLiteral("GB18030") : QStringLiteral("UTF-8");
    m_decoder = probe.hasError() ? QStringDecoder("GB18030") : QStringDecoder(QStringDecoder::Utf8);
    if (!m_decoder.isValid())
        return fail(QStringLiteral("the text is not UTF-8, and GBK cannot be decoded here"));
    m_file.seek(0);
    if (m_encoding == QLatin1String("UTF-8") && m_file.peek(3) == QByteArray("\xEF\xBB\xBF"))
        m_file.seek(3);
    return true;
}

bool CsvReader::fill()
{
    if (m_eof)
        return false;
    const QByteArray bytes = m_file.read(Chunk);
    if (bytes.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_buffer.remove(0, m_pos);
    m_pos = 0;
    m_buffer += m_decoder.decode(bytes);
    return true;
}

CsvReader::Parse CsvReader::parse(QStringList& fields)
{
    fields.clear();
    const QChar quote = QLatin1Char('"');
    qsizetype i = m_pos;
    const qsizetype n = m_buffer.size();
    if (!m_separatorKnown) {
        // the first line decides: tabs and no commas make a tab-separated file
        const qsizetype eol = m_buffer.indexOf(QLatin1Char('\n'), i);
        if (eol < 0 && !m_eof)
            return Parse::NeedMore;
        const QStringView line = QStringView(m_buffer).mid(i, eol < 0 ? n - i : eol - i);
        if (!line.contains(QLatin1Char(',')) && line.contains(QLatin1Char('\t')))
            m_separator = QLatin1Char('\t');
        m_separatorKnown = true;
    }
    QString field;
    bool quoted = false;
    bool inQuotes = false;
    while (true) {
        if (i >= n) {
            if (!m_eof)
                return Parse::NeedMore;
            if (inQuotes)
                return Parse::Unclosed;
            if (i == m_pos)
                return Parse::NeedMore; // nothing left
            fields << field;
            m_pos = i;
            return Parse::Row;
        }
        const QChar c = m_buffer.at(i);
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 >= n && !m_eof)
                    return Parse::NeedMore; // a doubled quote may straddle the chunk
                if (i + 1 < n && m_buffer.at(i + 1) == quote) {
                    field += quote;
                    i += 2;
                    continue;
                }
                inQuotes = false;
                ++i;
                continue;
            }
            field += c;
            ++i;
            continue;
        }
        if (c == quote && field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
            ++i;
            continue;
        }
        if (c == m_separator) {
            fields << field;
            field.clear();
            quoted = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r')) {
                if (i + 1 >= n && !m_eof)
                    return Parse::NeedMore;
                if (i + 1 < n && m_buffer.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            }
            fields << field;
            m_pos = i + 1;
            return Parse::Row;
        }
        field += c;
        ++i;
    }
}

bool CsvReader::next(SheetRow& row)
{
    QStringList fields;
    while (true) {
        const Parse p = parse(fields);
        if (p == Parse::NeedMore) {
            if (fill())
                continue;
            if (m_eof && m_pos < m_buffer.size())
                continue; // the last record has no line break
            if (m_file.error() != QFileDevice::NoError)
                return fail(
                    QStringLiteral("the file cannot be read: %1").arg(m_file.errorString()));
            return false;
        }
        if (p == Parse::Unclosed)
            return fail(
                QStringLiteral("row %1: a quoted field has no closing quote").arg(m_record + 1));
        row.number = ++m_record;
        row.cells.clear();
        for (const QString& f : fields)
            row.cells << (f.isEmpty() ? SheetCell() : SheetCell::textCell(f));
        if (!row.isBlank())
            return true;
    }
}
