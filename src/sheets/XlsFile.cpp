/*
 * Reads one worksheet of a .xls workbook (BIFF5 or BIFF8 inside an OLE2 compound file) and hands
 * its rows to a callback one at a time. XlsFile::read maps the file, and CompoundFile walks its
 * sector tables to pull out the workbook stream. Workbook then parses the stream's global records
 * (version, code page, date base, formats, XFs, sheet list, shared strings) and afterwards the
 * records of one chosen sheet. Cells are gathered by row in a map and handed out in row order once
 * later rows arrive, after a single total-row callback. Malformed or unsupported input is thrown
 * as a Refusal and turned into the error text.
 */
#include "sheets/XlsFile.h"

#include "sheets/SheetDates.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStringDecoder>
#include <cmath>
#include <cstring>

namespace {
// Why the file cannot be read; thrown out of the parsing, caught in XlsFile::read.
struct Refusal
{
    QString text;
};

// Throws a Refusal whose text names the damage `what`; control never returns to the caller.
[[noreturn]] void damaged(const char* what)
{
    throw Refusal{
        QStringLiteral("文件已损坏或不是 .xls 工作簿（%1）").arg(QString::fromUtf8(what))};
}

[[noreturn]] void passwordProtected()
{
    throw Refusal{SheetReader::passwordRefusal()};
}

// Little-endian readers: u16 and u32 assemble bytes lowest first, and f64 rebuilds the 64-bit
// pattern the same way before copying it into a double, so results do not depend on host byte
// order.
quint16 u16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 u32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

double f64(const uchar* p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    double d = 0;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// The compound file (OLE2) holding the workbook: sectors chained by the allocation table,
// small streams in the mini stream. Every index is checked against the file, every chain
// against running in circles.
class CompoundFile
{
public:
    // Parses the header, allocation table and directory at once, so a damaged file throws from
    // here. `data` must stay valid for the object's life because sectors are read from it
    // directly.
    CompoundFile(const uchar* data, qint64 size) : m_data(data), m_size(size) { readHeader(); }

    // The top-level stream of that name (case ignored); null when there is none.
    QByteArray stream(const QString& name)
    {
        // An unknown name gives -1 and then a null array, which XlsFile::read uses to try another
        // stream name.
        const int e = m_topLevel.value(name.toLower(), -1);
        if (e < 0)
            return {};
        const uchar* entry = dirEntry(e);
        const quint32 start = u32(entry + 116);
        // The high size dword is read only for 4096-byte sectors (shift 12); with 512-byte sectors
        // it is ignored.
        const quint64 size =
            u32(entry + 120) | (m_shift == 12 ? quint64(u32(entry + 124)) << 32 : 0);
        // Streams below the header's cutoff live in the mini stream, which is the root entry's own
        // chain and is loaded on first need.
        if (size < m_miniCutoff) {
            if (m_miniStream.isNull())
                m_miniStream = chain(m_rootStart, m_rootSize, false);
            return chain(start, size, true);
        }
        return chain(start, size, false);
    }
    bool contains(const QString& name) const { return m_topLevel.contains(name.toLower()); }

private:
    const uchar* m_data;
    qint64 m_size;
    int m_shift = 9;
    qint64 m_sectorSize = 512;
    quint32 m_miniCutoff = 4096;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    QByteArray m_dir;
    QByteArray m_miniStream;
    quint32 m_rootStart = 0;
    quint64 m_rootSize = 0;
    QHash<QString, int> m_topLevel; // lower-case name -> directory entry

    // Counts the sectors after the header, rounded up: a 1536-byte file with 512-byte sectors
    // gives (1024 + 511) / 512 = 2.
    qint64 sectorCount() const { return (m_size - m_sectorSize + m_sectorSize - 1) / m_sectorSize; }

    // The bytes of sector s that the file holds (the last one may be cut short).
    QByteArrayView sector(quint32 s) const
    {
        // Sector s sits one sector-size past the file start because the header takes the first
        // slot; with 512-byte sectors, sector 0 starts at byte 512.
        const qint64 at = (qint64(s) + 1) * m_sectorSize;
        if (at >= m_size)
            damaged("扇区超出文件末尾");
        return QByteArrayView(m_data + at, qMin(m_sectorSize, m_size - at));
    }

    // Copies `size` bytes of the chain from `start`, following the main table in sector units or
    // the mini table in 64-byte units. The step counter can pass the table size only if the chain
    // loops, so a circular chain is refused instead of spinning.
    QByteArray chain(quint32 start, quint64 size, bool mini)
    {
        const QList<quint32>& table = mini ? m_miniFat : m_fat;
        const qint64 unit = mini ? 64 : m_sectorSize;
        // a stream is never longer than what holds it
        if (size > quint64(mini ? m_miniStream.size() : m_size))
            damaged("数据流比文件还长");
        QByteArray out;
        out.reserve(qsizetype(size));
        quint32 s = start;
        qint64 steps = 0;
        while (quint64(out.size()) < size) {
            if (s >= quint32(table.size()) || ++steps > table.size())
                damaged("数据流的扇区链断裂");
            // The last unit is cut to the stream size: a 700-byte stream with 512-byte sectors
            // takes 512 bytes, then 188.
            const qint64 want = qMin<qint64>(unit, qint64(size) - out.size());
            if (mini) {
                const qint64 at = qint64(s) * 64;
                if (at + want > m_miniStream.size())
                    damaged("小数据流超出其容器");
                out.append(m_miniStream.constData() + at, want);
            } else {
                const QByteArrayView bytes = sector(s);
                if (bytes.size() < want)
                    damaged("文件不完整");
                out.append(bytes.data(), want);
            }
            // The table entry of s names the next sector; an end mark or other high value fails
            // the bound check on the next pass if bytes are still wanted.
            s = table.at(s);
        }
        return out;
    }

    // A chain whose length only its end mark gives (the directory, the mini table).
    QByteArray wholeChain(quint32 start)
    {
        QByteArray out;
        quint32 s = start;
        qint64 steps = 0;
        // 0xFFFFFFFE is the end-of-chain mark; a start equal to it yields an empty array.
        while (s != 0xFFFFFFFE) {
            if (s >= quint32(m_fat.size()) || ++steps > m_fat.size())
                damaged("扇区链断裂");
            const QByteArrayView bytes = sector(s);
            // Whole sectors are appended, so the result is a multiple of the sector size unless
            // the file's last sector is short.
            out.append(bytes.data(), bytes.size());
            s = m_fat.at(s);
        }
        return out;
    }

    const uchar* dirEntry(int i) const
    {
        // Entries are 128 bytes each; callers keep i below m_dir.size() / 128.
        return reinterpret_cast<const uchar*>(m_dir.constData()) + qsizetype(i) * 128;
    }

    // Header fields used: byte-order mark at 0x1C, sector shift at 0x1E, directory start at 0x30,
    // mini-stream cutoff at 0x38, mini-table start at 0x3C, first extra table-list sector at 0x44,
    // and the first 109 table-sector numbers at 0x4C.
    void readHeader()
    {
        if (m_size < 512)
            damaged("比文件头还短");
        const uchar* h = m_data;
        if (u16(h + 0x1C) != 0xFFFE)
            damaged("不是复合文档");
        m_shift = u16(h + 0x1E);
        if (m_shift != 9 && m_shift != 12)
            damaged("未知的扇区大小");
        m_sectorSize = qint64(1) << m_shift;
        m_miniCutoff = u32(h + 0x38);
        const qint64 perSector = m_sectorSize / 4;
        const qint64 sectors = sectorCount();
        // the allocation table's sectors: 109 in the header, the rest in a chain
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = u32(h + 0x4C + 4 * i);
            // Values from 0xFFFFFFFA up are special marks such as free or end of chain, not sector
            // numbers.
            if (s < 0xFFFFFFFA)
                fatSectors << s;
        }
        quint32 difat = u32(h + 0x44);
        qint64 steps = 0;
        // Each extra list sector names perSector - 1 table sectors and ends with the number of the
        // next list sector; the step count is bounded by the file's sector count to stop loops.
        while (difat < 0xFFFFFFFA) {
            if (++steps > sectors)
                damaged("扇区表循环引用");
            const QByteArrayView d = sector(difat);
            if (d.size() < m_sectorSize)
                damaged("文件不完整");
            const uchar* p = reinterpret_cast<const uchar*>(d.data());
            for (qint64 i = 0; i < perSector - 1; ++i) {
                const quint32 s = u32(p + 4 * i);
                if (s < 0xFFFFFFFA)
                    fatSectors << s;
            }
            // the table needs no more sectors than it takes to list every sector of the file
            if (fatSectors.size() > sectors / perSector + 1)
                damaged("扇区表比文件还大");
            difat = u32(p + m_sectorSize - 4);
        }
        // Checked again after the loop because the header's own list can overfill without any
        // extra list sector.
        if (fatSectors.size() > sectors / perSector + 1)
            damaged("扇区表比文件还大");
        for (quint32 s : fatSectors) {
            const QByteArrayView d = sector(s);
            const uchar* p = reinterpret_cast<const uchar*>(d.data());
            // Every whole four-byte entry of each table sector is kept in order, so an index into
            // m_fat is the sector number it describes.
            for (qint64 i = 0; i + 4 <= d.size(); i += 4)
                m_fat << u32(p + i);
        }
        m_dir = wholeChain(u32(h + 0x30));
        if (m_dir.size() < 128)
            damaged("没有目录");
        // A start at or above 0xFFFFFFFA means there is no mini table; it is turned into the end
        // mark so wholeChain returns nothing.
        const QByteArray miniFat =
            wholeChain(u32(h + 0x3C) >= 0xFFFFFFFA ? 0xFFFFFFFE : u32(h + 0x3C));
        for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat << u32(reinterpret_cast<const uchar*>(miniFat.constData()) + i);
        // Entry 0 is the root; its chain is the container of the mini stream.
        const uchar* root = dirEntry(0);
        m_rootStart = u32(root + 116);
        m_rootSize = u32(root + 120);
        // the root's children: a tree through the left, right and child links
        const int entries = int(m_dir.size() / 128);
        QList<bool> seen(entries, false);
        // Only the root's child and, from there, each entry's left and right siblings are
        // followed, never an entry's own child, so only top-level names are collected; `seen`
        // stops links that loop.
        QList<quint32> todo{u32(root + 76)};
        while (!todo.isEmpty()) {
            const quint32 i = todo.takeLast();
            if (i >= quint32(entries) || seen.at(i))
                continue;
            seen[i] = true;
            const uchar* e = dirEntry(int(i));
            // The stored length counts bytes including the two-byte terminator and is clamped to
            // 62 so the read stays inside the 64-byte name field.
            const int nameBytes = qBound(0, int(u16(e + 64)) - 2, 62);
            QString name;
            for (int k = 0; k + 1 < nameBytes; k += 2)
                name += QChar(u16(e + k));
            // Type 2 marks a stream, so storages are skipped; when a name repeats, the first entry
            // found is kept.
            if (e[66] == 2 && !m_topLevel.contains(name.toLower()))
                m_topLevel.insert(name.toLower(), int(i));
            todo << u32(e + 68) << u32(e + 72);
        }
    }
};

// A record and the CONTINUE records after it, read as one run of bytes; a text that crosses
// into a CONTINUE record restarts there with its own flag byte.
class Segments
{
public:
    // Parts are views into the workbook stream, which must outlive this object.
    void add(const uchar* p, qsizetype n) { m_parts << QByteArrayView(p, n); }
    bool atEnd()
    {
        settle();
        return m_part >= m_parts.size();
    }
    // Reads across part boundaries as if the parts were one buffer; running past the last part
    // throws.
    uchar byte()
    {
        settle();
        if (m_part >= m_parts.size())
            damaged("记录提前结束");
        return uchar(m_parts.at(m_part).at(m_at++));
    }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    quint32 dword() { return quint32(word()) | (quint32(word()) << 16); }
    // Skips n bytes that may span several parts, as for the runs and extension data after a BIFF8
    // text.
    void skip(qint64 n)
    {
        while (n > 0) {
            settle();
            if (m_part >= m_parts.size())
                damaged("记录提前结束");
            const qint64 step = qMin<qint64>(n, m_parts.at(m_part).size() - m_at);
            m_at += step;
            n -= step;
        }
    }
    // cch characters, two bytes each when `wide`, else one; `narrow` decodes the one-byte
    // characters (Latin-1 in BIFF8, the code page in BIFF5)
    QString chars(int cch, bool wide, QStringDecoder* narrow)
    {
        QString out;
        QByteArray bytes;
        int left = cch;
        while (left > 0) {
            // When a part runs out mid-text, pending one-byte characters are decoded first, and
            // the next part's first byte then gives the width again (bit 0 set means two bytes per
            // character).
            if (m_part < m_parts.size() && m_at >= m_parts.at(m_part).size()) {
                // the characters go on in the next record, which says their width again
                if (!bytes.isEmpty()) {
                    out += narrow ? narrow->decode(bytes) : QString::fromLatin1(bytes);
                    bytes.clear();
                }
                ++m_part;
                m_at = 0;
                wide = byte() & 1;
                continue;
            }
            if (m_part >= m_parts.size())
                damaged("文本提前结束");
            const QByteArrayView part = m_parts.at(m_part);
            const qint64 unit = wide ? 2 : 1;
            // Takes as many characters as the part still holds whole: with 5 left, wide, and 7
            // bytes remaining, this is min(5, 3) = 3, and the next pass crosses into the next
            // part.
            const qint64 n = qMin<qint64>(left, (part.size() - m_at) / unit);
            // Zero here means only one stray byte of a two-byte character is left at the part's
            // end.
            if (n == 0)
                damaged("只有半个字符");
            const uchar* p = reinterpret_cast<const uchar*>(part.data()) + m_at;
            if (wide) {
                if (!bytes.isEmpty()) {
                    out += narrow ? narrow->decode(bytes) : QString::fromLatin1(bytes);
                    bytes.clear();
                }
                for (qint64 i = 0; i < n; ++i)
                    out += QChar(u16(p + 2 * i));
            } else {
                // One-byte characters are pooled and decoded together, so a multi-byte code-page
                // sequence within a part is decoded as a whole.
                bytes.append(reinterpret_cast<const char*>(p), n);
            }
            m_at += n * unit;
            left -= int(n);
        }
        if (!bytes.isEmpty())
            out += narrow ? narrow->decode(bytes) : QString::fromLatin1(bytes);
        return out;
    }

private:
    // Moves past finished and zero-length parts so byte() and atEnd() see real data.
    void settle()
    {
        while (m_part < m_parts.size() && m_at >= m_parts.at(m_part).size()) {
            ++m_part;
            m_at = 0;
        }
    }
    QList<QByteArrayView> m_parts;
    qsizetype m_part = 0;
    qint64 m_at = 0;
};

// Maps a BIFF error code to its displayed text; an unknown code gives #GETTING_DATA.
QString errorText(uchar code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#GETTING_DATA");
    }
}

