/*
 * Tests the person query screen offscreen against an installed database. fill() writes two units,
 * two person categories and four persons. Each test opens a TFrmCBDWRYQK with a ScriptedPrompter,
 * which records every message the screen raises. The tests drive the screen through its boxes and
 * buttons, then check the grid's rows, its footer, the print job, the export and the saved column
 * layout. init() fixes the data folder, operator, organisation and clock, so printed headings,
 * dates and layout files come out the same on every run.
 */
#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/Money.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "queries/PersonQueryService.h"
#include "queries/ui/TFrmCBDWRYQK.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The person query, offscreen, on a real database.
class TestPersonQuery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void criteria_data();
    void criteria();
    void unitChoiceAndListAll();
    void footersFollowTheListedRows();
    void exportAndLayout();

private:
    // Made once for the test object; init() points the data folder at it before every test
    // function, so a Grid.ini saved by one test stays there until the object is destroyed.
    QTemporaryDir m_dir;
};

namespace {
// dwmc gets 公司 appended, while dwjc keeps the bare name; the unit box and print titles show the
// bare form, e.g. 一厂. Returns the generated idbh key.
qint64 addUnit(const char* name)
{
    return InsertReturningId(
        QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
        {QString::fromUtf8(name) + QStringLiteral("公司"), QString::fromUtf8(name)},
        QStringLiteral("idbh"));
}

// A person with its outpatient and general reimbursed amounts (cents); the other eight
// accumulators are derived from them so that every column differs.
qint64 addPerson(qint64 unit, const char* name, const char* position, const char* category,
                 qint64 mz = 0, qint64 zy = 0)
{
    // Example: mz = 10050 stores mzlj 10050, mzylfylj 20100, mzylzflj 10051, mzzffy 10052 and
    // mzzfje 10053; zy fills the five zy columns the same way, so a footer summing the wrong
    // column would differ.
    return InsertReturningId(
        QStringLiteral(
            "insert into grxx (dwid, xm, zgsf, rylb, cssj, gzsj, sfzf, mzlj, mzylfylj, mzylzflj, "
            "mzzffy, mzzfje, zylj, zyylfylj, zyylzflj, zyzffy, zyzfje) values (?, ?, ?, ?, "
            "'1970-01-01', '1990-01-01', '否', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {unit, QString::fromUtf8(name), QString::fromUtf8(position), QString::fromUtf8(category),
         mz, mz * 2, mz + 1, mz + 2, mz + 3, zy, zy * 2, zy + 1, zy + 2, zy + 3},
        QStringLiteral("idbh"));
}

// Reads xm row by row in the grid's own order and does not sort, so the expected lists name
// persons in the order fill() inserted them.
QStringList names(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->value(r, QStringLiteral("xm")).toString();
    return out;
}

// Two units: 一厂 with 张三 (科长, 在职), 李三丰 (科员, 退休), 百%分 (科长 助理, 在职);
// 二厂 with 王五 (O'Neil, 在职).
struct Fixture
{
    qint64 one = 0, two = 0;
    qint64 zhang = 0, li = 0, percent = 0, wang = 0;
};

// The categories go into rylb so that the screen's category box can offer them. The generated keys
// are kept so that test rows can refer to units and persons whose keys are known only after
// insertion.
Fixture fill()
{
    Fixture f;
    f.one = addUnit("一厂");
    f.two = addUnit("二厂");
    for (const char* c : {"在职", "退休"})
        RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QString::fromUtf8(c)});
    f.zhang = addPerson(f.one, "张三", "科长", "在职", 10050, 200000);
    f.li = addPerson(f.one, "李三丰", "科员", "退休", 2025, 0);
    f.percent = addPerson(f.one, "百%分", "科长 助理", "在职", 0, 99);
    f.wang = addPerson(f.two, "王五", "O'Neil", "在职", 77777, 1);
    return f;
}

// A list's footer, from the persons' summary when `kept`, else from its rows.
QStringList footer(const PersonQueryService::ListQuery& q, bool kept)
{
    // An empty ListTotals makes ListFooterFigures sum the listed rows; passing q.totals uses the
    // summary figures, so comparing the two calls checks one source against the other.
    return ListFooterFigures(q.sql, q.values, PersonQueryService::columns(),
                             QStringLiteral("idbh"), kept ? q.totals : ListTotals{});
}

// Clears the box, then inserts the text, so the box ends up holding only `text`.
void type(QLineEdit* box, const QString& text)
{
    box->clear();
    box->insert(text);
}
} // namespace

// Runs before each test function. The operator, organisation and fixed clock feed the print
// heading and operator line, e.g. 示范公司人员情况表 and 日期：2026-12-12.
void TestPersonQuery::init()
{
    DataFolder::setCurrent(m_dir.path());
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    OperatorContext::current().organizationName = QStringLiteral("示范公司");
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
}

