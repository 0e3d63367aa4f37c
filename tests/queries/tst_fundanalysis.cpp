/*
 * Checks the fund analysis service, its JSON and workbook exports and its screen against plain SQL
 * over a seeded database. Each test installs a database, seeds it with fixture() and runs
 * analyse() with today fixed at 15 March 2026. It then recomputes each figure with grouped queries
 * over the Plain union of both voucher tables. Both sides are turned into sorted
 * "key=count/medical/reimbursed" lines, so row order never matters. The unit keys that fixture()
 * inserts reach the data rows and slices through g_unitA and g_unitB.
 */
#include "base/Clock.h"
#include "base/Money.h"
#include "db/Database.h"
#include "queries/FundAnalysisService.h"
#include "queries/ui/TfrmJjzcfx.h"
#include "queries/ui/TfrmMzqkcx.h"
#include "queries/ui/TfrmZyqkcx.h"
#include "report/ReportPainter.h"
#include "grid/ui/DataGrid.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"
#include "support/ui/ModalDialog.h"

#include <QChart>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace FundAnalysisService;

// Lets Criteria travel as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FundAnalysisService::Criteria)

// The fund analysis against plain SQL over the vouchers themselves: a fixture of two policy
// years of both kinds, with a voucher of last year settled in January, cancelled and unsettled
// ones, a hospital left empty and the persons' accumulators and archive as settlement and the
// year-end leave them.
class TestFundAnalysis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void figuresEqualTheVouchers_data();
    void figuresEqualTheVouchers();
    void yearToDateAndProjection();
    void vouchersBehindAFigure();
    void refusals();
    void jsonAndWorkbook();
    void screenDrawsListsAndPrints();

private:
    // Each test that needs data calls this after installing its database; refusals alone runs
    // without it.
    void fixture();
};

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");
// Fixed "today" for the service and the clock: 31 days of January, 28 of February and 15 of March
// give the 74 days checked in yearToDateAndProjection.
const QDate Today(2026, 3, 15);
// Zero until fixture() inserts the units; the data rows and slices read them only after that.
qint64 g_unitA = 0;
qint64 g_unitB = 0;

// "key=vouchers/medical/reimbursed" lines, sorted, from rows of (key, count, ylfy, bxfy).
QStringList lines(QSqlQuery q)
{
    // Columns are read by position, so every query given here must select key, count, medical sum
    // and reimbursed sum in that order.
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1=%2/%3/%4")
                   .arg(q.value(0).toString())
                   .arg(q.value(1).toLongLong())
                   .arg(q.value(2).toLongLong())
                   .arg(q.value(3).toLongLong());
    // Sorting makes the comparison independent of the order GROUP BY or the service returns groups
    // in.
    out.sort();
    return out;
}

QString line(const QString& key, const Figures& f)
{
    // Same format as lines(), so a service Figures and a grouped SQL row compare as equal strings.
    return QStringLiteral("%1=%2/%3/%4")
        .arg(key)
        .arg(f.vouchers)
        .arg(f.medical.cents())
        .arg(f.reimbursed.cents());
}

// Every settled voucher in force as (kind, ybnd, month of sj, type, unit, hospital, category,
// ylfy, bxfy, lsh), both kinds, outpatient ones under "门诊".
const QString Plain = QStringLiteral(
    "(select 1 as zl, lsh, ybnd, substr(sj, 1, 7) as yf, substr(sj, 1, 10) as sd, fylx as lx, "
    "dwbh, yymc, rylb, ylfy, bxfy from zyzz where sfyjs = '是' and sfycx = '否' union all "
    "select 2, lsh, ybnd, substr(sj, 1, 7), substr(sj, 1, 10), '门诊', dwbh, yymc, rylb, ylfy, bxfy "
    "from mzzz where sfyjs = '是' and sfycx = '否') v");

// The conditions of criteria on Plain, with their values.
QString where(const Criteria& c, QVariantList& values)
{
    // The year range is always applied; values are appended in the same order as the placeholders
    // so the binding lines up.
    QString w = QStringLiteral(" where v.ybnd >= ? and v.ybnd <= ?");
    values << c.fromYear << c.toYear;
    if (c.unit) {
        w += QStringLiteral(" and v.dwbh = ?");
        values << *c.unit;
    }
    // Filters on v.lx, where Plain gives every outpatient voucher "门诊", so that type matches
    // general vouchers of that type and all outpatient ones.
    if (!c.expenseType.isEmpty()) {
        w += QStringLiteral(" and v.lx = ?");
        values << c.expenseType;
    }
    return w;
}
} // namespace

