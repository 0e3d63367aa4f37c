/*
 * Writes and reads the pipe format shared by the .xls reader program and XlsReader: a magic
 * number, then tagged records (a total, rows, one end mark), all through QDataStream at one fixed
 * version. The writer calls writeHeader first, then writeTotal, writeRow once per row, and
 * writeEnd last. Reader::next reads each record inside a QDataStream transaction, so a record that
 * has only partly arrived is rolled back and tried again. It checks every row number, count,
 * column and kind against the .xls limits before it builds a row.
 */
#include "sheets/XlsRowStream.h"

#include <QBuffer>

namespace {
constexpr quint32 Magic = 0x51584C31; // "QXL1"
constexpr auto Version = QDataStream::Qt_6_0;
enum Tag : quint8
{
    TotalTag = 'T',
    RowTag = 'R',
    EndTag = 'E'
};
// an .xls sheet has at most 65 536 rows and 256 columns
constexpr quint32 MaxRows = 65536;
constexpr quint32 MaxColumns = 256;
} // namespace

// Reader's constructor sets this same version; the two ends must agree on it.
void XlsRowStream::writeHeader(QDataStream& out)
{
    out.setVersion(Version);
    out << Magic;
}

void XlsRowStream::writeTotal(QDataStream& out, quint32 total)
{
    out << quint8(TotalTag) << total;
}

void XlsRowStream::writeRow(QDataStream& out, const SheetRow& row)
{
    // The count of non-empty cells goes first, so the reader knows how many column/kind/value
    // groups follow: for cells [text, empty, number] it writes 2, then groups for columns 0 and 2.
    quint32 filled = 0;
    for (const SheetCell& c : row.cells)
        filled += c.kind != SheetCell::Kind::Empty;
    out << quint8(RowTag) << qint32(row.number) << filled;
    for (int i = 0; i < row.cells.size(); ++i) {
        const SheetCell& c = row.cells.at(i);
        if (c.kind == SheetCell::Kind::Empty)
            continue;
        out << quint32(i) << quint8(c.kind);
        if (c.kind == SheetCell::Kind::Date)
            out << c.date;
        else
            out << c.text;
    }
}

void XlsRowStream::writeEnd(QDataStream& out, const QString& refusal)
{
    out << quint8(EndTag) << refusal;
}

XlsRowStream::Reader::Reader(QIODevice* in) : m_in(in)
{
    m_in.setVersion(Version);
}

XlsRowStream::Reader::Step XlsRowStream::Reader::next(SheetRow& row)
{
    // Once broken, the reader stays broken, and later calls return Malformed without reading.
    auto broken = [this] {
        m_broken = true;
        return Step::Malformed;
    };
    if (m_broken)
        return Step::Malformed;
    while (true) {
        // a piece read only in part is read again once more of it has come
        m_in.startTransaction();
        if (!m_started) {
            quint32 magic = 0;
            m_in >> magic;
            if (!m_in.commitTransaction())
                return Step::More;
            if (magic != Magic)
                return broken();
            m_started = true;
            continue;
        }
        // When the tag itself has not arrived yet, tag stays 0 and reaches the unknown-tag branch,
        // where the failed commit turns it into More rather than Malformed.
        quint8 tag = 0;
        m_in >> tag;
        if (tag == TotalTag) {
            quint32 total = 0;
            m_in >> total;
            if (!m_in.commitTransaction())
                return Step::More;
            if (total > MaxRows)
                return broken();
            m_total = total;
            continue;
        }
        if (tag == EndTag) {
            QString refusal;
            m_in >> refusal;
            if (!m_in.commitTransaction())
                return Step::More;
            m_refusal = refusal;
            return Step::End;
        }
        if (tag != RowTag) {
            if (!m_in.commitTransaction())
                return Step::More;
            return broken();
        }
        qint32 number = 0;
        quint32 filled = 0;
        m_in >> number >> filled;
        // The limits are checked only once the fields have fully arrived; row numbers must rise
        // strictly, so a repeated or backward row is malformed.
        if (m_in.status() == QDataStream::Ok &&
            (number <= m_lastRow || quint32(number) > MaxRows || filled > MaxColumns)) {
            m_in.abortTransaction();
            return broken();
        }
        SheetRow r;
        r.number = number;
        for (quint32 k = 0; k < filled && m_in.status() == QDataStream::Ok; ++k) {
            quint32 column = 0;
            quint8 kind = 0;
            m_in >> column >> kind;
            if (m_in.status() != QDataStream::Ok)
                break;
            // Kind 0 is refused, and so is any value past Error.
            if (column >= MaxColumns || kind > quint8(SheetCell::Kind::Error) || kind == 0) {
                m_in.abortTransaction();
                return broken();
            }
            SheetCell cell;
            cell.kind = SheetCell::Kind(kind);
            if (cell.kind == SheetCell::Kind::Date)
                m_in >> cell.date;
            else
                m_in >> cell.text;
            if (r.cells.size() <= qsizetype(column))
                r.cells.resize(column + 1);
            r.cells[column] = cell;
        }
        // A failed commit means a record cut short, unless QDataStream flagged the data as
        // corrupt.
        if (!m_in.commitTransaction())
            return m_in.status() == QDataStream::ReadCorruptData ? broken() : Step::More;
        // Updated only after the commit, so a record replayed after More is not rejected against
        // its own number.
        m_lastRow = number;
        row = r;
        return Step::Row;
    }
}

XlsRowStream::Decoded XlsRowStream::decode(const QByteArray& bytes)
{
    // More on a whole buffer means the bytes ran out, so wellFormed stays false; bytes left after
    // the end mark also leave it false. total is kept in every case.
    Decoded d;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Reader reader(&buffer);
    SheetRow row;
    while (true) {
        const Reader::Step step = reader.next(row);
        if (step == Reader::Step::Row) {
            d.rows.append(row);
            continue;
        }
        if (step == Reader::Step::End) {
            d.wellFormed = buffer.atEnd();
            d.refusal = reader.refusal();
        }
        d.total = reader.total();
        return d;
    }
}
