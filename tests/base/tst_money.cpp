/*
 * Checks Money, an amount held as whole cents. It covers parsing text with rounding to the cent,
 * converting doubles with range checks, and exact repeated addition. fromText and fromDouble
 * return an empty optional for any input they refuse.
 */
#include "base/Money.h"

#include <QTest>
#include <limits>

class TestMoney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromText_data();
    void fromText();
    void fromDouble_data();
    void fromDouble();
    void sumsStayExact();
};

void TestMoney::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qlonglong>("cents");
    QTest::addColumn<QString>("shown");
    // Extra decimals round to the cent, half away from zero, in both signs: -2.345 gives -235
    // cents, shown as -2.35.
    QTest::newRow("rounds up") << "12.346" << true << 1235LL << "12.35";
    QTest::newRow("rounds down") << "12.344" << true << 1234LL << "12.34";
    QTest::newRow("whole") << "7" << true << 700LL << "7.00";
    QTest::newRow("half away from zero") << "0.005" << true << 1LL << "0.01";
    QTest::newRow("negative half") << "-2.345" << true << -235LL << "-2.35";
    QTest::newRow("leading point") << ".5" << true << 50LL << "0.50";
    QTest::newRow("blanks around") << "  3.1 " << true << 310LL << "3.10";
    // 0.999 rounds to 100 cents, so the carry reaches the units and the text becomes 1.00.
    QTest::newRow("carry into units") << "0.999" << true << 100LL << "1.00";
    QTest::newRow("letters") << "12a" << false << 0LL << "";
    QTest::newRow("empty") << "" << false << 0LL << "";
    QTest::newRow("point only") << "." << false << 0LL << "";
    // Grouping commas are refused, not skipped.
    QTest::newRow("thousands separator") << "1,234.50" << false << 0LL << "";
}

void TestMoney::fromText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qlonglong, cents);
    QFETCH(QString, shown);
    const auto m = Money::fromText(text);
    QCOMPARE(m.has_value(), valid);
    if (valid) {
        QCOMPARE(m->cents(), cents);
        QCOMPARE(m->toText(), shown);
    }
}

void TestMoney::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("storable");
    QTest::addColumn<qlonglong>("cents");
    // 12.345 and 1.005 are stored just below the half; the amount meant is the half.
    QTest::newRow("binary half 12.345") << 12.345 << true << 1235LL;
    QTest::newRow("binary half 1.005") << 1.005 << true << 101LL;
    // 9749.999999999998 lands on 975000 cents, the whole 9750.00.
    QTest::newRow("near whole") << 9749.999999999998 << true << 975000LL;
    // -0.125 is exact in binary and rounds away from zero to -13 cents.
    QTest::newRow("negative") << -0.125 << true << -13LL;
    QTest::newRow("zero") << 0.0 << true << 0LL;
    QTest::newRow("large") << 123456789012.34 << true << 12345678901234LL;
    // outside the range: no amount at all, never a wrapped one
    QTest::newRow("1e300") << 1e300 << false << 0LL;
    QTest::newRow("-1e300") << -1e300 << false << 0LL;
    // 1e15 is refused although 123456789012.34 is stored, so the bound on storable amounts lies
    // between the two.
    QTest::newRow("above the largest") << 1e15 << false << 0LL;
    QTest::newRow("int64 edge") << 92233720368547758.08 << false << 0LL;
    // Infinity and NaN are refused in the same way as out-of-range values.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << 0LL;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << 0LL;
}

void TestMoney::fromDouble()
{
    QFETCH(double, value);
    QFETCH(bool, storable);
    QFETCH(qlonglong, cents);
    const auto m = Money::fromDouble(value);
    QCOMPARE(m.has_value(), storable);
    // cents() is read only when a value came back; refused rows carry 0 only as filler.
    if (m)
        QCOMPARE(m->cents(), cents);
}

void TestMoney::sumsStayExact()
{
    // Ten thousand additions of 0.10 in binary floating point drift; in cents they do not.
    Money sum;
    for (int i = 0; i < 10000; ++i)
        sum += *Money::fromText(QStringLiteral("0.10"));
    QCOMPARE(sum.toText(), QStringLiteral("1000.00"));
    // A null stored value reads as zero cents rather than failing.
    QCOMPARE(Money::fromStored(QVariant()).cents(), 0);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