// The text encoding of a BIFF5 workbook's one-byte texts, by its code page.
QByteArray codepageName(quint16 cp)
{
    switch (cp) {
    case 936:
        return "GBK";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "windows-949";
    case 10000:
        return "macintosh";
    case 367:
    case 1252:
    case 32768:
    case 32769:
        return "windows-1252";
    default:
        // An unlisted code page from 874 to 1258 maps to windows-<cp>, for example 1251 to
        // windows-1251; anything else falls back to windows-1252.
        return cp >= 874 && cp <= 1258 ? "windows-" + QByteArray::number(cp) : "windows-1252";
    }
}

// SheetRow::isBlank, which lives with the readers this program does not link
bool holdsAnything(const SheetRow& row)
{
    // True as soon as one cell is not blank; a row with no cells counts as blank.
    for (const SheetCell& c : row.cells)
        if (!c.isBlank())
            return true;
    return false;
}

// BIFF record type numbers as they appear in each record's first two bytes.
enum Record : quint16
{
    Formula = 0x0006,
    Eof = 0x000A,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Continue = 0x003C,
    Window1 = 0x003D,
    Codepage = 0x0042,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    Rstring = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Dimensions = 0x0200,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    Bof = 0x0809
};

// Parses one workbook stream: the global records first, then the records of one sheet, pushing
// cells through set() and rows out through flush().
class Workbook
{
public:
    // `stream` is held by reference and must outlive the Workbook; onTotal is called once, before
    // any row, and onRow once for each non-blank row, in row order.
    Workbook(const QByteArray& stream, const std::function<void(quint32)>& onTotal,
             const std::function<void(const SheetRow&)>& onRow)
        : m_s(stream), m_onTotal(onTotal), m_onRow(onRow)
    {
    }

