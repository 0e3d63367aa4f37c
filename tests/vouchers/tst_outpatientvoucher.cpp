/*
 * Exercises the outpatient voucher flow against an installed database. A fixture writes the year's
 * limit and ratio, a hospital, a person whose accumulators match a settled voucher, and one drug
 * item. Each test then drives OutpatientVoucherSession through loadPerson, saveHeader, addLine,
 * finishLines, runPreview and settle, in that order. Results are read back from grxx and mzzz with
 * the cents helper, and VoucherCheck::violations() must be empty before and after the steps that
 * write. VoucherCancelService shows that cancel and restore undo and redo what settlement added,
 * and RefuseOperationLogLines makes the log write fail so that the rollback can be checked.
 */
#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "policy/OutpatientLineRule.h"
#include "support/TestDatabase.h"
#include "vouchers/OutpatientVoucherSession.h"
#include "vouchers/VoucherCancelService.h"
#include "vouchers/VoucherCheck.h"

#include <QTest>

namespace {
struct Fixture
{
    // Id of the grxx row the fixture inserts; every test loads this person.
    qint64 person = 0;
    PickedItem drug; // 乙类药品, self-pay ratio 0.1, 20.00
};

// The current year 2026 with an outpatient limit of 1000 and the ratio K; a designated
// hospital; a person whose outpatient accumulator already holds `reimbursed`, matched by a
// settled voucher so that the database check holds from the start.
Fixture fixture(double ratioK, qint64 reimbursedCents)
{
    // Makes 2026 the current year for code that reads gdxtcs; the year's ndxtcs row is deleted
    // first so the insert below leaves exactly one.
    RunScratchSql("update gdxtcs set xtnd = ?", {2026});
    RunScratchSql("delete from ndxtcs where xtnd = ?", {2026});
    RunScratchSql("insert into ndxtcs (xtnd, mzzfxe, zyzfxe, mzbl) values (?, ?, ?, ?)",
                  {2026, 1000.0, 50000.0, ratioK});
    InsertReturningId("insert into ddyljg (mc, yylx) values (?, ?)",
                      {QStringLiteral("市人民医院"), QStringLiteral("三级")}, "bh");
    const qint64 unit = InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                                          {QStringLiteral("机关"), QStringLiteral("机关")}, "idbh");
    Fixture f;
    f.person = InsertReturningId(
        "insert into grxx (dwid, xm, gmsfhm, rylb, zgsf, gzsj, mzlj, mzzfje, zylj) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {unit, QStringLiteral("钱七"), QStringLiteral("110101199001011234"), QStringLiteral("在职"),
         QStringLiteral("职员"), QStringLiteral("2010-07-01"), reimbursedCents, 0, 0},
        "idbh");
    // With nothing reimbursed no voucher is written, so the person starts with no mzzz row.
    if (reimbursedCents) {
        // The settled header and its single line both carry reimbursedCents as ylfy and bxfy, so
        // the header equals the sum of its lines.
        const qint64 lsh =
            InsertReturningId("insert into mzzz (ybnd, grbh, xm, dwbh, bxfy, ylfy, sfyjs, sj) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?)",
                              {2026, f.person, QStringLiteral("钱七"), unit, reimbursedCents,
                               reimbursedCents, QStringLiteral("是"), QStringLiteral("2026-01-05")},
                              "lsh");
        RunScratchSql("insert into mzmx (lsh, mzmxbh, ylfy, bxfy) values (?, 1, ?, ?)",
                      {lsh, reimbursedCents, reimbursedCents});
    }
    // Copies mzlj into mzylfylj, so the medical-cost accumulator also starts at reimbursedCents;
    // settleCapsAtTheRoomLeft expects it to end at before + 30000.
    RunScratchSql("update grxx set mzylfylj = mzlj where idbh = ?", {f.person});
    // zfbl 1000 and dj 2000 are the ratio in ten-thousandths and the price in cents, the 0.1 and
    // 20.00 of the Fixture comment.
    const qint64 item =
        InsertReturningId("insert into ylxm (mc, xmlb, zfbl, dj, jx, gg) values (?, ?, ?, ?, ?, ?)",
                          {QStringLiteral("阿莫西林胶囊"), QStringLiteral("乙类药品"), 1000, 2000,
                           QStringLiteral("胶囊"), QStringLiteral("0.25g*24")},
                          "bh");
    // The item is read back through VoucherSession::loadItem and dereferenced directly, since its
    // row was just inserted.
    f.drug = *VoucherSession::loadItem(item);
    return f;
}

