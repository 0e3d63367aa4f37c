#pragma once

#include <QByteArray>
#include <QString>

// One member of a zip file (an .xlsx part such as "xl/worksheets/sheet1.xml"), read with
// minizip, the zip library the spreadsheet writer already uses; empty when the file or the
// member cannot be read.
QByteArray ReadZipMember(const QString& zipFile, const QString& member);