    void read()
    {
        readGlobals();
        // the sheet shown when the workbook was saved; a chart there holds no rows
        int chosen = -1;
        // Window1's active tab is used only when it is in range and is a worksheet; otherwise the
        // first worksheet in sheet order is taken.
        if (m_activeTab >= 0 && m_activeTab < m_sheets.size() && m_sheets.at(m_activeTab).worksheet)
            chosen = m_activeTab;
        for (int i = 0; i < m_sheets.size() && chosen < 0; ++i)
            if (m_sheets.at(i).worksheet)
                chosen = i;
        if (chosen < 0)
            throw Refusal{QStringLiteral("工作簿中没有工作表，只有图表")};
        readSheet(m_sheets.at(chosen).position);
    }

private:
    struct Sheet
    {
        quint32 position = 0;
        bool worksheet = false;
    };

    const QByteArray& m_s;
    std::function<void(quint32)> m_onTotal;
    std::function<void(const SheetRow&)> m_onRow;
    // Offset of the next record header in m_s.
    qint64 m_pos = 0;
    // Set from the BOF version: 0x0600 is BIFF8, 0x0500 BIFF5.
    bool m_biff8 = true;
    // Date serials count from 1904 when DATEMODE holds 1.
    bool m_1904 = false;
    int m_activeTab = -1;
    QStringDecoder m_codepage{"windows-1252"};
    QList<Sheet> m_sheets;
    QString m_strings; // the shared strings, one after the other
    // Entry i is where shared string i begins in m_strings; it ends where string i + 1 begins, or
    // at the end.
    QList<quint32> m_stringStarts;
    QHash<int, QString> m_formats;
    // Whether each XF uses a date format, in the order the XF records appear, so a cell's XF index
    // picks its flag.
    QList<bool> m_dateXf; // by XF index
    // the rows being gathered, and the row after the last one handed out
    QMap<int, SheetRow> m_rows;
    // Rows below this were already handed out; a later cell for one of them is refused.
    int m_flushedBelow = 0;
    qint64 m_pendingChars = 0; // of the rows gathered
    // The row count from DIMENSIONS, sent capped at 65536.
    quint32 m_total = 0;
    bool m_totalSent = false;
    int m_formulaRow = -1; // a formula whose text result follows in a STRING record
    int m_formulaColumn = -1;

