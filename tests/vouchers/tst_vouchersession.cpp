/*
 * Qt Test cases that drive VoucherSession through a voucher's whole life: load a person for an
 * expense type, save the header, add and delete lines, finish the lines, preview, then settle.
 * Each test function opens an installed test database through QUENLO_INSTALLED_DB and seeds it
 * with the shared VoucherFixture, while init fixes the clock before every test. The tests check
 * the session's state and its outcome messages. They also read back the zyzz header row, the zymx
 * lines, the grxx accumulators and the operation log with plain SQL, so the assertions see what
 * was actually stored. Several tests run two sessions on one person, or change rows directly
 * between preview and settlement, to show that settlement refuses anything that changed after its
 * preview.
 */
#include "base/Clock.h"
#include "db/Database.h"
#include "support/TestDatabase.h"
#include "vouchers/VoucherCheck.h"
#include "vouchers/VoucherFixture.h"
#include "vouchers/VoucherSession.h"

#include <QTest>

using State = VoucherSession::State;

// The general voucher from the search to settlement, on both backends.
class TestVoucherSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void wholeClaim_data();
    void wholeClaim();
    void previousAmountAndReopen();
    void searches();
    void idNumberSearch_data();
    void idNumberSearch();
    void personRefusals_data();
    void personRefusals();
    void headerInput();
    void lineRefusals_data();
    void lineRefusals();
    void settleOnlyAnOpenVoucher();
    void settleRefusesAChangedClaim();
    void settleRefusesWhatChangedMeanwhile_data();
    void secondHeaderOfAPersonIsRefused();
    void settleRefusesWhatChangedMeanwhile();
    void unloggedSettlementRollsBack();
    void verifyReportsViolations();

private:
    // A new voucher of the fixture's person with its header saved.
    void startVoucher(VoucherSession& s, const QString& type);
    // Adds one line at the item's own stored price (dj), so the line's medical cost is that price
    // times qty.
    void addLine(VoucherSession& s, qint64 item, const char* qty);
    // Reads the given comma-separated columns of one zyzz header row back, in the order they are
    // named.
    QVariantList headerRow(qint64 lsh, const QString& columns);
    // Reads the named grxx columns of one person as Money, in the order given.
    QList<Money> accumulators(qint64 person, const QStringList& columns);
    // Shared fixture; each test calls seed() after the database macro, and the ids it holds
    // (person, items, hospital, unit, year) refer to that seeded data.
    VoucherFixture m_f;
};

// Qt Test runs init before every test function, so every settlement date is 2026-06-15, while
// startVoucher dates the expense 2026-06-01.
void TestVoucherSession::init()
{
    Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
}

// QVERIFY inside a helper returns only from the helper, so a caller that must stop on failure
// checks QTest::currentTestFailed afterwards, as wholeClaim does.
void TestVoucherSession::startVoucher(VoucherSession& s, const QString& type)
{
    QVERIFY(s.loadPerson(m_f.person, type).ok);
    QCOMPARE(s.state(), State::New);
    const ServiceOutcome saved =
        s.saveHeader({m_f.hospital, QStringLiteral("内科"), QStringLiteral("李文"),
                      QStringLiteral("肺炎"), QDate(2026, 6, 1)});
    QVERIFY2(saved.ok, qPrintable(saved.message));
}

void TestVoucherSession::addLine(VoucherSession& s, qint64 item, const char* qty)
{
    const auto picked = VoucherSession::loadItem(item);
    QVERIFY(picked);
    // The price is passed as text, just as a clerk would type it, so this goes through the same
    // parsing that lineRefusals exercises.
    const ServiceOutcome added = s.addLine(*picked, picked->dj.toText(), QString::fromLatin1(qty));
    QVERIFY2(added.ok, qPrintable(added.message));
}

QVariantList TestVoucherSession::headerRow(qint64 lsh, const QString& columns)
{
    // The column list is spliced into the SQL text and only lsh is bound, so callers pass fixed
    // column names.
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select %1 from zyzz where lsh = ?").arg(columns), {lsh});
    QVariantList row;
    if (q.next())
        for (int i = 0; i < columns.count(QLatin1Char(',')) + 1; ++i)
            row << q.value(i);
    return row;
}

QList<Money> TestVoucherSession::accumulators(qint64 person, const QStringList& columns)
{
    // An unknown person gives an empty list rather than zeros; values are turned from their stored
    // form into Money one by one.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select %1 from grxx where idbh = ?")
                                   .arg(columns.join(QStringLiteral(", "))),
                               {person});
    QList<Money> out;
    if (q.next())
        for (int i = 0; i < columns.size(); ++i)
            out << Money::fromStored(q.value(i));
    return out;
}

