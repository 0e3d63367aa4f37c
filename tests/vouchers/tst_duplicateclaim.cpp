/*
 * Checks VoucherSession's duplicate-claim warning for both voucher kinds. A first voucher is
 * entered, settled or left open; a second claim is then built that differs from it in one way per
 * data row. The session is asked at two points whether the claim repeats the first: duplicateOf on
 * the header before it is saved, and duplicateBeforeSettlement after the lines and the preview,
 * which can also match by identical lines. A second slot reads SQLite's query plans for the two
 * statements to check that each searches by index.
 */
#include "base/Clock.h"
#include "db/Database.h"
#include "support/TestDatabase.h"
#include "vouchers/DuplicateClaim.h"
#include "vouchers/VoucherFixture.h"
#include "vouchers/VoucherSession.h"

#include <QRegularExpression>
#include <QTest>

// The warning of a claim that may repeat a voucher in force, for both kinds of voucher, on both
// backends; and the plans of its statements.
class TestDuplicateClaim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void findsTheVoucherRepeated_data();
    void findsTheVoucherRepeated();
    void statementsUseTheIndexes_data();
    void statementsUseTheIndexes();

private:
    // A voucher of the person with lines (item, quantity), settled or left open; its number.
    qint64 enter(VoucherSession& s, qint64 person, const QString& hospital, const QDate& date,
                 const QList<std::pair<qint64, const char*>>& lines, bool settle);
    VoucherFixture m_f;
};

void TestDuplicateClaim::init()
{
    // Pins the clock before every row so vouchers get the same dates and times on each run.
    Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
}

qint64 TestDuplicateClaim::enter(VoucherSession& s, qint64 person, const QString& hospital,
                                 const QDate& date,
                                 const QList<std::pair<qint64, const char*>>& lines, bool settle)
{
    // General vouchers load the person with expense type 住院, outpatient ones with no type.
    const QString type = s.traits().general() ? QStringLiteral("住院") : QString();
    // Returns 0 at the first failing step; callers take that as failure since serial numbers are
    // positive.
    if (!s.loadPerson(person, type).ok || !s.saveHeader({hospital, {}, {}, {}, date}).ok)
        return 0;
    for (const auto& [item, quantity] : lines) {
        const auto picked = VoucherSession::loadItem(item);
        // Each line is priced at the item's own unit price dj.
        if (!picked || !s.addLine(*picked, picked->dj.toText(), QString::fromLatin1(quantity)).ok)
            return 0;
    }
    // Read before finishLines and settlement and returned as the voucher's number.
    const qint64 lsh = s.serialNumber();
    s.finishLines();
    // Without settle the voucher stays open, as the "first open" row needs.
    if (settle && (!s.runPreview().ok || !s.settle().ok))
        return 0;
    return lsh;
}

void TestDuplicateClaim::findsTheVoucherRepeated_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::addColumn<QString>("second"); // how the second claim differs from the first
    QTest::addColumn<bool>("atHeader");  // found before its header is saved
    QTest::addColumn<bool>("atSettlement");
    QTest::addColumn<bool>("byLines");
    // Each case runs for both kinds; the last three columns say whether the header test, the
    // settlement test and the line match find the first voucher.
    for (const bool outpatient : {false, true}) {
        const char* kind = outpatient ? "outpatient" : "general";
        auto row = [&](const char* name) {
            return &(QTest::addRow("%s: %s", kind, name) << outpatient);
        };
        *row("the same bill") << "same" << true << true << false;
        *row("the first cancelled") << "first cancelled" << false << false << false;
        *row("another person") << "other person" << false << false << false;
        *row("another hospital, other lines")
            << "other hospital, other lines" << false << false << false;
        *row("another date, the same lines") << "other date" << false << true << true;
        *row("the same lines in another order")
            << "other date, lines reversed" << false << true << true;
        *row("another date, one more line") << "other date, more lines" << false << false << false;
        *row("another date, another quantity")
            << "other date, other quantity" << false << false << false;
        *row("the first dated with a time") << "first with time" << true << true << false;
    }
    // the general header compares the expense type too; the lines do not
    QTest::newRow("general: another expense type")
        << false << "other type" << false << true << true;
    // an outpatient person has one open voucher at most, which a claim reopens
    QTest::newRow("general: the first still open, another type")
        << false << "first open" << false << true << true;
}

