/*
 * Fills an installed test database with the demo data and checks the stored vouchers with plain
 * SQL counts, under a clock fixed at 2026-06-30 by init and released by cleanup around each test
 * function. settledVouchers runs once per data row, for the current year and the year before. For
 * each year it reprices every voucher line with LineRule::price, recomputes every header's claim
 * with calcBxje under LoadClaimPolicy, and compares both with the stored amounts. It then matches
 * each person's accumulator columns against sums over zyzz, in grxx for the live year and in
 * grxx_bak for the archived one. previousYearClosed checks the archive of the year before and the
 * database check.
 */
#include "base/Clock.h"
#include "policy/ClaimPolicyLoader.h"
#include "policy/LineRule.h"
#include "setup/DemoData.h"
#include "setup/DemoVouchers.h"
#include "support/TestDatabase.h"
#include "vouchers/VoucherCheck.h"

#include <QHash>
#include <QTest>

// The settled vouchers of the demo data, of the current year and of the year before, checked
// against the line rule, the claim calculation and the accumulators settlement adds to (for
// the year before: those the year-end archived).
class TestDemoVouchers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fixed day makes 2026 the current year and 2026-06-30 the last expense and settlement day
    // that the first data row expects.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 6, 30), QTime(10, 0))); }
    // QTest runs this after each test function, so the clock fixed in init does not reach the next
    // one.
    void cleanup() { Clock::install(nullptr); }
    void settledVouchers_data();
    void settledVouchers();
    void previousYearClosed();
};

namespace {
// Runs one count query through QueryScalar with its positional values and returns the first column
// as an int; each query in this file is a count.
int count(const QString& sql, const QVariantList& values = {})
{
    return QueryScalar(sql, values).toInt();
}
} // namespace

// The current year is checked only up to the fixed day and against the live accumulators; the
// previous year is checked to its last day and against the archived ones.
void TestDemoVouchers::settledVouchers_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("vouchers");
    QTest::addColumn<QString>("lastDay"); // of expense and settlement dates
    QTest::addColumn<bool>("archived");   // accumulators in grxx_bak, not grxx
    QTest::newRow("current year, up to today")
        << 2026 << DemoVouchers::Count << QStringLiteral("2026-06-30") << false;
    QTest::newRow("previous year, archived")
        << 2025 << DemoVouchers::PreviousYearCount << QStringLiteral("2025-12-31") << true;
}