void TestVoucherSession::wholeClaim_data()
{
    QTest::addColumn<QString>("type");
    // true when the six amounts are expected in the first (general) accumulator set, false when
    // they belong in the second set.
    QTest::addColumn<bool>("general");
    QTest::addColumn<QString>("reimbursed");
    QTest::addColumn<QString>("selfPaid");
    // The preview message that is expected; empty when the payment limit is found.
    QTest::addColumn<QString>("message");
    // lines: 3000.00 甲类 (all reimbursable), 200.00 乙类 at 0.2 (40.00 category B),
    // 60.00 自费 at 1 (60.00 self-paid): the claim B0 is 3160.00; less the deductible of 1000,
    // 2160.00 is paid at 0.8
    QTest::newRow("住院 into the general set") << "住院" << true << "1728.00"
                                               << "432.00"
                                               << "";
    QTest::newRow("门诊 into the outpatient set") << "门诊" << false << "1728.00"
                                                  << "432.00"
                                                  << "";
    // A type that contains 住院 but has no configured limit still previews successfully, yet pays
    // nothing and reports the limit problem in its message.
    QTest::newRow("a type containing 住院 without a limit")
        << "特殊住院" << true << "0.00"
        << "0.00"
        << "支付限额信息异常，请检查支付限额配置模块";
}

