/*
 * Drives the person list screen (TgrFrm) and its person editor (TFrmSjlrGrXxEdit) offscreen
 * against an installed test database, covering searches, adding and editing, date and ID-number
 * checks, sheet import, export and printing. Each test seeds units and persons with plain SQL
 * through the helpers below, builds the screen and feeds it key clicks and button clicks the way a
 * clerk would. A ModalDialog set up before a screen call runs its callback on the matching dialog
 * that call opens, so the script inside the callback acts while the screen waits. Messages,
 * questions and file names go through a ScriptedPrompter: answers and file names are queued before
 * the call that asks, and the recorded texts are compared afterwards. init runs before each test
 * and sets the data folder and operator name that the log and print checks rely on.
 */
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "grid/ui/TFrmExcelFileEdit.h"
#include "refdata/PersonService.h"
#include "refdata/ui/ImportRefusalsDialog.h"
#include "refdata/ui/TFrmSjlrGrXxEdit.h"
#include "refdata/ui/TgrFrm.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The person screen and its editor, offscreen, on a real database.
class TestPersonScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void nameSearch_data();
    void nameSearch();
    void numberSearches();
    void addKeepsTheEditorOpen();
    void editorDateRules_data();
    void editorDateRules();
    void typedDates_data();
    void typedDates();
    void duplicateIdNumber_data();
    void duplicateIdNumber();
    void idNumberFillsAndIsChecked_data();
    void idNumberFillsAndIsChecked();
    void importShowsRefusedRowsAndTheImported();
    void importPointsOutWrongIdNumbers();
    void exportAndPrint();

private:
    // Temporary folder used as the data folder and as the place for sheets written for import and
    // for the exported workbook; QTemporaryDir removes it with the test object.
    QTemporaryDir m_dir;
};

namespace {
// Name and short name get the same text; the unit's generated number is read back from the idbh
// column.
qint64 addUnit(const char* name)
{
    return InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                             {QString::fromUtf8(name), QString::fromUtf8(name)},
                             QStringLiteral("idbh"));
}

// The category, birth and work dates and the stop flag are fixed so the row is complete enough to
// list; only unit, name and ID number vary.
qint64 addPerson(qint64 unit, const QString& name, const QString& id = QString())
{
    return InsertReturningId(
        QStringLiteral("insert into grxx (dwid, xm, gmsfhm, rylb, cssj, gzsj, sfzf) values (?, ?, "
                       "?, '在职', '1970-01-01', '1990-01-01', '否')"),
        {unit, name, id}, QStringLiteral("idbh"));
}

// Reads one field of every row the grid's model holds, in row order, so whole lists can be
// compared at once.
QStringList column(DataGrid* grid, const char* field)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->value(r, QString::fromLatin1(field)).toString();
    return out;
}

// Returns the operation log entries whose text matches the LIKE pattern, sorted by that text, so
// several entries compare in a stable order.
QStringList logLines(const QString& like)
{
    QStringList out;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select cz from czrz where cz like ? order by 1"), {like});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Imports the file on the screen; the text of the list of refused rows (and of rows to check)
// it shows, empty when it shows none.
QString importListing(TgrFrm& screen, ScriptedPrompter& prompter, const QString& file)
{
    // The screen asks the prompter for the file to import, so the name has to be queued before
    // importSheet runs.
    prompter.queueFileName(file);
    QString shown;
    // Accepting closes the listing so importSheet can return; when no listing opens, shown stays
    // empty.
    ModalDialog<ImportRefusalsDialog> listing([&](ImportRefusalsDialog* d) {
        shown = d->list()->toPlainText();
        d->accept();
    });
    screen.importSheet();
    return shown;
}

// Fills the editor's required fields.
void fill(TFrmSjlrGrXxEdit* d, const QString& name, const QString& id)
{
    // Clearing first matters because the editor may still hold a name, and insert adds to what is
    // there.
    d->edit("xm")->clear();
    d->edit("xm")->insert(name);
    d->edit("gmsfhm")->setText(id);
    // Birth 1980-02-03 and work start 2000-07-01 are what addKeepsTheEditorOpen later expects in
    // the stored row.
    d->date("cssj")->setDate(QDate(1980, 2, 3));
    d->date("gzsj")->setDate(QDate(2000, 7, 1));
    // Index 0 picks the first category; these tests put only 在职 in the category table.
    d->box("rylb")->setCurrentIndex(0);
}
} // namespace