void TestFundAnalysis::initTestCase()
{
    // Fixes the clock's date to Today, the same date each test passes to analyse().
    Clock::setFixed(QDateTime(Today, QTime(10, 0)));
}

void TestFundAnalysis::fixture()
{
    // Makes 2026 the system year, so 2025 is the closed year with an archive.
    RunScratchSql(QStringLiteral("update gdxtcs set xtnd = 2026"));
    RunScratchSql(QStringLiteral("delete from ndxtcs"));
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                  {2025, 900.0, 5000.0});
    // A zero inpatient limit for 2026 means the limit check expects only an outpatient row for
    // that year.
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                  {2026, 1000.0, 0.0}); // no general limit this year
    g_unitA = InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                                {QStringLiteral("机关"), QStringLiteral("机关")},
                                QStringLiteral("idbh"));
    g_unitB = InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                                {QStringLiteral("第一分厂"), QStringLiteral("一厂")},
                                QStringLiteral("idbh"));
    QList<qint64> persons;
    const QStringList categories{QStringLiteral("在职"), QStringLiteral("退休"),
                                 QStringLiteral("家属")};
    // Person i belongs to the second unit when i % 3 is 0 (persons 0, 3 and 6) and to the first
    // otherwise.
    for (int i = 0; i < 8; ++i)
        persons << InsertReturningId(
            QStringLiteral("insert into grxx (dwid, xm, rylb) values (?, ?, ?)"),
            {i % 3 ? g_unitA : g_unitB, QStringLiteral("人员%1").arg(i), categories.at(i % 3)},
            QStringLiteral("idbh"));
    // The empty fourth name is stored as NULL, so the hospital figures must group it under an
    // empty key.
    const QStringList hospitals{QStringLiteral("市一院"), QStringLiteral("区医院"),
                                QStringLiteral("社区站"), QString()};
    const QStringList types{QStringLiteral("住院"), QStringLiteral("门诊"),
                            QStringLiteral("特殊病")};
    const QStringList classes{QStringLiteral("甲类药品"), QStringLiteral("乙类药品"),
                              QStringLiteral("自费"), QStringLiteral("检查费")};
    // 2025 over the whole year, 2026 up to today; every 7th not settled, every 11th cancelled
    for (int n = 0; n < 60; ++n) {
        // Vouchers 0–35 belong to 2025, ten days apart from 3 January; vouchers 36–59 belong to
        // 2026, three days apart, the last on 12 March, before Today.
        const int year = n < 36 ? 2025 : 2026;
        QDate day = year == 2025 ? QDate(2025, 1, 3).addDays(n * 10)
                                 : QDate(2026, 1, 2).addDays((n - 36) * 3);
        // Voucher 35 is settled (35 % 7 is 0) and not cancelled (35 % 11 is 2), so it counts for
        // 2025 while its month is 2026-01.
        if (n == 35)
            day = QDate(2026, 1, 8); // last year's voucher settled in January
        const qint64 person = persons.at(n % persons.size());
        // Derived from the same index as the person, so a voucher's unit always equals its
        // person's unit.
        const qint64 unit = (n % persons.size()) % 3 ? g_unitA : g_unitB;
        // Vouchers 3, 10, 17, … stay unsettled with no settlement time; vouchers 5, 16, 27, 38 and
        // 49 are cancelled; Plain drops both.
        const QString settled = n % 7 == 3 ? No : Yes;
        const QString cancelled = n % 11 == 5 ? Yes : No;
        // Modulo binds before addition, giving 10000–99999; for n = 1 medical is 13731 and paid is
        // 13731 × 41 / 100 = 5629 in integer division.
        const qint64 medical = 10000 + n * 3731 % 90000;
        const qint64 paid = medical * (40 + n % 50) / 100;
        const QString hospital = hospitals.at(n % hospitals.size());
        const QVariant yymc = hospital.isEmpty() ? QVariant() : QVariant(hospital);
        const QString sj = settled == Yes ? DateText::fromDate(day) + QStringLiteral(" 09:30:00")
                                          : QString();
        qint64 lsh = 0;
        // Every fourth voucher, starting at 1, goes to the outpatient table; the rest are general
        // vouchers whose type cycles with n % 3.
        if (n % 4 == 1) {
            lsh = InsertReturningId(
                QStringLiteral("insert into mzzz (ybnd, grbh, xm, dwbh, rylb, yymc, ylfy, bxfy, "
                               "mzsj, sj, sfyjs, sfycx) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {year, person, QStringLiteral("人员"), unit, categories.at(n % 3), yymc, medical,
                 paid, DateText::fromDate(day), sj.isEmpty() ? QVariant() : QVariant(sj),
                 settled, cancelled},
                QStringLiteral("lsh"));
        } else {
            lsh = InsertReturningId(
                QStringLiteral("insert into zyzz (ybnd, fylx, grbh, xm, dwbh, rylb, yymc, ylfy, "
                               "bxfy, rysj, sj, sfyjs, sfycx) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {year, types.at(n % 3), person, QStringLiteral("人员"), unit,
                 categories.at(n % 3), yymc, medical, paid, DateText::fromDate(day),
                 sj.isEmpty() ? QVariant() : QVariant(sj), settled, cancelled},
                QStringLiteral("lsh"));
        }
        // Item lines go to the line table of the voucher's kind, keyed by its serial number.
        const QString lineTable = n % 4 == 1 ? QStringLiteral("mzmx") : QStringLiteral("zymx");
        const QString lineNo = n % 4 == 1 ? QStringLiteral("mzmxbh") : QStringLiteral("zymxbh");
        // One to three lines per voucher, each class chosen by (n + k) % 4, so the class totals
        // span both kinds.
        for (int k = 0; k < 1 + n % 3; ++k)
            RunScratchSql(QStringLiteral("insert into %1 (lsh, %2, xmmc, xmlb, ylfy, bxfy) "
                                         "values (?, ?, ?, ?, ?, ?)")
                              .arg(lineTable, lineNo),
                          {lsh, k + 1, QStringLiteral("项目"), classes.at((n + k) % 4),
                           medical / 3 + k, paid / 3 + k});
    }
    // the accumulators of this year and the archive of the last, as settlement and the
    // year-end leave them: the reimbursed amounts per side
    const QString side = QStringLiteral(
        "(select coalesce(sum(bxfy), 0) from (select grbh, bxfy, ybnd, case when fylx like "
        "'%住院%' then 'zy' else 'mz' end as s from zyzz where sfyjs = '是' and sfycx = '否' "
        "union all select grbh, bxfy, ybnd, 'mz' from mzzz where sfyjs = '是' and sfycx = '否') "
        "x where x.grbh = %1.idbh and x.ybnd = %2 and x.s = '%3')");
    // Each person's 2026 accumulators are summed from settled, uncancelled vouchers: general
    // vouchers whose type contains 住院 count as inpatient, everything else as outpatient.
    RunScratchSql(QStringLiteral("update grxx set mzlj = %1, zylj = %2")
                      .arg(side.arg(QStringLiteral("grxx")).arg(2026).arg(QStringLiteral("mz")),
                           side.arg(QStringLiteral("grxx")).arg(2026).arg(QStringLiteral("zy"))));
    // The 2025 archive is grouped by policy year, so voucher 35, settled in 2026, is still part of
    // it.
    RunScratchSql(QStringLiteral("insert into grxx_bak (xtnd, idbh, dwid, xm, rylb, mzlj, zylj) "
                                 "select 2025, p.idbh, p.dwid, p.xm, p.rylb, %1, %2 from grxx p")
                      .arg(side.arg(QStringLiteral("p")).arg(2025).arg(QStringLiteral("mz")),
                           side.arg(QStringLiteral("p")).arg(2025).arg(QStringLiteral("zy"))));
}

