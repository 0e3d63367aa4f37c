/*
 * Tests VoucherQueryService and the summaries behind it against an installed database. The clock
 * is fixed at 2026-03-15, and each voucher is identified by its person name. Data-driven rows list
 * the names that a search for the general or outpatient kind must return. Every found list's
 * footer is computed two ways, from the summaries and from the rows, and the two must be equal.
 * summariesFollowEveryWrite then checks that the summary tables stay equal to the vouchers through
 * many writes, and that Summary::check and VoucherCheck::repairTotals find and rebuild damaged
 * summaries.
 */
#include "base/Clock.h"
#include "base/Money.h"
#include "db/Summary.h"
#include "queries/VoucherQueryService.h"
#include "vouchers/VoucherCheck.h"
#include "support/TestDatabase.h"

#include <QTest>

// Lets QTest carry VoucherCriteria in a data column.
Q_DECLARE_METATYPE(VoucherCriteria)

// The voucher queries on a small fixture whose vouchers are told apart by their person names.
class TestVoucherQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void generalCriteria_data();
    void generalCriteria();
    void outpatientCriteria_data();
    void outpatientCriteria();
    void numberBoxesRefuseLetters_data();
    void numberBoxesRefuseLetters();
    void allListsEveryVoucher();
    void footersFollowTheListedRows();
    void summariesFollowEveryWrite();
    void linesAndLookups();
};

namespace {
// The flag values stored in sfyjs and sfycx.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// Rows of the criteria tables name the fixture's units by these stand-ins: the keys are known
// only once the units exist.
constexpr qint64 Office = -1;  // unit "机关"
constexpr qint64 Factory = -2; // unit "第一分厂"
const QString OfficeNumber = QStringLiteral("office");

// Writes one zyzz header with ylfy = 2 × bxfy and zfje = bxfy / 2 in integer cents, e.g. bxfy 7801
// gives ylfy 15602 and zfje 3900. Returns nothing; the lsh comes back only for the lines.
void general(const QString& xm, qint64 unit, qint64 grbh, const QString& fylx, const QString& rylb,
             const QString& yylx, const QString& yymc, const QVariant& sj, const QString& rysj,
             const QString& settled, const QString& cancelled, qint64 bxfyCents = 10000)
{
    const qint64 lsh = InsertReturningId(
        QStringLiteral("insert into zyzz (ybnd, xm, dwbh, grbh, fylx, rylb, yylx, yymc, ryzd, sj, "
                       "rysj, sfyjs, sfycx, ylfy, bxfy, zfje) "
                       "values (2026, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {xm, unit, grbh, fylx, rylb, yylx, yymc, QStringLiteral("高血压"), sj, rysj, settled,
         cancelled, bxfyCents * 2, bxfyCents, bxfyCents / 2},
        QStringLiteral("lsh"));
    // Each header gets two zymx lines with zymxbh 1 and 2, both 乙类药品, which linesAndLookups and
    // the item-class checks count on.
    for (int no = 1; no <= 2; ++no)
        RunScratchSql(QStringLiteral("insert into zymx (lsh, zymxbh, xmmc, xmlb, zfbl, dj, sl, "
                                     "ylfy, bxfy) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {lsh, no, QStringLiteral("项目%1").arg(no), QStringLiteral("乙类药品"), 1000,
                       500, 2, 1000, 900});
}

// Outpatient vouchers share grbh 21, category 在职, hospital 区中医院 and bxfy 500, so only name, unit,
// position, dates and flags tell them apart.
void outpatient(const QString& xm, qint64 unit, const QString& position, const QVariant& sj,
                const QString& mzsj, const QString& settled, const QString& cancelled)
{
    RunScratchSql(QStringLiteral("insert into mzzz (ybnd, xm, dwbh, grbh, zgxm, rylb, yymc, sj, "
                                 "mzsj, sfyjs, sfycx, bxfy) "
                                 "values (2026, ?, ?, 21, ?, ?, ?, ?, ?, ?, ?, 500)"),
                  {xm, unit, position, QStringLiteral("在职"), QStringLiteral("区中医院"), sj, mzsj,
                   settled, cancelled});
}

// The person names of a query's rows, sorted.
QStringList names(const VoucherQueryService::ListQuery& q)
{
    QStringList out;
    // Sorting makes the comparison independent of the query's ORDER BY.
    QSqlQuery rows = OpenQuerySql(q.sql, q.values);
    while (rows.next())
        out << rows.value(QStringLiteral("xm")).toString();
    out.sort();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}
} // namespace

