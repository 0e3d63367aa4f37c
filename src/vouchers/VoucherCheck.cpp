/*
 * Checks the stored vouchers against the accumulators and totals derived from them, and rebuilds
 * the derived summaries. violations() opens one snapshot and reads the current year from gdxtcs.
 * It then computes, once and from the settled, uncancelled headers of both kinds, the accumulator
 * totals per year and person. That map feeds both the current-year comparison against grxx and the
 * per-year comparisons against grxx_bak. The remaining checks query the tables directly, and every
 * check appends one text line per mismatch to a shared list. repairTotals() counts the summary and
 * name-index differences, then rebuilds both inside one transaction.
 */
#include "vouchers/VoucherCheck.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/NameIndex.h"
#include "db/Summary.h"
#include "vouchers/AccumulatorSet.h"
#include "vouchers/VoucherKind.h"

#include <QHash>
#include <QMap>

namespace {
// The stored flag values; sfyjs and sfycx are compared against these texts, bound as query values.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

using Totals = QHash<QString, Money>; // accumulator column -> amount

// Adds each header amount the set pairs with an accumulator into that accumulator's total; pairs
// naming the same accumulator add up, and a total starts at a default Money when first touched.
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
    for (const VoucherKind kind : {VoucherKind::General, VoucherKind::Outpatient}) {
        // a general voucher's set follows its expense type; an outpatient one has no zfje
        const VoucherKindTraits& k = Traits(kind);
        // Groups by year and person, and for general vouchers also by expense type, since the type
        // picks the accumulator set; outpatient rows carry '' as type and 0 as zfje so both kinds
        // share one column layout. Example: a person with 2023 vouchers of two expense types
        // yields two rows, each added through its own type's set into the same person entry.
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select ybnd, grbh, %1, sum(bxfy), sum(ylfy), sum(zffy), sum(ylzf), "
                           "sum(zff), %2 from %3 where sfyjs = ? and sfycx = ? "
                           "group by ybnd, grbh%4")
                .arg(k.general() ? QStringLiteral("fylx") : QStringLiteral("''"),
                     k.general() ? QStringLiteral("sum(zfje)") : QStringLiteral("0"), k.headerTable,
                     k.general() ? QStringLiteral(", fylx") : QString()),
            values);
        while (q.next()) {
            const VoucherAmounts a{Money::fromStored(q.value(3)), Money::fromStored(q.value(4)),
                                   Money::fromStored(q.value(5)), Money::fromStored(q.value(6)),
                                   Money::fromStored(q.value(7)), Money::fromStored(q.value(8))};
            // Columns 3 to 8 are the six sums in the order VoucherAmounts takes them; out[]
            // creates the year and person entries on first use.
            addInto(out[q.value(0).toInt()][q.value(1).toLongLong()],
                    k.accumulators(q.value(2).toString()), a);
        }
    }
    return out;
}