void TestPersonScreen::init()
{
    // Points each test's data folder at the temporary folder; the operator name shows up in the
    // print job's operator line.
    DataFolder::setCurrent(m_dir.path());
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
}

void TestPersonScreen::nameSearch_data()
{
    // inUnit chooses unit one before searching; found lists the names expected in the grid, in
    // order.
    QTest::addColumn<bool>("inUnit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("part of a name, chosen unit") << true << "三" << QStringList{"张三", "李三"};
    // Across every unit the three persons whose names hold 三 are found, 王三 of the second unit
    // included.
    QTest::newRow("part of a name, every unit")
        << false << "三" << QStringList{"张三", "李三", "王三"};
    // These rows check that LIKE wildcards and a quote in the typed text match only themselves: %
    // must find 百%分 alone, not every name.
    QTest::newRow("percent is literal") << false << "%" << QStringList{"百%分"};
    QTest::newRow("underscore is literal") << false << "_" << QStringList{"下_划"};
    QTest::newRow("quote is literal") << false << "'" << QStringList{"O'Neil"};
}

void TestPersonScreen::nameSearch()
{
    QFETCH(bool, inUnit);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    QUENLO_INSTALLED_DB(db);
    const qint64 one = addUnit("一厂");
    const qint64 two = addUnit("二厂");
    // Unit one gets 张三, 李三 and 百%分, unit two gets 王三, 下_划 and O'Neil, so 三 within unit one finds
    // two names and across both units three.
    for (const char* n : {"张三", "李三", "百%分"})
        addPerson(one, QString::fromUtf8(n));
    for (const char* n : {"王三", "下_划", "O'Neil"})
        addPerson(two, QString::fromUtf8(n));
    ScriptedPrompter prompter;
    TgrFrm screen;
    // The grid starts empty: nothing is listed until a unit is chosen or a search is run.
    QCOMPARE(screen.grid()->model()->totalRows(), 0); // empty until a unit or search
    if (inUnit)
        QVERIFY(screen.chooseUnit(one));
    screen.nameEdit()->insert(typed);
    // Return in the name box runs the search; the box is then emptied and no message appears.
    QTest::keyClick(screen.nameEdit(), Qt::Key_Return);
    QCOMPARE(column(screen.grid(), "xm"), found);
    QCOMPARE(screen.nameEdit()->text(), QString());
    QVERIFY(prompter.prompts().isEmpty());
}

void TestPersonScreen::numberSearches()
{
    QUENLO_INSTALLED_DB(db);
    // two units of the same name: the person's own unit is chosen, by its number
    const qint64 first = addUnit("同名厂");
    // Both units share one name, so the person-number search must pick the unit by its number, not
    // by its name.
    const qint64 second = addUnit("同名厂");
    addPerson(first, QStringLiteral("甲"));
    addPerson(second, QStringLiteral("乙"));
    // Only this person has an ID number, so the mirror field below can show it came from the right
    // row.
    const qint64 wanted = addPerson(second, QStringLiteral("丙"), QStringLiteral("110"));
    addPerson(second, QStringLiteral("丁"));
    ScriptedPrompter prompter;
    TgrFrm screen;
    // Return in the person-number box opens the person's own unit, lists its persons in insertion
    // order, makes that person current and empties the box.
    screen.personNumberEdit()->setText(QString::number(wanted));
    QTest::keyClick(screen.personNumberEdit(), Qt::Key_Return);
    QCOMPARE(screen.unit(), second);
    QCOMPARE(column(screen.grid(), "xm"), (QStringList{"乙", "丙", "丁"}));
    QCOMPARE(screen.grid()->currentValue("idbh").toLongLong(), wanted);
    QCOMPARE(screen.mirror("gmsfhm")->text(), QStringLiteral("110"));
    QCOMPARE(screen.mirror("dwid")->text(), QString::number(second));
    QCOMPARE(screen.personNumberEdit()->text(), QString());
    // the unit number search lists that unit
    screen.unitNumberEdit()->setText(QString::number(first));
    QTest::keyClick(screen.unitNumberEdit(), Qt::Key_Return);
    QCOMPARE(screen.unit(), first);
    QCOMPARE(column(screen.grid(), "xm"), QStringList{"甲"});
    QCOMPARE(screen.unitNumberEdit()->text(), QString());
    // empty and non-numeric entries are refused with a message and kept
    screen.personNumberEdit()->setText(QStringLiteral("1'"));
    screen.searchByPersonNumber();
    screen.unitNumberEdit()->setText(QStringLiteral("x"));
    screen.searchByUnitNumber();
    screen.nameEdit()->clear();
    // An empty name box is refused too; the three refusals must come in this order and leave the
    // list as it was.
    screen.searchByName();
    QCOMPARE(prompter.texts(), (QStringList{"职工编号只能是数字！", "单位编号只能是数字！",
                                            "请输入职工姓名，支持模糊查询！"}));
    QCOMPARE(screen.personNumberEdit()->text(), QStringLiteral("1'"));
    QCOMPARE(column(screen.grid(), "xm"), QStringList{"甲"});
}

void TestPersonScreen::addKeepsTheEditorOpen()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values ('在职')"));
    // a person removed at the end of the list: the next number need not be the largest + 1
    const qint64 gone = addPerson(unit, QStringLiteral("旧"));
    RunScratchSql(QStringLiteral("delete from grxx where idbh = ?"), {gone});
    ScriptedPrompter prompter;
    TgrFrm screen;
    // Opening the screen writes exactly one initialisation entry to the operation log.
    QCOMPARE(logLines(QStringLiteral("初始化%")), QStringList{"初始化人员信息录入"});
    QVERIFY(!screen.button("BtnDelete")->isEnabled());
    // With no unit chosen, Add and Edit are each refused with the same message, which is why two
    // identical texts are expected.
    screen.button("BtnAdd")->click();
    screen.button("BtnEdit")->click();
    QCOMPARE(prompter.texts(), (QStringList{"请先选择单位！", "请先选择单位！"}));
    prompter.clear();
    QVERIFY(screen.chooseUnit(unit));
    ModalDialog<TFrmSjlrGrXxEdit> adding([&](TFrmSjlrGrXxEdit* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("个人信息编辑"));
        QCOMPARE(d->edit("dwid")->text(), QString::number(unit));
        // Posting with nothing typed is refused for the empty name; the second refusal, for the
        // missing birth date, comes a few lines down.
        d->postButton()->click(); // nothing typed
        d->edit("xm")->insert(QStringLiteral("赵一"));
        // A new person's date pickers show a single space while blank.
        QCOMPARE(d->date("cssj")->text(), QStringLiteral(" ")); // a new person's dates are blank
        // a blank picker takes a date typed at once; one only passed through stays blank
        // (focus moves only in the active window, which may come late on a loaded machine)
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->date("txsj")->setFocus();
        d->date("gzsj")->setFocus();
        QCOMPARE(d->date("txsj")->text(), QStringLiteral(" "));
        // Digits typed into a blank picker are read as a date: 20000101 becomes 2000-01-01 once
        // focus leaves the picker.
        QTest::keyClicks(d->date("gzsj"), QStringLiteral("20000101"));
        d->edit("xm")->setFocus();
        QCOMPARE(d->date("gzsj")->date(), QDate(2000, 1, 1));
        d->box("rylb")->setCurrentIndex(0);
        d->postButton()->click(); // no birth date
        fill(d, QStringLiteral("赵一"), QStringLiteral("A1"));
        // A successful save keeps the editor open for the next person, clears the name and keeps
        // the unit.
        d->postButton()->click();
        QVERIFY(d->isVisible());
        QCOMPARE(d->edit("xm")->text(), QString());
        QCOMPARE(d->edit("dwid")->text(), QString::number(unit));
        fill(d, QStringLiteral("赵二"), QStringLiteral("A2"));
        // Ctrl+S in the name box saves the same way as the post button.
        QTest::keyClick(d->edit("xm"), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(d->isVisible());
        // the list behind shows both already
        QCOMPARE(column(screen.grid(), "xm"), (QStringList{"赵一", "赵二"}));
        d->closeButton()->click();
    });
    screen.addPersons();
    QVERIFY(adding.handled());
    // Only the two refusals above are messages; the successful saves add none.
    QCOMPARE(prompter.texts(), (QStringList{"姓名不能为空！", "出生日期不能为空！"}));
    const QStringList ids = column(screen.grid(), "idbh");
    // Each add writes one log entry naming unit, person number and name; the numbers come from the
    // grid because the deleted person left a gap.
    QCOMPARE(logLines(QStringLiteral("职工信息%")),
             (QStringList{QStringLiteral("职工信息　增加　单位编号:%1个人编号：%2；职工姓名：赵一")
                              .arg(unit)
                              .arg(ids.at(0)),
                          QStringLiteral("职工信息　增加　单位编号:%1个人编号：%2；职工姓名：赵二")
                              .arg(unit)
                              .arg(ids.at(1))}));
    // the typed dates are stored as dates
    const auto stored = PersonService::load(ids.at(1).toLongLong());
    QVERIFY(stored);
    QCOMPARE(stored->cssj, QStringLiteral("1980-02-03"));
    QCOMPARE(stored->gzsj, QStringLiteral("2000-07-01"));
    // edit closes after saving; the number is kept
    screen.grid()->setCurrentRow(1);
    // Editing opens on the current row, the second person, with its fields loaded.
    ModalDialog<TFrmSjlrGrXxEdit> editing([](TFrmSjlrGrXxEdit* d) {
        QCOMPARE(d->edit("xm")->text(), QStringLiteral("赵二"));
        QCOMPARE(d->date("gzsj")->date(), QDate(2000, 7, 1));
        // Delete empties a date
        d->date("txsj")->setDate(QDate(2040, 1, 1));
        // Delete in a date picker blanks the date, shown again as a single space.
        QTest::keyClick(d->date("txsj"), Qt::Key_Delete);
        QCOMPARE(d->date("txsj")->text(), QStringLiteral(" "));
        d->edit("zgsf")->setText(QStringLiteral("科长"));
        // In edit mode a save closes the editor, so no close click follows.
        d->postButton()->click();
    });
    screen.editPerson();
    QVERIFY(editing.handled());
    QCOMPARE(screen.grid()->currentValue("zgsf").toString(), QStringLiteral("科长"));
    // One edit writes exactly one modify entry to the log.
    QCOMPARE(logLines(QStringLiteral("职工信息　修改%")).size(), 1);
}