void TestVoucherQuery::initTestCase()
{
    // Fixed once for all test functions; the default date range falls on this day.
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
}

void TestVoucherQuery::generalCriteria_data()
{
    QTest::addColumn<VoucherCriteria>("criteria");
    QTest::addColumn<QStringList>("expected");
    const VoucherCriteria d = VoucherQueryService::defaults();
    const QStringList today{"张三", "张小明", "孙七", "刘%"};
    // Copies the defaults and applies one change, so each row states only what it varies.
    auto with = [&](auto change) {
        VoucherCriteria c = d;
        change(c);
        return c;
    };
    // the whole end day (23:59:59) is listed, the next midnight is not; unsettled and
    // cancelled ones are left out; the voucher of a deleted unit is listed
    QTest::newRow("defaults") << d << today;
    // The padded 全部 is trimmed and treated as no filter, so the result equals the defaults.
    QTest::newRow("全部 in every drop-down") << with([](VoucherCriteria& c) {
        c.category = c.hospitalType = c.expenseType = QStringLiteral(" 全部 ");
    }) << today;
    QTest::newRow("name contains")
        << with([](VoucherCriteria& c) { c.name = QStringLiteral(" 张 "); })
        << QStringList{"张三", "张小明"};
    // O'Neil's voucher is dated 2026-03-14, so the range starts a day early to include it.
    QTest::newRow("quote in a name matches literally") << with([](VoucherCriteria& c) {
        c.name = QStringLiteral("O'Ne");
        c.from = QDate(2026, 3, 14);
    }) << QStringList{"O'Neil"};
    QTest::newRow("percent in a name matches literally")
        << with([](VoucherCriteria& c) { c.name = QStringLiteral("%"); }) << QStringList{"刘%"};
    QTest::newRow("person number")
        << with([](VoucherCriteria& c) { c.personNumber = QStringLiteral("12"); })
        << QStringList{"张小明"};
    // 张小明 is the only 第一分厂 voucher today: 赵六 is cancelled and 周九 falls in April.
    QTest::newRow("unit chosen in the lookup: its key")
        << with([](VoucherCriteria& c) { c.unit = Factory; }) << QStringList{"张小明"};
    QTest::newRow("unit number box")
        << with([](VoucherCriteria& c) { c.unitNumber = OfficeNumber; })
        << QStringList{"张三", "刘%"};
    // Unit 999 has no dwxx row, yet its number still matches 孙七's dwbh.
    QTest::newRow("deleted unit by its number")
        << with([](VoucherCriteria& c) { c.unitNumber = QStringLiteral("999"); })
        << QStringList{"孙七"};
    // Hospital matches by substring: 第一 is in 市第一人民医院, and 李四's voucher falls on 2026-03-16.
    QTest::newRow("hospital contains")
        << with([](VoucherCriteria& c) { c.hospital = QStringLiteral("第一"); })
        << QStringList{"张三", "刘%"};
    QTest::newRow("category") << with([](VoucherCriteria& c) {
        c.category = QStringLiteral("退休");
    }) << QStringList{"张小明"};
    QTest::newRow("hospital type")
        << with([](VoucherCriteria& c) { c.hospitalType = QStringLiteral("二级"); })
        << QStringList{"张小明"};
    // 赵六 is also 门诊 but is left out as cancelled.
    QTest::newRow("expense type") << with([](VoucherCriteria& c) {
        c.expenseType = QStringLiteral("门诊");
    }) << QStringList{"张小明", "孙七"};
    QTest::newRow("combination") << with([](VoucherCriteria& c) {
        c.unit = Office;
        c.expenseType = QStringLiteral("住院");
        c.name = QStringLiteral("张");
    }) << QStringList{"张三"};
    // The cancelled flag switches the list to cancelled vouchers only.
    QTest::newRow("cancelled only")
        << with([](VoucherCriteria& c) { c.cancelled = true; }) << QStringList{"赵六"};
    // an unsettled voucher is found by its expense date
    QTest::newRow("with unsettled") << with([](VoucherCriteria& c) { c.includeUnsettled = true; })
                                    << sorted(today + QStringList{"王五"});
    // 王五's settlement time is null and its rysj is 2026-03-15, so a 2026-03-16 range finds only
    // the settled 李四.
    QTest::newRow("with unsettled, expense date outside") << with([](VoucherCriteria& c) {
        c.includeUnsettled = true;
        c.from = c.to = QDate(2026, 3, 16);
    }) << QStringList{"李四"};
    // O'Neil's 00:00:00 is the first instant of the 14th and is included.
    QTest::newRow("start day from its midnight")
        << with([](VoucherCriteria& c) { c.from = c.to = QDate(2026, 3, 14); })
        << QStringList{"O'Neil"};
    QTest::newRow("three days") << with([](VoucherCriteria& c) {
        c.from = QDate(2026, 3, 14);
        c.to = QDate(2026, 3, 16);
    }) << sorted(today + QStringList{"李四", "O'Neil"});
    // ranges of whole months (their footers from the summary) and with days around them
    QTest::newRow("a whole month") << with([](VoucherCriteria& c) {
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
    }) << sorted(today + QStringList{"李四", "O'Neil"});
    // 钱八 on 2026-02-27 is in range and 吴十 on 2026-01-15 is not; 周九 is 门诊. The expectation is
    // unsorted because generalCriteria sorts it before comparing.
    QTest::newRow("days around a whole month, expense type") << with([](VoucherCriteria& c) {
        c.from = QDate(2026, 2, 20);
        c.to = QDate(2026, 4, 5);
        c.expenseType = QStringLiteral("住院");
    }) << QStringList{"钱八", "张三", "李四", "O'Neil", "刘%"};
    // Unsettled vouchers join through their rysj: 王五 on 03-15, plus 周九 (04-02) and 吴十 (01-15) from
    // the months around.
    QTest::newRow("months with unsettled") << with([](VoucherCriteria& c) {
        c.from = QDate(2026, 1, 1);
        c.to = QDate(2026, 4, 30);
        c.includeUnsettled = true;
    }) << sorted(today + QStringList{"李四", "王五", "O'Neil", "钱八", "周九", "吴十"});
    // 王五 is unsettled and excluded; 孙七's unit 999 is not Office.
    QTest::newRow("months of a unit") << with([](VoucherCriteria& c) {
        c.from = QDate(2026, 1, 1);
        c.to = QDate(2026, 10, 31);
        c.unit = Office;
    }) << QStringList{"张三", "李四", "O'Neil", "刘%", "钱八", "吴十"};
    QTest::newRow("months, hospital contains") << with([](VoucherCriteria& c) {
        c.from = QDate(2026, 1, 1);
        c.to = QDate(2026, 12, 31);
        c.hospital = QStringLiteral("第一");
    }) << QStringList{"张三", "李四", "O'Neil", "刘%", "钱八", "吴十"};
    // No voucher is dated 2025, so the list and both footers must be empty.
    QTest::newRow("months without a voucher") << with([](VoucherCriteria& c) {
        c.from = QDate(2025, 1, 1);
        c.to = QDate(2025, 12, 31);
    }) << QStringList{};
}

