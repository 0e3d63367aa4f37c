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

struct Decoded
{
    bool wellFormed = false; // a whole stream, ending in its end mark
    QString refusal;         // the reader's own reason when it could not read the file
    quint32 total = 0;
    QList<SheetRow> rows;
};
Decoded decode(const QByteArray& bytes);
} // namespace XlsRowStream
