#pragma once

#include "sheets/SheetReader.h"
#include "sheets/XmlGuard.h"
#include "sheets/ZipArchive.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <functional>

// The active worksheet of an .xlsx file (the one shown when it was saved; the first worksheet
// when that is a chart): the workbook, its shared strings and styles are read first; the
// worksheet's XML is streamed row by row out of the zip. Elements count only in the
// spreadsheet namespace (an extension's <x15:workbookPr> is not the workbook's), and a part
// named outside the package is never followed.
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
    // Streams a part through the XML guard; false, with error(), when it is damaged.
    bool readPart(const QString& path, const std::function<void(QXmlStreamReader&)>& read);
    bool readSharedStrings(const QString& path);
    bool readStyles(const QString& path);
    bool readCell(SheetRow& row, int& column);
    // the text of <si> or <is>: every run, phonetic runs left out
    QString readInlineText(QXmlStreamReader& xml, QLatin1String endName);
    QString sharedString(qsizetype i) const;
    bool sheetFailed();

    ZipArchive m_zip;
    std::unique_ptr<ZipMemberDevice> m_sheet;
    std::unique_ptr<XmlGuard> m_guard;
    QXmlStreamReader m_xml;
    // every shared string in one text, each starting at its offset
    QString m_strings;
    QList<quint32> m_stringStarts;
    QList<bool> m_dateStyles; // by cell style index
    bool m_1904 = false;
    bool m_done = false;
    int m_lastRow = 0;
    qint64 m_rowChars = 0; // of the row being read
};
