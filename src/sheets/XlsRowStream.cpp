#include "sheets/XlsRowStream.h"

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

XlsRowStream::Decoded XlsRowStream::decode(const QByteArray& bytes)
{
    Decoded d;
    QDataStream in(bytes);
    in.setVersion(Version);
    quint32 magic = 0;
    in >> magic;
    if (in.status() != QDataStream::Ok || magic != Magic)
        return d;
    int lastRow = 0;
    while (in.status() == QDataStream::Ok) {
        quint8 tag = 0;
        in >> tag;
        if (in.status() != QDataStream::Ok)
            return d;
        if (tag == TotalTag) {
            in >> d.total;
            if (d.total > MaxRows)
                return d;
        } else if (tag == RowTag) {
            qint32 number = 0;
            quint32 filled = 0;
            in >> number >> filled;
            if (in.status() != QDataStream::Ok || number <= lastRow || quint32(number) > MaxRows ||
                filled > MaxColumns)
                return d;
            lastRow = number;
            SheetRow row;
            row.number = number;
            for (quint32 k = 0; k < filled; ++k) {
                quint32 column = 0;
                quint8 kind = 0;
                in >> column >> kind;
                if (in.status() != QDataStream::Ok || column >= MaxColumns ||
                    kind > quint8(SheetCell::Kind::Date) || kind == 0)
                    return d;
                SheetCell cell;
                cell.kind = SheetCell::Kind(kind);
                if (cell.kind == SheetCell::Kind::Date)
                    in >> cell.date;
                else
                    in >> cell.text;
                if (in.status() != QDataStream::Ok)
                    return d;
                if (row.cells.size() <= qsizetype(column))
                    row.cells.resize(column + 1);
                row.cells[column] = cell;
            }
            d.rows.append(row);
        } else if (tag == EndTag) {
            in >> d.refusal;
            d.wellFormed = in.status() == QDataStream::Ok && in.atEnd();
            return d;
        } else {
            return d;
        }
    }
    return d;
}