void TestPersonQuery::criteria_data()
{
    QTest::addColumn<QString>("number"); // "zhang" stands for 张三's number
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("unitNumber"); // "two" stands for 二厂's number
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("refusal");
    // Listed in insertion order, as the grid returns the rows.
    const QStringList everyone{"张三", "李三丰", "百%分", "王五"};
    QTest::newRow("every box empty lists everyone") << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "" << everyone << "";
    QTest::newRow("number") << "zhang"
                            << ""
                            << ""
                            << ""
                            << "" << QStringList{"张三"} << "";
    // The spaces around the key are trimmed before the number is checked, so the row still finds
    // exactly one person.
    QTest::newRow("number with spaces around") << " zhang "
                                               << ""
                                               << ""
                                               << ""
                                               << "" << QStringList{"张三"} << "";
    QTest::newRow("unit number") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "two" << QStringList{"王五"} << "";
    QTest::newRow("name anywhere") << ""
                                   << "三"
                                   << ""
                                   << ""
                                   << "" << QStringList{"张三", "李三丰"} << "";
    // % is matched as a character, not as a wildcard; as a wildcard it would match every name.
    QTest::newRow("percent in a name is literal") << ""
                                                  << "%"
                                                  << ""
                                                  << ""
                                                  << "" << QStringList{"百%分"} << "";
    QTest::newRow("position exact") << ""
                                    << ""
                                    << "科长"
                                    << ""
                                    << "" << QStringList{"张三"} << "";
    // Position is compared whole: 科 equals neither 科长 nor 科员, and 科长 misses 科长 助理.
    QTest::newRow("position part finds nothing") << ""
                                                 << ""
                                                 << "科"
                                                 << ""
                                                 << "" << QStringList{} << "";
    // The apostrophe goes through as a bound value, so it neither breaks the SQL nor matches other
    // rows.
    QTest::newRow("quote in a position is literal") << ""
                                                    << ""
                                                    << "O'Neil"
                                                    << ""
                                                    << "" << QStringList{"王五"} << "";
    QTest::newRow("category exact") << ""
                                    << ""
                                    << ""
                                    << "退休"
                                    << "" << QStringList{"李三丰"} << "";
    // Criteria combine with AND: 李三丰 matches 三 and unit one but is 退休, and 王五 is in the other
    // unit.
    QTest::newRow("all criteria together") << ""
                                           << "三"
                                           << ""
                                           << "在职"
                                           << "one" << QStringList{"张三"} << "";
    // A refused number leaves the grid empty and raises exactly this message.
    QTest::newRow("letters in the number") << "1a"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << QStringList{} << "编号只能是数字！";
    QTest::newRow("a quote in the unit number") << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "1'" << QStringList{} << "单位编号只能是数字！";
}

void TestPersonQuery::criteria()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, position);
    QFETCH(QString, category);
    QFETCH(QString, unitNumber);
    QFETCH(QStringList, found);
    QFETCH(QString, refusal);
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fill();
    // The words zhang, two and one in the data rows become the real generated keys; " zhang "
    // keeps its spaces around the key.
    number.replace(QStringLiteral("zhang"), QString::number(f.zhang));
    unitNumber.replace(QStringLiteral("two"), QString::number(f.two))
        .replace(QStringLiteral("one"), QString::number(f.one));
    ScriptedPrompter prompter;
    TFrmCBDWRYQK screen;
    QCOMPARE(screen.grid()->model()->totalRows(), 0); // nothing listed at open
    type(screen.numberEdit(), number);
    type(screen.nameEdit(), name);
    type(screen.positionEdit(), position);
    type(screen.unitNumberEdit(), unitNumber);
    // findText picks the category item whose text matches; the empty text is used for rows without
    // a category.
    screen.categoryBox()->setCurrentIndex(screen.categoryBox()->findText(category));
    // Enter in a box of the locate group runs the query
    QTest::keyClick(screen.nameEdit(), Qt::Key_Return);
    QCOMPARE(names(screen.grid()), found);
    // A successful query raises no message at all; a refused one raises only its refusal.
    QCOMPARE(prompter.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    if (!refusal.isEmpty())
        return;
    // the footer from the summary where the criteria allow it, equal to the rows' own
    const auto q = PersonQueryService::byCriteria({number, name, position, category, unitNumber},
                                                  nullptr);
    QVERIFY(q);
    // Summary totals come back only when both number and name are empty; position, category and
    // unit still allow them.
    QCOMPARE(!q->totals.isEmpty(), number.isEmpty() && name.isEmpty());
    QCOMPARE(footer(*q, true), footer(*q, false));
    // The unfiltered list and a single unit's list must also give equal footers from both sources.
    for (const auto& listed : {PersonQueryService::all(), PersonQueryService::byUnit(f.one)})
        QCOMPARE(footer(listed, true), footer(listed, false));
}