// The fixture's units and general vouchers; the criteria's stand-ins replaced by the units.
void makeGeneralVouchers(VoucherCriteria& criteria)
{
    // The two units get their keys here. Office and Factory in the criteria, and OfficeNumber in
    // unitNumber, are swapped for these keys before the search.
    const qint64 o =
        InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                          {QStringLiteral("机关"), QStringLiteral("机关")}, QStringLiteral("idbh"));
    const qint64 f = InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                                       {QStringLiteral("第一分厂"), QStringLiteral("一分厂")},
                                       QStringLiteral("idbh"));
    if (criteria.unit == Office)
        criteria.unit = o;
    else if (criteria.unit == Factory)
        criteria.unit = f;
    if (criteria.unitNumber == OfficeNumber)
        criteria.unitNumber = QString::number(o);
    const QString inpatient = QStringLiteral("住院");
    const QString visit = QStringLiteral("门诊");
    const QString first = QStringLiteral("市第一人民医院");
    const QString second = QStringLiteral("区中医院");
    const QString active = QStringLiteral("在职");
    const QString third = QStringLiteral("三级");
    general("张三", o, 11, inpatient, active, third, first, "2026-03-15 09:00:00", "2026-03-10",
            Yes, No, 123456);
    general("张小明", f, 12, visit, QStringLiteral("退休"), QStringLiteral("二级"), second,
            "2026-03-15 23:59:59", "2026-03-14", Yes, No, 7801);
    general("李四", o, 13, inpatient, active, third, first, "2026-03-16 00:00:00", "2026-03-16",
            Yes, No);
    // No settlement time: the voucher is unsettled and is found only by its rysj.
    general("王五", o, 14, inpatient, active, third, first, QVariant(), "2026-03-15", No, No);
    general("赵六", f, 15, visit, active, third, second, "2026-03-15 08:00:00", "2026-03-15", Yes,
            Yes);
    general("O'Neil", o, 16, inpatient, active, third, first, "2026-03-14 00:00:00", "2026-03-13",
            Yes, No);
    general("孙七", 999, 17, visit, active, third, second, "2026-03-15 12:00:00", "2026-03-15", Yes,
            No, 33);
    // A date with no time part is stored at midnight, the start of the default day.
    general("刘%", o, 18, inpatient, active, third, first, "2026-03-15", "2026-03-15", Yes, No);
    general("钱八", o, 19, inpatient, active, third, first, "2026-02-27 10:00:00", "2026-02-20",
            Yes, No, 4321);
    general("周九", f, 20, visit, active, third, second, "2026-04-02 10:00:00", "2026-04-01", Yes,
            No, 999);
    general("吴十", o, 21, inpatient, active, third, first, "2026-01-15 10:00:00", "2026-01-10",
            Yes, No, 55);
}