void TestVoucherSession::wholeClaim()
{
    QFETCH(QString, type);
    QFETCH(bool, general);
    QFETCH(QString, reimbursed);
    QFETCH(QString, selfPaid);
    QFETCH(QString, message);
    // Gives this test its own database; m_f.seed() must follow before any fixture id is used.
    QUENLO_INSTALLED_DB(db);
    m_f.seed();

    VoucherSession s;
    QCOMPARE(s.state(), State::NoVoucher);
    // A new session allows nothing until a person is loaded.
    QVERIFY(!s.canAddLine() && !s.canSaveHeader() && !s.canPrint());
    QVERIFY(s.loadPerson(m_f.person, type).ok);
    QCOMPARE(s.state(), State::New);
    // Once a person is loaded for a type, the type is fixed for this voucher; it is freed again
    // only after settlement (see the check after settle).
    QVERIFY(s.expenseTypeLocked());
    QCOMPARE(s.person().startYear, 1998);
    // a line before the header is refused with the header message, and nothing is written
    const ServiceOutcome early =
        s.addLine(*VoucherSession::loadItem(m_f.itemA), QStringLiteral("100"), QStringLiteral("1"));
    QVERIFY(!early.ok);
    QCOMPARE(early.message, QStringLiteral("尚未录入总帐，请点击\"报销总帐录入\"按钮录入总帐信息"));
    // The refused line left no zymx row behind.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zymx")).toInt(), 0);

    startVoucher(s, type);
    // Stops here if startVoucher failed, because its QVERIFY only left the helper.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(s.state(), State::HeaderSaved);
    const qint64 lsh = s.serialNumber();
    QVERIFY(lsh > 0);
    // A saved header already records the person's data, the operator and the expense date, and is
    // marked unsettled (否).
    QCOMPARE(headerRow(lsh, QStringLiteral("fylx, grbh, xm, gl, yylx, ybnd, czy, rysj, sfyjs")),
             (QVariantList{type, m_f.person, QStringLiteral("王建国"), 1998,
                           QStringLiteral("三级医院"), m_f.year, QStringLiteral("测试员"),
                           QStringLiteral("2026-06-01"), QStringLiteral("否")}));
    // Preview stays unavailable until finishLines is called, even once lines exist.
    QVERIFY(!s.canPreview());

    addLine(s, m_f.itemA, "30");
    addLine(s, m_f.itemB, "4");
    addLine(s, m_f.itemSelf, "2");
    addLine(s, m_f.itemA, "1");
    QVERIFY(s.deleteLine(4).ok);
    // the deletion is logged with what went
    QCOMPARE(QueryScalar(QStringLiteral("select cz from czrz order by bh desc")).toString(),
             QStringLiteral("删除%1明细：流水号%2 明细编号4 项目：青霉素 数量：1 单价：100.00 "
                            "医疗费用：100.00")
                 .arg(Traits(VoucherKind::General).name)
                 .arg(lsh));
    addLine(s, m_f.itemB, "1");
    // The line just added got number 4 again and is deleted as 4, so after the deletions the
    // numbers run 1 to 3 with no gap.
    QVERIFY(s.deleteLine(4).ok);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zymx where lsh = ?"), {lsh}).toInt(),
             3);
    QCOMPARE(
        QueryScalar(QStringLiteral("select max(zymxbh) from zymx where lsh = ?"), {lsh}).toInt(),
        3);
    QVERIFY(!s.canPreview());
    // finishLines moves the session from entering lines to the Lines state, where a preview is
    // allowed.
    s.finishLines();
    QCOMPARE(s.state(), State::Lines);

    const ServiceOutcome shown = s.runPreview();
    QVERIFY(shown.ok);
    // runPreview reports ok even in the no-limit row; the problem comes back only as the message.
    QCOMPARE(shown.message, message);
    QCOMPARE(s.state(), State::Previewed);
    const VoucherAmounts a = s.preview()->amounts;
    // 3000.00 + 200.00 + 60.00 = 3260.00 of medical cost, of which 60.00 is self-paid cost and
    // 40.00 the category B share.
    QCOMPARE(a.medical.toText(), QStringLiteral("3260.00"));
    QCOMPARE(a.selfPaidCost.toText(), QStringLiteral("60.00"));
    QCOMPARE(a.categoryB.toText(), QStringLiteral("40.00"));
    QCOMPARE(a.ratioSelfPay.toText(), QStringLiteral("0.00"));
    QCOMPARE(a.reimbursed.toText(), reimbursed);
    QCOMPARE(a.selfPaid.toText(), selfPaid);

    // deleting a line after the preview asks for a new one
    addLine(s, m_f.itemA, "1");
    // A line added after the preview withdraws settlement; removing it, finishing and previewing
    // again restores it.
    QVERIFY(!s.canSettle());
    QVERIFY(s.deleteLine(4).ok);
    s.finishLines();
    QVERIFY(s.runPreview().ok);

    const ServiceOutcome settled = s.settle();
    QVERIFY2(settled.ok, qPrintable(settled.message));
    QCOMPARE(settled.message, QStringLiteral("结算成功"));
    QCOMPARE(s.state(), State::Settled);
    QCOMPARE(s.lastSettled(), lsh);
    // After settlement the session holds no open voucher (serial 0), but lastSettled keeps the
    // number so that it can be printed.
    QCOMPARE(s.serialNumber(), qint64(0));
    QVERIFY(s.canPrint() && !s.canSettle() && !s.canAddLine() && !s.expenseTypeLocked());
    // The header stores the previewed amounts in stored form, zff is 0 because ratioSelfPay is 0,
    // sfyjs becomes 是, and sj is the fixed clock's date.
    QCOMPARE(headerRow(lsh, QStringLiteral("ylfy, zffy, ylzf, zff, bxfy, zfje, sfyjs, sj")),
             (QVariantList{a.medical.toStored(), a.selfPaidCost.toStored(), a.categoryB.toStored(),
                           0, a.reimbursed.toStored(), a.selfPaid.toStored(), QStringLiteral("是"),
                           QStringLiteral("2026-06-15")}));
    // the six amounts went into one set; the other stayed at zero
    const QStringList all = AccumulatorSet::allAccumulators();
    const QList<Money> want = {a.reimbursed, a.medical,      a.selfPaidCost,
                               a.categoryB,  a.ratioSelfPay, a.selfPaid};
    const QList<Money> zero(6);
    // For the 特殊住院 row both sets compare against zero, because that preview pays nothing.
    QCOMPARE(accumulators(m_f.person, all.mid(0, 6)), general ? want : zero);
    QCOMPARE(accumulators(m_f.person, all.mid(6, 6)), general ? zero : want);
    QCOMPARE(OperationLogLines().last(),
             QStringLiteral("报销结算，职工姓名：王建国,流水号：%1").arg(lsh));
    // A normal settlement leaves the data consistent according to VoucherCheck.
    QCOMPARE(VoucherCheck::violations(), QStringList());
    // settled once only
    QVERIFY(!s.settle().ok);
}

