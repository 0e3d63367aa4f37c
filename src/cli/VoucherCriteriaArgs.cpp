/*
 * Parses one voucher criteria option, setting the matching VoucherCriteria field and taking any
 * value from the front of args.
 */
#include "cli/VoucherCriteriaArgs.h"

#include "base/Clock.h"

bool VoucherCriteriaArgs::take(VoucherCriteria& c, const QString& opt, QStringList& args,
                               bool* taken, QString* why)
{
    *taken = true;
    if (opt == QLatin1String("--cancelled")) {
        c.cancelled = true;
        return true;
    }
    if (opt == QLatin1String("--unsettled")) {
        c.includeUnsettled = true;
        return true;
    }
    // Any other option is left for the caller: taken is false, args is untouched, and true is
    // returned since nothing was wrong.
    if (opt != QLatin1String("--from") && opt != QLatin1String("--to") &&
        opt != QLatin1String("--type") && opt != QLatin1String("--unit")) {
        *taken = false;
        return true;
    }
    if (args.isEmpty()) {
        *why = QStringLiteral("%1 needs a value").arg(opt);
        return false;
    }
    const QString value = args.takeFirst();
    if (opt == QLatin1String("--type")) {
        c.expenseType = value;
    } else if (opt == QLatin1String("--unit")) {
        bool ok = false;
        const qint64 unit = value.toLongLong(&ok);
        // Zero and negative unit numbers are refused, as is text that is not a number.
        if (!ok || unit <= 0) {
            *why = QStringLiteral("--unit needs a unit number, not \"%1\"").arg(value);
            return false;
        }
        c.unit = unit;
    } else {
        // The date must match DateText::DateFormat; an invalid or empty value is refused, and a
        // repeated --from or --to keeps its last date.
        const QDate d = QDate::fromString(value, QString::fromLatin1(DateText::DateFormat));
        if (!d.isValid()) {
            *why = QStringLiteral("%1 needs a date YYYY-MM-DD, not \"%2\"").arg(opt, value);
            return false;
        }
        (opt == QLatin1String("--from") ? c.from : c.to) = d;
    }
    return true;
}