void TestPersonQuery::unitChoiceAndListAll()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fill();
    ScriptedPrompter prompter;
    TFrmCBDWRYQK screen;
    // choosing a unit lists its persons at once
    QVERIFY(screen.chooseUnit(f.one));
    QCOMPARE(screen.unitBox()->currentText(), QStringLiteral("一厂"));
    QCOMPARE(names(screen.grid()), (QStringList{"张三", "李三丰", "百%分"}));
    // The print job takes its heading from the organisation, its title from the listed unit and
    // its date from the fixed clock.
    ListPrintJob job = screen.printJob();
    QCOMPARE(job.heading, QStringLiteral("示范公司人员情况表"));
    QCOMPARE(job.headingPointSize, 14.25);
    QCOMPARE(job.title, QStringLiteral("单位名称：一厂"));
    QCOMPARE(job.operatorLine, QStringLiteral("操作员：系统管理员   日期：2026-12-12"));
    QCOMPARE(job.pageText, QStringLiteral("第&[Page]页 共&[Pages]页"));
    QCOMPARE(job.rows.size(), 3);
    // a query afterwards ignores the chosen unit
    type(screen.nameEdit(), QStringLiteral("王"));
    // BitBtn6 runs the query from the boxes. 王五 belongs to 二厂, so the 一厂 choice still shown in the
    // unit box does not restrict the query.
    screen.button("BitBtn6")->click();
    QCOMPARE(names(screen.grid()), QStringList{"王五"});
    // every unit: the boxes are emptied, the unit lookup keeps its choice, and the printout
    // is titled for every unit, as the list holds them all
    type(screen.positionEdit(), QStringLiteral("科长"));
    screen.categoryBox()->setCurrentIndex(0);
    // BitBtn1 lists every person and clears the query boxes, but the unit lookup keeps 一厂.
    screen.button("BitBtn1")->click();
    QCOMPARE(names(screen.grid()), (QStringList{"张三", "李三丰", "百%分", "王五"}));
    QCOMPARE(screen.nameEdit()->text(), QString());
    QCOMPARE(screen.positionEdit()->text(), QString());
    QCOMPARE(screen.categoryBox()->currentText(), QString());
    QCOMPARE(screen.unitBox()->currentText(), QStringLiteral("一厂"));
    QCOMPARE(screen.printJob().title, QStringLiteral("单位名称：全部单位"));
    // a query by unit number names that unit
    type(screen.unitNumberEdit(), QString::number(f.two));
    // find() with a unit number lists that unit and titles the printout with its short name.
    screen.find();
    QCOMPARE(screen.printJob().title, QStringLiteral("单位名称：二厂"));
    // Choosing, querying and listing all raise no prompt.
    QVERIFY(prompter.prompts().isEmpty());
}

void TestPersonQuery::footersFollowTheListedRows()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fill();
    ScriptedPrompter prompter;
    TFrmCBDWRYQK screen;
    QVERIFY(screen.chooseUnit(f.one));
    DataGrid* grid = screen.grid();
    SqlListModel* model = grid->model();
    QCOMPARE(grid->footerText(model->columnOf(QStringLiteral("idbh"))), QStringLiteral("合计："));
    // The name column's footer is the row count: 一厂 has three persons.
    QCOMPARE(grid->footerText(model->columnOf(QStringLiteral("xm"))), QStringLiteral("3"));
    const char* sums[] = {"mzylfylj", "mzylzflj", "mzzffy", "mzlj", "mzzfje",
                          "zyylfylj", "zyylzflj", "zyzffy", "zylj", "zyzfje"};
    for (const char* field : sums) {
        const int column = model->columnOf(QString::fromLatin1(field));
        QVERIFY2(column >= 0, field);
        Money total;
        for (int r = 0; r < model->rowCount(); ++r)
            total += Money::fromStored(model->value(r, QString::fromLatin1(field)));
        // Each money column's footer must equal the Money sum of the listed rows, formatted by
        // toText().
        QCOMPARE(grid->footerText(column), total.toText());
    }
    // the outpatient reimbursed total of the unit, and its title under the upper one
    const int mzlj = model->columnOf(QStringLiteral("mzlj"));
    // 10050 + 2025 + 0 cents = 12075, shown as 120.75; the zylj check below is 200000 + 0 + 99 =
    // 200099, shown as 2000.99.
    QCOMPARE(grid->footerText(mzlj), QStringLiteral("120.75"));
    // The '|' separates the upper title from the lower one in a two-level header.
    QCOMPARE(model->headerData(mzlj, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("门诊费用|报销金额累计"));
    QCOMPARE(grid->footerText(model->columnOf(QStringLiteral("zylj"))), QStringLiteral("2000.99"));
    // the printout carries the same footer row
    const ListPrintJob job = screen.printJob();
    QVERIFY(job.footer.contains(QStringLiteral("120.75")));
    QVERIFY(job.footer.contains(QStringLiteral("2000.99")));
    // printed with the grid's frozen columns and its titles on two levels, nothing cut
    QCOMPARE(job.frozenColumns, 4);
    const ReportDocument doc = ListPrint::layout(job);
    const QStringList texts = doc.texts();
    QVERIFY(texts.contains(QStringLiteral("门诊费用")));
    QVERIFY(texts.contains(QStringLiteral("住院费用")));
    // 报销金额累计 sits under both the 门诊费用 and the 住院费用 groups, so it appears at least twice.
    QVERIFY(texts.count(QStringLiteral("报销金额累计")) >= 2);
    // The layout splits titles at '|' and must not shorten any text with an ellipsis.
    for (const QString& t : texts)
        QVERIFY2(!t.contains(QLatin1Char('|')) && !t.contains(QStringLiteral("…")), qPrintable(t));
    QVERIFY(texts.contains(QStringLiteral("120.75")));
}