// The footer a list shows, from the summaries when `kept`, else from its rows.
QStringList footer(VoucherKind kind, const VoucherQueryService::ListQuery& q, bool kept)
{
    return ListFooterFigures(q.sql, q.values, VoucherQueryService::columns(kind),
                             QStringLiteral("lsh"), kept ? q.totals : ListTotals{});
}

// The footer from the summaries is the footer of the rows, and is used wherever the criteria
// fall on the summaries' columns.
void compareFooters(VoucherKind kind, const VoucherCriteria& c,
                    const VoucherQueryService::ListQuery& q, int rows)
{
    // Mirrors the rule under test: summary totals come back only when person number, name and
    // position are all blank after trimming.
    const bool summarised = c.personNumber.trimmed().isEmpty() && c.name.trimmed().isEmpty() &&
                            c.position.trimmed().isEmpty();
    QCOMPARE(!q.totals.isEmpty(), summarised);
    const QStringList fromRows = footer(kind, q, false);
    // The first footer figure is the row count.
    QCOMPARE(fromRows.first(), QString::number(rows));
    QCOMPARE(footer(kind, q, true), fromRows);
}

void TestVoucherQuery::generalCriteria()
{
    QFETCH(VoucherCriteria, criteria);
    QFETCH(QStringList, expected);
    QUENLO_INSTALLED_DB(db);
    makeGeneralVouchers(criteria);
    ServiceOutcome refusal;
    const auto q = VoucherQueryService::search(VoucherKind::General, criteria, &refusal);
    // On failure the refusal message is printed with the check.
    QVERIFY2(q, qPrintable(refusal.message));
    QCOMPARE(names(*q), sorted(expected));
    compareFooters(VoucherKind::General, criteria, *q, int(expected.size()));
}