    // The record at m_pos: its type and bytes; false at the end of the stream.
    bool record(quint16* type, const uchar** data, quint16* size)
    {
        // Fewer than four bytes left is the normal end of the stream; a header whose length runs
        // past the end is damage.
        if (m_pos + 4 > m_s.size())
            return false;
        const uchar* p = reinterpret_cast<const uchar*>(m_s.constData()) + m_pos;
        *type = u16(p);
        *size = u16(p + 2);
        if (m_pos + 4 + *size > m_s.size())
            damaged("记录超出工作簿的末尾");
        *data = p + 4;
        m_pos += 4 + *size;
        return true;
    }

    // The record just read and the CONTINUE records after it.
    Segments continued(const uchar* data, quint16 size)
    {
        Segments seg;
        seg.add(data, size);
        // Absorbs every CONTINUE record that follows directly and moves m_pos past them, so the
        // main loop never sees them.
        while (m_pos + 4 <= m_s.size()) {
            const uchar* p = reinterpret_cast<const uchar*>(m_s.constData()) + m_pos;
            if (u16(p) != Continue)
                break;
            const quint16 n = u16(p + 2);
            if (m_pos + 4 + n > m_s.size())
                damaged("记录超出工作簿的末尾");
            seg.add(p + 4, n);
            m_pos += 4 + n;
        }
        return seg;
    }

