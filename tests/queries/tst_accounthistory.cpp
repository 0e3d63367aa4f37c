/*
 * Tests the Tfrmjszhqk screen and AccountHistoryService against a real installed database, with
 * the screen driven offscreen. Each test builds units (dwxx) and persons (grxx) through the
 * helpers below, and some close years with YearEndService to create archive rows. The test then
 * drives unit and person selection, the number searches, the year-range boxes and the
 * SpeedButton3/4/5 buttons. ScriptedPrompter records every message, so a test can assert on the
 * exact prompts. ModalDialog answers the report previews by saving them as PDF, and pdfText reads
 * that text back. init resets the data folder, the operator limits and the clock before every test
 * function.
 */
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "maintenance/YearEndService.h"
#include "queries/AccountHistoryService.h"
#include "queries/ui/Tfrmjszhqk.h"
#include "report/Report.h"
#include "report/ReportPainter.h"
#include "report/ui/ReportPreview.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// A person's account and archived years, offscreen, on a real database.
class TestAccountHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void thisYearAndAvailableAmounts();
    void personAndUnitSearches();
    // Supplies the rows for personSearchInASortedList, which Qt Test runs once per row.
    void personSearchInASortedList_data();
    void personSearchInASortedList();
    void yearRange_data();
    void yearRange();
    void yearsListedInOrder();
    void nothingRunsBeforeAPersonIsShown();
    void printsBothSheets();

private:
    // Lives as long as the test object. init points DataFolder at it, and printsBothSheets writes
    // its PDFs into it.
    QTemporaryDir m_dir;
};

namespace {
// The same text goes into dwmc and dwjc. The return value is the generated idbh.
qint64 addUnit(const char* name)
{
    return InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                             {QString::fromUtf8(name), QString::fromUtf8(name)},
                             QStringLiteral("idbh"));
}

// Only the unit and name vary. The birth date 1970-03-15 is fixed, and thisYearAndAvailableAmounts
// and the account printout both check for it.
qint64 addPerson(qint64 unit, const char* name)
{
    return InsertReturningId(
        QStringLiteral(
            "insert into grxx (dwid, xm, xb, zgsf, rylb, cssj, gzsj, sfzf) values (?, ?, "
            "'男', '工程师', '在职', '1970-03-15', '1998-07-01', '否')"),
        {unit, QString::fromUtf8(name)}, QStringLiteral("idbh"));
}

// Amounts are in cents: 42000 is displayed as 420.00, as the yearRange rows expect.
void setReimbursed(qint64 person, qint64 mzCents, qint64 zyCents)
{
    RunScratchSql(QStringLiteral("update grxx set mzlj = ?, zylj = ? where idbh = ?"),
                  {mzCents, zyCents, person});
}

// An archive row of a year for every person, written directly: years restored out of order.
void archiveAs(int year)
{
    // Copies every current grxx row into grxx_bak under the given year, without going through
    // YearEndService. Repeating a year writes the rows a second time, which yearsListedInOrder
    // relies on to show that each year is listed only once.
    RunScratchSql(QStringLiteral("insert into grxx_bak (xtnd, idbh, dwid, xm) "
                                 "select ?, idbh, dwid, xm from grxx"),
                  {year});
}

// Closes the current year with the year-end settlement; the next year's parameters are added
// first. False with the reason when it refused or failed.
bool closeYear(int year, QString* why)
{
    // The current year is set, and an ndxtcs row for year + 1 (limits 3000 and 50000) is added
    // before the settlement runs. On failure, why receives the message. On success, why is left
    // untouched, so callers test why.isEmpty().
    RunScratchSql(QStringLiteral("update gdxtcs set xtnd = ?"), {QString::number(year)});
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                  {year + 1, 3000.0, 50000.0});
    const ServiceOutcome done = YearEndService::run();
    if (!done.ok)
        *why = done.message;
    return done.ok;
}

