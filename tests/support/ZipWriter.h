#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Writes a zip file of the given members (name, content), deflated, with minizip; for
// hand-made .xlsx files holding what a spreadsheet program would not write. False on failure.
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& members);

// A minimal .xlsx of one sheet: the sheet's <sheetData> content, and optionally the shared
// strings' <si> items, the styles' <numFmts>/<cellXfs> content and the 1904 date system.
struct XlsxParts
{
    QByteArray sheetData;
    QByteArray sharedStrings; // the <si> elements; no part when empty
    QByteArray numFmts;       // the <numFmt> elements
    QByteArray cellXfs;       // the <xf> elements; no styles part when empty
    bool date1904 = false;
};
QList<QPair<QString, QByteArray>> XlsxMembers(const XlsxParts& parts);