    // A text with its length in one byte (BIFF5) or a BIFF8 short text (length byte, flags).
    QString shortText(Segments& seg)
    {
        const int cch = seg.byte();
        if (!m_biff8)
            return seg.chars(cch, false, &m_codepage);
        // In BIFF8 a flag byte follows the length; only its bit 0 (two-byte characters) is used.
        return seg.chars(cch, seg.byte() & 1, nullptr);
    }

    // A text with its length in two bytes: BIFF8 with flags, runs and extra data after its
    // characters; BIFF5 one-byte characters in the code page.
    QString longText(Segments& seg)
    {
        const int cch = seg.word();
        if (!m_biff8)
            return seg.chars(cch, false, &m_codepage);
        const uchar flags = seg.byte();
        // Flag 0x08 adds a two-byte run count and 0x04 a four-byte extension size; the four-byte
        // runs and the extension are skipped after the characters so the next text starts at the
        // right byte.
        const int runs = (flags & 0x08) ? seg.word() : 0;
        const quint32 extra = (flags & 0x04) ? seg.dword() : 0;
        const QString text = seg.chars(cch, flags & 1, nullptr);
        seg.skip(4 * qint64(runs));
        seg.skip(extra);
        return text;
    }

    void readGlobals()
    {
        quint16 type = 0, size = 0;
        const uchar* d = nullptr;
        if (!record(&type, &d, &size))
            damaged("工作簿数据流是空的");
        // These are BOF types of versions before BIFF5, refused with their own message.
        if (type == 0x0009 || type == 0x0209 || type == 0x0409)
            throw Refusal{SheetReader::oldExcelRefusal()};
        if (type != Bof || size < 4)
            damaged("开头不是工作簿");
        // The first word of BOF is the version.
        m_biff8 = u16(d) == 0x0600;
        if (!m_biff8 && u16(d) != 0x0500)
            damaged("未知的 BIFF 版本");
        while (record(&type, &d, &size)) {
            switch (type) {
            case Eof:
                return;
            case FilePass:
                // passwordProtected never returns, so control does not fall through into Codepage.
                passwordProtected();
            case Codepage:
                // Code pages matter only for BIFF5, since BIFF8 texts carry their own width; a
                // decoder that is not valid leaves the previous one in place.
                if (size >= 2 && !m_biff8) {
                    QStringDecoder decoder(codepageName(u16(d)).constData());
                    if (decoder.isValid())
                        m_codepage = std::move(decoder);
                }
                break;
            case DateMode:
                if (size >= 2)
                    m_1904 = u16(d) == 1;
                break;
            case Window1:
                // Only the first WINDOW1 counts; its active tab index sits at offset 10.
                if (size >= 12 && m_activeTab < 0)
                    m_activeTab = u16(d + 10);
                break;
            case BoundSheet:
                if (size >= 6) {
                    // The first dword is the stream offset of the sheet's BOF; a sheet type byte
                    // of zero marks a worksheet.
                    m_sheets << Sheet{u32(d), d[5] == 0};
                    if (m_sheets.size() > 65536)
                        damaged("工作表太多");
                }
                break;
            case Format:
                if (size >= 3) {
                    const int id = u16(d);
                    Segments seg = continued(d + 2, size - 2);
                    m_formats.insert(id, m_biff8 ? longText(seg) : shortText(seg));
                }
                break;
            case Xf:
                // XF records refer to formats by id, so FORMAT records earlier in the stream are
                // already known here; the list stops growing at 65536 entries.
                if (size >= 4 && m_dateXf.size() < 65536) {
                    const int id = u16(d + 2);
                    m_dateXf << SheetDates::isDateFormat(id, m_formats.value(id));
                }
                break;
            case Sst:
                readSst(d, size);
                break;
            default:
                break;
            }
        }
        // The stream ended before the globals' EOF.
        damaged("工作簿的全局部分没有结束");
    }

