#pragma once

#include "sheets/SheetReader.h"

// The first worksheet of an .xls (BIFF) file. libfreexl, which reads the format, reads past
// its own buffers on some damaged files, so it runs in a separate program (quenlo-xls-reader,
// beside this program or in ../libexec/quenlo/): whatever a file does to that program, this one
// only sees a failed read.
class XlsReader : public SheetReader
{
public:
    bool open(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override { return m_next; }
    qint64 progressTotal() const override { return m_rows.size(); }

    // The reader program's path; empty when it cannot be found.
    static QString readerProgram();

private:
    QList<SheetRow> m_rows;
    qsizetype m_next = 0;
};