// Reads the first value of the query as a qint64, the form in which every amount column is
// compared.
qint64 cents(const QString& sql, const QVariantList& values)
{
    return QueryScalar(sql, values).toLongLong();
}
} // namespace

// The outpatient voucher: its line rule, the cap under the limit, the state checks of its
// lines and its settlement into the outpatient accumulators.
class TestOutpatientVoucher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void lineRule_data();
    void lineRule();
    void settleCapsAtTheRoomLeft_data();
    void settleCapsAtTheRoomLeft();
    void linesNeedAnOpenHeader();
    void unloggedSettlementRollsBack();
    void earlierOpenVoucherSettlesIntoTheCurrentYear();
    void settleRefusesAnotherReimbursedSoFar();
};

void TestOutpatientVoucher::init()
{
    // Every test runs at the fixed time 2026-12-12 10:00 with a named operator, so results and log
    // lines do not depend on the day of the run.
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    OperatorContext::current().operatorName = QStringLiteral("张三");
}

void TestOutpatientVoucher::lineRule_data()
{
    QTest::addColumn<QString>("itemClass");
    // e.g. 1000 is a ratio of 0.1.
    QTest::addColumn<qint64>("ratio"); // ten-thousandths
    QTest::addColumn<double>("k");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    // ylfy, zffy, ylzf, bxfy, zff in cents
    QTest::addColumn<QList<qint64>>("amounts");
    // Worked: 3 × 20.00 is ylfy 6000, and the 乙类 ratio 0.1 gives ylzf 600. At K 0 the remaining
    // 5400 is all zff and bxfy is 0.
    QTest::newRow("K 0: nothing reimbursable") << "乙类药品" << qint64(1000) << 0.0 << "20"
                                               << "3" << QList<qint64>{6000, 0, 600, 0, 5400};
    // At K 0.8 the 5400 left after ylzf splits into bxfy 0.8 × 5400 = 4320 and zff 1080.
    QTest::newRow("K 0.8") << "乙类药品" << qint64(1000) << 0.8 << "20"
                           << "3" << QList<qint64>{6000, 0, 600, 4320, 1080};
    // With ratio 10000 the whole 2500 is zffy, which leaves nothing for ylzf, bxfy or zff.
    QTest::newRow("自费 at K 0.8") << "自费" << qint64(10000) << 0.8 << "12.5"
                                   << "2" << QList<qint64>{2500, 2500, 0, 0, 0};
    // 0.8 × 33 = 26.4 gives bxfy 26, and zff is the remaining 7, so the two still add up to 33.
    QTest::newRow("odd cents rounded once each") << "甲类药品" << qint64(0) << 0.8 << "0.33"
                                                 << "1" << QList<qint64>{33, 0, 0, 26, 7};
}

void TestOutpatientVoucher::lineRule()
{
    QFETCH(QString, itemClass);
    QFETCH(qint64, ratio);
    QFETCH(double, k);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QList<qint64>, amounts);
    QString why;
    // price returns an empty result on refusal and writes the reason into why, which QVERIFY2
    // prints.
    const auto a = OutpatientLineRule::price({itemClass, ratio, price, quantity}, k, &why);
    QVERIFY2(a, qPrintable(why));
    QCOMPARE(
        (QList<qint64>{a->medicalCost.cents(), a->selfPaidCost.cents(), a->categoryBSelfPay.cents(),
                       a->reimbursableCost.cents(), a->ratioSelfPay.cents()}),
        amounts);
    // A ratio K of 1.5 is refused for every row, whatever the item class.
    QVERIFY(!OutpatientLineRule::price({itemClass, ratio, price, quantity}, 1.5, &why));
}

