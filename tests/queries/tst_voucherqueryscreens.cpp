/*
 * Tests the voucher query screens TfrmZyqkcx and TfrmMzqkcx offscreen by clicking, typing and
 * calling their slots the way a user would. ScriptedPrompter records every message and serves
 * queued file names, and ModalDialog intercepts the preview and detail dialogs so a modal exec
 * returns inside the test. Each test installs a database, usually seeds it with makeFixture, then
 * checks grid rows, footers, printed texts, exported files or saved layouts. init pins the clock
 * and the data folder so default dates and written files are predictable.
 */
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/IniFile.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "queries/ui/TfrmMzmxqkcx.h"
#include "queries/ui/TfrmMzqkcx.h"
#include "queries/ui/TfrmZymxqkcx.h"
#include "queries/ui/TfrmZyqkcx.h"
#include "report/ui/ReportPageView.h"
#include "report/ui/ReportPreview.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The voucher query screens offscreen, driven through their controls.
class TestVoucherQueryScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test slot, so each test starts with the fixed clock and its own empty data
    // folder.
    void init();
    // Runs after every test slot to undo the clock setting made in init.
    void cleanup();
    void generalScreenOpensEmpty();
    void findsByUnitAndReprintsInBothLayouts();
    void reprintsACancelledVoucher();
    void emptyListPrintsNothingAndSaysSo();
    void numberBoxes();
    void exportWritesEveryRow();
    void lineDetailOpensAndCloses();
    void outpatientScreen();
    void layoutSaved();

private:
    // Replaced in each init, so the previous test's directory is destroyed then; DataFolder and
    // the export paths point into it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// Flag text stored in the sfyjs and sfycx columns; the outpatient test reads the same value back
// from the grid.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// Keys of the seeded rows, zero until makeFixture fills them in.
struct Fixture
{
    qint64 office = 0;
    qint64 factory = 0;
    qint64 settled = 0;   // 张三 of the office, today
    qint64 cancelled = 0; // 赵六 of the office, cancelled
    qint64 person = 0;    // grxx key of 张三
};

// Inserts one settled voucher into table, dated inside the fixed test day and carrying bxfy 120000
// and ylfy 150000, then adds three lines numbered 1 to 3, one per item class, each costing 1000,
// and returns the voucher's lsh.
qint64 voucher(const QString& xm, qint64 unit, qint64 grbh, const QString& cancelled,
               const QString& table = QStringLiteral("zyzz"))
{
    const qint64 lsh = InsertReturningId(
        QStringLiteral("insert into %1 (ybnd, xm, dwbh, grbh, sj, sfyjs, sfycx, "
                       "bxfy, ylfy) values (2026, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(table),
        {xm, unit, grbh, QStringLiteral("2026-03-15 09:30:00"), Yes, cancelled, 120000, 150000},
        QStringLiteral("lsh"));
    // Any table other than zyzz gets the mzmx lines table, so only zyzz and mzzz make sense as
    // arguments.
    const QString lines =
        table == QLatin1String("zyzz") ? QStringLiteral("zymx") : QStringLiteral("mzmx");
    const QString no =
        table == QLatin1String("zyzz") ? QStringLiteral("zymxbh") : QStringLiteral("mzmxbh");
    // The detail test expects these three classes to be drawn dark green, blue and red, in this
    // order.
    const char* classes[] = {"甲类药品", "乙类药品", "自费"};
    for (int i = 0; i < 3; ++i)
        RunScratchSql(
            QStringLiteral("insert into %1 (lsh, %2, xmmc, xmlb, zfbl, dj, sl, ylfy, "
                           "bxfy) values (?, ?, ?, ?, 0, 1000, 1, 1000, 1000)")
                .arg(lines, no),
            {lsh, i + 1, QStringLiteral("项目%1").arg(i + 1), QString::fromUtf8(classes[i])});
    return lsh;
}

// Seeds two units and one person belonging to the first unit, then three zyzz vouchers in
// insertion order. Only the settled voucher points at a real grxx row; the other two use person
// numbers that have no grxx row.
Fixture makeFixture()
{
    Fixture f;
    f.office = InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                                 {QStringLiteral("机关总部"), QStringLiteral("机关")},
                                 QStringLiteral("idbh"));
    f.factory = InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                                  {QStringLiteral("第一分厂"), QStringLiteral("一分厂")},
                                  QStringLiteral("idbh"));
    f.person = InsertReturningId("insert into grxx (dwid, xm) values (?, ?)",
                                 {f.office, QStringLiteral("张三")}, QStringLiteral("idbh"));
    f.settled = voucher(QStringLiteral("张三"), f.office, f.person, No);
    // Voucher for the second unit; its lsh is not kept because tests only find it by name.
    voucher(QStringLiteral("李四"), f.factory, 9001, No);
    f.cancelled = voucher(QStringLiteral("赵六"), f.office, 9002, Yes);
    return f;
}