void TestVoucherQuery::outpatientCriteria_data()
{
    QTest::addColumn<VoucherCriteria>("criteria");
    QTest::addColumn<QStringList>("expected");
    VoucherCriteria d = VoucherQueryService::defaults();
    // Outpatient criteria are tested without a date range unless a row turns it on.
    d.byDate = false;
    auto with = [&](auto change) {
        VoucherCriteria c = d;
        change(c);
        return c;
    };
    // no date unless asked; cancelled ones are listed with the others
    QTest::newRow("defaults") << d << QStringList{"张", "张三", "李四"};
    QTest::newRow("name is an equality")
        << with([](VoucherCriteria& c) { c.name = QStringLiteral("张"); }) << QStringList{"张"};
    // An exact match: 司机 is 张三's position only.
    QTest::newRow("position is an equality")
        << with([](VoucherCriteria& c) { c.position = QStringLiteral("司机"); })
        << QStringList{"张三"};
    QTest::newRow("unit by its key")
        << with([](VoucherCriteria& c) { c.unit = Office; }) << QStringList{"张", "张三"};
    // 张三's voucher dated 2026-03-01 falls outside the default day; the cancelled 李四 is still
    // listed.
    QTest::newRow("by date") << with([](VoucherCriteria& c) { c.byDate = true; })
                             << QStringList{"张", "李四"};
    // The unsettled 王五 has a null sj and is found by its mzsj of 2026-03-15.
    QTest::newRow("by date with unsettled, by visit date") << with([](VoucherCriteria& c) {
        c.byDate = true;
        c.includeUnsettled = true;
    }) << QStringList{"张", "李四", "王五"};
}

void TestVoucherQuery::outpatientCriteria()
{
    QFETCH(VoucherCriteria, criteria);
    QFETCH(QStringList, expected);
    QUENLO_INSTALLED_DB(db);
    const qint64 o =
        InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                          {QStringLiteral("机关"), QStringLiteral("机关")}, QStringLiteral("idbh"));
    if (criteria.unit == Office)
        criteria.unit = o;
    outpatient("张", o, QStringLiteral("工人"), "2026-03-15 10:00:00", "2026-03-15", Yes, No);
    outpatient("张三", o, QStringLiteral("司机"), "2026-03-01 10:00:00", "2026-03-01", Yes, No);
    outpatient("李四", 999, QStringLiteral("工人"), "2026-03-15 11:00:00", "2026-03-15", Yes, Yes);
    outpatient("王五", o, QStringLiteral("工人"), QVariant(), "2026-03-15", No, No);
    ServiceOutcome refusal;
    const auto q = VoucherQueryService::search(VoucherKind::Outpatient, criteria, &refusal);
    QVERIFY2(q, qPrintable(refusal.message));
    QCOMPARE(names(*q), sorted(expected));
    compareFooters(VoucherKind::Outpatient, criteria, *q, int(expected.size()));
}

void TestVoucherQuery::numberBoxesRefuseLetters_data()
{
    QTest::addColumn<QString>("personNumber");
    QTest::addColumn<QString>("unitNumber");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("person number") << "12a"
                                   << ""
                                   << "个人编号只能是数字！"
                                   << "personNumber";
    QTest::newRow("unit number") << ""
                                 << "1 or 1=1"
                                 << "单位编号只能是数字！"
                                 << "unitNumber";
    // Only digits count: a leading minus is refused like a letter.
    QTest::newRow("a sign is no digit") << "-3"
                                        << ""
                                        << "个人编号只能是数字！"
                                        << "personNumber";
}

void TestVoucherQuery::numberBoxesRefuseLetters()
{
    QFETCH(QString, personNumber);
    QFETCH(QString, unitNumber);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    VoucherCriteria c = VoucherQueryService::defaults();
    c.personNumber = personNumber;
    c.unitNumber = unitNumber;
    // Both kinds must refuse with the same message, caption and focus name.
    for (VoucherKind kind : {VoucherKind::General, VoucherKind::Outpatient}) {
        ServiceOutcome refusal;
        QVERIFY(!VoucherQueryService::search(kind, c, &refusal));
        QVERIFY(!refusal.ok);
        QCOMPARE(refusal.message, message);
        QCOMPARE(refusal.caption, QStringLiteral("提示信息"));
        QCOMPARE(refusal.focus, focus);
    }
}