// The texts of all entries, in the box's order.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Gives each row's value as the grid displays it, so amounts arrive as text like "420.00". Rows
// follow the model's current order, so a sorted grid yields the sorted list.
QStringList column(DataGrid* grid, const char* field)
{
    QStringList out;
    SqlListModel* m = grid->model();
    const int c = m->columnOf(QString::fromLatin1(field));
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->displayText(c, m->value(r, QString::fromLatin1(field)));
    return out;
}

// Runs pdftotext with -layout and writes to stdout ("-"), waiting at most 30 seconds. If the tool
// cannot start, the output is empty and every contains check on it fails.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Two years closed by the year-end settlement: 2006 and 2007. 王建国 of 一厂 moves to 二厂 in 2007
// and 一厂 is removed afterwards; 李四 stays in 二厂.
struct History
{
    qint64 one = 0, two = 0, wang = 0, li = 0;
};

// All four ids are set before the first close. If the 2006 close fails, the function returns at
// once with why set. The second close's result is not returned, but a failure there still fills
// why, which callers check.
History twoClosedYears(QString* why)
{
    History h;
    h.one = addUnit("一厂");
    h.two = addUnit("二厂");
    h.wang = addPerson(h.one, "王建国");
    h.li = addPerson(h.two, "李四");
    setReimbursed(h.wang, 42000, 380000);
    setReimbursed(h.li, 100, 0);
    if (!closeYear(2006, why))
        return h;
    // From 2007 on, 王建国 belongs to 二厂 and 一厂 no longer exists. His 2006 archive row must still be
    // listed even though its unit is gone.
    RunScratchSql(QStringLiteral("update grxx set dwid = ? where idbh = ?"), {h.two, h.wang});
    RunScratchSql(QStringLiteral("delete from dwxx where idbh = ?"), {h.one});
    // The 2006 outpatient amount was 420.00; the 2007 one becomes 615.50.
    setReimbursed(h.wang, 61550, 0);
    closeYear(2007, why);
    // the settlement read the new year's limits into the context; the tests set their own
    OperatorContext::current().outpatientLimit = 1000;
    OperatorContext::current().generalLimit = 20000;
    return h;
}
} // namespace

// Qt Test calls this before every test function, so each test starts with the same folder,
// operator, limits and fixed clock.
void TestAccountHistory::init()
{
    DataFolder::setCurrent(m_dir.path());
    OperatorContext& c = OperatorContext::current();
    c.operatorName = QStringLiteral("系统管理员");
    c.outpatientLimit = 1000;
    c.generalLimit = 20000;
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
}

void TestAccountHistory::thisYearAndAvailableAmounts()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addPerson(unit, "甲");
    const qint64 over = addPerson(unit, "王建国");
    // The available amount is the limit minus the amount used. Outpatient: 1000.00 − 1200.50 =
    // −200.50. General: 20000.00 − 19999.99 = 0.01. 甲 has nothing used, so he shows the full
    // 1000.00.
    setReimbursed(over, 120050, 1999999); // over the outpatient limit, a cent under the general
    ScriptedPrompter prompter;
    Tfrmjszhqk screen;
    QVERIFY(screen.chooseUnit(unit));
    QCOMPARE(column(screen.personGrid(), "xm"), (QStringList{"甲", "王建国"}));
    // the first person is shown as the list opens
    QCOMPARE(screen.shown("xm")->text(), QStringLiteral("甲"));
    QCOMPARE(screen.shown("mzkb")->text(), QStringLiteral("1000.00"));
    screen.personGrid()->setCurrentRow(1);
    QCOMPARE(screen.currentPerson(), over);
    QCOMPARE(screen.shown("dwmc")->text(), QStringLiteral("一厂"));
    QCOMPARE(screen.shown("cssj")->text(), QStringLiteral("1970-03-15"));
    QCOMPARE(screen.shown("mzlj")->text(), QStringLiteral("1200.50"));
    QCOMPARE(screen.shown("mzkb")->text(), QStringLiteral("-200.50"));
    QCOMPARE(screen.shown("zylj")->text(), QStringLiteral("19999.99"));
    QCOMPARE(screen.shown("zykb")->text(), QStringLiteral("0.01"));
    // the limits are those read at login
    OperatorContext::current().outpatientLimit = 5000;
    screen.personGrid()->setCurrentRow(0);
    screen.personGrid()->setCurrentRow(1);
    QCOMPARE(screen.shown("mzkb")->text(), QStringLiteral("3799.50"));
    // Showing persons, even one over the limit, raises no prompt.
    QVERIFY(prompter.prompts().isEmpty());
}

