/*
 * Reads separated text as sheet rows, a chunk at a time. open calls probeEncoding, which decodes
 * the whole file once, or scans it as GBK, to choose the decoder and the start after any byte
 * order mark, and then seeks back. next first finds the separator, then calls parse repeatedly.
 * parse resumes at m_scan in m_buffer, keeps a half-parsed record in the m_field/m_fields members,
 * and asks for more text with NeedMore, which fill supplies after dropping the consumed prefix.
 * Blank records are counted for row numbers but not returned.
 */
#include "sheets/CsvReader.h"

namespace {
// Bytes read per step, 64 KiB.
constexpr qint64 Chunk = 1 << 16;
// the characters of the first record looked at for its separator
constexpr qsizetype SeparatorScan = 1 << 20;
const QString Separators = QStringLiteral(",;\t|");

// How bytes that are not UTF-8 read as GBK (GB18030): pairs in the GB2312 area (the common
// Chinese characters and symbols), other pairs and four-byte sequences, and where the first
// byte lies that GB18030 cannot read at all.
struct GbkScan
{
    // Two-byte pairs with a lead byte of 0xA1–0xF7 and a trail byte of at least 0xA1.
    qint64 common = 0;
    qint64 other = 0;
    // The absolute file offset of the first unreadable byte; -1 while none is found.
    qint64 invalidAt = -1;
};

// Walks the bytes from start. Bytes below 0x80 stand alone; a lead byte followed by 0x30–0x39
// starts a four-byte sequence, any other lead byte starts a pair. Stops at the first invalid byte.
GbkScan scanGbk(QFile& file, qint64 start)
{
    GbkScan scan;
    file.seek(start);
    QByteArray carry;
    qint64 offset = start; // of the first byte of `b`
    while (true) {
        const QByteArray more = file.read(Chunk);
        const bool last = more.isEmpty();
        const QByteArray b = carry + more;
        carry.clear();
        qsizetype i = 0;
        const auto at = [&](qsizetype k) { return uchar(b.at(k)); };
        while (i < b.size()) {
            const uchar c = at(i);
            if (c < 0x80) {
                ++i;
                continue;
            }
            const qsizetype need =
                (i + 1 < b.size() && at(i + 1) >= 0x30 && at(i + 1) <= 0x39) ? 4 : 2;
            // A lead byte of 0x80 or 0xFF is invalid whatever follows, so it is reported at once
            // instead of carried.
            if (i + need > b.size() && !last && c != 0x80 && c != 0xFF) {
                carry = b.mid(i); // the sequence goes on in the next chunk
                break;
            }
            // At the end of the file a sequence cut short is invalid.
            bool ok = c != 0x80 && c != 0xFF && i + need <= b.size();
            if (ok && need == 4) {
                ok = at(i + 2) >= 0x81 && at(i + 2) <= 0xFE && at(i + 3) >= 0x30 &&
                     at(i + 3) <= 0x39;
                ++scan.other;
            } else if (ok) {
                const uchar t = at(i + 1);
                // A pair's trail byte must lie in 0x40–0xFE and must not be 0x7F.
                ok = t >= 0x40 && t != 0x7F && t != 0xFF;
                if (c >= 0xA1 && c <= 0xF7 && t >= 0xA1)
                    ++scan.common;
                else
                    ++scan.other;
            }
            if (!ok) {
                scan.invalidAt = offset + i;
                return scan;
            }
            i += need;
        }
        // Only the bytes consumed are added; the carried tail is counted again in the next pass,
        // so offsets stay absolute.
        offset += b.size() - carry.size();
        // An empty read ends the scan, after the last carried bytes have been judged.
        if (last)
            return scan;
    }
}
} // namespace