void TestVoucherSession::previousAmountAndReopen()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession s;
    startVoucher(s, QStringLiteral("住院"));
    addLine(s, m_f.itemA, "30");
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    // First voucher: (3000.00 - 1000) * 0.8 = 1600.00 reimbursed, leaving 400.00 self-paid, which
    // becomes the next voucher's previous amount.
    QVERIFY(s.settle().ok);
    // a cancelled voucher does not count towards the previous amount
    RunScratchSql(QStringLiteral("insert into zyzz (fylx, grbh, ybnd, zfje, sfyjs, sfycx) "
                                 "values (?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("住院"), m_f.person, m_f.year, 99900, QStringLiteral("是"),
                   QStringLiteral("是")});

    // B0 = 3000: (3000 - 1000) * 0.8 = 1600 reimbursed, 400 self-paid
    startVoucher(s, QStringLiteral("住院"));
    QCOMPARE(s.person().previous.toText(), QStringLiteral("400.00"));
    const qint64 open = s.serialNumber();
    // The previous amount is written into the new header's ywzf in stored form: 400.00 is 40000.
    QCOMPARE(headerRow(open, QStringLiteral("ywzf")), QVariantList{40000});
    addLine(s, m_f.itemB, "2");

    // the voucher stays open; the next search for the same type reopens it with its header
    s.startSearch();
    QCOMPARE(s.state(), State::NoVoucher);
    QVERIFY(s.loadPerson(m_f.person, QStringLiteral("住院")).ok);
    // Loading the same person and type finds the unsettled voucher and resumes it, header and
    // previous amount included, rather than starting a new one.
    QVERIFY(s.reopened());
    QCOMPARE(s.state(), State::HeaderSaved);
    QCOMPARE(s.serialNumber(), open);
    QCOMPARE(s.header().hospital, m_f.hospital);
    QCOMPARE(s.header().doctor, QStringLiteral("李文"));
    QCOMPARE(s.header().expenseDate, QDate(2026, 6, 1));
    QCOMPARE(s.person().previous.toText(), QStringLiteral("400.00"));
    // A resumed voucher already has a header, so no second one can be saved.
    QVERIFY(!s.canSaveHeader());
    addLine(s, m_f.itemB, "1");
    QCOMPARE(
        QueryScalar(QStringLiteral("select max(zymxbh) from zymx where lsh = ?"), {open}).toInt(),
        2);

    // another type: a new voucher with its own previous amount
    QVERIFY(s.loadPerson(m_f.person, QStringLiteral("门诊")).ok);
    QVERIFY(!s.reopened());
    QCOMPARE(s.state(), State::New);
    // No settled 门诊 voucher exists yet, so the previous amount is zero.
    QCOMPARE(s.person().previous, Money());
}

void TestVoucherSession::searches()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    using By = VoucherSession::SearchBy;
    auto found = [](By by, const char* text) {
        return VoucherSession::findPersons(by, QString::fromUtf8(text));
    };
    // An ID number search matches part of the number: this birth date appears in four seeded
    // persons.
    QCOMPARE(found(By::IdNumber, "19700101").count, 4);
    const auto one = found(By::IdNumber, "1234");
    QCOMPARE(one.count, 1);
    // onlyPerson is filled in only when exactly one person matches.
    QCOMPARE(one.onlyPerson, m_f.person);
    // Empty text matches every seeded person, and % is taken literally rather than as a wildcard,
    // so it matches none.
    QCOMPARE(found(By::IdNumber, "").count, 6);
    QCOMPARE(found(By::IdNumber, "%").count, 0);
    // a name matches exactly
    QCOMPARE(found(By::Name, "张伟").count, 2);
    QCOMPARE(found(By::Name, "张").count, 0);
    // Names match only as a whole, after the surrounding spaces are trimmed.
    QCOMPARE(found(By::Name, " 王建国 ").onlyPerson, m_f.person);
    const auto twins = found(By::Name, "张伟");
    QCOMPARE(twins.onlyPerson, qint64(0));
    // When several persons match, the search returns its SQL and bound values so the caller can
    // list them; here that list has the two rows.
    QSqlQuery q = OpenQuerySql(twins.query.sql, twins.query.values);
    int rows = 0;
    while (q.next())
        ++rows;
    QCOMPARE(rows, 2);
}

void TestVoucherSession::idNumberSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("problem");
    QTest::newRow("lowercase x") << "11010519491231002x" << 1 << "";
    // The old 15-digit form 110105490101123 finds the 18-digit 110105194901011235 inserted below.
    QTest::newRow("15 digits find the 18") << "110105490101123" << 1 << "";
    QTest::newRow("wrong check digit")
        << "110105194912310023" << 0 << "身份证号 \"110105194912310023\" 校验位不正确";
    // 1990 is not a leap year, so 19900229 is no date.
    QTest::newRow("no date in it")
        << "110105199002290018" << 0 << "身份证号 \"110105199002290018\" 中的出生日期不正确";
    // An 8-digit fragment is not a full number, so it is searched without validation and reports
    // no problem.
    QTest::newRow("a part is not checked") << "19491231" << 1 << "";
}