void TestPersonQuery::exportAndLayout()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fill();
    // both menu entries open this screen
    RegisterScreens();
    // RegisterScreens must register this screen under its class name.
    QVERIFY(ScreenRegistry::contains(QStringLiteral("TFrmCBDWRYQK")));
    ScriptedPrompter prompter;
    {
        TFrmCBDWRYQK screen;
        // nothing listed: no export is offered
        screen.button("BitBtn2")->click();
        QVERIFY(prompter.prompts().isEmpty());
        screen.button("BitBtn1")->click();
        // two rows selected: still every row is exported
        screen.grid()->view()->selectionModel()->select(screen.grid()->model()->index(0, 0),
                                                        QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
        screen.grid()->view()->selectionModel()->select(screen.grid()->model()->index(1, 0),
                                                        QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
        // the extension is added to a name chosen without one
        prompter.queueFileName(m_dir.filePath(QStringLiteral("单位人员情况")));
        screen.button("BitBtn2")->click();
        // Two prompts are recorded: the 导出 prompt, then a success message that ends with the
        // absolute folder path.
        QCOMPARE(prompter.texts(),
                 (QStringList{QStringLiteral("导出"),
                              QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") +
                                  QDir(m_dir.path()).absolutePath()}));
        QCOMPARE(prompter.prompts().at(1).caption, QStringLiteral("提示信息"));
        // An .xlsx file is a zip archive; the first sheet's XML holds the cell texts that are
        // searched here.
        const QString xml =
            QString::fromUtf8(ReadZipMember(m_dir.filePath(QStringLiteral("单位人员情况.xlsx")),
                                            QStringLiteral("xl/worksheets/sheet1.xml")));
        for (const char* n : {"张三", "李三丰", "百%分", "王五"})
            QVERIFY2(xml.contains(QString::fromUtf8(n)), n);
        QVERIFY(xml.contains(QStringLiteral("医疗费用累计")));
        // the layout saved under "Dwryqk" is the one restored at open
        prompter.clear();
        // Hiding gmsfhm changes the layout so that its restoration can be seen in the next screen.
        screen.grid()->setColumnVisible(screen.grid()->model()->columnOf(QStringLiteral("gmsfhm")),
                                        false);
        screen.button("BitBtn3")->click();
        QCOMPARE(prompter.texts(), QStringList{"列表格式保存成功！"});
    }
    {
        // A new screen reads the layout saved under Dwryqk, so the column comes back hidden.
        TFrmCBDWRYQK again;
        const int column = again.grid()->model()->columnOf(QStringLiteral("gmsfhm"));
        QVERIFY(again.grid()->view()->isColumnHidden(column));
        // a layout that cannot be written says so
        prompter.clear();
        const QString ini = DataFolder::filePath(QStringLiteral("Grid.ini"));
        QVERIFY(QFile::remove(ini));
        // With a directory at Grid.ini's path the layout cannot be written, and the save reports
        // failure instead of success.
        QVERIFY(QDir().mkdir(ini));
        again.button("BitBtn3")->click();
        QCOMPARE(prompter.texts(), QStringList{"列表格式保存失败！稍候重试！"});
        // Removes the directory so the temporary folder can be cleaned up.
        QVERIFY(QDir().rmdir(ini));
    }
    // f is unused here: fill() runs only for the rows it writes.
    Q_UNUSED(f);
}

QTEST_MAIN(TestPersonQuery)
#include "tst_personquery.moc"