void TestFundAnalysis::figuresEqualTheVouchers_data()
{
    QTest::addColumn<Criteria>("criteria");
    // A unit of 0 leaves the criteria without a unit; an empty type leaves the type unfiltered.
    auto c = [](int from, int to, qint64 unit, const char* type) {
        Criteria x;
        x.fromYear = from;
        x.toYear = to;
        if (unit)
            x.unit = unit;
        x.expenseType = QString::fromUtf8(type);
        return x;
    };
    // units are stand-ins: 1 the first unit, 2 the second (their keys come with the fixture)
    QTest::newRow("this year") << c(2026, 2026, 0, "");
    QTest::newRow("last year, closed") << c(2025, 2025, 0, "");
    QTest::newRow("two years") << c(2025, 2026, 0, "");
    QTest::newRow("inpatient") << c(2025, 2025, 0, "住院");
    QTest::newRow("outpatient: both kinds") << c(2025, 2026, 0, "门诊");
    QTest::newRow("another type") << c(2025, 2025, 0, "特殊病");
    QTest::newRow("a unit") << c(2025, 2025, 1, "");
    QTest::newRow("a unit and a type") << c(2025, 2026, 2, "门诊");
    // No vouchers and no limits row exist for 2027, so every list, and the expected limit rows,
    // must come out empty.
    QTest::newRow("a year without vouchers") << c(2027, 2027, 0, "");
}