    void readSst(const uchar* d, quint16 size)
    {
        Segments seg = continued(d, size);
        // Skips the total use count; the next dword is the number of unique strings, and reading
        // also stops if the data runs out first.
        seg.skip(4);
        const quint32 unique = seg.dword();
        for (quint32 i = 0; i < unique && !seg.atEnd(); ++i) {
            QString text = longText(seg);
            if (text.size() > SheetLimits::MaxCellText)
                text.truncate(SheetLimits::MaxCellText + 1);
            if (m_stringStarts.size() >= SheetLimits::MaxSharedStrings ||
                m_strings.size() + text.size() > SheetLimits::MaxSharedChars)
                throw Refusal{QStringLiteral("工作簿的共享文本超出可读取的上限（最多 %1 百万条、共 "
                                             "%2 百万个字符）；请将工作表另存为 .csv 后再导入")
                                  .arg(SheetLimits::MaxSharedStrings >> 20)
                                  .arg(SheetLimits::MaxSharedChars >> 20)};
            m_stringStarts << quint32(m_strings.size());
            m_strings += text;
        }
    }

    QString sharedString(quint32 i) const
    {
        if (i >= quint32(m_stringStarts.size()))
            damaged("单元格引用了工作簿中没有的文本");
        const qsizetype start = m_stringStarts.at(i);
        // Texts "ab" then "c" give m_strings "abc" and starts [0, 2], so string 1 is mid(2, 1),
        // which is "c".
        const qsizetype end =
            i + 1 < quint32(m_stringStarts.size()) ? m_stringStarts.at(i + 1) : m_strings.size();
        return m_strings.mid(start, end - start);
    }

    SheetCell number(double n, quint16 xf) const
    {
        // Infinities and NaN become a #NUM! error cell.
        if (!std::isfinite(n))
            return SheetCell::errorCell(QStringLiteral("#NUM!"));
        // A number becomes a date only when its XF has a date format and fromSerial accepts the
        // serial; otherwise it falls through to a number.
        if (xf < m_dateXf.size() && m_dateXf.at(xf))
            if (const auto date = SheetDates::fromSerial(n, m_1904))
                return SheetCell::dateCell(*date);
        // Whole values under 1e15 are written as integers, so 100000000000000.0 gives
        // "100000000000000" rather than "1e+14".
        if (n == std::floor(n) && std::fabs(n) < 1e15)
            return SheetCell::numberCell(QString::number(qint64(n)));
        // the shortest text that reads back as the same double
        return SheetCell::numberCell(QString::number(n, 'g', QLocale::FloatingPointShortest));
    }