// Walks totalRows rather than the view, so rows scrolled out of sight are still counted.
QStringList listedNames(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->model()->totalRows(); ++r)
        out << grid->model()->value(r, QStringLiteral("xm")).toString();
    return out;
}

QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text();
    return out;
}

QStringList comboTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The texts of the preview a reprint shows.
QStringList reprint(VoucherQueryScreen& screen, bool withLines)
{
    QStringList shown;
    ModalDialog<ReportPreview> preview([&](ReportPreview* p) {
        shown = p->pageView()->document().texts();
        p->reject();
    });
    if (!screen.printVoucher(withLines))
        return {};
    return shown;
}
} // namespace

void TestVoucherQueryScreens::init()
{
    // The fixture vouchers are stamped 09:30 on this same day, so they fall inside the screen's
    // default from and to dates.
    Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    m_dir = std::make_unique<QTemporaryDir>();
    DataFolder::setCurrent(m_dir->path());
    // The printed voucher's issuing-unit line takes its name from here rather than from the
    // voucher's unit.
    OperatorContext::current().organizationName = QStringLiteral("某某公司");
    OperatorContext::current().operatorName = QStringLiteral("管理员");
}

void TestVoucherQueryScreens::cleanup()
{
    Clock::install(nullptr);
}

// The general screen shows nothing until a query is run.
void TestVoucherQueryScreens::generalScreenOpensEmpty()
{
    QUENLO_INSTALLED_DB(db);
    makeFixture();
    // Adds one category so the category box can be checked as the all entry followed by that
    // category.
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QStringLiteral("在职")});
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    QCOMPARE(screen.windowTitle(), QStringLiteral("报销情况查询"));
    QCOMPARE(comboTexts(screen.categoryBox()), (QStringList{"全部", "在职"}));
    QCOMPARE(screen.categoryBox()->currentText(), QStringLiteral("全部"));
    QCOMPARE(screen.expenseTypeBox()->itemText(0), QStringLiteral("全部"));
    QVERIFY(screen.expenseTypeBox()->count() > 1); // the installed expense types follow
    // The unit lookup starts with a blank entry, then lists the units' dwjc short names in
    // insertion order.
    QCOMPARE(comboTexts(screen.unitLookup()), (QStringList{"", "机关", "一分厂"}));
    QCOMPARE(screen.fromDate()->date(), QDate(2026, 3, 15));
    QCOMPARE(screen.toDate()->date(), QDate(2026, 3, 15));
    QVERIFY(!screen.unsettledBox()->isChecked());
    QVERIFY(!screen.cancelledBox()->isChecked());
    QCOMPARE(screen.grid()->model()->totalRows(), 0);
    QCOMPARE(screen.grid()->model()->columnCount(), 24);
    QCOMPARE(screen.grid()->frozenColumns(), 6);
    QCOMPARE(menuTexts(screen.printMenu()),
             (QStringList{"打印总帐结算单", "打印明细结算单", "打印列表"}));

    // SpeedButton1 leaves out the cancelled voucher. The bxfy footer then sums 120000 + 120000 and
    // shows 2400.00, so the grid displays stored amounts divided by 100.
    screen.button(QStringLiteral("SpeedButton1"))->click();
    QCOMPARE(listedNames(screen.grid()), (QStringList{"张三", "李四"}));
    QCOMPARE(screen.grid()->footerText(0), QStringLiteral("合计："));
    QCOMPARE(screen.grid()->footerText(screen.grid()->model()->columnOf("bxfy")),
             QStringLiteral("2400.00"));
    // SpeedButton4 lists every voucher, cancelled ones included.
    screen.button(QStringLiteral("SpeedButton4"))->click();
    QCOMPARE(listedNames(screen.grid()), (QStringList{"张三", "李四", "赵六"}));
    QVERIFY(prompter.texts().isEmpty());
}

