#pragma once

#include "sheets/SheetReader.h"
#include "sheets/XmlGuard.h"
#include "sheets/ZipArchive.h"

#include <QFile>
#include <QXmlStreamReader>

// The active table of an OpenDocument spreadsheet (the first when the file keeps no view
// settings), streamed out of content.xml of an .ods or out of a flat .fods file, which holds
// the same XML.
// Repeated rows and cells are expanded; the empty ones that fill a sheet to its end are not.
class OdsReader : public SheetReader
{
public:
    bool open(const QString& path);
    bool openFlat(const QString& path);
    bool next(SheetRow& row) override;
    qint64 progressDone() const override;
    qint64 progressTotal() const override;

private:
    bool readRow(SheetRow& row);
    QString readCellText();
    bool damaged();

    ZipArchive m_zip;
    std::unique_ptr<ZipMemberDevice> m_content;
    QFile m_flat;
    std::unique_ptr<XmlGuard> m_guard;
    QXmlStreamReader m_xml;
    QString m_activeTable;
    bool m_inTable = false;
    bool m_done = false;
    int m_rowNumber = 0; // sheet rows passed
    SheetRow m_repeated; // a row that repeats, and how many times more it is given
    int m_repeatLeft = 0;
};
