/*
 * Tests VoucherCancelService on both voucher tables, zyzz for General and mzzz for Outpatient.
 * Helpers write a person whose twelve grxx accumulators hold distinct values and a voucher with
 * distinct amounts, and each test compares the accumulators before and after a cancel or restore.
 * cancelThenRestore checks which column each amount leaves and returns to. refusals and
 * unloggedActionRollsBack check that a refused or unlogged action changes neither the sfycx flag,
 * nor an accumulator, nor the log. criteria runs the SQL and values returned by search and
 * compares the names of the rows it selects.
 */
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "support/TestDatabase.h"
#include "vouchers/VoucherCancelService.h"

#include <QMap>
#include <QTest>

using VoucherCancelService::Action;
using VoucherCancelService::Kind;

// Lets Kind and Criteria be used as columns of QTest data tables.
Q_DECLARE_METATYPE(VoucherCancelService::Kind)
Q_DECLARE_METATYPE(VoucherCancelService::Criteria)

using Amounts = QMap<QString, qint64>; // accumulator -> cents

namespace {
// The twelve grxx columns every test compares, in the order accumulators() selects them and
// person() fills them.
const QStringList Accumulators = {"mzlj", "mzylfylj", "mzzffylj", "mzylzflj", "mzzffy", "mzzfje",
                                  "zylj", "zyylfylj", "zyzffylj", "zyylzflj", "zyzffy", "zyzfje"};

// Selects all twelve columns in one query; a missing person gives an empty map.
QMap<QString, qint64> accumulators(qint64 person)
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select %1 from grxx where idbh = ?").arg(Accumulators.join(", ")),
        {person});
    QMap<QString, qint64> out;
    if (q.next())
        for (int i = 0; i < Accumulators.size(); ++i)
            out[Accumulators.at(i)] = q.value(i).toLongLong();
    return out;
}

// A person whose twelve accumulators hold distinct amounts, so that a wrong column shows.
qint64 person()
{
    const qint64 unit =
        InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)", {"机关", "机关"}, "idbh");
    const qint64 id = InsertReturningId("insert into grxx (dwid, xm) values (?, ?)",
                                        {unit, QStringLiteral("赵六")}, "idbh");
    QStringList terms;
    QVariantList values;
    // Each column gets 100000 + 1000 × its index, from 100000 for mzlj to 111000 for zyzfje, all
    // above the largest amount a voucher moves, 50100.
    for (int i = 0; i < Accumulators.size(); ++i) {
        terms << Accumulators.at(i) + " = ?";
        values << qint64(100000 + 1000 * i);
    }
    values << id;
    RunScratchSql("update grxx set " + terms.join(", ") + " where idbh = ?", values);
    return id;
}

QString table(Kind kind)
{
    // Every kind other than General uses mzzz.
    return kind == Kind::General ? "zyzz" : "mzzz";
}

// A voucher of the person with distinct amounts: ylfy 501.00, bxfy 302.00, zffy 43.00,
// ylzf 24.00, zff 15.00 and, for general vouchers, zfje 76.00.
qint64 enteredVoucher(Kind kind, const QString& type, bool settled, qint64 who, int year)
{
    // An unsettled voucher also gets a null sj, a null QString variant, instead of a date.
    const QString yes = settled ? QStringLiteral("是") : QStringLiteral("否");
    // The voucher's dwbh is the person's own unit.
    const qint64 unit = QueryScalar("select dwid from grxx where idbh = ?", {who}).toLongLong();
    // The amounts are literals in the SQL; type fills fylx, and the visit date rysj is 2026-03-01.
    if (kind == Kind::General)
        return InsertReturningId(
            "insert into zyzz (fylx, ybnd, grbh, xm, dwbh, ylfy, bxfy, zffy, ylzf, zff, zfje, "
            "sfyjs, sj, rysj) values (?, ?, ?, ?, ?, 50100, 30200, 4300, 2400, 1500, 7600, ?, ?, "
            "?)",
            {type, year, who, QStringLiteral("赵六"), unit, yes,
             settled ? QVariant(QStringLiteral("2026-03-02"))
                     : QVariant(QMetaType(QMetaType::QString)),
             QStringLiteral("2026-03-01")},
            "lsh");
    // An outpatient header has no fylx and no zfje, and its visit date goes in mzsj.
    return InsertReturningId(
        "insert into mzzz (ybnd, grbh, xm, dwbh, ylfy, bxfy, zffy, ylzf, zff, sfyjs, sj, mzsj) "
        "values (?, ?, ?, ?, 50100, 30200, 4300, 2400, 1500, ?, ?, ?)",
        {year, who, QStringLiteral("赵六"), unit, yes,
         settled ? QVariant(QStringLiteral("2026-03-02")) : QVariant(QMetaType(QMetaType::QString)),
         QStringLiteral("2026-03-01")},
        "lsh");
}