// A byte order mark fixes the encoding and m_start; without one UTF-8 is tried, then GBK.
QString CsvReader::probeEncoding()
{
    const QByteArray head = m_file.peek(3);
    QStringDecoder::Encoding declared = QStringDecoder::System;
    if (head.startsWith("\xEF\xBB\xBF")) {
        declared = QStringDecoder::Utf8;
        m_start = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        declared = QStringDecoder::Utf16LE;
        m_start = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        declared = QStringDecoder::Utf16BE;
        m_start = 2;
    }
    // the whole text must decode: a byte that does not is never turned into "?"
    const QStringDecoder::Encoding tried =
        declared == QStringDecoder::System ? QStringDecoder::Utf8 : declared;
    QStringDecoder probe(tried);
    m_file.seek(m_start);
    // Stops at the first invalid byte; the decoded text itself is thrown away.
    while (!m_file.atEnd() && !probe.hasError()) {
        const QString decoded = probe.decode(m_file.read(Chunk)); // decodes when converted
    }
    // An odd byte count after a UTF-16 mark leaves half a character at the end, which is refused.
    if ((tried == QStringDecoder::Utf16LE || tried == QStringDecoder::Utf16BE) &&
        (m_size - m_start) % 2 != 0)
        return QStringLiteral("文件标明是 UTF-16 文本，结尾却只有半个字符");
    if (!probe.hasError()) {
        m_encoding = tried == QStringDecoder::Utf8      ? QStringLiteral("UTF-8")
                     : tried == QStringDecoder::Utf16LE ? QStringLiteral("UTF-16LE")
                                                        : QStringLiteral("UTF-16BE");
        m_decoder = QStringDecoder(tried);
        return {};
    }
    // When a mark names the encoding, bad bytes are refused instead of being tried as GBK.
    if (declared != QStringDecoder::System)
        return QStringLiteral("文件的字节顺序标记表明它是 %1 文本，却含有不属于 %1 "
                              "的字节；请重新存为 UTF-8 文本")
            .arg(declared == QStringDecoder::Utf8 ? QStringLiteral("UTF-8")
                                                  : QStringLiteral("UTF-16"));
    // not UTF-8: Chinese text in GBK, as older spreadsheet programs save .csv, or nothing known
    const GbkScan gbk = scanGbk(m_file, 0);
    if (gbk.invalidAt >= 0)
        return QStringLiteral("文本既不是 UTF-8、UTF-16，也不是 GBK：第 %1 "
                              "个字节在这些编码中都无法识别；请将文件存为 UTF-8 文本")
            .arg(gbk.invalidAt + 1);
    // GBK is taken only when common pairs are at least twice the others: 10 common and 6 other
    // gives 10 < 12, so the file is refused.
    if (gbk.common < 2 * gbk.other)
        return QStringLiteral("文本既不是 UTF-8 也不是 UTF-16，按 GBK 读出的也不是中文（可能是 "
                              "Windows-1252 等西文编码）；请将文件存为 UTF-8 文本");
    m_decoder = QStringDecoder("GB18030");
    // GB18030 may not be available to QStringDecoder on this machine, so the decoder is checked.
    if (!m_decoder.isValid())
        return QStringLiteral("文本不是 UTF-8，而本机无法解码 GBK");
    m_encoding = QStringLiteral("GB18030");
    return {};
}

bool CsvReader::open(const QString& path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("文件无法打开：%1").arg(m_file.errorString()));
    m_size = m_file.size();
    const QString problem = probeEncoding();
    if (!problem.isEmpty())
        return fail(problem);
    // The probe left the file at its end; reading restarts after the byte order mark.
    m_file.seek(m_start);
    return true;
}

// Returns false once nothing more can be read, setting m_eof. The stateful decoder completes a
// character whose bytes span two chunks.
bool CsvReader::fill()
{
    if (m_eof)
        return false;
    const QByteArray bytes = m_file.read(Chunk);
    if (bytes.isEmpty()) {
        m_eof = true;
        return false;
    }
    // what lies before m_scan is parsed (held in m_field and m_fields) or skipped
    m_buffer.remove(0, m_scan);
    m_scan = 0;
    m_buffer += m_decoder.decode(bytes);
    return true;
}

// True once m_separator is set; false when more text is needed to decide.
bool CsvReader::findSeparator()
{
    // a first line "sep=;" names it
    if (m_buffer.size() - m_scan < 5 && !m_eof)
        return false;
    const QStringView rest = QStringView(m_buffer).mid(m_scan);
    if (rest.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) && rest.size() >= 5) {
        const QStringView after = rest.mid(5);
        const bool lineEnds = after.isEmpty() || after.startsWith(QLatin1Char('\n')) ||
                              after.startsWith(QLatin1Char('\r'));
        if (lineEnds) {
            if (after.isEmpty() && !m_eof)
                return false;
            // A trailing \r waits for the next character, so that a \r\n break is skipped whole.
            if (after.startsWith(QLatin1Char('\r')) && after.size() < 2 && !m_eof)
                return false;
            m_separator = rest.at(4);
            // "sep=;\r\n" advances 7 characters and "sep=;\n" advances 6; the line is never parsed
            // as a row.
            m_scan += 5 + (after.startsWith(QLatin1String("\r\n")) ? 2 : after.isEmpty() ? 0 : 1);
            m_separatorKnown = true;
            return true;
        }
    }
    // else the one the first record holds most often outside quotes
    int counts[4] = {0, 0, 0, 0};
    bool inQuotes = false;
    bool complete = false;
    // Quotes toggle, so separators and line breaks inside a quoted field neither count nor end the
    // record; at most SeparatorScan characters are looked at.
    for (qsizetype i = m_scan; i < m_buffer.size() && i - m_scan < SeparatorScan; ++i) {
        const QChar c = m_buffer.at(i);
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                complete = true;
                break;
            }
            const qsizetype k = Separators.indexOf(c);
            if (k >= 0)
                ++counts[k];
        }
    }
    // Past SeparatorScan characters the decision is made on what was counted, even without a line
    // break.
    if (!complete && !m_eof && m_buffer.size() - m_scan < SeparatorScan)
        return false;
    // Ties go to the earlier character of ",;\t|", and with no separator at all the comma is kept:
    // 3 commas and 3 semicolons give the comma.
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (counts[k] > counts[best])
            best = k;
    m_separator = Separators.at(best);
    m_separatorKnown = true;
    return true;
}