void TestDemoVouchers::settledVouchers()
{
    QFETCH(int, year);
    QFETCH(int, vouchers);
    QFETCH(QString, lastDay);
    QFETCH(bool, archived);
    QUENLO_INSTALLED_DB(db);
    DemoData::fill();

    // firstDay and lastDay bound rysj. For 2025 the range runs from 2025-01-01 to 2025-12-31, and
    // sj must lie between rysj and lastDay.
    const QString firstDay = QStringLiteral("%1-01-01").arg(year);
    // The total for the year must equal the count restricted by sfyjs, sfycx and the date range,
    // so each voucher of the year meets all of those conditions.
    QCOMPARE(count(QStringLiteral("select count(*) from zyzz where ybnd = ?"), {year}), vouchers);
    QCOMPARE(
        count(QStringLiteral("select count(*) from zyzz where sfyjs = ? and sfycx = ? and "
                             "ybnd = ? and rysj >= ? and rysj <= ? and sj >= rysj and sj <= ?"),
              {QStringLiteral("是"), QStringLiteral("否"), year, firstDay, lastDay, lastDay}),
        vouchers);
    // Exactly two distinct fylx values occur among the year's vouchers.
    QCOMPARE(count(QStringLiteral("select count(distinct fylx) from zyzz where ybnd = ?"), {year}),
             2);
    // This query has no ybnd filter, so it covers the vouchers of both years: none may belong to a
    // person whose sfzf is 是.
    QCOMPARE(count(QStringLiteral("select count(*) from zyzz z, grxx g where z.grbh = g.idbh "
                                  "and g.sfzf = ?"),
                   {QStringLiteral("是")}),
             0);
    // every header holds the sums of its lines
    QCOMPARE(
        count(QStringLiteral("select count(*) from zyzz z where ybnd = ? and (not exists (select 1 "
                             "from zymx m where m.lsh = z.lsh) "
                             "or ylfy <> (select sum(ylfy) from zymx m where m.lsh = z.lsh) "
                             "or zffy <> (select sum(zffy) from zymx m where m.lsh = z.lsh) "
                             "or ylzf <> (select sum(ylzf) from zymx m where m.lsh = z.lsh) "
                             "or zff <> (select sum(zff) from zymx m where m.lsh = z.lsh))"),
              {year}),
        0);

    // every line priced by the line rule
    QHash<qint64, Money> claims; // voucher -> sum of the lines' reimbursable cost
    // The lines of the year's vouchers, grouped by lsh. Each is repriced from xmlb, zfbl, the unit
    // price dj passed as text, and sl, and its five stored amounts must equal the computed ones.
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select m.lsh, m.xmlb, m.zfbl, m.dj, m.sl, m.ylfy, m.bxfy, m.zffy, "
                       "m.ylzf, m.zff from zymx m, zyzz z where m.lsh = z.lsh and z.ybnd = ? "
                       "order by m.lsh"),
        {year});
    while (q.next()) {
        const auto a =
            LineRule::price({q.value(1).toString(), q.value(2).toLongLong(),
                             Money::fromStored(q.value(3)).toText(), q.value(4).toString()});
        QVERIFY(a);
        QCOMPARE(Money::fromStored(q.value(5)), a->medicalCost);
        QCOMPARE(Money::fromStored(q.value(6)), a->reimbursableCost);
        QCOMPARE(Money::fromStored(q.value(7)), a->selfPaidCost);
        QCOMPARE(Money::fromStored(q.value(8)), a->categoryBSelfPay);
        QCOMPARE(Money::fromStored(q.value(9)), a->ratioSelfPay);
        // Summing reimbursableCost per lsh gives each voucher's claimable amount, which is the
        // claim input below.
        claims[q.value(0).toLongLong()] += a->reimbursableCost;
    }
    q.finish();
    // A voucher without lines would get no key here, so this count matches the voucher count only
    // if each voucher has at least one line.
    QCOMPARE(claims.size(), vouchers);

    // every claim calculated under the year's policy with the previous amount of the person's
    // earlier vouchers of that year
    struct Header
    {
        qint64 lsh;
        QString type;
        qint64 person;
        Money previous, reimbursed, selfPaid;
    };
    QList<Header> headers;
    q = OpenQuerySql(QStringLiteral("select lsh, fylx, grbh, ywzf, bxfy, zfje from zyzz "
                                    "where ybnd = ? order by lsh"),
                     {year});
    // The lsh order matters: paidBefore accumulates the vouchers already passed, so each header is
    // compared with the self-paid total of its lower-numbered vouchers.
    while (q.next())
        headers.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                        Money::fromStored(q.value(3)), Money::fromStored(q.value(4)),
                        Money::fromStored(q.value(5))});
    q.finish();
    // Keyed "person/type", for example "17/门诊"; a missing key reads as a zero Money.
    QHash<QString, Money> paidBefore; // person and type -> self-paid so far
    int withPrevious = 0;
    for (const Header& h : headers) {
        const QString key = QStringLiteral("%1/%2").arg(h.person).arg(h.type);
        // The stored ywzf must equal the sum of zfje over the same person's earlier vouchers of
        // the same type in this year.
        QCOMPARE(h.previous, paidBefore.value(key));
        ClaimInput in{h.type, claims.value(h.lsh).toDouble(), h.previous.toDouble(),
                      LoadClaimPolicy(h.type, QString::number(year))};
        const ClaimResult r = calcBxje(in);
        // fromDouble gives a value that is dereferenced here without a check, so this comparison
        // requires the computed result to convert.
        QCOMPARE(h.reimbursed, *Money::fromDouble(r.reimbursed));
        QCOMPARE(h.selfPaid, *Money::fromDouble(r.selfPaid));
        paidBefore[key] += h.selfPaid;
        // Counts the headers that had a positive previous amount, for the check below.
        withPrevious += h.previous > Money() ? 1 : 0;
    }
    // At least one voucher must follow an earlier one of the same person and type; otherwise the
    // previous-amount path goes untested.
    QVERIFY(withPrevious > 0);
    // Each of the two types has at least one voucher with a positive bxfy in the year.
    for (const char* type : {"门诊", "住院"})
        QVERIFY2(count(QStringLiteral("select count(*) from zyzz where bxfy > 0 and ybnd = ? "
                                      "and fylx = ?"),
                       {year, QString::fromUtf8(type)}) > 0,
                 type);

    // the accumulators hold what settlement added: the general set for the types containing
    // "住院", the outpatient set for the others; a closed year's in its archive
    const QString persons = archived ? QStringLiteral("grxx_bak g where g.xtnd = ?")
                                     : QStringLiteral("grxx g where 1 = 1");
    // The archived query filters grxx_bak by xtnd, so it binds the year ahead of the subquery's
    // two values. The live query's "1 = 1" needs no value.
    const QVariantList ofYear = archived ? QVariantList{year} : QVariantList{};
    // Each voucher column paired with the accumulator suffix it adds to; the prefixes zy and mz
    // below make names such as zylj and mzylfylj.
    const QList<std::pair<const char*, const char*>> pairs{{"bxfy", "lj"},     {"ylfy", "ylfylj"},
                                                           {"zffy", "zffylj"}, {"ylzf", "ylzflj"},
                                                           {"zff", "zffy"},    {"zfje", "zfje"}};
    for (const auto& [column, suffix] : pairs) {
        // "like" for the zy set and "not like" for the mz set, so each voucher falls into exactly
        // one of the two.
        for (const auto& [prefix, general] : {std::pair{"zy", true}, {"mz", false}}) {
            const QString accumulator = QString::fromLatin1(prefix) + QString::fromLatin1(suffix);
            // For bxfy, lj and zy, this counts persons whose zylj differs from the sum of bxfy
            // over their vouchers of the year with fylx like '%住院%'. coalesce requires zero for a
            // person with no such voucher.
            const QString sql =
                QStringLiteral("select count(*) from %1 and g.%2 <> coalesce((select sum(z.%3) "
                               "from zyzz z where z.grbh = g.idbh and z.ybnd = ? and z.fylx %4 "
                               "like ?), 0)")
                    .arg(persons, accumulator, QString::fromLatin1(column),
                         general ? QString() : QStringLiteral("not"));
            QVERIFY2(count(sql, ofYear + QVariantList{year, QStringLiteral("%住院%")}) == 0,
                     qPrintable(accumulator));
        }
    }
    // Both accumulator sets are in use: some person has a positive zylj and some person a positive
    // mzlj.
    QVERIFY(count(QStringLiteral("select count(*) from %1 and g.zylj > 0").arg(persons), ofYear) >
            0);
    QVERIFY(count(QStringLiteral("select count(*) from %1 and g.mzlj > 0").arg(persons), ofYear) >
            0);
}

