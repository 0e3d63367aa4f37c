#pragma once

#include "sheets/SheetReader.h"

#include <QHash>
#include <QStringList>
#include <optional>

// How the import reads a cell as the kind of value its column holds. Every refusal names the
// column and the value as the sheet shows it: 出生时间 "1961-13-45" 不是日期.
namespace SheetValues {
// A cell read as a value, or the reason it cannot be.
struct Value
{
    QString text; // empty for a blank cell
    QString reason;
    bool ok() const { return reason.isEmpty(); }
};

// A value as a message quotes it: at most SheetLimits::QuotedChars characters, then "…".
QString quoted(const QString& value);

// The cell as the text a person typed, trimmed: number cells as their digits (an ID number
// stored as a number comes back whole, never with an exponent or ".0"; a whole number of more
// than 15 digits that the file no longer holds exactly is refused), date cells as yyyy-MM-dd,
// booleans as TRUE or FALSE.
// An error cell and a text longer than SheetLimits::MaxCellText are refused.
Value text(const SheetCell& cell, const QString& column);
// A date as yyyy-MM-dd, from a date cell or from text such as 2024-03-01, 2024/3/1,
// 2024.03.01, 20240301 or 2024年3月1日 (a time after the date is dropped).
Value date(const SheetCell& cell, const QString& column);
// A decimal number as an integer scaled by 10^scale (rounded half away from zero), in
// `scaled`; the text is the number as the sheet shows it. Percent signs, thousands separators and
// other text are refused.
Value decimal(const SheetCell& cell, const QString& column, int scale, qint64* scaled);

// The columns of the header row by name (surrounding blanks ignored); nothing, with one
// message naming every missing header, when any of `required` is absent.
std::optional<QHash<QString, int>> findHeaders(const SheetRow& header, const QStringList& required,
                                               QString* error);
} // namespace SheetValues