// A voucher of the person; an unsettled one holds no amounts yet, as a saved header does.
qint64 voucher(Kind kind, const QString& type, bool settled, qint64 who, int year)
{
    const qint64 lsh = enteredVoucher(kind, type, settled, who, year);
    if (!settled)
        RunScratchSql(QStringLiteral("update %1 set ylfy = 0, bxfy = 0, zffy = 0, ylzf = 0, "
                                     "zff = 0 where lsh = ?")
                          .arg(table(kind)),
                      {lsh});
    return lsh;
}

void setYear(int year)
{
    // Sets the current year in gdxtcs, which the year check compares with each voucher's ybnd.
    RunScratchSql("update gdxtcs set xtnd = ?", {year});
}
} // namespace

// Cancelling and restoring vouchers: the accumulators each kind of voucher moves, the state
// checks, the year check and the lists' criteria.
class TestVoucherCancel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cancelThenRestore_data();
    void cancelThenRestore();
    void refusals_data();
    void refusals();
    void unloggedActionRollsBack_data();
    void unloggedActionRollsBack();
    void criteria_data();
    void criteria();
};

void TestVoucherCancel::init()
{
    OperatorContext::current().operatorName = QStringLiteral("张三");
}

void TestVoucherCancel::cancelThenRestore_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("settled");
    // column -> cents it moves by
    QTest::addColumn<Amounts>("moved");
    // Each amount maps to one accumulator: ylfy to zyylfylj, bxfy to zylj, zffy to zyzffylj, ylzf
    // to zyylzflj, zff to zyzffy and zfje to zyzfje.
    const QMap<QString, qint64> general = {{"zyylfylj", 50100}, {"zylj", 30200},
                                           {"zyzffylj", 4300},  {"zyylzflj", 2400},
                                           {"zyzffy", 1500},    {"zyzfje", 7600}};
    // A general voucher of type 门诊 moves the same amounts on the outpatient columns instead,
    // mzzfje included.
    const QMap<QString, qint64> outpatientSide = {{"mzylfylj", 50100}, {"mzlj", 30200},
                                                  {"mzzffylj", 4300},  {"mzylzflj", 2400},
                                                  {"mzzffy", 1500},    {"mzzfje", 7600}};
    QMap<QString, qint64> outpatientVoucher = outpatientSide;
    // An outpatient voucher has no zfje, so it moves everything except mzzfje.
    outpatientVoucher.remove("mzzfje");
    QTest::newRow("general 住院") << Kind::General << "住院" << true << general;
    QTest::newRow("general 特殊住院") << Kind::General << "特殊住院" << true << general;
    QTest::newRow("general 门诊") << Kind::General << "门诊" << true << outpatientSide;
    QTest::newRow("outpatient") << Kind::Outpatient << "" << true << outpatientVoucher;
    // Unsettled vouchers hold no amounts and move nothing.
    QTest::newRow("general unsettled")
        << Kind::General << "住院" << false << QMap<QString, qint64>{};
    QTest::newRow("outpatient unsettled")
        << Kind::Outpatient << "" << false << QMap<QString, qint64>{};
}