void TestOutpatientVoucher::settleCapsAtTheRoomLeft_data()
{
    QTest::addColumn<qint64>("before"); // mzlj in cents; the limit is 1000.00
    QTest::addColumn<qint64>("bxfy");
    QTest::addColumn<qint64>("zff");
    QTest::addColumn<QString>("message");
    // five lines of 3 × 20.00 at K 0.8: bxfy 216.00, zff 54.00
    QTest::newRow("room enough") << qint64(0) << qint64(21600) << qint64(5400) << QString();
    // 89950 already reimbursed leaves 100000 − 89950 = 10050 of room. bxfy is cut to 10050 and zff
    // takes the rest, 27000 − 10050 = 16950; the preview message shows the room.
    QTest::newRow("room 100.5") << qint64(89950) << qint64(10050) << qint64(16950)
                                << "此人门诊报销已超过门诊支付限额，最多能报销：100.5";
    QTest::newRow("room 0") << qint64(100000) << qint64(0) << qint64(27000)
                            << "此人门诊报销已超过门诊支付限额，最多能报销：0";
    // 120000 is already past the limit, so the room is shown as 0 rather than a negative amount,
    // and all 27000 goes to zff.
    QTest::newRow("over the limit: room 0, never below")
        << qint64(120000) << qint64(0) << qint64(27000)
        << "此人门诊报销已超过门诊支付限额，最多能报销：0";
}

// Settlement adds the five amounts to the outpatient accumulators, never mzzfje nor a general
// one; the database check holds after settlement, cancellation and restoration.
void TestOutpatientVoucher::settleCapsAtTheRoomLeft()
{
    QFETCH(qint64, before);
    QFETCH(qint64, bxfy);
    QFETCH(qint64, zff);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fixture(0.8, before);
    // The fixture alone must already pass the check, so any later violation comes from the
    // session.
    QCOMPARE(VoucherCheck::violations(), QStringList());

    OutpatientVoucherSession s;
    QVERIFY(s.loadPerson(f.person).ok);
    // A freshly loaded person with no open voucher starts in State::New.
    QCOMPARE(s.state(), OutpatientVoucherSession::State::New);
    const ServiceOutcome saved = s.saveHeader(QStringLiteral("市人民医院"), QDate(2026, 12, 10));
    QCOMPARE(saved.message, QStringLiteral("门诊总帐录入成功，继续录入门诊明细"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("3")).ok);
    s.finishLines();
    const ServiceOutcome previewed = s.runPreview();
    QVERIFY(previewed.ok);
    QCOMPARE(previewed.message, message);
    QCOMPARE(s.preview()->amounts.reimbursed.cents(), bxfy);
    QCOMPARE(s.preview()->amounts.ratioSelfPay.cents(), zff);

    const ServiceOutcome settled = s.settle();
    QCOMPARE(settled.message, QStringLiteral("结算成功"));
    // serialNumber is the lsh of the mzzz header written by saveHeader.
    const qint64 lsh = s.serialNumber();
    QVERIFY(s.canPrint());
    QCOMPARE(cents("select mzlj from grxx where idbh = ?", {f.person}), before + bxfy);
    // mzylfylj grows by the full ylfy of 30000 even when bxfy is capped.
    QCOMPARE(cents("select mzylfylj from grxx where idbh = ?", {f.person}), before + 30000);
    // mzylzflj started at 0 and takes the ylzf of 3000.
    QCOMPARE(cents("select mzylzflj from grxx where idbh = ?", {f.person}), qint64(3000));
    QCOMPARE(cents("select mzzffy from grxx where idbh = ?", {f.person}), zff);
    // mzzfje and the general columns stay at 0, because settling an outpatient voucher touches
    // none of them.
    QCOMPARE(cents("select mzzfje + zylj + zyylfylj + zyzfje from grxx where idbh = ?", {f.person}),
             qint64(0));
    QCOMPARE(cents("select zff from mzzz where lsh = ?", {lsh}), zff);
    QCOMPARE(OperationLogLines().last(),
             QStringLiteral("门诊结算，职工姓名：钱七,流水号：") + QString::number(lsh));
    QCOMPARE(VoucherCheck::violations(), QStringList());

    using VoucherCancelService::Action;
    using VoucherCancelService::Kind;
    QVERIFY(VoucherCancelService::run(Kind::Outpatient, Action::Cancel, lsh).ok);
    // Cancelling takes bxfy back off mzlj, which returns it to its value before settlement.
    QCOMPARE(cents("select mzlj from grxx where idbh = ?", {f.person}), before);
    QCOMPARE(VoucherCheck::violations(), QStringList());
    QVERIFY(VoucherCancelService::run(Kind::Outpatient, Action::Restore, lsh).ok);
    QCOMPARE(VoucherCheck::violations(), QStringList());

    // the check reads the outpatient header against its lines
    RunScratchSql("update mzzz set zff = zff + 1 where lsh = ?", {lsh});
    QVERIFY(VoucherCheck::violations().contains(
        QStringLiteral("mzzz %1: bxfy + zff is %2, its lines sum to %3")
            .arg(lsh)
            .arg(Money::fromCents(bxfy + zff + 1).toText(),
                 Money::fromCents(bxfy + zff).toText())));
}