void TestPersonScreen::editorDateRules_data()
{
    // With the clock fixed at 2026-03-10, the dates below sit around today; refusal is the one
    // message expected, or empty when the person is saved.
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("work");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::newRow("born today") << QDate(2026, 3, 10) << QDate(2026, 3, 10) << "";
    // The work start here is after the birth, so only the birth-after-today rule can refuse this
    // row.
    QTest::newRow("born tomorrow")
        << QDate(2026, 3, 11) << QDate(2026, 3, 12) << "出生时间不能晚于今天！";
    QTest::newRow("work starts on the birth day") << QDate(1980, 5, 5) << QDate(1980, 5, 5) << "";
    QTest::newRow("work starts the day before birth")
        << QDate(1980, 5, 5) << QDate(1980, 5, 4) << "参保时间不能早于出生时间！";
}

// The editor refuses a birth after today and a work start before the birth, focusing the date.
void TestPersonScreen::editorDateRules()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, work);
    QFETCH(QString, refusal);
    QUENLO_INSTALLED_DB(db);
    // The birth-after-today rule reads Clock, so today is pinned for repeatable results.
    Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QStringLiteral("在职")});
    ScriptedPrompter prompter;
    TgrFrm screen;
    QVERIFY(screen.chooseUnit(unit));
    QString focused;
    ModalDialog<TFrmSjlrGrXxEdit> adding([&](TFrmSjlrGrXxEdit* d) {
        QVERIFY(QTest::qWaitForWindowActive(d));
        fill(d, QStringLiteral("赵一"), QStringLiteral("A1"));
        d->date("cssj")->setDate(birth);
        d->date("gzsj")->setDate(work);
        d->postButton()->click();
        // The focused widget is taken while the editor is still open, since closing it moves the
        // focus elsewhere.
        if (QApplication::focusWidget())
            focused = QApplication::focusWidget()->objectName();
        d->closeButton()->click();
    });
    screen.addPersons();
    // The fixed time is dropped straight after the screen call, before any check can fail and
    // return early with it still set.
    Clock::install(nullptr);
    QVERIFY(adding.handled());
    QCOMPARE(prompter.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx")).toInt(),
             refusal.isEmpty() ? 1 : 0);
    // A refusal starting with 出生 must leave the focus on the birth picker, any other on the
    // work-start picker.
    if (!refusal.isEmpty())
        QCOMPARE(focused, refusal.startsWith(QStringLiteral("出生")) ? QStringLiteral("cssj")
                                                                     : QStringLiteral("gzsj"));
}