// Chooses a unit by typing its key, then reprints a voucher in both the plain and the detailed
// layout.
void TestVoucherQueryScreens::findsByUnitAndReprintsInBothLayouts()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = makeFixture();
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // the unit number's Enter selects the unit and empties the box
    screen.unitNumberEdit()->setFocus();
    QTest::keyClicks(screen.unitNumberEdit(), QString::number(f.factory));
    QTest::keyClick(screen.unitNumberEdit(), Qt::Key_Return);
    QCOMPARE(screen.unitLookup()->currentText(), QStringLiteral("一分厂"));
    QVERIFY(screen.unitNumberEdit()->text().isEmpty());
    QCOMPARE(screen.chosenUnit(), std::optional<qint64>(f.factory));
    // Only the second unit's voucher belongs to the factory.
    screen.query();
    QCOMPARE(listedNames(screen.grid()), QStringList{"李四"});

    screen.unitLookup()->setCurrentIndex(screen.unitLookup()->findData(f.office));
    // The office also owns the cancelled voucher, but the plain query leaves it out.
    screen.query();
    QCOMPARE(listedNames(screen.grid()), QStringList{"张三"});
    const QStringList plain = reprint(screen, false);
    QVERIFY(plain.contains(QStringLiteral("医疗费用报销单")));
    QVERIFY(plain.contains(QStringLiteral("报销单位：某某公司")));
    QVERIFY(plain.contains(QStringLiteral("张三")));
    const QStringList detailed = reprint(screen, true);
    QVERIFY(detailed.contains(QStringLiteral("医疗费用报销明细单")));
    // Only the detailed layout prints the voucher's line items.
    QVERIFY(detailed.contains(QStringLiteral("项目2")));
    QVERIFY(prompter.texts().isEmpty());
}

void TestVoucherQueryScreens::reprintsACancelledVoucher()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = makeFixture();
    // the cancelled voucher's unit is gone as well: it is still listed and printed
    RunScratchSql(QStringLiteral("delete from dwxx where idbh = ?"), {f.office});
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // With the cancelled box ticked, only the cancelled voucher is listed.
    screen.cancelledBox()->setChecked(true);
    screen.query();
    QCOMPARE(listedNames(screen.grid()), QStringList{"赵六"});
    QCOMPARE(screen.grid()->currentValue(QStringLiteral("dwmc")).toString(), QString());
    const QStringList shown = reprint(screen, false);
    QVERIFY(shown.contains(QStringLiteral("赵六")));
    QVERIFY(shown.contains(QStringLiteral("报销单位：某某公司")));
    QVERIFY(prompter.texts().isEmpty());
}

// Nothing is printed or exported from an empty list, and the user is told so.
void TestVoucherQueryScreens::emptyListPrintsNothingAndSaysSo()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // closed list, then an empty result
    for (int round = 0; round < 2; ++round) {
        QVERIFY(!screen.printVoucher(false));
        QVERIFY(!screen.printVoucher(true));
        screen.printList();
        screen.exportList();
        screen.query();
    }
    // Eight print and export calls give only four identical messages, so not every one of these
    // calls prompts.
    QCOMPARE(prompter.texts(),
             QStringList(4, QStringLiteral("没有可打印的单据，请先查询并选择一张单据！")));
    QCOMPARE(screen.printJob().rows.size(), 0);
}

