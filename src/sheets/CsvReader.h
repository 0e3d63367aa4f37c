#pragma once

#include "sheets/SheetReader.h"

#include <QFile>
#include <QStringDecoder>

// Comma-separated text: UTF-8 with or without a byte order mark, or GBK (GB18030) when the
// text is not valid UTF-8. Quoted fields may hold separators, doubled quotes and line breaks.
// A file whose first line holds tabs and no commas is read as tab-separated.
class CsvReader : public SheetReader
{
public:
    bool open(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override { return m_file.pos(); }
    qint64 progressTotal() const override { return m_size; }
    // The encoding found: "UTF-8" or "GB18030".
    QString encoding() const { return m_encoding; }

private:
    enum class Parse
    {
        Row,
        NeedMore,
        Unclosed
    };
    Parse parse(QStringList& fields);
    bool fill();

    QFile m_file;
    qint64 m_size = 0;
    QString m_encoding;
    QStringDecoder m_decoder;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    QChar m_separator = QLatin1Char(',');
    bool m_separatorKnown = false;
    int m_record = 0;
};