void TestVoucherCancel::cancelThenRestore()
{
    QFETCH(Kind, kind);
    QFETCH(QString, type);
    QFETCH(bool, settled);
    QFETCH(Amounts, moved);
    QUENLO_INSTALLED_DB(db);
    setYear(2026);
    const qint64 who = person();
    const qint64 lsh = voucher(kind, type, settled, who, 2026);
    const auto before = accumulators(who);

    if (!settled) {
        // an open voucher entered by mistake leaves force, moving nothing
        const ServiceOutcome cancelled = VoucherCancelService::run(kind, Action::Cancel, lsh);
        QVERIFY2(cancelled.ok, qPrintable(cancelled.message));
        QCOMPARE(accumulators(who), before);
        QCOMPARE(
            QueryScalar("select sfycx from " + table(kind) + " where lsh = ?", {lsh}).toString(),
            QStringLiteral("是"));
        // restored it is the person's open voucher again, unless another was opened meanwhile
        const qint64 other = voucher(kind, type, false, who, 2026);
        const ServiceOutcome refused = VoucherCancelService::run(kind, Action::Restore, lsh);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.message.contains(QStringLiteral("流水号为 %1").arg(other)),
                 qPrintable(refused.message));
        // Cancelling the blocking voucher by its flag lets the restore go through.
        RunScratchSql("update " + table(kind) + " set sfycx = ? where lsh = ?",
                      {QStringLiteral("是"), other});
        const ServiceOutcome restored = VoucherCancelService::run(kind, Action::Restore, lsh);
        QVERIFY2(restored.ok, qPrintable(restored.message));
        QCOMPARE(accumulators(who), before);
        // The refused restore writes no log line; only the cancel and the successful restore are
        // logged.
        QCOMPARE(OperationLogLines().size(), 2);
        return;
    }

    // without acting, inspect names what would move and changes nothing
    ServiceOutcome refusal;
    // inspect reports what a cancel would move and fills refusal when it fails, without writing
    // anything.
    const auto mv = VoucherCancelService::inspect(kind, Action::Cancel, lsh, &refusal);
    QVERIFY2(mv, qPrintable(refusal.message));
    QCOMPARE(mv->settled, settled);
    QCOMPARE(accumulators(who), before);

    const ServiceOutcome cancelled = VoucherCancelService::run(kind, Action::Cancel, lsh);
    QVERIFY2(cancelled.ok, qPrintable(cancelled.message));
    QCOMPARE(cancelled.message, VoucherCancelService::member(kind, Action::Cancel).success);
    const auto after = accumulators(who);
    // Worked for general 住院: zylj starts at 106000 and bxfy 30200 comes off it, leaving 75800.
    // Columns absent from moved must not change, since value() gives 0 for them.
    for (const QString& column : Accumulators)
        QCOMPARE(after.value(column), before.value(column) - moved.value(column));
    QCOMPARE(QueryScalar("select sfycx from " + table(kind) + " where lsh = ?", {lsh}).toString(),
             QStringLiteral("是"));
    // In this branch the voucher is settled, and cancelling leaves sfyjs at 是.
    QCOMPARE(QueryScalar("select sfyjs from " + table(kind) + " where lsh = ?", {lsh}).toString(),
             settled ? QStringLiteral("是") : QStringLiteral("否"));

    // a second cancel is refused and subtracts nothing
    const ServiceOutcome again = VoucherCancelService::run(kind, Action::Cancel, lsh);
    QVERIFY(!again.ok);
    QVERIFY2(again.message.contains(QStringLiteral("已被撤销")), qPrintable(again.message));
    // The refused second cancel leaves the accumulators as the first cancel left them.
    QCOMPARE(accumulators(who), after);

    const ServiceOutcome restored = VoucherCancelService::run(kind, Action::Restore, lsh);
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QCOMPARE(accumulators(who), before);
    QCOMPARE(QueryScalar("select sfycx from " + table(kind) + " where lsh = ?", {lsh}).toString(),
             QStringLiteral("否"));

    const QStringList log = OperationLogLines();
    QCOMPARE(log.size(), 2);
    const QString tail = QStringLiteral("赵六,流水号：") + QString::number(lsh);
    // Each log line is the member's logText followed by the person's name and the serial number.
    QCOMPARE(log.at(0), VoucherCancelService::member(kind, Action::Cancel).logText + tail);
    QCOMPARE(log.at(1), VoucherCancelService::member(kind, Action::Restore).logText + tail);
}

