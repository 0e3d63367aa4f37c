#pragma once

#include "sheets/SheetReader.h"

#include <QFile>
#include <QStringDecoder>

// Separated text: UTF-8 with or without a byte order mark, UTF-16 (little or big endian) with
// one, or GBK (GB18030) when the text is not valid UTF-8 and reads as Chinese text; any other
// text is refused with the reason, never decoded into nonsense. The separator is the comma,
// semicolon, tab or bar that the first record holds most often outside quotes, or the one a
// first line "sep=;" names (as Excel writes it; that line is not a row). Quoted fields may hold
// separators, doubled quotes and line breaks. Reading takes time in proportion to the file.
class CsvReader : public SheetReader
{
public:
    bool open(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override { return m_file.pos(); }
    qint64 progressTotal() const override { return m_size; }
    // The encoding found: "UTF-8", "UTF-16LE", "UTF-16BE" or "GB18030".
    QString encoding() const { return m_encoding; }
    QChar separator() const { return m_separator; }

private:
    enum class Parse
    {
        Row,
        NeedMore,
        Unclosed,
        TooLarge
    };
    // Why the bytes are not text of a known encoding; empty when they are.
    QString probeEncoding();
    Parse parse();
    bool findSeparator();
    bool fill();

    QFile m_file;
    qint64 m_size = 0;
    qint64 m_start = 0; // after a byte order mark
    QString m_encoding;
    QStringDecoder m_decoder;
    QString m_buffer;
    qsizetype m_scan = 0; // where parsing goes on in m_buffer
    bool m_eof = false;
    QChar m_separator = QLatin1Char(',');
    bool m_separatorKnown = false;
    int m_record = 0;
    // the record being parsed, kept when the buffer runs dry in the middle of it
    QStringList m_fields;
    QString m_field;
    qint64 m_rowChars = 0;
    bool m_quoted = false;
    bool m_inQuotes = false;
    bool m_started = false; // anything of the record seen
};