// Compares the accumulators of `table` (grxx, or grxx_bak for the years archived) with what the
// vouchers give, and names what has no counterpart.
void compareAccumulators(QStringList& out, const QString& table, int year,
                         QMap<qint64, Totals> expected, QSqlQuery& q)
{
    const QStringList& columns = AccumulatorSet::allAccumulators();
    // Lines about grxx carry no prefix; an archive table name such as "grxx_bak 2022" leads its
    // lines.
    const QString prefix = table == QLatin1String("grxx") ? QString() : table + u' ';
    while (q.next()) {
        const qint64 person = q.value(0).toLongLong();
        // take() removes the person, so what remains after the loop are persons with vouchers but
        // no row; a person with a row but no vouchers gets an empty Totals, and each accumulator
        // compares against a default Money.
        const Totals want = expected.take(person);
        for (int i = 0; i < columns.size(); ++i) {
            // Accumulators start at column 2, after idbh and xm, in allAccumulators() order,
            // matching the select lists the callers build.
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
    // Later years than the current one are always reported, earlier ones only when grxx_bak has no
    // row for them; the current year is left to checkAccumulators.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (it.key() > current)
            out << QStringLiteral("settled vouchers of %1 are in force, after the current year %2")
                       .arg(it.key())
                       .arg(current);
        else if (it.key() < current && !years.contains(it.key()))
            out << QStringLiteral("settled vouchers of %1 are in force, but %1 has no archive "
                                  "in grxx_bak")
                       .arg(it.key());
    // A closed year with no vouchers in force gets an empty map here, so each of its persons'
    // nonzero stored accumulators is reported.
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
        // Each serial number is reported once however many orphan lines it has.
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

// A settled header holds its lines' sums, except that an outpatient voucher's cap under the
// limit moves part of the reimbursable cost into the ratio self-pay: there bxfy + zff is the
// lines' sum.
void checkHeaderSums(QStringList& out, VoucherKind kind)
{
    const VoucherKindTraits& k = Traits(kind);
    const bool capped = !k.general();
    // For outpatient headers the fourth value compared is bxfy + zff, nulls as 0, on both sides.
    // Example: lines with bxfy 100 and zff 10, capped into a header with bxfy 80 and zff 30, give
    // 110 on both sides and pass.
    const QString last = capped ? QStringLiteral("coalesce(h.bxfy, 0) + coalesce(h.zff, 0)")
                                : QStringLiteral("h.zff");
    const QString lastOfLines =
        capped ? QStringLiteral("coalesce(sum(l.bxfy), 0) + coalesce(sum(l.zff), 0)")
               : QStringLiteral("sum(l.zff)");
    // The left join keeps settled headers without lines; bxfy and zff are grouped because the
    // header expression uses them. Columns 1 to 4 are header values, 5 to 8 the matching line
    // sums, and names[] labels them by index.
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select h.lsh, h.ylfy, h.zffy, h.ylzf, %1, sum(l.ylfy), sum(l.zffy), "
                       "sum(l.ylzf), %2 from %3 h left join %4 l on l.lsh = h.lsh "
                       "where h.sfyjs = ? group by h.lsh, h.ylfy, h.zffy, h.ylzf, h.bxfy, h.zff "
                       "order by h.lsh")
            .arg(last, lastOfLines, k.headerTable, k.lineTable),
        {Yes});
    const QString names[] = {QStringLiteral("ylfy"), QStringLiteral("zffy"), QStringLiteral("ylzf"),
                             capped ? QStringLiteral("bxfy + zff") : QStringLiteral("zff")};
    while (q.next())
        for (int i = 0; i < 4; ++i) {
            const Money header = Money::fromStored(q.value(1 + i));
            const Money lines = Money::fromStored(q.value(5 + i));
            if (header != lines)
                out << QStringLiteral("%1 %2: %3 is %4, its lines sum to %5")
                           .arg(k.headerTable)
                           .arg(q.value(0).toLongLong())
                           .arg(names[i], header.toText(), lines.toText());
        }
}

// A voucher cancelled before it was settled moved nothing: its header holds no amounts.
void checkCancelledUnsettled(QStringList& out)
{
    for (const char* table : {"zyzz", "mzzz"}) {
        // Selects headers flagged cancelled whose settled flag is anything but 是, null included,
        // and that hold a nonzero amount in any of the five columns, nulls counting as zero.
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select lsh from %1 where sfycx = ? and coalesce(sfyjs, '') <> ? and "
                           "(coalesce(ylfy, 0) <> 0 or coalesce(bxfy, 0) <> 0 or "
                           "coalesce(zffy, 0) <> 0 or coalesce(ylzf, 0) <> 0 or "
                           "coalesce(zff, 0) <> 0) order by lsh")
                .arg(QLatin1String(table)),
            {Yes, Yes});
        while (q.next())
            out << QStringLiteral("%1 %2 is cancelled but not settled, and holds amounts")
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
    // Computed once and shared by the current-year and the archive comparisons.
    const YearTotals expected = expectedAccumulators();
    checkAccumulators(out, year, expected);
    checkArchive(out, year, expected);
    checkOrphanLines(out);
    checkHeaderSums(out, VoucherKind::General);
    checkHeaderSums(out, VoucherKind::Outpatient);
    checkCancelledUnsettled(out);
    // a database of an earlier version has no summaries yet (they come with its upgrade)
    if (const int version = Database::schemaVersion(); version >= 2)
        out << Summary::check(version) << NameIndex::check();
    snapshot.commit();
    return out;
}

int VoucherCheck::repairTotals()
{
    Transaction t;
    // Differences are counted before the rebuild in the same transaction, so the returned and
    // logged number is what the rebuild replaced; the log line commits together with the rebuild.
    const int differed = int(Summary::check().size() + NameIndex::check().size());
    Summary::rebuild();
    NameIndex::rebuild();
    WriteOperationLogInTransaction(
        QStringLiteral("重建报销汇总和姓名索引：%1处与单据不符，已按单据重新生成").arg(differed));
    t.commit();
    return differed;
}