// Returns Row with the record in m_fields; its state lives in members so that a record split
// across chunks resumes where it stopped.
CsvReader::Parse CsvReader::parse()
{
    const QChar quote = QLatin1Char('"');
    auto endField = [this] {
        m_fields << m_field;
        m_field.clear();
        m_quoted = false;
    };
    // The comparison lets a field reach MaxCellText + 1 characters, one more than a cell holds.
    auto keep = [this](QChar c) {
        // the characters past what a cell may hold are counted, not kept
        if (m_field.size() <= SheetLimits::MaxCellText) {
            m_field += c;
            ++m_rowChars;
        }
    };
    while (true) {
        // Checked on every pass, so a row is refused as soon as it passes either limit.
        if (m_rowChars > SheetLimits::MaxRowChars || m_fields.size() > SheetLimits::MaxColumns)
            return Parse::TooLarge;
        if (m_scan >= m_buffer.size()) {
            if (!m_eof)
                return Parse::NeedMore;
            if (m_inQuotes)
                return Parse::Unclosed;
            // At the end with nothing begun there is no record left; next treats this as the end
            // of the file.
            if (!m_started)
                return Parse::NeedMore; // nothing left
            endField();                 // the last record has no line break
            return Parse::Row;
        }
        const QChar c = m_buffer.at(m_scan);
        m_started = true;
        if (m_inQuotes) {
            if (c == quote) {
                // A quote as the last character of the buffer needs the next one to tell a doubled
                // quote from a closing quote.
                if (m_scan + 1 >= m_buffer.size() && !m_eof)
                    return Parse::NeedMore; // a doubled quote may straddle the chunk
                if (m_scan + 1 < m_buffer.size() && m_buffer.at(m_scan + 1) == quote) {
                    keep(quote);
                    m_scan += 2;
                    continue;
                }
                m_inQuotes = false;
                ++m_scan;
                continue;
            }
            keep(c);
            ++m_scan;
            continue;
        }
        // A quote opens a quoted section only at the start of a field; anywhere else it is kept as
        // text. m_quoted stops a second section after an empty one, so in """x" the third quote is
        // text.
        if (c == quote && m_field.isEmpty() && !m_quoted) {
            m_inQuotes = m_quoted = true;
            ++m_scan;
            continue;
        }
        if (c == m_separator) {
            endField();
            ++m_scan;
            continue;
        }
        // \r\n, \r and \n each end the record; a \r at the end of the buffer waits to see whether
        // \n follows.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r')) {
                if (m_scan + 1 >= m_buffer.size() && !m_eof)
                    return Parse::NeedMore;
                if (m_scan + 1 < m_buffer.size() && m_buffer.at(m_scan + 1) == QLatin1Char('\n'))
                    ++m_scan;
            }
            ++m_scan;
            endField();
            return Parse::Row;
        }
        keep(c);
        ++m_scan;
    }
}

// Returns false at the end of the file with no error recorded; failures go through fail.
bool CsvReader::next(SheetRow& row)
{
    while (!m_separatorKnown) {
        if (findSeparator())
            break;
        if (!fill() && !m_eof)
            return fail(QStringLiteral("文件无法读取：%1").arg(m_file.errorString()));
    }
    while (true) {
        const Parse p = parse();
        if (p == Parse::NeedMore) {
            if (fill() || !m_eof)
                continue;
            if (m_started)
                continue; // the end of the file ends the last record
            if (m_file.error() != QFileDevice::NoError)
                return fail(QStringLiteral("文件无法读取：%1").arg(m_file.errorString()));
            return false;
        }
        if (p == Parse::Unclosed)
            return fail(QStringLiteral("第%1行：带引号的字段没有结束引号").arg(m_record + 1));
        if (p == Parse::TooLarge)
            return fail(QStringLiteral("第%1行超过 %2 列或 %3 百万个字符")
                            .arg(m_record + 1)
                            .arg(SheetLimits::MaxColumns)
                            .arg(SheetLimits::MaxRowChars >> 20));
        // The record is counted before the blank check, so row numbers follow the file's records
        // and blank ones count toward MaxRows.
        if (++m_record > SheetLimits::MaxRows)
            return fail(QStringLiteral("工作表超过 %1 行").arg(SheetLimits::MaxRows));
        row.number = m_record;
        row.cells.clear();
        for (const QString& f : std::as_const(m_fields))
            row.cells << (f.isEmpty() ? SheetCell() : SheetCell::textCell(f));
        m_fields.clear();
        m_rowChars = 0;
        m_started = false;
        if (!row.isBlank())
            return true;
    }
}