void TestAccountHistory::personAndUnitSearches()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 one = addUnit("一厂");
    const qint64 two = addUnit("二厂");
    addPerson(one, "甲");
    addPerson(two, "乙");
    const qint64 wanted = addPerson(two, "丙");
    ScriptedPrompter prompter;
    Tfrmjszhqk screen;
    QVERIFY(screen.chooseUnit(one));
    // a person of another unit: the unit switches and the person is selected
    screen.unitNumberEdit()->setText(QStringLiteral("9"));
    screen.personNumberEdit()->setText(QString::number(wanted));
    QTest::keyClick(screen.personNumberEdit(), Qt::Key_Return);
    QCOMPARE(screen.unitBox()->currentText(), QStringLiteral("二厂"));
    QCOMPARE(column(screen.personGrid(), "xm"), (QStringList{"乙", "丙"}));
    QCOMPARE(screen.currentPerson(), wanted);
    QCOMPARE(screen.shown("xm")->text(), QStringLiteral("丙"));
    QCOMPARE(screen.unitNumberEdit()->text(), QString());
    // letters cannot be typed into the number boxes
    QTest::keyClicks(screen.unitNumberEdit(), QString::number(one) + QStringLiteral("a"));
    QCOMPARE(screen.unitNumberEdit()->text(), QString::number(one));
    QTest::keyClick(screen.unitNumberEdit(), Qt::Key_Return);
    QCOMPARE(screen.unitBox()->currentText(), QStringLiteral("一厂"));
    QCOMPARE(column(screen.personGrid(), "xm"), QStringList{"甲"});
    // numbers that match nothing say so and change nothing else; a pasted letter is refused
    screen.personNumberEdit()->setText(QStringLiteral("999"));
    screen.searchPerson();
    screen.personNumberEdit()->setText(QStringLiteral("2x"));
    screen.searchPerson();
    QCOMPARE(prompter.texts(), (QStringList{"没有编号为999的人员！", "个人编号只能是数字！"}));
    QCOMPARE(column(screen.personGrid(), "xm"), QStringList{"甲"});
    prompter.clear();
    screen.unitNumberEdit()->setText(QStringLiteral("999"));
    screen.searchUnit();
    QCOMPARE(prompter.texts(), QStringList{"没有编号为999的单位！"});
    // A failed unit search leaves the box with no selection (−1), while the person grid still
    // lists 甲.
    QCOMPARE(screen.unitBox()->currentIndex(), -1);
    QCOMPARE(column(screen.personGrid(), "xm"), QStringList{"甲"});
}

void TestAccountHistory::personSearchInASortedList_data()
{
    QTest::addColumn<QString>("name"); // the person searched for
    QTest::newRow("first by number") << QStringLiteral("甲");
    // 甲 is inserted first and 丁 last, so they hold the lowest and highest numbers.
    QTest::newRow("last by number") << QStringLiteral("丁");
}