// The voucher search by ID number takes x for X and an old 15-digit number for its 18-digit
// form; a number found nowhere says what is wrong with it.
void TestVoucherSession::idNumberSearch()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, problem);
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    // Two extra persons of the fixture's unit, whose full ID numbers the data rows aim at.
    for (const char* id : {"11010519491231002X", "110105194901011235"})
        RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, gmsfhm) values (?, ?, ?)"),
                      {m_f.unit, QStringLiteral("孙"), QString::fromLatin1(id)});
    const VoucherSession::PersonSearch found =
        VoucherSession::findPersons(VoucherSession::SearchBy::IdNumber, text);
    QCOMPARE(found.count, count);
    // A problem is reported only for a full-length number that matches nothing; otherwise it is
    // empty.
    QCOMPARE(found.idNumberProblem, problem);
}

void TestVoucherSession::personRefusals_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("message");
    QTest::newRow("stopped") << "stopped"
                             << "此人不在报销范围之内或已经止付";
    QTest::newRow("no working start date") << "noStart"
                                           << "姓名：赵空 的工作时间设置有误，请重新设置";
    QTest::newRow("a start date that is no date") << "badStart"
                                                  << "姓名：钱错 的工作时间设置有误，请重新设置";
    QTest::newRow("no such person") << "nobody"
                                    << "没有找到相应的人员，请检查输入是否正确";
}

void TestVoucherSession::personRefusals()
{
    QFETCH(QString, who);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    const QHash<QString, qint64> persons = {{QStringLiteral("stopped"), m_f.stopped},
                                            {QStringLiteral("noStart"), m_f.noStart},
                                            {QStringLiteral("badStart"), m_f.badStart},
                                            {QStringLiteral("nobody"), 999999}};
    VoucherSession s;
    const ServiceOutcome loaded = s.loadPerson(persons.value(who), QStringLiteral("住院"));
    QVERIFY(!loaded.ok);
    QCOMPARE(loaded.message, message);
    // Each refused load leaves the session without a voucher, so a header cannot be saved and no
    // zyzz row appears.
    QCOMPARE(s.state(), State::NoVoucher);
    QVERIFY(!s.canSaveHeader() && !s.canAddLine());
    QVERIFY(!s.saveHeader({m_f.hospital, {}, {}, {}, QDate(2026, 6, 1)}).ok);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz")).toInt(), 0);
}

void TestVoucherSession::headerInput()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession s;
    QVERIFY(s.loadPerson(m_f.person, QStringLiteral("住院")).ok);
    struct Case
    {
        VoucherHeaderInput in;
        QString message;
    };
    const QDate day(2026, 6, 1);
    // Each case is refused on its own: a missing hospital, an unknown hospital, a doctor of 9
    // characters against a limit of 8, and a department of 51 against 50.
    const QList<Case> refused = {
        {{QString(), {}, {}, {}, day}, QStringLiteral("请选择医院名称")},
        {{QStringLiteral("不存在医院"), {}, {}, {}, day},
         QStringLiteral("没有找到此定点医院：不存在医院")},
        {{m_f.hospital, {}, QStringLiteral("一二三四五六七八九"), {}, day},
         QStringLiteral("医师不能超过8个字符！")},
        {{m_f.hospital, QString(51, QLatin1Char('k')), {}, {}, day},
         QStringLiteral("科室不能超过50个字符！")},
    };
    for (const Case& c : refused) {
        const ServiceOutcome o = s.saveHeader(c.in);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, c.message);
    }
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz")).toInt(), 0);
    // The refusals wrote nothing and left the session able to save a valid header.
    QCOMPARE(s.state(), State::New);

    // quotes and backslashes are stored as typed
    const QString diagnosis = QStringLiteral("O'Brien 综合征 '); drop table zyzz; --");
    QVERIFY(s.saveHeader({m_f.hospital, QStringLiteral("外科\\二"), QStringLiteral("O'Neil"),
                          diagnosis, QDate(2026, 6, 1)})
                .ok);
    // The saved text is read back unchanged, quote, semicolon and backslash included, so the
    // values reach the database as bound data rather than as SQL.
    QCOMPARE(headerRow(s.serialNumber(), QStringLiteral("ryzd, ys, ks")),
             (QVariantList{diagnosis, QStringLiteral("O'Neil"), QStringLiteral("外科\\二")}));
    QVERIFY(!s.saveHeader({m_f.hospital, {}, {}, {}, day}).ok); // one header per voucher
}

void TestVoucherSession::lineRefusals_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty price") << ""
                                 << "1"
                                 << "请输入单价";
    QTest::newRow("malformed price") << "1.2.3"
                                     << "1"
                                     << "单价不是有效的数字：1.2.3";
    QTest::newRow("empty quantity") << "10"
                                    << ""
                                    << "请输入数量";
    QTest::newRow("malformed quantity") << "10"
                                        << "1.5"
                                        << "数量不是有效的整数：1.5";
}