void TestVoucherQuery::allListsEveryVoucher()
{
    QUENLO_INSTALLED_DB(db);
    // Default-constructed criteria only let makeGeneralVouchers insert its data; their values are
    // not used after that.
    VoucherCriteria c;
    makeGeneralVouchers(c);
    const auto all = VoucherQueryService::all(VoucherKind::General);
    QCOMPARE(names(all), sorted({"张三", "张小明", "李四", "王五", "赵六", "O'Neil", "孙七", "刘%",
                                 "钱八", "周九", "吴十"}));
    // The unfiltered list must give equal footers from the summaries and from the rows.
    QCOMPARE(footer(VoucherKind::General, all, true), footer(VoucherKind::General, all, false));
}

void TestVoucherQuery::summariesFollowEveryWrite()
{
    QUENLO_INSTALLED_DB(db);
    VoucherCriteria c;
    makeGeneralVouchers(c);
    // Both outpatient vouchers use unit key 1; the second is unsettled.
    outpatient("张", 1, QStringLiteral("工人"), "2026-03-15 10:00:00", "2026-03-15", Yes, No);
    outpatient("陈", 1, QStringLiteral("工人"), QVariant(), "2026-03-16", No, No);
    // With the summaries in step, check() returns no difference lines.
    QCOMPARE(Summary::check(), QStringList{});
    auto lshOf = [](const QString& xm) {
        return QueryScalar(QStringLiteral("select lsh from zyzz where xm = ?"), {xm}).toLongLong();
    };
    // a voucher moved between groups, its amounts changed, one deleted (its lines no longer
    // counted), one settled, one cancelled; lines added, reclassified, repriced, moved to
    // another voucher, deleted, and a line that waited for its voucher: each kept by the
    // database in the statement's own transaction
    RunScratchSql(QStringLiteral("update zyzz set fylx = ?, ylfy = ylfy + 1 where xm = ?"),
                  {QStringLiteral("门诊"), QStringLiteral("张三")});
    RunScratchSql(QStringLiteral("update zyzz set sfyjs = ?, sj = ? where xm = ?"),
                  {Yes, QStringLiteral("2026-05-01 08:00:00"), QStringLiteral("王五")});
    RunScratchSql(QStringLiteral("update zyzz set sfycx = ? where xm = ?"),
                  {Yes, QStringLiteral("李四")});
    RunScratchSql(QStringLiteral("delete from zyzz where xm = ?"), {QStringLiteral("孙七")});
    // Changes unit and amount for every outpatient voucher at once; the line insert below then
    // adds one 检查费 line per outpatient voucher.
    RunScratchSql(QStringLiteral("update mzzz set dwbh = 2, bxfy = 700"));
    RunScratchSql(QStringLiteral("insert into mzmx (lsh, mzmxbh, xmlb, ylfy, bxfy) select lsh, "
                                 "1, ?, 300, 200 from mzzz"),
                  {QStringLiteral("检查费")});
    // Settles the unsettled outpatient voucher 陈 with a settlement time.
    RunScratchSql(QStringLiteral("update mzzz set sfyjs = ?, sj = ? where sfyjs = ?"),
                  {Yes, QStringLiteral("2026-03-16 09:00:00"), No});
    // Reclassifies and reprices every second line, which produces the 自费 class.
    RunScratchSql(QStringLiteral("update zymx set xmlb = ?, ylfy = ylfy + 5 where zymxbh = 2"),
                  {QStringLiteral("自费")});
    // Moves 周九's first line to 钱八, so two vouchers' line counts change in one statement.
    RunScratchSql(QStringLiteral("update zymx set lsh = ? where lsh = ? and zymxbh = 1"),
                  {lshOf(QStringLiteral("钱八")), lshOf(QStringLiteral("周九"))});
    RunScratchSql(QStringLiteral("delete from zymx where lsh = ? and zymxbh = 1"),
                  {lshOf(QStringLiteral("吴十"))});
    // The line for lsh 9000 is written before its header exists; once the header is inserted
    // below, it must count like any other line.
    RunScratchSql(QStringLiteral("insert into zymx (lsh, zymxbh, xmlb, ylfy, bxfy) values "
                                 "(9000, 1, ?, 400, 300)"),
                  {QStringLiteral("甲类药品")});
    RunScratchSql(QStringLiteral("insert into zyzz (lsh, ybnd, fylx, xm, sfyjs, sfycx) values "
                                 "(9000, 2026, ?, ?, ?, ?)"),
                  {QStringLiteral("住院"), QStringLiteral("郑十一"), Yes, No});
    {
        Transaction undone; // rolled back when it goes
        RunScratchSql(QStringLiteral("update zyzz set zfje = 1"));
        RunScratchSql(QStringLiteral("update zyzz set sfycx = ?"), {Yes});
        RunScratchSql(QStringLiteral("delete from zymx where zymxbh = 2"));
    }
    // After every write, and after the rolled-back block, the summaries still match the vouchers.
    QCOMPARE(Summary::check(), QStringList{});
    const auto all = VoucherQueryService::all(VoucherKind::General);
    QCOMPARE(footer(VoucherKind::General, all, true), footer(VoucherKind::General, all, false));
    // the item classes of the year's settled vouchers in force, as the lines give them
    auto rows = [](const QString& sql) {
        QStringList out;
        QSqlQuery q = OpenQuerySql(sql, {Yes, No});
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    };
    // The zzlb summary for settled, uncancelled 2026 vouchers, minus classes whose count fell to
    // zero, must equal a grouping of the lines themselves.
    const QStringList classes =
        rows(QStringLiteral("select xmlb, cast(sum(bs) as bigint), cast(sum(ylfy) as bigint), "
                            "cast(sum(bxfy) as bigint) from zzlb where zl = 1 and ybnd = 2026 "
                            "and sfyjs = ? and sfycx = ? group by xmlb having sum(bs) > 0 "
                            "order by xmlb"));
    QCOMPARE(classes, rows(QStringLiteral("select m.xmlb, count(*), cast(sum(m.ylfy) as bigint), "
                                          "cast(sum(m.bxfy) as bigint) from zymx m join zyzz h "
                                          "on h.lsh = m.lsh where h.ybnd = 2026 and h.sfyjs = ? "
                                          "and h.sfycx = ? group by m.xmlb order by m.xmlb")));
    // The three classes are 乙类药品 from the untouched first lines, 自费 from the reclassified second
    // lines and 甲类药品 from the line of voucher 9000.
    QCOMPARE(classes.size(), 3);

    // a summary put wrong is found and rebuilt from the vouchers, with a log line
    RunScratchSql(QStringLiteral("update zzhz set bs = bs + 1, bxfy = bxfy - 5 where zl = 1 and "
                                 "yf = '2026-03' and fylx = '住院' and sfyjs = '是' and "
                                 "sfycx = '否'"));
    RunScratchSql(QStringLiteral("delete from zzdw where zl = 2"));
    RunScratchSql(QStringLiteral("update zzlb set ylfy = ylfy + 1 where xmlb = ?"),
                  {QStringLiteral("甲类药品")});
    // check() reports one line per damaged table, each with the text totals <table> (.
    const QStringList found = Summary::check();
    QCOMPARE(found.size(), 3);
    for (const QString& table : {Summary::ByCriteria, Summary::ByUnit, Summary::ByItemClass})
        QCOMPARE(found.filter(QStringLiteral("totals %1 (").arg(table)).size(), 1);
    // repairTotals returns the number of places rebuilt, 3, after which check() is empty again.
    QCOMPARE(VoucherCheck::repairTotals(), 3);
    QCOMPARE(Summary::check(), QStringList{});
    // The newest czrz entry records the rebuild and its count.
    QVERIFY(QueryScalar(QStringLiteral("select cz from czrz order by bh desc"))
                .toString()
                .startsWith(QStringLiteral("重建报销汇总和姓名索引：3处")));
}