void TestFundAnalysis::figuresEqualTheVouchers()
{
    QFETCH(Criteria, criteria);
    QUENLO_INSTALLED_DB(db);
    fixture();
    // Row unit 1 becomes the first fixture unit and any other value the second, because the real
    // keys exist only after fixture().
    if (criteria.unit)
        criteria.unit = *criteria.unit == 1 ? g_unitA : g_unitB;
    ServiceOutcome failure;
    // Failure fills the outcome's message, which becomes the failure text of the check below.
    const auto a = analyse(criteria, &failure, Today);
    QVERIFY2(a, qPrintable(failure.message));

    // The key expression goes both into the select list and into GROUP BY, and the same criteria
    // are used with only the years replaced.
    auto plain = [&](const QString& key, int from, int to) {
        Criteria c = criteria;
        c.fromYear = from;
        c.toYear = to;
        QVariantList values;
        const QString w = where(c, values);
        return lines(OpenQuerySql(QStringLiteral("select %1, count(*), sum(v.ylfy), sum(v.bxfy) "
                                                 "from %2%3 group by %1")
                                      .arg(key, Plain, w),
                                  values));
    };
    QStringList got;
    for (const auto& m : a->months)
        got << line(m.month + QLatin1Char('|') + m.type, m.figures);
    got.sort();
    QCOMPARE(got, plain(QStringLiteral("v.yf || '|' || v.lx"), criteria.fromYear, criteria.toYear));
    // the year before, a year later
    QStringList before;
    for (const auto& m : a->previous)
        before << line(m.month, m.figures);
    before.sort();
    QStringList expected;
    for (const QString& l : plain(QStringLiteral("v.yf"), criteria.fromYear - 1,
                                  criteria.toYear - 1)) {
        const QString month = l.section(QLatin1Char('='), 0, 0);
        // Shifts each month of the year before forward one year to line up with the service's
        // series, e.g. "2024-03=…" becomes "2025-03=…".
        expected << QString::number(month.left(4).toInt() + 1) + month.mid(4) +
                        QLatin1Char('=') + l.section(QLatin1Char('='), 1);
    }
    expected.sort();
    QCOMPARE(before, expected);

    got.clear();
    for (const Ranked& h : a->hospitals)
        got << line(h.name, h.figures);
    got.sort();
    // The NULL hospital appears as an empty name, as in the service's hospital list.
    QCOMPARE(got, plain(QStringLiteral("coalesce(v.yymc, '')"), criteria.fromYear, criteria.toYear));
    got.clear();
    for (const Ranked& u : a->units)
        got << line(QString::number(u.id), u.figures);
    got.sort();
    QCOMPARE(got, plain(QStringLiteral("v.dwbh"), criteria.fromYear, criteria.toYear));
    got.clear();
    for (const Ranked& r : a->categories)
        got << line(r.name, r.figures);
    got.sort();
    QCOMPARE(got, plain(QStringLiteral("v.rylb"), criteria.fromYear, criteria.toYear));
    // largest reimbursed amount first, every one of them
    for (const QList<Ranked>* list : {&a->hospitals, &a->units})
        for (int i = 1; i < list->size(); ++i)
            QVERIFY(list->at(i - 1).figures.reimbursed >= list->at(i).figures.reimbursed);
    // The unit ranking must carry each unit's name, not only its key.
    if (a->units.size() > 0)
        QCOMPARE(a->units.first().name.isEmpty(), false);

    // the lines by item class
    {
        QVariantList values;
        const QString w = where(criteria, values);
        // Joining on both the kind and the serial number keeps the two tables' serials apart and
        // leaves out the lines of unsettled or cancelled vouchers.
        const QString sql = QStringLiteral(
            "select m.xmlb, count(*), sum(m.ylfy), sum(m.bxfy) from %1 join (select 1 as zl, lsh, "
            "xmlb, ylfy, bxfy from zymx union all select 2, lsh, xmlb, ylfy, bxfy from mzmx) m on "
            "m.zl = v.zl and m.lsh = v.lsh%2 group by m.xmlb");
        QStringList classes;
        for (const ItemClass& k : a->itemClasses)
            classes << QStringLiteral("%1=%2/%3/%4")
                           .arg(k.name)
                           .arg(k.lines)
                           .arg(k.medical.cents())
                           .arg(k.reimbursable.cents());
        classes.sort();
        QCOMPARE(classes, lines(OpenQuerySql(sql.arg(Plain, w), values)));
    }

    // persons who reached 50, 80 and 100 % of a limit of the last year, from their vouchers
    QStringList limits;
    for (const LimitUse& l : a->nearLimit)
        limits << QStringLiteral("%1 %2 %3/%4/%5")
                      .arg(l.type, l.limit.toText())
                      .arg(l.counts[0])
                      .arg(l.counts[1])
                      .arg(l.counts[2]);
    QStringList expectedLimits;
    // Limits are checked against the last year of the range only.
    const int year = criteria.toYear;
    // Years after 2026 have no limits row, so no rows are expected for them.
    if (year <= 2026) {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select mzzfxe, zyzfxe from ndxtcs where xtnd = ?"),
                                   {year});
        QVERIFY(q.next());
        const struct
        {
            QString type;
            double limit;
            QString side;
        } sides[] = {{QStringLiteral("门诊"), q.value(0).toDouble(), QStringLiteral("mz")},
                     {QStringLiteral("住院"), q.value(1).toDouble(), QStringLiteral("zy")}};
        for (const auto& s : sides) {
            // A zero limit means none, so that side produces no row.
            if (s.limit <= 0)
                continue;
            // With an expense type, only the side that type maps to is expected: types containing
            // 住院 map to inpatient and all others, such as 特殊病, to outpatient.
            if (!criteria.expenseType.isEmpty() &&
                (criteria.expenseType.contains(QStringLiteral("住院")) ? QStringLiteral("zy")
                                                                      : QStringLiteral("mz")) !=
                    s.side)
                continue;
            QStringList counts;
            for (double share : {0.5, 0.8, 1.0}) {
                // Threshold is the limit times the share times 100, less 0.001 so a total exactly
                // on the threshold still counts despite floating rounding; for 900 at 80 % that is
                // 71999.999.
                QVariantList values{year, s.side, s.limit * share * 100 - 0.001};
                QString sql = QStringLiteral(
                    "select count(*) from (select p.idbh, p.dwid, (select coalesce(sum(x.bxfy), 0) "
                    "from (select grbh, bxfy, ybnd, case when fylx like '%住院%' then 'zy' else "
                    "'mz' end as s from zyzz where sfyjs = '是' and sfycx = '否' union all select "
                    "grbh, bxfy, ybnd, 'mz' from mzzz where sfyjs = '是' and sfycx = '否') x "
                    "where x.grbh = p.idbh and x.ybnd = ? and x.s = ?) as used from grxx p) u "
                    "where u.used >= ?");
                // The unit filter applies to the person's own unit, not to the units on the
                // vouchers.
                if (criteria.unit) {
                    sql += QStringLiteral(" and u.dwid = ?");
                    values << *criteria.unit;
                }
                counts << QString::number(QueryScalar(sql, values).toInt());
            }
            // Money::fromDouble is dereferenced directly, which assumes it yields a value for
            // these limits.
            expectedLimits << QStringLiteral("%1 %2 %3")
                                  .arg(s.type, Money::fromDouble(s.limit)->toText(),
                                       counts.join(QLatin1Char('/')));
        }
    }
    QCOMPARE(limits, expectedLimits);
    // the list of those over 80 % holds as many as counted
    const auto persons = nearLimitPersons(criteria);
    const int listed = QueryScalar(QStringLiteral("select count(*) from (%1) x").arg(persons.sql),
                                   persons.values)
                           .toInt();
    int over80 = 0;
    QSqlQuery each = OpenQuerySql(persons.sql, persons.values);
    while (each.next())
        ++over80;
    QCOMPARE(listed, over80);
    // With a single limit row, the over-80 % list must hold exactly that row's middle count.
    if (a->nearLimit.size() == 1)
        QCOMPARE(listed, a->nearLimit.first().counts[1]);
}