void TestAccountHistory::personSearchInASortedList()
{
    // The list is sorted by the 姓名 title; a number search selects and shows that person.
    QFETCH(QString, name);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    qint64 wanted = 0;
    for (const char* n : {"甲", "乙", "丙", "丁"}) {
        const qint64 id = addPerson(unit, n);
        if (QString::fromUtf8(n) == name)
            wanted = id;
    }
    ScriptedPrompter prompter;
    Tfrmjszhqk screen;
    // The header click needs real geometry, so the window is shown and the test waits until it is
    // exposed.
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QVERIFY(screen.chooseUnit(unit));
    QHeaderView* titles = screen.personGrid()->view()->horizontalHeader();
    // Clicks 5 pixels inside the left edge of header section 1, halfway down. The sortColumn check
    // confirms that section 1 is the 姓名 column.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
    QCOMPARE(screen.personGrid()->model()->sortColumn(), 1);
    const QStringList byName = column(screen.personGrid(), "xm");
    // The sort must move the chosen person from their insertion position. Otherwise the row check
    // below would pass without proving the search finds the person's row in the sorted list.
    QVERIFY(byName.indexOf(name) != QStringList({"甲", "乙", "丙", "丁"}).indexOf(name));
    QTest::keyClicks(screen.personNumberEdit(), QString::number(wanted));
    QTest::keyClick(screen.personNumberEdit(), Qt::Key_Return);
    QCOMPARE(screen.currentPerson(), wanted);
    QCOMPARE(screen.shown("xm")->text(), name);
    // The selected row is the person's position in the sorted list, not the insertion position.
    QCOMPARE(screen.personGrid()->currentRow(), byName.indexOf(name));
    QCOMPARE(column(screen.personGrid(), "xm"), byName); // still sorted
    QVERIFY(prompter.texts().isEmpty());
}

void TestAccountHistory::yearRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("years");
    QTest::addColumn<QStringList>("outpatient");
    // 2006 is listed although its unit was removed since
    QTest::newRow("both years, as the lists open")
        << QString() << QString() << QStringList{"2006", "2007"} << QStringList{"420.00", "615.50"};
    QTest::newRow("one year") << QStringLiteral("2006") << QStringLiteral("2006")
                              << QStringList{"2006"} << QStringList{"420.00"};
    QTest::newRow("the later year") << QStringLiteral("2007") << QStringLiteral("2007")
                                    << QStringList{"2007"} << QStringList{"615.50"};
    QTest::newRow("start after end")
        << QStringLiteral("2007") << QStringLiteral("2006") << QStringList{} << QStringList{};
}

void TestAccountHistory::yearRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, years);
    QFETCH(QStringList, outpatient);
    QUENLO_INSTALLED_DB(db);
    QString why;
    const History h = twoClosedYears(&why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    ScriptedPrompter prompter;
    Tfrmjszhqk screen;
    // The year boxes are filled when the screen is constructed, in ascending order.
    QCOMPARE(items(screen.fromYearBox()), (QStringList{"2006", "2007"}));
    QCOMPARE(screen.fromYearBox()->currentText(), QStringLiteral("2006"));
    QCOMPARE(screen.toYearBox()->currentText(), QStringLiteral("2007"));
    if (!from.isEmpty()) {
        screen.fromYearBox()->setCurrentText(from);
        screen.toYearBox()->setCurrentText(to);
    }
    screen.personNumberEdit()->setText(QString::number(h.wang));
    screen.searchPerson();
    // Lists the shown person's archived years within the chosen range into archiveGrid.
    screen.button("SpeedButton3")->click();
    QCOMPARE(column(screen.archiveGrid(), "xtnd"), years);
    QCOMPARE(column(screen.archiveGrid(), "mzlj"), outpatient);
    QVERIFY(prompter.prompts().isEmpty());
}

void TestAccountHistory::yearsListedInOrder()
{
    QUENLO_INSTALLED_DB(db);
    addPerson(addUnit("一厂"), "甲");
    // archived out of order (a year restored from a backup): the lists still run in order
    for (int year : {2009, 2007, 2008, 2007})
        archiveAs(year);
    QCOMPARE(AccountHistoryService::archivedYears(), (QList<int>{2007, 2008, 2009}));
    Tfrmjszhqk screen;
    QCOMPARE(items(screen.toYearBox()), (QStringList{"2007", "2008", "2009"}));
    QCOMPARE(screen.fromYearBox()->currentText(), QStringLiteral("2007"));
    QCOMPARE(screen.toYearBox()->currentText(), QStringLiteral("2009"));
}