// The year before is closed as the year-end leaves it: every person archived under it, once,
// with its vouchers spread over the twelve months; the database check finds nothing amiss.
void TestDemoVouchers::previousYearClosed()
{
    QUENLO_INSTALLED_DB(db);
    DemoData::fill();

    // The whole table holds exactly the vouchers of the two years.
    QCOMPARE(count(QStringLiteral("select count(*) from zyzz")),
             DemoVouchers::Count + DemoVouchers::PreviousYearCount);
    // With a row per person for 2025, no rows for any other year, and as many distinct idbh as
    // persons, each person is archived exactly once.
    QCOMPARE(count(QStringLiteral("select count(*) from grxx_bak where xtnd = ?"), {2025}),
             count(QStringLiteral("select count(*) from grxx")));
    QCOMPARE(count(QStringLiteral("select count(*) from grxx_bak where xtnd <> ?"), {2025}), 0);
    QCOMPARE(count(QStringLiteral("select count(distinct idbh) from grxx_bak")),
             count(QStringLiteral("select count(*) from grxx")));
    // substr(rysj, 1, 7) yields "YYYY-MM", so twelve distinct values mean each month of 2025 has a
    // voucher.
    QCOMPARE(count(QStringLiteral("select count(distinct substr(rysj, 1, 7)) from zyzz "
                                  "where ybnd = ?"),
                   {2025}),
             12);
    // An empty list means the database check reported no violation.
    QCOMPARE(VoucherCheck::violations(), QStringList());
}

QTEST_GUILESS_MAIN(TestDemoVouchers)
#include "tst_demovouchers.moc"
