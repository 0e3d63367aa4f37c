/*
 * Looks in the database for an earlier voucher that a claim may repeat. It first compares headers:
 * person, hospital, a one-day window on the visit column and, on general vouchers, the expense
 * type. If that finds nothing, it compares the claim's lines with each candidate's lines as sorted
 * lists of tuples. find fills a DuplicateClaim with the match's date, settled flag and line cost,
 * and text turns it into the warning.
 */
#include "vouchers/DuplicateClaim.h"

#include "base/Clock.h"
#include "db/Database.h"

#include <algorithm>
#include <tuple>

namespace {
const QString No = QStringLiteral("否");

// A line as the comparison sees it: item name, size (gg), form (jx), price (stored), quantity.
using Line = std::tuple<QString, QString, QString, qint64, qint64>;

Line lineOf(const QSqlQuery& q, int first)
{
    // Reads five columns starting at `first`. The strings are trimmed so that padding cannot
    // defeat the comparison, and the price is taken as its stored integer.
    return {q.value(first).toString().trimmed(), q.value(first + 1).toString().trimmed(),
            q.value(first + 2).toString().trimmed(), q.value(first + 3).toLongLong(),
            q.value(first + 4).toLongLong()};
}

QList<Line> linesOf(const VoucherKindTraits& kind, qint64 lsh)
{
    QList<Line> lines;
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select xmmc, gg, jx, dj, sl from %1 where lsh = ?").arg(kind.lineTable),
        {lsh});
    while (q.next())
        lines << lineOf(q, 0);
    // Sorted so that two vouchers with the same lines in a different order compare equal.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lowest serial number among the person's other vouchers in force whose lines are `own`.
qint64 sameLines(const VoucherKindTraits& kind, const DuplicateClaims::Probe& p,
                 const QList<Line>& own)
{
    // own is never empty here, because find checks it. Its smallest line narrows the candidates to
    // vouchers that hold a line with the same item, price and quantity.
    const Line& first = own.first();
    QSqlQuery q =
        OpenQuerySql(DuplicateClaims::linesSql(kind), {p.person, No, p.own, std::get<0>(first),
                                                       std::get<3>(first), std::get<4>(first)});
    qint64 current = 0;
    QList<Line> lines;
    auto matches = [&] {
        std::sort(lines.begin(), lines.end());
        // current is 0 only before the first row, so the empty starting list never counts as a
        // match.
        return current != 0 && lines == own;
    };
    // the rows come by serial number: each candidate's lines are compared when it is complete
    while (q.next()) {
        const qint64 lsh = q.value(0).toLongLong();
        if (lsh != current) {
            // A new serial number means the previous candidate is complete, so it is compared
            // before its lines are cleared. Rows come in ascending serial order, so the first
            // match has the lowest number.
            if (matches())
                return current;
            current = lsh;
            lines.clear();
        }
        lines << lineOf(q, 1);
    }
    // The last candidate has no following row to close it, so it is compared here.
    return matches() ? current : 0;
}
} // namespace

QString DuplicateClaim::text(const VoucherKindTraits& kind) const
{
    // %1 takes the serial number. The multi-argument arg then fills %2 to %7 in order: kind name,
    // date label, date, amount, settled state and what matched.
    return QStringLiteral("可能重复报销：流水号 %1 的%2（%3 %4，医疗费用 %5，%6）与本单的%7相同")
        .arg(lsh)
        .arg(kind.name, kind.dateLabel, DateText::fromDate(date), kind.amountText(amount),
             settled ? QStringLiteral("已结算") : QStringLiteral("未结算"),
             sameLines        ? QStringLiteral("明细（项目、单价和数量）")
             : kind.general() ? QStringLiteral("费用类型、医院和") + kind.dateLabel
                              : QStringLiteral("医院和") + kind.dateLabel);
}

QString DuplicateClaims::headerSql(const VoucherKindTraits& kind)
{
    // min(lsh) is null when no voucher matches, which the caller reads as 0. %2 is the visit
    // column, used for both bounds of the half-open day range.
    return QStringLiteral("select min(lsh) from %1 where grbh = ? and %2 >= ? and %2 < ? and "
                          "sfycx = ? and lsh <> ? and yymc = ?%3")
        .arg(kind.headerTable, kind.visitColumn,
             kind.general() ? QStringLiteral(" and fylx = ?") : QString());
}

QString DuplicateClaims::linesSql(const VoucherKindTraits& kind)
{
    return QStringLiteral("select l.lsh, l.xmmc, l.gg, l.jx, l.dj, l.sl from %2 l where l.lsh in "
                          "(select h.lsh from %1 h where h.grbh = ? and h.sfycx = ? and "
                          "h.lsh <> ? and exists (select 1 from %2 f where f.lsh = h.lsh and "
                          "f.xmmc = ? and f.dj = ? and f.sl = ?)) order by l.lsh")
        .arg(kind.headerTable, kind.lineTable);
}

std::optional<DuplicateClaim> DuplicateClaims::find(const VoucherKindTraits& kind, const Probe& p,
                                                    bool compareLines)
{
    DuplicateClaim d;
    // The header comparison runs only with a valid date and a non-blank hospital.
    if (p.date.isValid() && !p.hospital.trimmed().isEmpty()) {
        // the expense date as stored, with or without a time
        QVariantList values = {
            p.person, DateText::fromDate(p.date), DateText::fromDate(p.date.addDays(1)), No,
            p.own,    p.hospital.trimmed()};
        // The values follow the placeholders of headerSql in order. The start of the day and the
        // start of the next day bound the date, so a stored value with a time on that day still
        // matches.
        if (kind.general())
            values << p.expenseType;
        d.lsh = QueryScalar(headerSql(kind), values).toLongLong();
    }
    // Lines are compared only when the header comparison found nothing, the caller asks for it,
    // and the claim's own voucher already exists.
    if (d.lsh == 0 && compareLines && p.own > 0) {
        const QList<Line> own = linesOf(kind, p.own);
        if (!own.isEmpty()) {
            d.lsh = sameLines(kind, p, own);
            // Set even when sameLines finds nothing; d.lsh then stays 0 and nullopt is returned.
            d.sameLines = true;
        }
    }
    if (d.lsh == 0)
        return std::nullopt;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select %1, sfyjs from %2 where lsh = ?")
                                   .arg(kind.visitColumn, kind.headerTable),
                               {d.lsh});
    if (q.next()) {
        // Only the first ten characters are parsed, which drops any time part.
        d.date = QDate::fromString(q.value(0).toString().left(10),
                                   QString::fromLatin1(DateText::DateFormat));
        d.settled = q.value(1).toString().trimmed() == QStringLiteral("是");
    }
    // The query is finished before the sum query runs.
    q.finish();
    d.amount = Money::fromStored(QueryScalar(
        QStringLiteral("select sum(ylfy) from %1 where lsh = ?").arg(kind.lineTable), {d.lsh}));
    return d;
}