// Covers the person-number, name and unit-number boxes.
void TestVoucherQueryScreens::numberBoxes()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = makeFixture();
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // typed letters are discarded; Enter puts the person's name in the name box
    screen.numberEdit()->setFocus();
    // Typed letters are dropped by the edit, leaving just the digits of the person key.
    QTest::keyClicks(screen.numberEdit(), QStringLiteral("a%1b").arg(f.person));
    QCOMPARE(screen.numberEdit()->text(), QString::number(f.person));
    QTest::keyClick(screen.numberEdit(), Qt::Key_Return);
    QCOMPARE(screen.nameEdit()->text(), QStringLiteral("张三"));
    screen.query();
    QCOMPARE(listedNames(screen.grid()), QStringList{"张三"});

    // pasted letters are refused with a message; the list keeps what it showed
    screen.numberEdit()->setText(QStringLiteral("1'; drop table zyzz"));
    screen.query();
    QCOMPARE(prompter.texts(), QStringList{"个人编号只能是数字！"});
    QCOMPARE(listedNames(screen.grid()), QStringList{"张三"});

    // a unit number without a unit stays in the box and says so
    screen.numberEdit()->clear();
    screen.nameEdit()->clear();
    // No unit has key 4711 in the seeded data.
    screen.unitNumberEdit()->setText(QStringLiteral("4711"));
    QTest::keyClick(screen.unitNumberEdit(), Qt::Key_Return);
    QCOMPARE(prompter.texts().last(), QStringLiteral("没有编号为4711的单位！"));
    QCOMPARE(screen.unitNumberEdit()->text(), QStringLiteral("4711"));
    // With the unknown unit number still in the box, the query lists nothing.
    screen.query();
    QCOMPARE(screen.grid()->model()->totalRows(), 0);
}