void TestVoucherCancel::refusals_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("voucherYear");
    QTest::addColumn<bool>("cancelledBefore");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    // The voucher belongs to 2025 while the current year is 2026, so the year check refuses the
    // cancel.
    QTest::newRow("general of an earlier year")
        << Kind::General << 2025 << false << int(Action::Cancel)
        << "单据撤销失败，具体原因为：流水号为 %1 的单据属于 2025 年度，当前年度为 2026 年度，"
           "其金额已随 2025 年度的年终结算归档，不能撤销";
    QTest::newRow("outpatient restore of an earlier year")
        << Kind::Outpatient << 2025 << true << int(Action::Restore)
        << "门诊单据恢复失败，具体原因为：流水号为 %1 的单据属于 2025 年度，当前年度为 2026 "
           "年度，其金额已随 2025 年度的年终结算归档，不能还原";
    // A voucher that was never cancelled cannot be restored.
    QTest::newRow("restore of a voucher in force")
        << Kind::General << 2026 << false << int(Action::Restore)
        << "住院单据恢复失败，具体原因为：流水号为 %1 的单据已不在撤销状态，请重新查询";
    // action −1 marks the row where the test runs a General cancel on lsh + 100 instead of using
    // the outpatient voucher's own number.
    QTest::newRow("general number of an outpatient voucher")
        << Kind::Outpatient << 2026 << false << -1
        << "单据撤销失败，具体原因为：没有流水号为 %1 的单据";
}

// Nothing moves and nothing is logged on a refusal.
void TestVoucherCancel::refusals()
{
    QFETCH(Kind, kind);
    QFETCH(int, voucherYear);
    QFETCH(bool, cancelledBefore);
    QFETCH(int, action);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    setYear(2026);
    const qint64 who = person();
    // a general voucher of another number keeps the serial numbers of the two tables apart
    const qint64 lsh = voucher(kind, "住院", true, who, voucherYear);
    // Only the restore row starts from a voucher already flagged as cancelled.
    if (cancelledBefore)
        RunScratchSql("update " + table(kind) + " set sfycx = ? where lsh = ?",
                      {QStringLiteral("是"), lsh});
    const auto before = accumulators(who);
    const ServiceOutcome out =
        action < 0 ? VoucherCancelService::run(Kind::General, Action::Cancel, lsh + 100)
                   : VoucherCancelService::run(kind, Action(action), lsh);
    QVERIFY(!out.ok);
    // The expected message takes the serial number that was actually passed.
    QCOMPARE(out.message, message.arg(action < 0 ? lsh + 100 : lsh));
    QCOMPARE(accumulators(who), before);
    QCOMPARE(QueryScalar("select sfycx from " + table(kind) + " where lsh = ?", {lsh}).toString(),
             cancelledBefore ? QStringLiteral("是") : QStringLiteral("否"));
    QVERIFY(OperationLogLines().isEmpty());
}

void TestVoucherCancel::unloggedActionRollsBack_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("action");
    QTest::newRow("general cancel") << Kind::General << int(Action::Cancel);
    QTest::newRow("general restore") << Kind::General << int(Action::Restore);
    QTest::newRow("outpatient cancel") << Kind::Outpatient << int(Action::Cancel);
    QTest::newRow("outpatient restore") << Kind::Outpatient << int(Action::Restore);
}

