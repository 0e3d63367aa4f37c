/*
 * Checks ParseIdNumber against a table of identity-number texts. Each row gives the expected
 * problem, the number as upgraded() returns it, the birth date and the sex text. Every row is
 * parsed against the fixed day 2026-06-15, so the future-birth and other date rows do not depend
 * on the clock.
 */
#include "base/IdNumber.h"

#include <QTest>

class TestIdNumber : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
};

using Problem = IdNumber::Problem;
// Registers the enum with the meta-type system so a QTest column and QFETCH can carry it.
Q_DECLARE_METATYPE(IdNumber::Problem)

void TestIdNumber::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<QString>("number"); // as kept, or converted to 18 characters
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("sex");
    // An invalid QDate, expected together with an empty sex for every row that fails to parse.
    const QDate none;
    QTest::newRow("valid, a woman") << "11010519491231002X" << Problem::None << "11010519491231002X"
                                    << QDate(1949, 12, 31) << "女";
    // Blanks around the number are trimmed before checking, and the trimmed text is what
    // upgraded() returns.
    QTest::newRow("valid, a man") << " 320106198808081232 " << Problem::None << "320106198808081232"
                                  << QDate(1988, 8, 8) << "男";
    // A lowercase x in the check position is accepted and returned upper-cased.
    QTest::newRow("lowercase x") << "11010519491231002x" << Problem::None << "11010519491231002X"
                                 << QDate(1949, 12, 31) << "女";
    QTest::newRow("Feb 29 of a leap year") << "110105200002290048" << Problem::None
                                           << "110105200002290048" << QDate(2000, 2, 29) << "女";
    QTest::newRow("wrong check digit")
        << "110101198001010011" << Problem::CheckDigit << "110101198001010011" << none << "";
    // The check digit here should be 0, so an X in its place is a CheckDigit problem rather than a
    // wrong character.
    QTest::newRow("X for the check digit 0")
        << "11010119800101001X" << Problem::CheckDigit << "11010119800101001X" << none << "";
    QTest::newRow("month 13") << "110101198013010018" << Problem::BirthDate << "110101198013010018"
                              << none << "";
    QTest::newRow("Feb 29 of a year that is not leap")
        << "110105199002290018" << Problem::BirthDate << "110105199002290018" << none << "";
    QTest::newRow("born in the future")
        << "110101203001010014" << Problem::BirthDate << "110101203001010014" << none << "";
    QTest::newRow("born before 1900")
        << "11010118991231001X" << Problem::BirthDate << "11010118991231001X" << none << "";
    // The 15-digit form gains the century 19 after the six-digit region code, plus a computed
    // check digit: 110105 49 0101 123 becomes 110105 1949 0101 123 5.
    QTest::newRow("15 digits, converted")
        << "110105490101123" << Problem::None << "110105194901011235" << QDate(1949, 1, 1) << "男";
    QTest::newRow("15 digits, no date")
        << "110105491301123" << Problem::BirthDate << "110105491301123" << none << "";
    QTest::newRow("17 characters")
        << "11010519491231002" << Problem::Length << "11010519491231002" << none << "";
    QTest::newRow("19 characters")
        << "11010519491231002X1" << Problem::Length << "11010519491231002X1" << none << "";
    QTest::newRow("a letter inside")
        << "1101051949123100AX" << Problem::NotDigits << "1101051949123100AX" << none << "";
    // X is accepted only as the last of 18 characters; in the 15-digit form it counts as a
    // non-digit.
    QTest::newRow("15 with a final X")
        << "11010549010112X" << Problem::NotDigits << "11010549010112X" << none << "";
    QTest::newRow("full-width digits") << "１１０１０５４９０１０１１２３" << Problem::NotDigits
                                       << "１１０１０５４９０１０１１２３" << none << "";
    // Text of blanks only is Empty, and upgraded() gives the trimmed, empty text.
    QTest::newRow("empty") << "  " << Problem::Empty << "" << none << "";
}

void TestIdNumber::parse()
{
    QFETCH(QString, text);
    QFETCH(Problem, problem);
    QFETCH(QString, number);
    QFETCH(QDate, birth);
    QFETCH(QString, sex);
    const IdNumber id = ParseIdNumber(text, QDate(2026, 6, 15));
    QCOMPARE(id.problem, problem);
    QCOMPARE(id.valid(), problem == Problem::None);
    QCOMPARE(id.upgraded(), number);
    QCOMPARE(id.birth, birth);
    QCOMPARE(id.sex, sex);
    // problemText() gives a message for every problem except Empty, and none for a valid number.
    QCOMPARE(id.problemText().isEmpty(), problem == Problem::None || problem == Problem::Empty);
    // A converted 15-digit number must itself parse as a valid 18-character one, so the computed
    // check digit agrees with the check applied to 18-character input.
    if (id.valid() && id.old)
        QVERIFY(ParseIdNumber(id.upgraded(), QDate(2026, 6, 15)).valid());
}

QTEST_GUILESS_MAIN(TestIdNumber)
#include "tst_idnumber.moc"
