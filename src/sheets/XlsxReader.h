#pragma once

#include "sheets/SheetReader.h"
#include "sheets/ZipArchive.h"

#include <QStringList>
#include <QXmlStreamReader>

// The active worksheet of an .xlsx file (the one shown when it was saved): the workbook, its shared
// strings and styles are read first; the worksheet's XML is streamed row by row out of the zip.
class XlsxReader : public SheetReader
{
public:
    // False, with error(), when the file is not a readable workbook.
    bool open(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override { return m_sheet ? m_sheet->delivered() : 0; }
    qint64 progressTotal() const override { return m_sheet ? m_sheet->total() : 0; }

private:
    bool readWorkbook(QString* sheetPath);
    bool readSharedStrings(const QString& path);
    void readStyles(const QString& path);
    bool readCell(SheetRow& row, int& column);
    // the text of <si> or <is>: every run, phonetic runs left out
    QString readInlineText(QLatin1String endName);
    bool xmlFailed(const QString& part);

    ZipArchive m_zip;
    std::unique_ptr<ZipMemberDevice> m_sheet;
    QXmlStreamReader m_xml;
    QStringList m_strings;
    QList<bool> m_dateStyles; // by cell style index
    bool m_1904 = false;
    bool m_done = false;
    int m_lastRow = 0;
};
