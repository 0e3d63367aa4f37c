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

using YearTotals = QMap<int, QMap<qint64, Totals>>; // year -> person -> accumulators

// What the settled, not cancelled vouchers give each person in each year.
YearTotals expectedAccumulators()
{
    YearTotals out;
    const QVariantList values{Yes, No};
    QSqlQuery g = OpenQuerySql(
        QStringLiteral("select ybnd, grbh, fylx, sum(bxfy), sum(ylfy), sum(zffy), sum(ylzf), "
                       "sum(zff), sum(zfje) from zyzz where sfyjs = ? and sfycx = ? "
                       "group by ybnd, grbh, fylx"),
        values);
    while (g.next()) {
        const VoucherAmounts a{Money::fromStored(g.value(3)), Money::fromStored(g.value(4)),
                               Money::fromStored(g.value(5)), Money::fromStored(g.value(6)),
                               Money::fromStored(g.value(7)), Money::fromStored(g.value(8))};
        addInto(out[g.value(0).toInt()][g.value(1).toLongLong()],
                AccumulatorSet::forExpenseType(g.value(2).toString()), a);
    }
    g.finish();
    QSqlQuery m = OpenQuerySql(
        QStringLiteral("select ybnd, grbh, sum(bxfy), sum(ylfy), sum(zffy), sum(ylzf), sum(zff) "
                       "from mzzz where sfyjs = ? and sfycx = ? group by ybnd, grbh"),
        values);
    while (m.next()) {
        const VoucherAmounts a{Money::fromStored(m.value(2)), Money::fromStored(m.value(3)),
                               Money::fromStored(m.value(4)), Money::fromStored(m.value(5)),
                               Money::fromStored(m.value(6)), Money()};
        addInto(out[m.value(0).toInt()][m.value(1).toLongLong()],
                AccumulatorSet::forOutpatientVoucher(), a);
    }
    return out;
}

// Compares the accumulators of `table` (grxx, or grxx_bak for the years archived) with what the
// vouchers give, and names what has no counterpart.
void compareAccumulators(QStringList& out, const QString& table, int year,
                         QMap<qint64, Totals> expected, QSqlQuery& q)
{
    const QStringList& columns = AccumulatorSet::allAccumulators();
    const QString prefix = table == QLatin1String("grxx") ? QString() : table + u' ';
    while (q.next()) {
        const qint64 person = q.value(0).toLongLong();
        const Totals want = expected.take(person);
        for (int i = 0; i < columns.size(); ++i) {
            const Money stored = Money::fromStored(q.value(2 + i));
            const Money sum = want.value(columns.at(i));
            if (stored != sum)
                out << QStringLiteral("%1person %2 %3: %4 is %5, the settled vouchers of %6 give "
                                      "%7")
                           .arg(prefix)
                           .arg(person)
                           .arg(q.value(1).toString(), columns.at(i), stored.toText())
                           .arg(year)
                           .arg(sum.toText());
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        out << QStringLiteral("person %1 has settled vouchers of %2 but is not in %3")
                   .arg(it.key())
                   .arg(year)
                   .arg(table);
}

void checkAccumulators(QStringList& out, int year, const YearTotals& expected)
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, xm, %1 from grxx order by idbh")
                                   .arg(AccumulatorSet::allAccumulators().join(u", ")));
    compareAccumulators(out, QStringLiteral("grxx"), year, expected.value(year), q);
}

// Every year closed holds, per person, what that year's vouchers in force gave; no voucher in
// force belongs to a year after the current one.
void checkArchive(QStringList& out, int current, const YearTotals& expected)
{
    QList<int> years;
    QSqlQuery y = OpenQuerySql(QStringLiteral("select distinct xtnd from grxx_bak order by xtnd"));
    while (y.next())
        years << y.value(0).toInt();
    y.finish();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (it.key() > current)
            out << QStringLiteral("settled vouchers of %1 are in force, after the current year %2")
                       .arg(it.key())
                       .arg(current);
        else if (it.key() < current && !years.contains(it.key()))
            out << QStringLiteral("settled vouchers of %1 are in force, but %1 has no archive "
                                  "in grxx_bak")
                       .arg(it.key());
    for (const int year : years) {
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select idbh, xm, %1 from grxx_bak where xtnd = ? order by idbh")
                .arg(AccumulatorSet::allAccumulators().join(u", ")),
            {year});
        compareAccumulators(out, QStringLiteral("grxx_bak %1").arg(year), year,
                            expected.value(year), q);
    }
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
    // one moment of the database, whatever clerks commit meanwhile
    Transaction snapshot(Database::TransactionKind::Snapshot);
    const int year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    const YearTotals expected = expectedAccumulators();
    checkAccumulators(out, year, expected);
    checkArchive(out, year, expected);
    checkOrphanLines(out);
    checkHeaderSums(out);
    checkOutpatientHeaderSums(out);
    checkCancelledUnsettled(out);
    snapshot.commit();
    return out;
}