void TestFundAnalysis::yearToDateAndProjection()
{
    QUENLO_INSTALLED_DB(db);
    fixture();
    Criteria c;
    c.fromYear = c.toYear = 2026;
    // Without an outcome, a failure shows only as an empty result.
    const auto a = analyse(c, nullptr, Today);
    QVERIFY(a);
    const YearToDate& y = a->yearToDate;
    auto sums = [](const QString& extra, const QVariantList& values) {
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select count(*), coalesce(sum(v.ylfy), 0), coalesce(sum(v.bxfy), 0) "
                           "from %1 where %2")
                .arg(Plain, extra),
            values);
        q.next();
        return QStringLiteral("%1/%2/%3")
            .arg(q.value(0).toLongLong())
            .arg(q.value(1).toLongLong())
            .arg(q.value(2).toLongLong());
    };
    auto text = [](const Figures& f) {
        return QStringLiteral("%1/%2/%3").arg(f.vouchers).arg(f.medical.cents()).arg(f.reimbursed.cents());
    };
    // This year covers every 2026 voucher, up to Today.
    QCOMPARE(text(y.thisYear), sums(QStringLiteral("v.ybnd = ?"), {2026}));
    // last year up to the same day (its January voucher settled in 2026 is not among them)
    QCOMPARE(text(y.lastYear),
             sums(QStringLiteral("v.ybnd = ? and v.sd <= ?"), {2025, QStringLiteral("2025-03-15")}));
    QCOMPARE(text(y.lastYearFull), sums(QStringLiteral("v.ybnd = ?"), {2025}));
    QCOMPARE(y.daysSoFar, 74);
    QCOMPARE(y.daysInYear, 365);
    const qint64 cents = y.thisYear.reimbursed.cents();
    // Projection is reimbursed × 365 / 74 rounded half up, done in integers as (c × 730 + 74) /
    // 148; for c = 7400 this gives 36500.
    QCOMPARE(y.projected.cents(), (cents * 365 * 2 + 74) / (2 * 74));
    QVERIFY(y.method.contains(QStringLiteral("已过天数")));
    QVERIFY(!y.closed);

    // A closed year is not projected: the estimate equals the year's actual reimbursed amount.
    c.fromYear = c.toYear = 2025;
    const auto closed = analyse(c, nullptr, Today);
    QVERIFY(closed->yearToDate.closed);
    QCOMPARE(closed->yearToDate.projected, closed->yearToDate.thisYear.reimbursed);
}