void TestOutpatientVoucher::linesNeedAnOpenHeader()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fixture(0.8, 0);
    OutpatientVoucherSession s;
    QVERIFY(s.loadPerson(f.person).ok);
    // no header yet: refused, nothing written
    ServiceOutcome added = s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("1"));
    QVERIFY(!added.ok);
    QCOMPARE(added.message, QStringLiteral("尚未录入总帐，请点击\"门诊总帐录入\"按钮录入总帐信息"));
    QCOMPARE(cents("select count(*) from mzmx", {}), qint64(0));

    QVERIFY(s.saveHeader(QStringLiteral("市人民医院"), QDate(2026, 12, 10)).ok);
    QVERIFY(s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("1")).ok);
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    QVERIFY(s.settle().ok);
    // a settled voucher takes no further line
    added = s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("1"));
    // The refused add leaves mzmx holding only the one line of the settled voucher.
    QCOMPARE(added.message, QStringLiteral("此门诊单据已结算，不能再添加明细"));
    QCOMPARE(cents("select count(*) from mzmx", {}), qint64(1));

    // a voucher settled elsewhere meanwhile takes no line either
    OutpatientVoucherSession other;
    // The first voucher is now settled, so this second session for the same person saves another
    // header.
    QVERIFY(other.loadPerson(f.person).ok);
    QVERIFY(other.saveHeader(QStringLiteral("市人民医院"), QDate(2026, 12, 11)).ok);
    // Marks that header cancelled directly in the table, outside the session, so its next addLine
    // finds the stored state changed.
    RunScratchSql("update mzzz set sfycx = ? where lsh = ?",
                  {QStringLiteral("是"), other.serialNumber()});
    added = other.addLine(f.drug, QStringLiteral("20"), QStringLiteral("1"));
    QVERIFY(!added.ok);
    QVERIFY(added.message.contains(QStringLiteral("已在别处被修改")));
    QCOMPARE(cents("select count(*) from mzmx", {}), qint64(1));
}

// The log line is part of the settlement's transaction: when it cannot be written, the voucher
// stays open and the outpatient accumulators stay as they were.
void TestOutpatientVoucher::unloggedSettlementRollsBack()
{
    QUENLO_INSTALLED_DB(db);
    // Starting from 10000 makes mzlj and mzylfylj both 10000 and the other outpatient accumulators
    // 0, the 20000 the sum below expects.
    const Fixture f = fixture(0.8, 10000);
    OutpatientVoucherSession s;
    QVERIFY(s.loadPerson(f.person).ok);
    QVERIFY(s.saveHeader(QStringLiteral("市人民医院"), QDate(2026, 12, 10)).ok);
    QVERIFY(s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("3")).ok);
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    // From here the operation log refuses writes, so settle fails at its log line.
    RefuseOperationLogLines();
    const ServiceOutcome failed = s.settle();
    QVERIFY(!failed.ok);
    QVERIFY2(failed.message.contains(QStringLiteral("log line refused")),
             qPrintable(failed.message));
    // sfyjs is still 否, so the voucher stays open after the failed settlement.
    QCOMPARE(QueryScalar("select sfyjs from mzzz where lsh = ?", {s.serialNumber()}).toString(),
             QStringLiteral("否"));
    QCOMPARE(cents("select mzlj + mzylfylj + mzzffylj + mzylzflj + mzzffy from grxx where idbh = ?",
                   {f.person}),
             qint64(20000));
    QVERIFY(OperationLogLines().isEmpty());
    QCOMPARE(VoucherCheck::violations(), QStringList());
}