void TestPersonScreen::typedDates_data()
{
    // Each typed text is keyed into the birth picker one key at a time; stored is the date it must
    // end up as.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("dashes") << "1980-03-15" << QDate(1980, 3, 15);
    QTest::newRow("dashes, two-digit month") << "1980-11-05" << QDate(1980, 11, 5);
    QTest::newRow("slashes") << "1980/3/15" << QDate(1980, 3, 15);
    // The month 1 could still grow into 10, 11 or 12 while typing, so the picker must settle on
    // January only once the day follows.
    QTest::newRow("slashes, month of one digit that may grow") << "1980/1/5" << QDate(1980, 1, 5);
    QTest::newRow("digits") << "19800315" << QDate(1980, 3, 15);
}

// A birth date typed key by key into the box reached with Enter, as a clerk does, is stored
// as typed.
void TestPersonScreen::typedDates()
{
    QFETCH(QString, typed);
    QFETCH(QDate, stored);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values ('在职')"));
    ScriptedPrompter prompter;
    TgrFrm screen;
    QVERIFY(screen.chooseUnit(unit));
    ModalDialog<TFrmSjlrGrXxEdit> adding([&](TFrmSjlrGrXxEdit* d) {
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->edit("xm")->insert(QStringLiteral("赵一"));
        d->edit("gmsfhm")->setText(QStringLiteral("A1"));
        d->date("gzsj")->setDate(QDate(2000, 7, 1));
        d->box("rylb")->setCurrentIndex(0);
        // Return in the zgsf field moves the focus on to the birth picker, as the check just below
        // requires.
        d->edit("zgsf")->setFocus();
        QTest::keyClick(d->edit("zgsf"), Qt::Key_Return);
        QVERIFY(d->date("cssj")->hasFocus());
        QTest::keyClicks(d->date("cssj"), typed);
        QTest::keyClick(d->date("cssj"), Qt::Key_Return);
        QCOMPARE(d->date("cssj")->date(), stored);
        d->postButton()->click();
        d->closeButton()->click();
    });
    screen.addPersons();
    QVERIFY(adding.handled());
    // Only the first ten characters are compared, so a stored time part does not matter.
    QCOMPARE(
        QueryScalar(QStringLiteral("select cssj from grxx where xm = ?"), {QStringLiteral("赵一")})
            .toString()
            .left(10),
        stored.toString(Qt::ISODate));
}