    // An RK value packs a number in 32 bits. With bit 1 set, the upper 30 bits are a signed
    // integer; with it clear, they are the top of a double whose low 34 bits are zero. Bit 0 set
    // divides by 100, so 402 gives 100 and 403 gives 1.
    static double rk(quint32 v)
    {
        double n = 0;
        if (v & 0x02) {
            n = double(qint32(v) >> 2);
        } else {
            const quint64 bits = quint64(v & 0xFFFFFFFC) << 32;
            std::memcpy(&n, &bits, sizeof n);
        }
        return (v & 0x01) ? n / 100 : n;
    }

    // Hands out, in row order, every gathered row numbered below `below`; the total goes out
    // first, once.
    void flush(int below)
    {
        for (auto it = m_rows.begin(); it != m_rows.end() && it.key() < below;) {
            if (!m_totalSent) {
                m_onTotal(qMin<quint32>(m_total, 65536));
                m_totalSent = true;
            }
            if (holdsAnything(*it))
                m_onRow(*it);
            for (const SheetCell& c : it->cells)
                m_pendingChars -= c.text.size();
            // a row after the ones handed out may still come; one before them may not
            m_flushedBelow = it.key() + 1;
            it = m_rows.erase(it);
        }
    }

    void set(int row, int column, const SheetCell& cell)
    {
        // Column 256 would lie past IV, the last of the 256 columns.
        if (column >= 256)
            damaged("单元格超出第 IV 列");
        // A cell must not go back to a row that was already handed out.
        if (row < m_flushedBelow)
            throw Refusal{
                QStringLiteral("工作表已损坏：第%1行的单元格出现在后面的行之后").arg(row + 1)};
        // Empty cells still pass the order check but take no room.
        if (cell.kind == SheetCell::Kind::Empty)
            return;
        // r.number is one-based; the row's cell list grows to reach the column, leaving blank
        // cells before it.
        SheetRow& r = m_rows[row];
        r.number = row + 1;
        if (r.cells.size() <= column)
            r.cells.resize(column + 1);
        r.cells[column] = cell;
        m_pendingChars += cell.text.size();
        // rows come in order; a few stragglers are waited for, within the cap of a row's text
        if (m_rows.size() > 1024 || m_pendingChars > SheetLimits::MaxRowChars)
            flush(row);
        if (m_pendingChars > SheetLimits::MaxRowChars)
            throw Refusal{QStringLiteral("第%1行超过 %2 百万个字符")
                              .arg(row + 1)
                              .arg(SheetLimits::MaxRowChars >> 20)};
    }

    void readSheet(quint32 position)
    {
        m_pos = position;
        quint16 type = 0, size = 0;
        const uchar* d = nullptr;
        if (!record(&type, &d, &size) || type != Bof)
            damaged("工作表没有从工作簿所说的位置开始");
        // Nested BOF..EOF blocks such as charts are counted, so their records are skipped and
        // their EOF does not end the sheet.
        int depth = 1;
        while (record(&type, &d, &size)) {
            if (type == Bof) {
                ++depth; // a chart or object inside the sheet, up to its own EOF
                continue;
            }
            if (type == Eof) {
                if (--depth == 0) {
                    // End of the sheet: all remaining rows are handed out, and the total is still
                    // sent for a sheet with no cells.
                    flush(SheetLimits::MaxRows + 1);
                    if (!m_totalSent)
                        m_onTotal(qMin<quint32>(m_total, 65536));
                    return;
                }
                continue;
            }
            if (depth > 1)
                continue;
            readCellRecord(type, d, size);
        }
        damaged("工作表没有结束");
    }