void TestVoucherQueryScreens::exportWritesEveryRow()
{
    QUENLO_INSTALLED_DB(db);
    makeFixture();
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // queryAll lists all three vouchers, including the cancelled one.
    screen.queryAll();
    // two rows selected: the export still writes every row
    QTableView* view = screen.grid()->view();
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString file = m_dir->filePath(QStringLiteral("list.csv"));
    // The prompter answers the save dialog with this path instead of asking a user.
    prompter.queueFileName(file);
    screen.exportList();
    // the file choice, then the message with the folder
    QCOMPARE(
        prompter.texts(),
        (QStringList{QStringLiteral("导出"),
                     QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") + m_dir->path()}));
    QCOMPARE(prompter.prompts().last().caption, QStringLiteral("提示信息"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The BOM is stripped and rows are split on CRLF; a header plus three data rows gives four
    // lines.
    const QStringList lines = QString::fromUtf8(in.readAll())
                                  .remove(QChar(0xFEFF))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.first().startsWith(QStringLiteral("流水号,结算年度,个人编号")));
    QVERIFY(lines.at(3).contains(QStringLiteral("赵六")));

    // a folder that cannot be written
    prompter.queueFileName(m_dir->filePath(QStringLiteral("missing/list.xlsx")));
    screen.exportList();
    QVERIFY(prompter.texts().last().startsWith(QStringLiteral("导出失败！")));
}

// The detail dialog opens from the list and closes with a double-click.
void TestVoucherQueryScreens::lineDetailOpensAndCloses()
{
    QUENLO_INSTALLED_DB(db);
    makeFixture();
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // a double-click on the closed list opens an empty detail
    {
        int rows = -1;
        ModalDialog<TfrmZymxqkcx> detail([&](TfrmZymxqkcx* d) {
            rows = d->grid()->model()->totalRows();
            d->reject();
        });
        // Even with no voucher listed, a double-click still opens the detail, which then has no
        // rows.
        QTest::mouseDClick(screen.grid()->view()->viewport(), Qt::LeftButton);
        QVERIFY(detail.handled());
        QCOMPARE(rows, 0);
    }
    screen.query();
    int rows = -1;
    QString footer;
    QList<QColor> colours;
    int result = -1;
    // After the query the first row is the settled voucher, so its three lines are shown.
    ModalDialog<TfrmZymxqkcx> detail([&](TfrmZymxqkcx* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("报销明细"));
        DataGrid* g = d->grid();
        rows = g->model()->totalRows();
        footer = g->footerText(0);
        const int cls = g->model()->columnOf(QStringLiteral("xmlb"));
        for (int r = 0; r < 3; ++r)
            colours << g->cellStyle()(g->model()->index(r, cls), false, g->palette()).text;
        // a double-click closes it
        QTableView* v = g->view();
        const QRect cell = v->visualRect(v->model()->index(0, 3));
        // The single click selects the cell first. The double-click on it then accepts the dialog.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
        result = d->result();
        // If the double-click did not close the dialog, it is rejected here so exec returns and
        // the result check fails instead of the test hanging.
        if (d->isVisible())
            d->reject();
    });
    screen.showLines();
    QVERIFY(detail.handled());
    QCOMPARE(rows, 3);
    QCOMPARE(footer, QStringLiteral("合计："));
    QCOMPARE(colours, (QList<QColor>{QColor(Qt::darkGreen), QColor(Qt::blue), QColor(Qt::red)}));
    QCOMPARE(result, int(QDialog::Accepted));
}

// TfrmMzqkcx is the outpatient screen, and it reads vouchers from mzzz.
void TestVoucherQueryScreens::outpatientScreen()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = makeFixture();
    // Inserted first, this cancelled voucher is also the current row after the query.
    const qint64 cancelled =
        voucher(QStringLiteral("钱八"), f.office, 9003, Yes, QStringLiteral("mzzz"));
    voucher(QStringLiteral("孙七"), f.office, 9004, No, QStringLiteral("mzzz"));
    ScriptedPrompter prompter;
    TfrmMzqkcx screen;
    screen.show();
    QCOMPARE(screen.windowTitle(), QStringLiteral("门诊情况查询"));
    QCOMPARE(menuTexts(screen.printMenu()),
             (QStringList{"打印列表", "打印总帐结算单", "打印明细结算单"}));
    // button returns null when the form has no control with that name.
    QVERIFY(!screen.button(QStringLiteral("SpeedButton5"))); // no export here
    QCOMPARE(screen.grid()->frozenColumns(), 4);
    screen.query();
    // Unlike TfrmZyqkcx's plain query, this query lists the cancelled voucher too.
    QCOMPARE(listedNames(screen.grid()), (QStringList{"钱八", "孙七"}));
    const int flag = screen.grid()->model()->columnOf(QStringLiteral("sfycx"));
    QCOMPARE(screen.grid()->model()->headerData(flag, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("是否撤销"));
    QCOMPARE(screen.grid()->currentValue(QStringLiteral("lsh")).toLongLong(), cancelled);
    QCOMPARE(screen.grid()->currentValue(QStringLiteral("sfycx")).toString(), Yes);
    QVERIFY(reprint(screen, false).contains(QStringLiteral("门诊费用报销单")));
    QVERIFY(reprint(screen, true).contains(QStringLiteral("门诊费用报销明细单")));

    // Starts from whether the footer row is shown and is then ORed with every column's footer
    // kind; it ends false only if neither has any footer.
    bool footers = true;
    ModalDialog<TfrmMzmxqkcx> detail([&](TfrmMzmxqkcx* d) {
        // no column footer, and no footer row counting the lines either
        footers = d->grid()->footerRowShown();
        for (const GridColumn& c : d->grid()->model()->columns())
            footers = footers || c.footer != GridColumn::Footer::None;
        QCOMPARE(d->grid()->model()->totalRows(), 3);
        d->reject();
    });
    screen.showLines();
    QVERIFY(detail.handled());
    QVERIFY(!footers);
    QVERIFY(prompter.texts().isEmpty());
}

// A column hidden and saved on one screen stays hidden on the next screen opened.
void TestVoucherQueryScreens::layoutSaved()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TfrmZyqkcx screen;
    screen.show();
    // The fixed data folder from init keeps the saved layout visible to the second instance within
    // this test.
    screen.grid()->setColumnVisible(screen.grid()->model()->columnOf(QStringLiteral("ks")), false);
    screen.saveLayout();
    QCOMPARE(prompter.texts(), QStringList{"显示格式保存成功！"});
    TfrmZyqkcx again;
    again.show();
    const int ks = again.grid()->model()->columnOf(QStringLiteral("ks"));
    QVERIFY(again.grid()->view()->isColumnHidden(ks));
}

// Builds the application object and runs each private slot between init and cleanup.
QTEST_MAIN(TestVoucherQueryScreens)
#include "tst_voucherqueryscreens.moc"
