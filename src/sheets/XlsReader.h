#pragma once

#include "sheets/SheetReader.h"
#include "sheets/XlsRowStream.h"

#include <QProcess>

// The active worksheet of an .xls (BIFF) file, read by a separate program
// (quenlo-xls-reader, beside this program or in ../libexec/quenlo/) and handed over row by row
// through a pipe as the import asks for them: whatever a damaged file does to that program,
// this one only sees a failed read, and never holds more than one row of it.
class XlsReader : public SheetReader
{
public:
    ~XlsReader() override;
    bool open(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override { return m_lastRow; }
    qint64 progressTotal() const override { return m_stream ? m_stream->total() : 0; }

    // The reader program's path; empty when it cannot be found.
    static QString readerProgram();

private:
    // The next row or the end of the stream, waiting for the reader program.
    XlsRowStream::Reader::Step step(SheetRow& row);
    bool stopped();
    // After the end mark: true when the reader ended well and read the sheet whole.
    bool finished();

    QProcess m_reader;
    std::unique_ptr<XlsRowStream::Reader> m_stream;
    SheetRow m_ahead; // the first row, read while opening
    bool m_hasAhead = false;
    bool m_ended = false;
    int m_lastRow = 0;
};