    void readCellRecord(quint16 type, const uchar* d, quint16 size)
    {
        // A STRING record carries a formula's text result and is used only right after such a
        // formula; a stray one is ignored.
        if (type == String) {
            if (m_formulaRow < 0)
                return;
            Segments seg = continued(d, size);
            const int row = m_formulaRow;
            m_formulaRow = -1;
            set(row, m_formulaColumn, SheetCell::textCell(longTextOf(seg)));
            return;
        }
        if (type == Dimensions) {
            // DIMENSIONS gives the row after the last used one: a four-byte value at offset 4 in
            // BIFF8, a two-byte value at offset 2 in BIFF5.
            if (m_biff8 && size >= 8)
                m_total = u32(d + 4);
            else if (!m_biff8 && size >= 4)
                m_total = u16(d + 2);
            return;
        }
        // All other cell records start with row, column and XF index.
        if (size < 6)
            return;
        const int row = u16(d);
        const int column = u16(d + 2);
        const quint16 xf = u16(d + 4);
        switch (type) {
        case Number:
            if (size >= 14)
                set(row, column, number(f64(d + 6), xf));
            break;
        case Rk:
            if (size >= 10)
                set(row, column, number(rk(u32(d + 6)), xf));
            break;
        case MulRk: {
            // row, first column, (XF, RK) for each column, last column
            const int count = (size - 6) / 6;
            for (int i = 0; i < count; ++i)
                set(row, u16(d + 2) + i, number(rk(u32(d + 6 + 6 * i)), u16(d + 4 + 6 * i)));
            break;
        }
        case LabelSst:
            if (size >= 10)
                set(row, column, SheetCell::textCell(sharedString(u32(d + 6))));
            break;
        case Label:
        case Rstring: {
            // The text starts after the row, column and XF fields.
            Segments seg = continued(d + 6, size - 6);
            set(row, column, SheetCell::textCell(longTextOf(seg)));
            break;
        }
        case BoolErr:
            if (size >= 8)
                set(row, column,
                    d[7] ? SheetCell::errorCell(errorText(d[6])) : SheetCell::booleanCell(d[6]));
            break;
        case Formula:
            if (size >= 20) {
                // A new formula drops any text result still awaited from an earlier one.
                m_formulaRow = -1;
                const uchar* r = d + 6;
                // The 8-byte result is a double unless its last two bytes are 0xFFFF. Then byte 0
                // gives the kind: 0 for text in the next STRING record, 1 for a boolean, 2 for an
                // error; other kinds set no cell.
                if (u16(r + 6) != 0xFFFF) {
                    set(row, column, number(f64(r), xf));
                } else if (r[0] == 0) {
                    m_formulaRow = row; // the text follows in a STRING record
                    m_formulaColumn = column;
                } else if (r[0] == 1) {
                    set(row, column, SheetCell::booleanCell(r[2]));
                } else if (r[0] == 2) {
                    set(row, column, SheetCell::errorCell(errorText(r[2])));
                }
            }
            break;
        default:
            break;
        }
    }

    // A cell's own text, cut to what a cell may hold
    QString longTextOf(Segments& seg)
    {
        QString t = longText(seg);
        if (t.size() > SheetLimits::MaxCellText)
            t.truncate(SheetLimits::MaxCellText + 1);
        return t;
    }
};
} // namespace

// `error` must point somewhere, because it is written without a check. Returns true once the
// sheet's EOF has been reached and all its rows have been handed out.
bool XlsFile::read(const QString& path, const std::function<void(quint32)>& onTotal,
                   const std::function<void(const SheetRow&)>& onRow, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("文件无法打开：%1").arg(file.errorString());
        return false;
    }
    if (file.size() > MaxFileBytes) {
        *error =
            QStringLiteral(".xls 文件大于 %1 MB；请另存为 .csv 后再导入").arg(MaxFileBytes >> 20);
        return false;
    }
    // An empty file maps to nothing and is refused like one that cannot be mapped.
    const uchar* data = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (!data) {
        *error = QStringLiteral("文件已损坏或不是 .xls 工作簿（无法读取）");
        return false;
    }
    try {
        CompoundFile cf(data, file.size());
        if (cf.contains(QStringLiteral("EncryptedPackage")))
            passwordProtected(); // an .xlsx encrypted with a password
        // BIFF8 names the stream Workbook and BIFF5 names it Book; CompoundFile ignores case.
        QByteArray stream = cf.stream(QStringLiteral("Workbook"));
        if (stream.isNull())
            stream = cf.stream(QStringLiteral("Book"));
        if (stream.isNull())
            throw Refusal{QStringLiteral("文件已损坏或不是 .xls 工作簿（复合文档中没有工作簿）")};
        // The stream is an assembled copy, so the mapping can be released before parsing; Workbook
        // keeps only a reference to `stream`, which lives until the end of this block.
        file.unmap(const_cast<uchar*>(data));
        Workbook(stream, onTotal, onRow).read();
    } catch (const Refusal& r) {
        *error = r.text;
        return false;
    }
    return true;
}