void TestVoucherSession::lineRefusals()
{
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession s;
    startVoucher(s, QStringLiteral("住院"));
    const ServiceOutcome o = s.addLine(*VoucherSession::loadItem(m_f.itemA), price, quantity);
    QVERIFY(!o.ok);
    QCOMPARE(o.message, message);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zymx")).toInt(), 0);
    QCOMPARE(s.state(), State::HeaderSaved);
}

void TestVoucherSession::settleOnlyAnOpenVoucher()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    // two operators preview the same open voucher; the second settlement is refused
    VoucherSession first;
    startVoucher(first, QStringLiteral("住院"));
    addLine(first, m_f.itemA, "30");
    first.finishLines();
    QVERIFY(first.runPreview().ok);
    VoucherSession second;
    // The second session resumes the same open voucher and settles it first.
    QVERIFY(second.loadPerson(m_f.person, QStringLiteral("住院")).ok);
    QCOMPARE(second.serialNumber(), first.serialNumber());
    second.finishLines();
    QVERIFY(second.runPreview().ok);
    QVERIFY(second.settle().ok);
    const ServiceOutcome again = first.settle();
    QVERIFY(!again.ok);
    // The first session's preview now refers to a voucher that is already settled, so it is
    // refused and drops back to having no voucher.
    QVERIFY(again.message.startsWith(QStringLiteral("此报销单已在别处被修改")));
    QCOMPARE(first.state(), State::NoVoucher);
    // 1600.00 = (3000.00 - 1000) * 0.8, counted once only, from the second session's settlement.
    QCOMPARE(accumulators(m_f.person, {QStringLiteral("zylj")}).value(0).toText(),
             QStringLiteral("1600.00"));

    // a voucher cancelled meanwhile is neither settled nor extended
    VoucherSession third;
    startVoucher(third, QStringLiteral("住院"));
    addLine(third, m_f.itemA, "30");
    third.finishLines();
    QVERIFY(third.runPreview().ok);
    // The voucher is cancelled directly in the database between the third session's preview and
    // its settlement.
    RunScratchSql(QStringLiteral("update zyzz set sfycx = ? where lsh = ?"),
                  {QStringLiteral("是"), third.serialNumber()});
    const qint64 thirdLsh = third.serialNumber();
    QVERIFY(!third.settle().ok);
    QCOMPARE(headerRow(thirdLsh, QStringLiteral("sfyjs, bxfy")),
             (QVariantList{QStringLiteral("否"), 0}));
    // A cancelled voucher takes no new lines.
    QVERIFY(!third
                 .addLine(*VoucherSession::loadItem(m_f.itemA), QStringLiteral("1"),
                          QStringLiteral("1"))
                 .ok);
    // The refused third voucher left the accumulator where the earlier settlement put it.
    QCOMPARE(accumulators(m_f.person, {QStringLiteral("zylj")}).value(0).toText(),
             QStringLiteral("1600.00"));
}

void TestVoucherSession::settleRefusesAChangedClaim()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession s;
    startVoucher(s, QStringLiteral("住院"));
    addLine(s, m_f.itemA, "30");
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    // another operator adds a line to the open voucher after the preview
    VoucherSession other;
    QVERIFY(other.loadPerson(m_f.person, QStringLiteral("住院")).ok);
    // The other session resumes the same voucher, and its line raises the claim behind s's
    // preview.
    addLine(other, m_f.itemB, "2");
    const ServiceOutcome refused = s.settle();
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("报销明细或支付政策已经改变，请重新进行报销预览"));
    // The refused session goes back to Lines, so it needs a new preview before it can settle.
    QCOMPARE(s.state(), State::Lines);
    QCOMPARE(headerRow(s.serialNumber(), QStringLiteral("sfyjs")),
             QVariantList{QStringLiteral("否")});
    // so does a change of the policy
    QVERIFY(s.runPreview().ok);
    // Lowers the 住院 payment ratio in the policy row matched by fylx and zfje, after s previewed
    // under the old ratio.
    RunScratchSql(QStringLiteral("update bxbl set zfbl = ? where fylx = ? and zfje = ?"),
                  {0.7, QStringLiteral("住院"), 5000});
    QVERIFY(!s.settle().ok);
    QVERIFY(s.runPreview().ok);
    QVERIFY(s.settle().ok);
    // (3000.00 + 80.00 - 1000) * 0.7
    QCOMPARE(accumulators(m_f.person, {QStringLiteral("zylj")}).value(0).toText(),
             QStringLiteral("1456.00"));
}