void TestFundAnalysis::vouchersBehindAFigure()
{
    QUENLO_INSTALLED_DB(db);
    fixture();
    Criteria c;
    c.fromYear = 2025;
    c.toYear = 2026;
    // A slice that cannot apply to the kind returns no query, shown as the single entry "none" so
    // it can be compared as a list.
    auto serials = [&](VoucherKind kind, const Slice& s) {
        QStringList out;
        const auto q = vouchers(kind, c, s);
        if (!q)
            return QStringList{QStringLiteral("none")};
        QSqlQuery rows = OpenQuerySql(q->sql, q->values);
        while (rows.next())
            out << rows.value(QStringLiteral("lsh")).toString();
        out.sort();
        return out;
    };
    // Restricts Plain to one kind; from 2025 on it takes in every fixture voucher, matching the
    // criteria's two years.
    auto plain = [&](int zl, const QString& extra, const QVariantList& values) {
        QStringList out;
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select v.lsh from %1 where v.zl = ? and v.ybnd >= 2025 and %2")
                .arg(Plain, extra),
            QVariantList{zl} + values);
        while (q.next())
            out << q.value(0).toString();
        out.sort();
        return out;
    };
    Slice month;
    month.month = QStringLiteral("2026-01");
    month.type = QStringLiteral("门诊");
    QCOMPARE(serials(VoucherKind::General, month),
             plain(1, QStringLiteral("v.yf = ? and v.lx = ?"), {month.month, month.type}));
    // For outpatient vouchers the type "门诊" adds no filter: every one settled in that month is
    // expected.
    QCOMPARE(serials(VoucherKind::Outpatient, month),
             plain(2, QStringLiteral("v.yf = ?"), {month.month}));
    QVERIFY(!serials(VoucherKind::Outpatient, month).isEmpty());
    month.type = QStringLiteral("住院");
    // An inpatient type cannot apply to outpatient vouchers, so no query is built at all.
    QCOMPARE(serials(VoucherKind::Outpatient, month), QStringList{QStringLiteral("none")});
    Slice hospital;
    // An empty, not null, hospital name selects the vouchers whose hospital is NULL or empty.
    hospital.hospital = QString(""); // the vouchers without a hospital
    QCOMPARE(serials(VoucherKind::General, hospital),
             plain(1, QStringLiteral("coalesce(v.yymc, '') = ''"), {}));
    Slice unit;
    unit.unit = g_unitB;
    QCOMPARE(serials(VoucherKind::Outpatient, unit), plain(2, QStringLiteral("v.dwbh = ?"), {g_unitB}));
    Slice category;
    category.category = QStringLiteral("退休");
    QCOMPARE(serials(VoucherKind::General, category),
             plain(1, QStringLiteral("v.rylb = ?"), {category.category}));
}