void TestOutpatientVoucher::earlierOpenVoucherSettlesIntoTheCurrentYear()
{
    QUENLO_INSTALLED_DB(db);
    // At K 0.5 one line of 20.00 gives ylfy 2000 less ylzf 200, leaving 1800; half of it is the
    // 900 of mzlj expected below.
    const Fixture f = fixture(0.5, 0);
    // A 2025 header with no amounts and no settlement flag, written directly; loadPerson picks it
    // up instead of starting a new voucher.
    const qint64 old = InsertReturningId(
        "insert into mzzz (ybnd, grbh, xm, dwbh, yymc, mzsj) values (?, ?, ?, ?, ?, ?)",
        {2025, f.person, QStringLiteral("钱七"), 1, QStringLiteral("市人民医院"),
         QStringLiteral("2025-12-30")},
        "lsh");
    OutpatientVoucherSession s;
    QVERIFY(s.loadPerson(f.person).ok);
    QVERIFY(s.reopened());
    QCOMPARE(s.serialNumber(), old);
    QCOMPARE(s.visitDate(), QDate(2025, 12, 30));
    QVERIFY(s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("1")).ok);
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    QVERIFY(s.settle().ok);
    // Settlement moves the reopened header's ybnd to the current year, 2026.
    QCOMPARE(cents("select ybnd from mzzz where lsh = ?", {old}), qint64(2026));
    QCOMPARE(cents("select mzlj from grxx where idbh = ?", {f.person}), qint64(900));
    QCOMPARE(VoucherCheck::violations(), QStringList());
    // so it can be cancelled in the current year
    QVERIFY(VoucherCancelService::run(VoucherCancelService::Kind::Outpatient,
                                      VoucherCancelService::Action::Cancel, old)
                .ok);
}

// What the room was measured against at the preview (mzlj) is stored as 以往报销: when another
// voucher of the person settled since, even below the cap, the settlement refuses and the next
// preview measures again.
void TestOutpatientVoucher::settleRefusesAnotherReimbursedSoFar()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fixture(0.8, 10000);
    OutpatientVoucherSession s;
    QVERIFY(s.loadPerson(f.person).ok);
    QVERIFY(s.saveHeader(QStringLiteral("市人民医院"), QDate(2026, 12, 10)).ok);
    QVERIFY(s.addLine(f.drug, QStringLiteral("20"), QStringLiteral("1")).ok);
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    // Adds 5.00 to mzlj after the preview, still far below the limit.
    RunScratchSql("update grxx set mzlj = mzlj + 500 where idbh = ?", {f.person});
    const ServiceOutcome refused = s.settle();
    // settle refuses because mzlj no longer equals what the preview measured, and sfyjs stays 否.
    QCOMPARE(refused.message, QStringLiteral("门诊明细或支付限额已经改变，请重新进行报销预览"));
    QCOMPARE(QueryScalar("select sfyjs from mzzz where lsh = ?", {s.serialNumber()}).toString(),
             QStringLiteral("否"));
    // A new preview measures the room against mzlj 10500, after which settle succeeds.
    QVERIFY(s.runPreview().ok);
    QVERIFY(s.settle().ok);
    // ywbx holds the 10500 measured at the last preview, not the 10000 of the first.
    QCOMPARE(cents("select ywbx from mzzz where lsh = ?", {s.serialNumber()}), qint64(10500));
}

QTEST_MAIN(TestOutpatientVoucher)
#include "tst_outpatientvoucher.moc"