// What another clerk or a year-end changed after the preview: the settlement moves nothing and
// says why; where a new preview can take the change in, the next settlement stores it.
void TestVoucherSession::settleRefusesWhatChangedMeanwhile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    const QString changed = QStringLiteral("报销明细或支付政策已经改变，请重新进行报销预览");
    // A zero-quantity line leaves every sum the same, so only the line data can show the change.
    QTest::newRow("a line of no amount") << "line" << changed;
    // A settled voucher of the same type inserted behind the session's back raises the person's
    // previous amount.
    QTest::newRow("another voucher of the type settled") << "previous" << changed;
    // The system year moved on past the voucher's year; no new preview can bring that voucher
    // back.
    QTest::newRow("the year closed") << "year"
                                     << "此报销单属于 2026 年度，当前年度已是 2027 年度（年度结算已"
                                        "完成），本次操作未完成，请重新登录后再办理";
}

void TestVoucherSession::settleRefusesWhatChangedMeanwhile()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    // The year message below names 2026, so the seeded year has to be 2026.
    QCOMPARE(m_f.year, 2026);
    VoucherSession s;
    startVoucher(s, QStringLiteral("住院"));
    addLine(s, m_f.itemA, "30");
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    const VoucherAmounts first = s.preview()->amounts;
    const qint64 lsh = s.serialNumber();
    if (change == QLatin1String("line")) {
        // the sums stay the same: only the lines tell
        VoucherSession other;
        QVERIFY(other.loadPerson(m_f.person, QStringLiteral("住院")).ok);
        // A line of quantity 0 costs nothing, so the amounts stay the same.
        addLine(other, m_f.itemA, "0");
    } else if (change == QLatin1String("previous")) {
        RunScratchSql(QStringLiteral("insert into zyzz (fylx, ybnd, grbh, xm, zfje, bxfy, sfyjs, "
                                     "sfycx) values (?, ?, ?, ?, ?, 0, ?, ?)"),
                      {QStringLiteral("住院"), 2026, m_f.person, QStringLiteral("王建国"),
                       Money::fromDouble(500).value().toStored(), QStringLiteral("是"),
                       QStringLiteral("否")});
    } else {
        // Moves the system year (xtnd) of gdxtcs to 2027.
        RunScratchSql(QStringLiteral("update gdxtcs set xtnd = ?"), {2027});
    }
    const QList<Money> before = accumulators(m_f.person, AccumulatorSet::allAccumulators());
    const ServiceOutcome refused = s.settle();
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, message);
    // Neither the header nor any accumulator moved after the refusal.
    QCOMPARE(headerRow(lsh, QStringLiteral("sfyjs, bxfy")),
             (QVariantList{QStringLiteral("否"), 0}));
    QCOMPARE(accumulators(m_f.person, AccumulatorSet::allAccumulators()), before);
    if (change == QLatin1String("year")) {
        // nor does a line go onto a voucher of the closed year
        const auto item = VoucherSession::loadItem(m_f.itemB);
        // The same year message refuses a new line, and the voucher still has its single line.
        QCOMPARE(s.addLine(*item, QStringLiteral("1"), QStringLiteral("1")).message, message);
        QCOMPARE(
            QueryScalar(QStringLiteral("select count(*) from zymx where lsh = ?"), {lsh}).toInt(),
            1);
        return;
    }
    QVERIFY(s.runPreview().ok);
    const VoucherAmounts second = s.preview()->amounts;
    // A new preview gives the same amounts only in the line case; the previous case changes them
    // through the extra 500.00.
    QCOMPARE(second == first, change == QLatin1String("line"));
    QVERIFY(s.settle().ok);
    // After the change, ywzf holds the 500.00 of the inserted voucher (50000 stored) in the
    // previous case, and 0 otherwise.
    QCOMPARE(headerRow(lsh, QStringLiteral("bxfy, ywzf")),
             (QVariantList{second.reimbursed.toStored(),
                           change == QLatin1String("previous") ? 50000 : 0}));
}

// Two clerks load the same person before either saves a header: the second header is refused
// and names the voucher the first one opened, so the person never has two open vouchers.
void TestVoucherSession::secondHeaderOfAPersonIsRefused()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession first, second;
    // The second session loads the person while no header exists, so it starts as a new voucher.
    QVERIFY(second.loadPerson(m_f.person, QStringLiteral("住院")).ok);
    startVoucher(first, QStringLiteral("住院"));
    // The first session's header now exists, so this save is refused and the message names the
    // first session's serial number.
    const ServiceOutcome refused = second.saveHeader({m_f.hospital, {}, {}, {}, QDate(2026, 6, 2)});
    QVERIFY(!refused.ok);
    QCOMPARE(
        refused.message,
        QStringLiteral("此人已有未结算的住院报销单，流水号为 %1（已在别处录入），请重新查询此人")
            .arg(first.serialNumber()));
    // The refusal wrote no second header for this person.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz where grbh = ?"), {m_f.person})
                 .toInt(),
             1);
    // another expense type is a voucher of its own
    VoucherSession outpatientType;
    // A voucher of the 门诊 type is still accepted while the 住院 one stays open.
    startVoucher(outpatientType, QStringLiteral("门诊"));
}