void TestFundAnalysis::refusals()
{
    QUENLO_INSTALLED_DB(db);
    Criteria c;
    // A default Criteria has no years set and is refused before anything else is checked.
    QCOMPARE(check(c).message, QStringLiteral("请选择统计年度"));
    c.fromYear = 2026;
    c.toYear = 2025;
    QCOMPARE(check(c).message, QStringLiteral("起始年度不能大于截止年度"));
    c.fromYear = 2010;
    c.toYear = 2026;
    // From 2010 to 2026 is seventeen years, beyond the allowed span.
    QCOMPARE(check(c).message, QStringLiteral("统计年度最多跨10年"));
    c.fromYear = 2026;
    // The years are valid here, so the refusal comes from the unit lookup; focus names the field
    // to return to.
    c.unit = 987654;
    ServiceOutcome failure;
    QVERIFY(!analyse(c, &failure));
    QCOMPARE(failure.message, QStringLiteral("没有编号为987654的单位"));
    QCOMPARE(failure.focus, QStringLiteral("unit"));
}

void TestFundAnalysis::jsonAndWorkbook()
{
    QUENLO_INSTALLED_DB(db);
    fixture();
    Criteria c;
    c.fromYear = c.toYear = 2025;
    const auto a = analyse(c, nullptr, Today);
    QVERIFY(a);
    const QByteArray json = toJson(*a);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject::keys() returns keys sorted, so the expected lists are in alphabetical order.
    QCOMPARE(o.keys(), (QStringList{"hospitals", "months", "near_limit", "units", "year"}));
    QCOMPARE(o.value("year").toInt(), 2025);
    const QJsonObject m = o.value("months").toArray().first().toObject();
    QCOMPARE(m.keys(), (QStringList{"medical", "month", "reimbursed", "self_paid", "type", "vouchers"}));
    const Figures first = a->months.first().figures;
    QCOMPARE(m.value("month").toString(), a->months.first().month);
    // Self-paid is not stored; it must equal medical minus reimbursed, compared in cents.
    QCOMPARE(Money::fromDouble(m.value("self_paid").toDouble())->cents(),
             first.medical.cents() - first.reimbursed.cents());
    // amounts as numbers with two decimals
    QVERIFY(json.contains(QStringLiteral("\"medical\":%1,").arg(first.medical.toText()).toUtf8()));
    QCOMPARE(o.value("units").toArray().size(), a->units.size());
    QCOMPARE(o.value("units").toArray().first().toObject().keys(),
             (QStringList{"id", "name", "reimbursed", "vouchers"}));
    QCOMPARE(o.value("near_limit").toArray().first().toObject().keys(),
             (QStringList{"over_100", "over_50", "over_80", "type"}));

    // the workbook: a sheet per table, with native charts over the cells
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("分析.xlsx"));
    QString why;
    QVERIFY2(writeWorkbook(*a, file, &why), qPrintable(why));
    const QByteArray book = ReadZipMember(file, QStringLiteral("xl/workbook.xml"));
    // Each of the seven tables must appear by name as a sheet in the workbook.
    for (const char* sheet : {"按月", "医院", "单位", "人员类别", "项目类别", "限额使用", "同期对比"})
        QVERIFY2(book.contains(QByteArray("name=\"") + sheet + '"'), sheet);
    const QByteArray chart = ReadZipMember(file, QStringLiteral("xl/charts/chart1.xml"));
    QVERIFY(chart.contains("<c:barChart>"));
    QVERIFY(chart.contains("<c:grouping val=\"stacked\"/>"));
    // 2025's twelve months and the January of 2026 a voucher of 2025 was settled in
    QVERIFY(chart.contains("<c:f>'按月'!$B$3:$B$15</c:f>"));
    // An eighth chart part has to exist.
    QVERIFY(!ReadZipMember(file, QStringLiteral("xl/charts/chart8.xml")).isEmpty());
    // a refused name leaves nothing behind
    QVERIFY(!writeWorkbook(*a, dir.filePath(QStringLiteral("分析.txt")), &why));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("分析.xlsx")});
}