void TestPersonScreen::duplicateIdNumber_data()
{
    // answer is the reply queued for the duplicate question; persons is the row count the grid
    // must then show.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("persons");
    QTest::newRow("OK saves") << int(PromptButton::Ok) << 2;
    QTest::newRow("Cancel leaves the row being edited") << int(PromptButton::Cancel) << 1;
}

void TestPersonScreen::duplicateIdNumber()
{
    QFETCH(int, answer);
    QFETCH(int, persons);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values ('在职')"));
    // The stored person's ID number 330106 is the one the new person repeats.
    addPerson(unit, QStringLiteral("甲"), QStringLiteral("330106"));
    ScriptedPrompter prompter;
    TgrFrm screen;
    QVERIFY(screen.chooseUnit(unit));
    // the person itself keeps its number without a question
    ModalDialog<TFrmSjlrGrXxEdit> editing([](TFrmSjlrGrXxEdit* d) { d->postButton()->click(); });
    screen.editPerson();
    QVERIFY(prompter.prompts().isEmpty());
    prompter.queueAnswer(PromptButton(answer));
    ModalDialog<TFrmSjlrGrXxEdit> adding([&](TFrmSjlrGrXxEdit* d) {
        // The spaces around the number do not hide the duplicate; the question is still asked.
        fill(d, QStringLiteral("乙"), QStringLiteral(" 330106 "));
        d->postButton()->click();
        // OK saves and clears the editor for the next person; Cancel leaves the typed name in
        // place, unsaved.
        QCOMPARE(d->edit("xm")->text(),
                 answer == int(PromptButton::Ok) ? QString() : QStringLiteral("乙"));
        d->closeButton()->click();
    });
    screen.addPersons();
    QCOMPARE(prompter.texts(), QStringList{"该社会保障号重复，是否继续！"});
    QCOMPARE(screen.grid()->model()->totalRows(), persons);
}

