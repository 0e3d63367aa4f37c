#pragma once

#include "sheets/SheetReader.h"

// The first worksheet of an .xls (BIFF) file, read with libfreexl. Whole and fractional
// numbers are numbers; freexl gives formula and boolean cells no value, so they read empty.
class XlsReader : public SheetReader
{
public:
    ~XlsReader() override;
    bool open(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override { return m_row; }
    qint64 progressTotal() const override { return m_rows; }

private:
    const void* m_handle = nullptr;
    unsigned m_rows = 0;
    unsigned short m_columns = 0;
    unsigned m_row = 0;
};
