#include "sheets/SheetDates.h"

#include <cmath>

std::optional<QDateTime> SheetDates::fromSerial(double serial, bool system1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // past 9999-12-31
        return std::nullopt;
    double days = std::floor(serial);
    // the time of day to the nearest second
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate base;
    if (system1904) {
        base = QDate(1904, 1, 1);
    } else {
        base = QDate(1899, 12, 30);
        if (days < 61) // before the phantom 1900-02-29 (serial 60 is read as 1 March)
            days += 1;
    }
    // a sheet's moments carry no time zone: kept as UTC, no daylight-saving rule can move them
    return QDateTime(base.addDays(qint64(days)), QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

bool SheetDates::isDateFormat(int id, const QString& code)
{
    if (code.isEmpty())
        return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
               (id >= 50 && id <= 58);
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    bool inQuote = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (inQuote) {
            if (c == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            inQuote = true;
            continue;
        case '\\':
        case '_':
        case '*':
            ++i; // the next character is shown as it is, or is padding
            continue;
        case '[': {
            const int end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return false;
            // [h], [mm], [ss]: elapsed time; anything else is a colour, locale or condition
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() &&
                (inner.at(0) == QLatin1Char('h') || inner.at(0) == QLatin1Char('m') ||
                 inner.at(0) == QLatin1Char('s')) &&
                inner.count(inner.at(0)) == inner.size())
                return true;
            i = end;
            continue;
        }
        case ';':
            return false; // only the first section decides
        default:
            break;
        }
        switch (c.toLower().unicode()) {
        case 'd':
        case 'm':
        case 'y':
        case 'h':
        case 's':
            return true;
        default:
            break;
        }
    }
    return false;
}