// The log line is written in the action's own transaction: when it cannot be written, neither
// the flag nor an accumulator moves.
void TestVoucherCancel::unloggedActionRollsBack()
{
    QFETCH(Kind, kind);
    QFETCH(int, action);
    QUENLO_INSTALLED_DB(db);
    setYear(2026);
    const qint64 who = person();
    const qint64 lsh = voucher(kind, "住院", true, who, 2026);
    // A restore needs a cancelled voucher and a cancel needs one in force, so the flag is preset
    // to match; it must read the same after the failed action.
    const QString flag =
        action == int(Action::Restore) ? QStringLiteral("是") : QStringLiteral("否");
    RunScratchSql("update " + table(kind) + " set sfycx = ? where lsh = ?", {flag, lsh});
    const auto before = accumulators(who);
    // From here every log write fails, so the action fails at its log line.
    RefuseOperationLogLines();
    const ServiceOutcome out = VoucherCancelService::run(kind, Action(action), lsh);
    QVERIFY(!out.ok);
    QVERIFY2(out.message.contains(QStringLiteral("log line refused")), qPrintable(out.message));
    QCOMPARE(accumulators(who), before);
    QCOMPARE(QueryScalar("select sfycx from " + table(kind) + " where lsh = ?", {lsh}).toString(),
             flag);
    QVERIFY(OperationLogLines().isEmpty());
}

void TestVoucherCancel::criteria_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("action");
    QTest::addColumn<VoucherCancelService::Criteria>("criteria");
    QTest::addColumn<QStringList>("listed"); // names of the vouchers listed, in serial order
    VoucherCancelService::Criteria base;
    base.start = QDate(2026, 3, 1);
    base.end = QDate(2026, 3, 31);
    // Even with useDates false, the general cancel rows filter by the settlement date sj; the
    // outpatient cancel rows do so only when useDates is set.
    base.useDates = false;
    // the end day is listed to 23:59:59; the day after is not
    QTest::newRow("general cancel: settled in the range")
        << Kind::General << int(Action::Cancel) << base << QStringList{"甲", "乙'"};
    auto c = base;
    c.end = QDate(2026, 3, 30);
    // With the end on 2026-03-30, 甲, settled on 2026-03-31, drops out.
    QTest::newRow("an earlier end day leaves out its next day")
        << Kind::General << int(Action::Cancel) << c << QStringList{"乙'"};
    c = base;
    c.includeUnsettled = true;
    // includeUnsettled adds 丙, whose visit day 2026-03-10 lies in the range.
    QTest::newRow("unsettled by expense day")
        << Kind::General << int(Action::Cancel) << c << QStringList{"甲", "乙'", "丙"};
    c = base;
    c.name = QStringLiteral("乙'");
    // The quote in 乙' is matched as part of the name.
    QTest::newRow("name with a quote matches literally")
        << Kind::General << int(Action::Cancel) << c << QStringList{"乙'"};
    c = base;
    c.expenseType = QStringLiteral("门诊");
    // Only 乙' has fylx 门诊.
    QTest::newRow("expense type") << Kind::General << int(Action::Cancel) << c
                                  << QStringList{"乙'"};
    c.expenseType = QStringLiteral("全部");
    c.category = QStringLiteral("全部");
    c.hospitalType = QStringLiteral("全部");
    QTest::newRow("全部 adds nothing")
        << Kind::General << int(Action::Cancel) << c << QStringList{"甲", "乙'"};
    c = base;
    c.unitKey = -1; // replaced by the second unit's key
    QTest::newRow("unit lookup by key")
        << Kind::General << int(Action::Cancel) << c << QStringList{"乙'"};
    c = base;
    QTest::newRow("outpatient cancel ignores dates unless asked")
        << Kind::Outpatient << int(Action::Cancel) << c << QStringList{"甲", "乙'", "戊"};
    c.useDates = true;
    c.end = QDate(2026, 3, 30);
    QTest::newRow("outpatient cancel by date")
        << Kind::Outpatient << int(Action::Cancel) << c << QStringList{"乙'"};
    c = base;
    c.position = QStringLiteral("科长");
    // Only 乙' has zgxm 科长.
    QTest::newRow("outpatient position")
        << Kind::Outpatient << int(Action::Cancel) << c << QStringList{"乙'"};
    c = base;
    c.personNo = QStringLiteral("-1"); // replaced by the first person's number
    QTest::newRow("person number")
        << Kind::General << int(Action::Cancel) << c << QStringList{"甲"};
    // Restore lists only 丁, the one cancelled voucher.
    QTest::newRow("general restore lists the cancelled")
        << Kind::General << int(Action::Restore) << base << QStringList{"丁"};
}