void TestVoucherQuery::footersFollowTheListedRows()
{
    QUENLO_INSTALLED_DB(db);
    VoucherCriteria c = VoucherQueryService::defaults();
    makeGeneralVouchers(c);
    const auto q = VoucherQueryService::search(VoucherKind::General, c, nullptr);
    QVERIFY(q);
    SqlListModel model;
    model.setQuery(q->sql, q->values, VoucherQueryService::columns(VoucherKind::General),
                   QStringLiteral("lsh"));
    // Four rows for the default day: 张三, 张小明, 孙七 and 刘%.
    QCOMPARE(model.totalRows(), 4);
    // each sum footer against the rows as listed; the voucher of the deleted unit is among
    // them with an empty unit name
    const QList<GridColumn>& cols = model.columns();
    QList<Money> sums(cols.size());
    QStringList units;
    model.forEachRow([&](const QVariantList& row) {
        for (int i = 0; i < cols.size(); ++i)
            if (cols.at(i).footer == GridColumn::Footer::Sum)
                sums[i] += Money::fromStored(row.at(i));
        // Unit names come from a join; 孙七's unit 999 has no dwxx row and yields an empty name
        // rather than dropping the row.
        units << row.at(model.columnOf(QStringLiteral("dwmc"))).toString();
        return true;
    });
    int summed = 0;
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).footer != GridColumn::Footer::Sum)
            continue;
        ++summed;
        QCOMPARE(Money::fromStored(model.footerSum(i)), sums.at(i));
    }
    // The general list has five summed columns.
    QCOMPARE(summed, 5);
    // 123456 + 7801 + 33 + 10000 = 141290 cents: 刘% uses the default bxfy.
    QCOMPARE(Money::fromStored(model.footerSum(model.columnOf(QStringLiteral("bxfy")))),
             Money::fromCents(123456 + 7801 + 33 + 10000));
    units.sort();
    QCOMPARE(units, (QStringList{QString(), "机关", "机关", "第一分厂"}));
}