void TestDuplicateClaim::findsTheVoucherRepeated()
{
    QFETCH(bool, outpatient);
    QFETCH(QString, second);
    QFETCH(bool, atHeader);
    QFETCH(bool, atSettlement);
    QFETCH(bool, byLines);
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    const VoucherKind kind = outpatient ? VoucherKind::Outpatient : VoucherKind::General;
    const VoucherKindTraits& k = Traits(kind);
    const QString other = QStringLiteral("市第二医院");
    // A second hospital for the row that changes it.
    RunScratchSql(QStringLiteral("insert into ddyljg (mc, yylx, sfyy, sfzx) values (?, ?, ?, ?)"),
                  {other, QStringLiteral("市级"), QStringLiteral("是"), QStringLiteral("否")});
    const QDate day(2026, 6, 1);

    VoucherSession first(kind);
    // Items A ×2 and B ×3, settled unless the row keeps it open: 2 × 100.00 + 3 × 50.00 = 350.00,
    // the amount checked below.
    const qint64 lsh = enter(first, m_f.person, m_f.hospital, day,
                             {{m_f.itemA, "2"}, {m_f.itemB, "3"}}, second != "first open");
    QVERIFY(lsh > 0);
    // Marking sfycx 是 cancels the first voucher, after which neither test may find it.
    if (second == "first cancelled")
        RunScratchSql(QStringLiteral("update %1 set sfycx = ? where lsh = ?").arg(k.headerTable),
                      {QStringLiteral("是"), lsh});
    if (second == "first with time")
        RunScratchSql(
            QStringLiteral("update %1 set %2 = ? where lsh = ?").arg(k.headerTable, k.visitColumn),
            {QStringLiteral("2026-06-01 09:30:00"), lsh});

    // The second claim starts equal to the first; each row changes one part of it.
    qint64 person = m_f.person;
    QString hospital = m_f.hospital;
    QDate date = day;
    QString type = QStringLiteral("住院");
    QList<std::pair<qint64, const char*>> lines = {{m_f.itemA, "2"}, {m_f.itemB, "3"}};
    if (second == "other person")
        person = m_f.twinA;
    if (second.startsWith("other hospital")) {
        hospital = other;
        // Changing the hospital also changes the lines to one other item, so nothing matches at
        // either point.
        lines = {{m_f.itemSelf, "1"}};
    }
    if (second.startsWith("other date"))
        date = day.addDays(1);
    if (second.endsWith("lines reversed"))
        lines = {{m_f.itemB, "3"}, {m_f.itemA, "2"}};
    if (second.endsWith("more lines"))
        lines << std::pair{m_f.itemSelf, "1"};
    if (second.endsWith("other quantity"))
        lines = {{m_f.itemA, "2"}, {m_f.itemB, "4"}};
    if (second == "other type")
        type = QStringLiteral("特殊住院");
    if (second == "first open")
        type = QStringLiteral("特殊住院"); // a claim of the open voucher's type would reopen it
    // Outpatient claims carry no expense type.
    if (outpatient)
        type.clear();

    VoucherSession s(kind);
    QVERIFY(s.loadPerson(person, type).ok);
    // The claim must start as a new voucher rather than reopen the first.
    QCOMPARE(s.state(), VoucherSession::State::New);
    const VoucherHeaderInput header{hospital, {}, {}, {}, date};
    // Asked before the header is saved.
    std::optional<DuplicateClaim> found = s.duplicateOf(header);
    QCOMPARE(found.has_value(), atHeader);
    if (found) {
        QCOMPARE(found->lsh, lsh);
        QCOMPARE(found->date, day);
        QVERIFY(found->settled);
        QCOMPARE(found->amount.toText(), QStringLiteral("350.00"));
        // The warning names the serial number, the kind, the date label with the first voucher's
        // date, and its amount.
        QVERIFY2(found->text(k).startsWith(
                     QStringLiteral("可能重复报销：流水号 %1 的%2（%3 2026-06-01，医疗费用 %4，")
                         .arg(lsh)
                         .arg(k.name, k.dateLabel, k.amountText(found->amount))),
                 qPrintable(found->text(k)));
    }

    // the second claim's lines, then the test before settlement
    QVERIFY(s.saveHeader(header).ok);
    for (const auto& [item, quantity] : lines) {
        const auto picked = VoucherSession::loadItem(item);
        QVERIFY(s.addLine(*picked, picked->dj.toText(), QString::fromLatin1(quantity)).ok);
    }
    s.finishLines();
    QVERIFY(s.runPreview().ok);
    // Asked after the preview and before settle.
    found = s.duplicateBeforeSettlement();
    QCOMPARE(found.has_value(), atSettlement);
    if (found) {
        QCOMPARE(found->lsh, lsh);
        // settled is false only when the first voucher was left open.
        QCOMPARE(found->settled, second != "first open");
        // A line match is reported only where the header test had not already found the voucher.
        QCOMPARE(found->sameLines, byLines && !atHeader);
        // The text ends naming what matched: the lines, or else the date under the kind's label.
        QVERIFY(found->text(k).endsWith(found->sameLines
                                            ? QStringLiteral("明细（项目、单价和数量）相同")
                                            : k.dateLabel + QStringLiteral("相同")));
    }
    // the test leaves the voucher as it was: it settles as ever
    QVERIFY(s.settle().ok);
}