void TestFundAnalysis::screenDrawsListsAndPrints()
{
    QUENLO_INSTALLED_DB(db);
    fixture();
    TfrmJjzcfx screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QVERIFY(screen.analysis());
    // The screen analyses on opening, with 2026 as its last year.
    QCOMPARE(screen.criteria().toYear, 2026);
    // the figures table's total row is the analysis's total
    QTableWidget* months = screen.table(QStringLiteral("monthsTable"));
    QCOMPARE(months->rowCount(), 13);
    const Figures total = screen.analysis()->total();
    // Row index 12, the thirteenth and last row, is the total row; medical sits fifth from the
    // right.
    QCOMPARE(months->item(12, 0)->text(), QStringLiteral("合计"));
    QCOMPARE(months->item(12, months->columnCount() - 5)->text(), total.medical.toText());
    // The months chart draws two series.
    QCOMPARE(screen.chart(QStringLiteral("monthsChart"))->series().size(), 2);

    // Enter on January's row lists its general vouchers, then its outpatient ones
    int listed = 0;
    int outpatient = 0;
    // Each handler runs when its dialog opens, records the grid's row count and closes it, so the
    // key press below returns.
    ModalDialog<TfrmZyqkcx> general([&](TfrmZyqkcx* s) {
        listed = s->grid()->model()->totalRows();
        QVERIFY(s->windowTitle().contains(QStringLiteral("2026年1月结算")));
        s->reject();
    });
    ModalDialog<TfrmMzqkcx> visits([&](TfrmMzqkcx* s) {
        outpatient = s->grid()->model()->totalRows();
        s->reject();
    });
    months->setFocus();
    months->setCurrentCell(0, 0);
    QTest::keyClick(months, Qt::Key_Return);
    const Figures january = screen.analysis()->month(QStringLiteral("2026-01"));
    // General and outpatient lists together must hold all of January's vouchers, voucher 35 among
    // them.
    QCOMPARE(listed + outpatient, int(january.vouchers));
    QVERIFY(outpatient > 0);

    // changing the criteria draws again
    screen.typeBox()->setCurrentText(QStringLiteral("住院"));
    QVERIFY(screen.analyse());
    // Re-analysing after the type change must narrow the analysis to that one type.
    QCOMPARE(screen.analysis()->types, QStringList{QStringLiteral("住院")});

    // the page for printing: every chart as a picture, the figures as text; a real PDF
    const ReportDocument doc = screen.printDocument();
    QVERIFY(doc.pages.size() >= 3);
    int pictures = 0;
    for (const ReportPage& p : doc.pages)
        for (const ReportDrawOp& op : p.ops)
            pictures += op.picture && !op.picture->boundingRect().isEmpty() ? 1 : 0;
    // Counts drawing operations whose picture has a non-empty area; the print document must hold
    // six such charts.
    QCOMPARE(pictures, 6);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("分析.pdf"));
    QString why;
    QVERIFY2(ReportPainter::writePdf(doc, pdf, &why), qPrintable(why));
    QProcess p;
    // Extracts the PDF's text with the external pdftotext tool, keeping the layout and writing to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 30 seconds.
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("基金支出分析")));
    QVERIFY(text.contains(screen.analysis()->total().reimbursed.toText()));
    QVERIFY(text.contains(QStringLiteral("本年全年预计")));
}

// A full application object is needed because the last test shows a window and opens dialogs.
QTEST_MAIN(TestFundAnalysis)
#include "tst_fundanalysis.moc"