void TestPersonScreen::idNumberFillsAndIsChecked_data()
{
    QTest::addColumn<QString>("typed");
    // birth is set before the number is typed; an invalid date means the picker is left blank.
    QTest::addColumn<QDate>("birth"); // filled before the number is typed; none when invalid
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("answer"); // to the one question, if any
    QTest::addColumn<QStringList>("prompts");
    // stored is the saved gmsfhm, cssj and xb; an empty list means nothing may be saved.
    QTest::addColumn<QStringList>("stored"); // gmsfhm, cssj, xb; empty when not saved
    const QDate none;
    const int ok = int(PromptButton::Ok), cancel = int(PromptButton::Cancel);
    // A valid 18-digit number with blank birth and sex fills both from the number with no
    // question.
    QTest::newRow("valid: birth and sex filled")
        << "11010519491231002X" << none << "" << ok << QStringList{}
        << QStringList{"11010519491231002X", "1949-12-31", "女"};
    QTest::newRow("lowercase x") << "11010519491231002x" << none << "" << ok << QStringList{}
                                 << QStringList{"11010519491231002x", "1949-12-31", "女"};
    // A birth date already filled that differs from the number is kept; the clerk only gets a
    // notice.
    QTest::newRow("a filled birth date that disagrees is kept")
        << "320106198808081232" << QDate(1980, 2, 3) << "男" << ok
        << QStringList{"出生时间 1980-02-03 与身份证号中的 1988-08-08 不符，请核对！"}
        << QStringList{"320106198808081232", "1980-02-03", "男"};
    QTest::newRow("a filled sex that disagrees is kept")
        << "11010519491231002X" << QDate(1949, 12, 31) << "男" << ok
        << QStringList{"性别“男”与身份证号所示的“女”不符，请核对！"}
        << QStringList{"11010519491231002X", "1949-12-31", "男"};
    QTest::newRow("wrong check digit, OK saves")
        << "110101198001010011" << QDate(1980, 1, 1) << "男" << ok
        << QStringList{"身份证号 \"110101198001010011\" 校验位不正确，是否仍然保存？"}
        << QStringList{"110101198001010011", "1980-01-01", "男"};
    // With Cancel on the check-digit question the person stays unsaved, so stored is empty.
    QTest::newRow("wrong check digit, Cancel keeps it unsaved")
        << "110101198001010011" << QDate(1980, 1, 1) << "男" << cancel
        << QStringList{"身份证号 \"110101198001010011\" 校验位不正确，是否仍然保存？"}
        << QStringList{};
    // The number holds Feb 29 of a non-leap year; on OK the birth already filled, 1990-03-01, is
    // kept.
    QTest::newRow("Feb 29 of a year that is not leap")
        << "110105199002290018" << QDate(1990, 3, 1) << "男" << ok
        << QStringList{"身份证号 \"110105199002290018\" 中的出生日期不正确，是否仍然保存？"}
        << QStringList{"110105199002290018", "1990-03-01", "男"};
    // OK on the 15-digit question stores the 18-digit form offered in the question.
    QTest::newRow("15 digits converted")
        << "110105490101123" << none << "" << ok
        << QStringList{"身份证号 \"110105490101123\" 是15位的旧号码，是否转换为18位的 "
                       "\"110105194901011235\"？"}
        << QStringList{"110105194901011235", "1949-01-01", "男"};
    // Cancel keeps the 15-digit number, yet birth and sex are still filled from it.
    QTest::newRow("15 digits kept")
        << "110105490101123" << none << "" << cancel
        << QStringList{"身份证号 \"110105490101123\" 是15位的旧号码，是否转换为18位的 "
                       "\"110105194901011235\"？"}
        << QStringList{"110105490101123", "1949-01-01", "男"};
}

