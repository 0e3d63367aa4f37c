#include "vouchers/VoucherCheck.h"

#include "db/Database.h"
#include "vouchers/AccumulatorSet.h"

#include <QHash>
#include <QMap>

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

using Totals = QHash<QString, Money>; // accumulator column -> amount

void addInto(Totals& totals, const AccumulatorSet& set, const VoucherAmounts& a)
{
    for (const AccumulatorSet::Pair& p : set.pairs())
        totals[p.accumulator] += AccumulatorSet::amountOf(a, p.headerColumn);
}

// What the settled, not cancelled vouchers of the year give each person.
QMap<qint64, Totals> expectedAccumulators(int year)
{
    QMap<qint64, Totals> out;
    QSqlQuery g = OpenQuerySql(
        QStringLiteral("select grbh, fylx, sum(bxfy), sum(ylfy), sum(zffy), sum(ylzf), sum(zff), "
                       "sum(zfje) from zyzz where sfyjs = ? and sfycx = ? and ybnd = ? "
                       "group by grbh, fylx"),
        {Yes, No, year});
    while (g.next()) {
        const VoucherAmounts a{Money::fromStored(g.value(2)), Money::fromStored(g.value(3)),
                               Money::fromStored(g.value(4)), Money::fromStored(g.value(5)),
                               Money::fromStored(g.value(6)), Money::fromStored(g.value(7))};
        addInto(out[g.value(0).toLongLong()], AccumulatorSet::forExpenseType(g.value(1).toString()),
                a);
    }
    g.finish();
    QSqlQuery m = OpenQuerySql(
        QStringLiteral("select grbh, sum(bxfy), sum(ylfy), sum(zffy), sum(ylzf), sum(zff) "
                       "from mzzz where sfyjs = ? and sfycx = ? and ybnd = ? group by grbh"),
        {Yes, No, year});
    while (m.next()) {
        const VoucherAmounts a{Money::fromStored(m.value(1)), Money::fromStored(m.value(2)),
                               Money::fromStored(m.value(3)), Money::fromStored(m.value(4)),
                               Money::fromStored(m.value(5)), Money()};
        addInto(out[m.value(0).toLongLong()], AccumulatorSet::forOutpatientVoucher(), a);
    }
    return out;
}

void checkAccumulators(QStringList& out)
{
    const int year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    QMap<qint64, Totals> expected = expectedAccumulators(year);
    const QStringList& columns = AccumulatorSet::allAccumulators();
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, xm, %1 from grxx order by idbh")
                                   .arg(columns.join(QStringLiteral(", "))));
    while (q.next()) {
        const qint64 person = q.value(0).toLongLong();
        const Totals want = expected.take(person);
        for (int i = 0; i < columns.size(); ++i) {
            const Money stored = Money::fromStored(q.value(2 + i));
            const Money sum = want.value(columns.at(i));
            if (stored != sum)
                out << QStringLiteral("person %1 %2: %3 is %4, the settled vouchers of %5 give %6")
                           .arg(person)
                           .arg(q.value(1).toString(), columns.at(i), stored.toText())
                           .arg(year)
                           .arg(sum.toText());
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        out << QStringLiteral("person %1 has settled vouchers of %2 but is not in grxx")
                   .arg(it.key())
                   .arg(year);
}

void checkOrphanLines(QStringList& out)
{
    // Only fixed table names are joined into the statements.
    for (const auto& [lines, headers] : {std::pair{"zymx", "zyzz"}, std::pair{"mzmx", "mzzz"}}) {
        QSqlQuery q =
            OpenQuerySql(QStringLiteral("select distinct l.lsh from %1 l where not exists "
                                        "(select 1 from %2 h where h.lsh = l.lsh) order by l.lsh")
                             .arg(QLatin1String(lines), QLatin1String(headers)));
        while (q.next())
            out << QStringLiteral("%1 lines of voucher %2 have no header in %3")
                       .arg(QLatin1String(lines))
                       .arg(q.value(0).toLongLong())
                       .arg(QLatin1String(headers));
    }
}

void checkHeaderSums(QStringList& out)
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select h.lsh, h.ylfy, h.zffy, h.ylzf, h.zff, sum(l.ylfy), sum(l.zffy), "
                       "sum(l.ylzf), sum(l.zff) from zyzz h left join zymx l on l.lsh = h.lsh "
                       "where h.sfyjs = ? group by h.lsh, h.ylfy, h.zffy, h.ylzf, h.zff "
                       "order by h.lsh"),
        {Yes});
    const char* const names[] = {"ylfy", "zffy", "ylzf", "zff"};
    while (q.next())
        for (int i = 0; i < 4; ++i) {
            const Money header = Money::fromStored(q.value(1 + i));
            const Money lines = Money::fromStored(q.value(5 + i));
            if (header != lines)
                out << QStringLiteral("zyzz %1: %2 is %3, its lines sum to %4")
                           .arg(q.value(0).toLongLong())
                           .arg(QLatin1String(names[i]), header.toText(), lines.toText());
        }
}

// An outpatient voucher's header holds its lines' sums, except that the cap under the limit
// moves part of the reimbursable cost into the ratio self-pay: bxfy + zff is the lines' sum.
void checkOutpatientHeaderSums(QStringList& out)
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select h.lsh, h.ylfy, h.zffy, h.ylzf, "
                       "coalesce(h.bxfy, 0) + coalesce(h.zff, 0), sum(l.ylfy), sum(l.zffy), "
                       "sum(l.ylzf), coalesce(sum(l.bxfy), 0) + coalesce(sum(l.zff), 0) "
                       "from mzzz h left join mzmx l on l.lsh = h.lsh where h.sfyjs = ? "
                       "group by h.lsh, h.ylfy, h.zffy, h.ylzf, h.bxfy, h.zff order by h.lsh"),
        {Yes});
    const char* const names[] = {"ylfy", "zffy", "ylzf", "bxfy + zff"};
    while (q.next())
        for (int i = 0; i < 4; ++i) {
            const Money header = Money::fromStored(q.value(1 + i));
            const Money lines = Money::fromStored(q.value(5 + i));
            if (header != lines)
                out << QStringLiteral("mzzz %1: %2 is %3, its lines sum to %4")
                           .arg(q.value(0).toLongLong())
                           .arg(QLatin1String(names[i]), header.toText(), lines.toText());
        }
}

void checkCancelledUnsettled(QStringList& out)
{
    for (const char* table : {"zyzz", "mzzz"}) {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select lsh from %1 where sfycx = ? and "
                                                  "coalesce(sfyjs, '') <> ? order by lsh")
                                       .arg(QLatin1String(table)),
                                   {Yes, Yes});
        while (q.next())
            out << QStringLiteral("%1 %2 is cancelled but not settled")
                       .arg(QLatin1String(table))
                       .arg(q.value(0).toLongLong());
    }
}
} // namespace

QStringList VoucherCheck::violations()
{
    QStringList out;
    checkAccumulators(out);
    checkOrphanLines(out);
    checkHeaderSums(out);
    checkOutpatientHeaderSums(out);
    checkCancelledUnsettled(out);
    return out;
}