// The log line is part of the settlement's transaction: when it cannot be written, the voucher
// stays open and the accumulators stay as they were.
void TestVoucherSession::unloggedSettlementRollsBack()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession s;
    startVoucher(s, QStringLiteral("住院"));
    addLine(s, m_f.itemA, "30");
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    const QStringList columns = {QStringLiteral("zylj"), QStringLiteral("zyylfylj")};
    const QList<Money> before = accumulators(m_f.person, columns);
    const QStringList logBefore = OperationLogLines();
    // From here on, writing an operation log line fails, which makes the settlement's log entry
    // fail.
    RefuseOperationLogLines();
    const ServiceOutcome failed = s.settle();
    QVERIFY(!failed.ok);
    // The failure's own text is passed through in the outcome message.
    QVERIFY2(failed.message.contains(QStringLiteral("log line refused")),
             qPrintable(failed.message));
    // Header, accumulators and log are all as they were before the settlement, so nothing of it
    // was kept.
    QCOMPARE(headerRow(s.serialNumber(), QStringLiteral("sfyjs, bxfy")),
             (QVariantList{QStringLiteral("否"), 0}));
    QCOMPARE(accumulators(m_f.person, columns), before);
    QCOMPARE(OperationLogLines(), logBefore);
}

void TestVoucherSession::verifyReportsViolations()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    VoucherSession s;
    startVoucher(s, QStringLiteral("门诊"));
    addLine(s, m_f.itemA, "30");
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    QVERIFY(s.settle().ok);
    const qint64 lsh = s.lastSettled();
    // Clean after a normal settlement; each statement below adds one kind of inconsistency.
    QCOMPARE(VoucherCheck::violations(), QStringList());

    // Adds one stored unit to mzlj, so it reads 1600.01 against the 1600.00 that the settled
    // vouchers give.
    RunScratchSql(QStringLiteral("update grxx set mzlj = mzlj + 1 where idbh = ?"), {m_f.person});
    // Lines for voucher 777, which has no header.
    RunScratchSql(QStringLiteral("insert into zymx (lsh, zymxbh, ylfy) values (?, ?, ?)"),
                  {777, 1, 100});
    // zffy 5 is 0.05 in stored form; that both disagrees with the voucher's lines and gives
    // mzzffylj a sum that the account does not hold.
    RunScratchSql(QStringLiteral("update zyzz set zffy = 5 where lsh = ?"), {lsh});
    // a voucher cancelled before settlement holds no amounts; one that does is reported
    for (const int ylfy : {0, 100})
        InsertReturningId(QStringLiteral("insert into zyzz (fylx, grbh, ybnd, sfyjs, sfycx, ylfy) "
                                         "values (?, ?, ?, ?, ?, ?)"),
                          {QStringLiteral("门诊"), m_f.person, m_f.year, QStringLiteral("否"),
                           QStringLiteral("是"), ylfy},
                          QStringLiteral("lsh"));
    // The highest lsh is taken as the voucher inserted last, the one with ylfy 100.
    const qint64 cancelled = QueryScalar(QStringLiteral("select max(lsh) from zyzz")).toLongLong();
    // The violations are expected in this exact order: accumulator mismatches, orphan lines,
    // header against lines, then cancelled vouchers that hold amounts.
    QCOMPARE(VoucherCheck::violations(),
             (QStringList{
                 QStringLiteral("person %1 王建国: mzlj is 1600.01, the settled vouchers of %2 "
                                "give 1600.00")
                     .arg(m_f.person)
                     .arg(m_f.year),
                 QStringLiteral("person %1 王建国: mzzffylj is 0.00, the settled vouchers of %2 "
                                "give 0.05")
                     .arg(m_f.person)
                     .arg(m_f.year),
                 QStringLiteral("zymx lines of voucher 777 have no header in zyzz"),
                 QStringLiteral("zyzz %1: zffy is 0.05, its lines sum to 0.00").arg(lsh),
                 QStringLiteral("zyzz %1 is cancelled but not settled, and holds amounts")
                     .arg(cancelled)}));
}

// Builds the test executable's main without a GUI application object.
QTEST_GUILESS_MAIN(TestVoucherSession)
#include "tst_vouchersession.moc"