void TestVoucherCancel::criteria()
{
    QFETCH(Kind, kind);
    QFETCH(int, action);
    QFETCH(VoucherCancelService::Criteria, criteria);
    QFETCH(QStringList, listed);
    QUENLO_INSTALLED_DB(db);
    setYear(2026);
    const qint64 unit1 =
        InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)", {"机关", "机关"}, "idbh");
    const qint64 unit2 =
        InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)", {"车间", "车间"}, "idbh");
    const QString t = table(kind);
    // One voucher per person. settledOn decides sj and sfyjs, and cancelled is written as sfycx.
    struct Row
    {
        const char* name;
        qint64 unit;
        const char* type;
        const char* settledOn; // empty: unsettled
        const char* cancelled;
        const char* position;
    };
    const Row rows[] = {{"甲", unit1, "住院", "2026-03-31 23:59:59", "否", "职员"},
                        {"乙'", unit2, "门诊", "2026-03-05", "否", "科长"},
                        {"丙", unit1, "住院", "", "否", "职员"},
                        {"丁", unit1, "住院", "2026-03-06", "是", "职员"},
                        {"戊", unit1, "住院", "2026-04-01 00:00:00", "否", "职员"}};
    qint64 firstPerson = 0;
    for (const Row& r : rows) {
        const qint64 who = InsertReturningId("insert into grxx (dwid, xm) values (?, ?)",
                                             {r.unit, QString::fromUtf8(r.name)}, "idbh");
        // The first person, 甲, is kept for the person-number row.
        if (!firstPerson)
            firstPerson = who;
        const bool settled = *r.settledOn != 0;
        const QVariant sj = settled ? QVariant(QString::fromUtf8(r.settledOn))
                                    : QVariant(QMetaType(QMetaType::QString));
        // The visit column is rysj on zyzz and mzsj on mzzz; every row's visit day is 2026-03-10.
        const QString visit = kind == Kind::General ? "rysj" : "mzsj";
        QString columns = "ybnd, grbh, xm, dwbh, zgxm, sfyjs, sfycx, sj, " + visit;
        QVariantList values{2026,
                            who,
                            QString::fromUtf8(r.name),
                            r.unit,
                            QString::fromUtf8(r.position),
                            settled ? QStringLiteral("是") : QStringLiteral("否"),
                            QString::fromUtf8(r.cancelled),
                            sj,
                            QStringLiteral("2026-03-10")};
        // Only zyzz has fylx.
        if (kind == Kind::General) {
            columns += ", fylx";
            values << QString::fromUtf8(r.type);
        }
        // One placeholder per value keeps the column list and the values in step.
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << "?";
        InsertReturningId("insert into " + t + " (" + columns + ") values (" + marks.join(", ") +
                              ")",
                          values, "lsh");
    }
    // The unit key and person number exist only once the rows are inserted, so the −1 placeholders
    // from the data table are replaced here.
    if (criteria.unitKey == -1)
        criteria.unitKey = unit2;
    if (criteria.personNo == QLatin1String("-1"))
        criteria.personNo = QString::number(firstPerson);
    ServiceOutcome refusal;
    const auto q = VoucherCancelService::search(kind, Action(action), criteria, &refusal);
    QVERIFY2(q, qPrintable(refusal.message));
    // The returned SQL names the voucher table a, so the test can append order by a.lsh to get
    // serial order.
    QSqlQuery rowsListed = OpenQuerySql(q->sql + " order by a.lsh", q->values);
    QStringList names;
    while (rowsListed.next())
        names << rowsListed.value(QStringLiteral("xm")).toString();
    QCOMPARE(names, listed);

    // letters in a number box are refused with a plain message
    criteria.personNo = QStringLiteral("1 or 1=1");
    QVERIFY(!VoucherCancelService::search(kind, Action(action), criteria, &refusal));
    QCOMPARE(refusal.message, QStringLiteral("编号只能是数字"));
}

QTEST_MAIN(TestVoucherCancel)
#include "tst_vouchercancel.moc"