void TestVoucherQuery::linesAndLookups()
{
    QUENLO_INSTALLED_DB(db);
    VoucherCriteria c;
    makeGeneralVouchers(c);
    const qint64 lsh =
        QueryScalar(QStringLiteral("select lsh from zyzz where xm = ?"), {QStringLiteral("张三")})
            .toLongLong();
    // Lines of 张三's voucher; lineKey names the line table's key for the model.
    const auto lines = VoucherQueryService::lines(VoucherKind::General, lsh);
    SqlListModel model;
    model.setQuery(lines.sql, lines.values, VoucherQueryService::lineColumns(VoucherKind::General),
                   VoucherQueryService::lineKey(VoucherKind::General));
    // 项目2 in row 1 shows the lines are listed by zymxbh.
    QCOMPARE(model.totalRows(), 2);
    QCOMPARE(model.value(1, QStringLiteral("xmmc")).toString(), QStringLiteral("项目2"));

    // The person is written here so that personName has a real key to look up.
    RunScratchSql(QStringLiteral("insert into grxx (dwid, xm) values (1, ?)"),
                  {QStringLiteral("钱八")});
    const QString id =
        QueryScalar(QStringLiteral("select idbh from grxx where xm = ?"), {QStringLiteral("钱八")})
            .toString();
    // personName returns the name for a known key and an empty string for an unknown numeric key.
    QCOMPARE(VoucherQueryService::personName(id), std::optional<QString>(QStringLiteral("钱八")));
    QCOMPARE(VoucherQueryService::personName(QStringLiteral("987654")),
             std::optional<QString>(QString()));
    // A key that is not all digits gives no value at all.
    QVERIFY(!VoucherQueryService::personName(QStringLiteral("1'")));
    const auto units = VoucherQueryService::units();
    QCOMPARE(units.size(), 2);
    // Each unit entry pairs a key with the short name dwjc: 一分厂, not the full 第一分厂.
    QCOMPARE(units.at(1).second, QStringLiteral("一分厂"));
}

QTEST_GUILESS_MAIN(TestVoucherQuery)
#include "tst_voucherquery.moc"