void TestDuplicateClaim::statementsUseTheIndexes_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::newRow("general") << false;
    QTest::newRow("outpatient") << true;
}

// Both statements read the person's vouchers through an index on the person (the header
// test on person and date) and their lines through the index on the serial number: neither
// scans a table, so the test costs a settlement the same at a million vouchers as at ten.
void TestDuplicateClaim::statementsUseTheIndexes()
{
    QFETCH(bool, outpatient);
    QUENLO_INSTALLED_DB(db);
    // The plan text checked is SQLite's EXPLAIN QUERY PLAN output, so other backends skip.
    if (db.backend() != Backend::Sqlite)
        QSKIP("the plans are SQLite's");
    const VoucherKindTraits& k =
        Traits(outpatient ? VoucherKind::Outpatient : VoucherKind::General);
    // Binds the given number of placeholders, each 1, and collects column 3 of each plan row, the
    // text of the step.
    auto plan = [](const QString& sql, int values) {
        QVariantList bound;
        for (int i = 0; i < values; ++i)
            bound << 1;
        QSqlQuery q = OpenQuerySql(QStringLiteral("explain query plan ") + sql, bound);
        QStringList steps;
        while (q.next())
            steps << q.value(3).toString();
        return steps;
    };
    // The general header statement binds one value more than the outpatient one.
    const QStringList header = plan(DuplicateClaims::headerSql(k), k.general() ? 7 : 6);
    // The plan must be a single step: a search of the header table through the index on grbh and
    // the visit column, with the visit bounded on both sides.
    QVERIFY2(header.size() == 1 &&
                 header.first().startsWith(QStringLiteral("SEARCH %1 USING INDEX %1_grbh_%2 "
                                                          "(grbh=? AND %2>? AND %2<?)")
                                               .arg(k.headerTable, k.visitColumn)),
             qPrintable(header.join(QLatin1Char('\n'))));
    const QStringList lines = plan(DuplicateClaims::linesSql(k), 6);
    // No step of the lines statement may scan a table.
    QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("SCAN")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // The line table's lsh index must appear exactly twice, and a search of the header aliased h
    // by an index on grbh exactly once.
    QVERIFY2(lines.filter(QStringLiteral("USING INDEX %1_lsh (lsh=?)").arg(k.lineTable)).size() ==
                 2,
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(
        lines.filter(QRegularExpression(QStringLiteral("SEARCH h USING .*INDEX .*\\(grbh=\\?")))
                .size() == 1,
        qPrintable(lines.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestDuplicateClaim)
#include "tst_duplicateclaim.moc"
