#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Spreadsheet date serial numbers and number formats.
namespace SheetDates {
// The moment a serial number stands for: days since 1899-12-30 in the 1900 system (which
// counts a 29 February 1900 that never was, so serials below 61 are one day late) or since
// 1904-01-01 in the 1904 system. Nothing for a negative or absurd serial.
std::optional<QDateTime> fromSerial(double serial, bool system1904);
// Whether a number format shows a date or time: a format code (when the file gives one)
// holding day, month, year, hour or second fields outside its quoted texts, escapes and
// bracketed colours and locales; without a code, the built-in ids 14-22, 27-36, 45-47, 50-58.
bool isDateFormat(int numFmtId, const QString& code);
} // namespace SheetDates