// The number is typed and left with Enter, as a clerk does; then the person is saved.
void TestPersonScreen::idNumberFillsAndIsChecked()
{
    QFETCH(QString, typed);
    QFETCH(QDate, birth);
    QFETCH(QString, sex);
    QFETCH(int, answer);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, stored);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values ('在职')"));
    ScriptedPrompter prompter;
    // One answer is queued for every row; rows with no question leave it unused.
    prompter.queueAnswer(PromptButton(answer));
    TgrFrm screen;
    QVERIFY(screen.chooseUnit(unit));
    ModalDialog<TFrmSjlrGrXxEdit> adding([&](TFrmSjlrGrXxEdit* d) {
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->edit("xm")->insert(QStringLiteral("钱七"));
        if (birth.isValid())
            d->date("cssj")->setDate(birth);
        // When sex is empty, findText gives -1 unless the box lists an empty item, and index -1
        // leaves no sex selected.
        d->box("xb")->setCurrentIndex(d->box("xb")->findText(sex));
        d->date("gzsj")->setDate(QDate(2000, 7, 1));
        d->box("rylb")->setCurrentIndex(0);
        QLineEdit* id = d->edit("gmsfhm");
        id->setFocus();
        QTest::keyClicks(id, typed);
        QTest::keyClick(id, Qt::Key_Return);
        // Return leaves the ID field; the birth and sex filling and any question happen at that
        // point, before the save.
        QVERIFY(!id->hasFocus());
        // What the editor shows is checked before saving, but only for rows that are expected to
        // be saved.
        if (!stored.isEmpty()) {
            QCOMPARE(id->text(), stored.at(0));
            QCOMPARE(d->date("cssj")->date(), QDate::fromString(stored.at(1), Qt::ISODate));
            QCOMPARE(d->box("xb")->currentText(), stored.at(2));
        }
        d->postButton()->click();
        d->closeButton()->click();
    });
    screen.addPersons();
    QVERIFY(adding.handled());
    QCOMPARE(prompter.texts(), prompts);
    QSqlQuery q = OpenQuerySql(QStringLiteral("select gmsfhm, cssj, xb from grxx where xm = ?"),
                               {QStringLiteral("钱七")});
    QStringList row;
    // When nothing was saved the row stays empty and so matches an empty stored list.
    if (q.next())
        row = QStringList{q.value(0).toString(), q.value(1).toString().left(10),
                          q.value(2).toString()};
    QCOMPARE(row, stored);
}