void TestAccountHistory::nothingRunsBeforeAPersonIsShown()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    const qint64 empty = addUnit("空厂");
    addPerson(unit, "甲");
    ScriptedPrompter prompter;
    // With no archive rows, the year boxes open empty.
    QCOMPARE(AccountHistoryService::archivedYears(), QList<int>{});
    Tfrmjszhqk screen;
    QCOMPARE(screen.fromYearBox()->count(), 0);
    QCOMPARE(screen.currentPerson(), qint64(0));
    // any window that opened would be counted and closed
    int opened = 0;
    QTimer closer;
    closer.setInterval(50);
    connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++opened;
            w->close();
        }
    });
    closer.start();
    // With no person shown, none of the three buttons prompts or opens a window.
    screen.button("SpeedButton3")->click();
    screen.button("SpeedButton4")->click();
    screen.button("SpeedButton5")->click();
    QVERIFY(prompter.prompts().isEmpty());
    // a person shown, no archived year: the range is refused
    QVERIFY(screen.chooseUnit(unit));
    screen.button("SpeedButton3")->click();
    // Once a person is shown, empty year boxes make SpeedButton3 refuse the range, with the
    // caption 提示.
    QCOMPARE(prompter.texts(), QStringList{"起始年月或截止年月不能为空"});
    QCOMPARE(prompter.prompts().at(0).caption, QStringLiteral("提示"));
    // a unit without persons shows nobody again
    QVERIFY(screen.chooseUnit(empty));
    QCOMPARE(screen.currentPerson(), qint64(0));
    QCOMPARE(screen.shown("xm")->text(), QString());
    QTest::qWait(100);
    QCOMPARE(opened, 0);
}

void TestAccountHistory::printsBothSheets()
{
    QUENLO_INSTALLED_DB(db);
    QString why;
    const History h = twoClosedYears(&why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // 1200.50 against the 1000 limit makes the sheet show −200.50. With nothing used from the
    // general limit, that amount shows as 20000.00.
    setReimbursed(h.wang, 120050, 0); // this year, over the outpatient limit
    ScriptedPrompter prompter;
    Tfrmjszhqk screen;
    screen.personNumberEdit()->setText(QString::number(h.wang));
    screen.searchPerson();
    const QString account = m_dir.filePath(QStringLiteral("account.pdf"));
    // This name answers the next file-name prompt, which is the one saveAsPdf raises.
    prompter.queueFileName(account);
    // When the preview opens, the lambda runs on it: it saves the PDF and then accepts, so the
    // button click returns. handled() confirms the preview actually opened.
    ModalDialog<ReportPreview> sheet([](ReportPreview* d) {
        QVERIFY(d->saveAsPdf());
        d->accept();
    });
    screen.button("SpeedButton5")->click();
    QVERIFY(sheet.handled());
    const QString accountText = pdfText(account);
    for (const char* expected :
         {"人员帐户信息", "王建国", "二厂", "1970-03-15", "1200.50", "-200.50", "20000.00"})
        QVERIFY2(accountText.contains(QString::fromUtf8(expected)), expected);

    // Lists 王建国's years before the selection changes.
    screen.button("SpeedButton3")->click();
    // another person chosen afterwards: the printout is still of the years listed
    screen.personGrid()->setCurrentRow(screen.personGrid()->currentRow() == 0 ? 1 : 0);
    QCOMPARE(screen.shown("xm")->text(), QStringLiteral("李四"));
    const QString years = m_dir.filePath(QStringLiteral("years.pdf"));
    prompter.queueFileName(years);
    ModalDialog<ReportPreview> history([](ReportPreview* d) {
        QVERIFY(d->saveAsPdf());
        d->accept();
    });
    screen.button("SpeedButton4")->click();
    QVERIFY(history.handled());
    const QString yearsText = pdfText(years);
    // 420.00 and 615.50 are the two yearly outpatient amounts, and 1035.50 equals their sum.
    // 3800.00 is the 2006 general amount.
    for (const char* expected :
         {"历年帐户情况", "王建国", "2006", "2007", "420.00", "615.50", "3800.00", "1035.50"})
        QVERIFY2(yearsText.contains(QString::fromUtf8(expected)), expected);
    // The years sheet covers the years already listed for 王建国, not the person selected afterwards.
    QVERIFY(!yearsText.contains(QStringLiteral("李四")));
}

QTEST_MAIN(TestAccountHistory)
#include "tst_accounthistory.moc"
