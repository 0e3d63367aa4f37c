#pragma once

#include "sheets/SheetReader.h"

#include <QByteArray>
#include <QDataStream>

// What the .xls reader program writes to its output and XlsReader reads back: the sheet's row
// count, the rows that hold anything (only their non-empty cells, with their columns), and an
// end mark carrying the reader's refusal, if any. The reading side trusts nothing: a stream
// that is cut short or malformed is a failed read.
namespace XlsRowStream {
void writeHeader(QDataStream& out);
void writeTotal(QDataStream& out, quint32 total);
void writeRow(QDataStream& out, const SheetRow& row);
// `refusal` empty: the sheet was read whole
void writeEnd(QDataStream& out, const QString& refusal);

// Reads the stream as it arrives, one row at a time.
class Reader
{
public:
    explicit Reader(QIODevice* in);
    enum class Step
    {
        Row,      // `row` holds the next row
        End,      // the end mark: refusal() holds the reader's reason, if any
        More,     // the stream stops here for now: wait for more and call again
        Malformed // not a stream of the reader program, or a broken one
    };
    Step next(SheetRow& row);
    quint32 total() const { return m_total; }
    QString refusal() const { return m_refusal; }

private:
    QDataStream m_in;
    bool m_started = false;
    bool m_broken = false;
    int m_lastRow = 0;
    quint32 m_total = 0;
    QString m_refusal;
};

struct Decoded
{
    bool wellFormed = false; // a whole stream, ending in its end mark
    QString refusal;         // the reader's own reason when it could not read the file
    quint32 total = 0;
    QList<SheetRow> rows;
};
// A whole stream at once.
Decoded decode(const QByteArray& bytes);
} // namespace XlsRowStream