void TestPersonScreen::importShowsRefusedRowsAndTheImported()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QStringLiteral("在职")});
    ScriptedPrompter prompter;
    TgrFrm screen;
    // Import without a chosen unit is refused with a message and asks for no file.
    screen.button("BtnImport")->click();
    QCOMPARE(prompter.texts(), QStringList{"尚未选择单位。"});
    prompter.clear();
    const QString file = m_dir.filePath(QStringLiteral("persons.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sheet rows count the header as row 1: 张三 is row 2, 李四 with the date 1961-13-45 is row 3,
        // 赵六 is row 4.
        f.write(QStringLiteral("姓名,性别,人员类别,身份证号,出生时间,工作时间,退休时间,是否止付,"
                               "止付原因\n张三,男,在职,1,1960-01-01,,,否,\n"
                               "李四,男,在职,2,1961-13-45,,,否,\n赵六,女,在职,6,,,,否,\n")
                    .toUtf8());
    }
    QVERIFY(screen.chooseUnit(unit));
    // The listing shows only the refused row 3; the other two rows are imported.
    QCOMPARE(importListing(screen, prompter, file),
             QStringLiteral("第3行：出生时间 \"1961-13-45\" 不是日期"));
    QCOMPARE(
        prompter.texts(),
        (QStringList{"导入", "导入个人信息完成：新增 2 条，修改 0 条，跳过 0 条，未导入 1 条"}));
    // The completion message, the second text, is shown under the caption 提示.
    QCOMPARE(prompter.prompts().at(1).caption, QStringLiteral("提示"));
    QCOMPARE(column(screen.grid(), "xm"), (QStringList{"张三", "赵六"}));
    // a second import of the same sheet asks about each duplicate; Cancel stops
    prompter.clear();
    prompter.queueFileName(file);
    // A second import of the same file meets 张三's ID number 1 first; Cancel on that question ends
    // the import.
    prompter.queueAnswer(PromptButton::Cancel);
    ModalDialog<ImportRefusalsDialog> again([](ImportRefusalsDialog* d) { d->accept(); });
    screen.importSheet();
    QCOMPARE(prompter.texts(),
             (QStringList{"导入", "身份证号'1'已经存在，按确定修改人员信息，按取消返回"}));
    // After the cancelled second import the grid still holds the same two persons.
    QCOMPARE(screen.grid()->model()->totalRows(), 2);
}

// Rows taken with a wrong ID number are listed below the refused ones.
void TestPersonScreen::importPointsOutWrongIdNumbers()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QStringLiteral("在职")});
    const QString file = m_dir.filePath(QStringLiteral("ids.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("姓名,性别,人员类别,身份证号,出生时间,工作时间,退休时间,是否止付,"
                               "止付原因\n张三,男,在职,110101198001010011,1980-01-01,,,否,\n"
                               "李四,男,在职,2,1961-13-45,,,否,\n")
                    .toUtf8());
    }
    ScriptedPrompter prompter;
    TgrFrm screen;
    QVERIFY(screen.chooseUnit(unit));
    // Refusals come first, then after a blank line the rows that were imported but should be
    // checked, here the wrong check digit of row 2.
    QCOMPARE(importListing(screen, prompter, file),
             QStringLiteral("第3行：出生时间 \"1961-13-45\" 不是日期\n\n以下 1 行已导入，请核对：\n"
                            "第2行：身份证号 \"110101198001010011\" 校验位不正确"));
    QCOMPARE(column(screen.grid(), "xm"), QStringList{"张三"});
}

void TestPersonScreen::exportAndPrint()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addPerson(unit, QStringLiteral("张三"), QStringLiteral("33010619800101123X"));
    ScriptedPrompter prompter;
    TgrFrm screen;
    QVERIFY(screen.chooseUnit(unit));
    QString proposed;
    // The export dialog proposes a file name from the unit name; the folder is redirected into the
    // temporary folder before OK.
    ModalDialog<TFrmExcelFileEdit> asking([&](TFrmExcelFileEdit* d) {
        proposed = d->nameEdit()->text();
        d->folderEdit()->setText(m_dir.path());
        d->okButton()->click();
    });
    screen.button("BtnExport")->click();
    QCOMPARE(proposed, QStringLiteral("一厂人员信息"));
    QCOMPARE(prompter.texts(), QStringList{"导出EXCEL文件成功！"});
    // The xlsx is a zip, and the first worksheet's XML must hold the name and the ID number as
    // text.
    const QString xml =
        QString::fromUtf8(ReadZipMember(m_dir.filePath(QStringLiteral("一厂人员信息.xlsx")),
                                        QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY(xml.contains(QStringLiteral("<t>张三</t>")));
    QVERIFY(xml.contains(QStringLiteral("33010619800101123X")));
    // Printing is checked through the job the screen builds: footer style, unit title, operator
    // line and one row per person.
    const ListPrintJob job = screen.printJob();
    QCOMPARE(job.style, ListPrintJob::Style::Footer);
    QCOMPARE(job.title, QStringLiteral("一厂人员信息"));
    QVERIFY(job.operatorLine.startsWith(QStringLiteral("操作员：系统管理员   日期：")));
    QCOMPARE(job.rows.size(), 1);
}

QTEST_MAIN(TestPersonScreen)
#include "tst_personscreen.moc"
