/*
 * Exercises DataGrid against a scratch database holding four people: title-click sorting under
 * both sort rules, footer texts, the options menu, user-store and Grid.ini layouts, the column
 * dialog and chooser, frozen columns, two-level titles with cell colours, CSV export and the print
 * preview. Each test installs the database, fills it with fill(), then opens a query with setQuery
 * before it touches the view, header or model, since layout, sort and footer calls act on the
 * columns that query opened. Amounts are whole hundredths, so the stored 150, 300, 450 and 600
 * show as 1.50 to 6.00 and sum to 15.00. ScriptedPrompter answers file prompts, and ModalDialog
 * drives modal windows from inside the test.
 */
#include "base/DataFolder.h"
#include "grid/ui/DataGrid.h"
#include "grid/ui/GridHeader.h"
#include "grid/ui/TFrmSetColumn.h"
#include "report/ui/ReportPreview.h"
#include "sheets/SheetReader.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class TestDataGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleSortRules_data();
    void titleSortRules();
    void footerTexts();
    void optionsMenuOpensOverTitlesOnly_data();
    void optionsMenuOpensOverTitlesOnly();
    void userStoreRoundTrip();
    void columnDialogAndChooser();
    void frozenColumnsFollowTheLayout();
    void twoLevelTitlesAndCellColours();
    void exportFollowsSelectionAndLayout_data();
    void exportFollowsSelectionAndLayout();
    void layoutRoundTripThroughGridIni();
    void printPreviewShowsAndSavesWhatIsPrinted();
};

namespace {
// The shared design in query order, so model column 0 is idbh, 1 is xm and 2 is mzlj; the tests
// refer to columns by these indexes.
const QList<GridColumn> Columns{GridColumn::integer("idbh", "编号"), GridColumn::text("xm", "姓名"),
                                GridColumn::money("mzlj", "门诊报销累计", true)};
const QString Sql = QStringLiteral("select idbh, xm, mzlj from grxx");

// Inserts four rows for unit 1 with amounts (i + 1) * 150: 乙 150, 甲 300, 丙 450, 丁 600. idbh is
// left to the database, so the design order by idbh puts 乙 first. Ascending by name, the expected
// orders below read 丁, 丙, 乙, 甲.
void fill()
{
    const QStringList names{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙"),
                            QStringLiteral("丁")};
    for (int i = 0; i < names.size(); ++i)
        RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, mzlj) values (?, ?, ?)"),
                      {1, names.at(i), qlonglong((i + 1) * 150)});
}

// mid(3) drops the three-byte UTF-8 byte-order mark that the export writes first, and
// SkipEmptyParts drops the empty piece after the final CRLF. A failed open is not reported, so
// readAll yields nothing and the comparisons fail instead.
QStringList csvLines(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
} // namespace

// Registers SortRule with the meta-type system so that QTest data tables can carry it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(DataGrid::SortRule)

// The options menu's print: the report preview of the list as shown (its columns, order and
// frozen columns, the footer row); its spreadsheet is the grid's export of the same.
void TestDataGrid::printPreviewShowsAndSavesWhatIsPrinted()
{
    QUENLO_INSTALLED_DB(db);
    fill();
    ScriptedPrompter prompter;
    QDialog form;
    form.setWindowTitle(QStringLiteral("人员信息"));
    DataGrid grid(&form);
    QVERIFY(grid.setQuery(Sql, {}, Columns));
    grid.setFrozenColumns(1);
    grid.sortByTitle(1); // by name
    grid.view()->setColumnHidden(0, true);
    // With one frozen column, the name sort and idbh hidden, the job holds the two shown columns.
    // Its first row is 丁 with 600 shown as 6.00, and its footer is empty under the name and 1500
    // shown as 15.00 under the amount.
    const ListPrintJob job = grid.printJob(ListPrintJob());
    QCOMPARE(job.frozenColumns, 1);
    QCOMPARE(job.columns.size(), 2);
    QCOMPARE(job.rows.first(), (QStringList{"丁", "6.00"}));
    QCOMPARE(job.footer, (QStringList{QString(), "15.00"}));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("打印"));
    QStringList printed;
    // Runs when the preview opens modally. It keeps the printed texts, queues the name the save
    // prompt will return, saves and closes. The sheet is read below as file + ".xlsx", so
    // saveAsSheet is expected to add that extension.
    ModalDialog<ReportPreview> preview([&](ReportPreview* p) {
        printed = p->document().texts();
        prompter.queueFileName(file);
        QVERIFY(p->saveAsSheet());
        p->accept();
    });
    // The first options-menu entry is the print entry, by the caption order checked in
    // optionsMenuOpensOverTitlesOnly. Triggering it opens the preview before returning, so
    // handled() can be checked at once.
    grid.optionsMenu()->actions().first()->trigger();
    QVERIFY(preview.handled());
    // The form's window title is expected among the printed texts, together with the shown titles,
    // names and footer sum.
    for (const char* text : {"人员信息", "姓名", "门诊报销累计", "丁", "丙", "甲", "乙", "15.00"})
        QVERIFY2(printed.contains(QString::fromUtf8(text)), text);
    QString why;
    auto reader = SheetReader::open(file + QStringLiteral(".xlsx"), &why);
    QVERIFY2(reader, qPrintable(why));
    QStringList names;
    SheetRow row;
    while (reader->next(row))
        names << row.cell(0).text;
    // The first column holds the title and then the names in the shown order, with no footer row:
    // a footer whose first cell is empty would add an empty entry here.
    QCOMPARE(names, (QStringList{"姓名", "丁", "丙", "乙", "甲"}));
}

void TestDataGrid::titleSortRules_data()
{
    // Each row gives the rule, the column indexes clicked in turn, and the expected sort column,
    // order and first name. Column 2 is the amount (乙 lowest, 丁 highest), and column 1 is the
    // name.
    QTest::addColumn<DataGrid::SortRule>("rule");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("column"); // sorted column afterwards, -1 unsorted
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("first"); // name on the first row
    using R = DataGrid::SortRule;
    QTest::newRow("cycle: once ascending")
        << R::Cycle << QList<int>{2} << 2 << Qt::AscendingOrder << "乙";
    QTest::newRow("cycle: twice descending")
        << R::Cycle << QList<int>{2, 2} << 2 << Qt::DescendingOrder << "丁";
    // Under Cycle a third click clears the sort. The rows then fall back to the design order idbh
    // given to setQuery, where 乙, inserted first, leads.
    QTest::newRow("cycle: thrice back to the design")
        << R::Cycle << QList<int>{2, 2, 2} << -1 << Qt::AscendingOrder << "乙";
    // A click on another column after two clicks on the amount starts that column ascending,
    // whatever state the amount column was left in.
    QTest::newRow("cycle: another column starts ascending")
        << R::Cycle << QList<int>{2, 2, 1} << 1 << Qt::AscendingOrder << "丁";
    // AscendingThenDescending never returns to unsorted: the clicks alternate, so the third one is
    // ascending again.
    QTest::newRow("toggle: thrice ascending again")
        << R::AscendingThenDescending << QList<int>{2, 2, 2} << 2 << Qt::AscendingOrder << "乙";
    QTest::newRow("toggle: twice descending")
        << R::AscendingThenDescending << QList<int>{1, 1} << 1 << Qt::DescendingOrder << "甲";
}

void TestDataGrid::titleSortRules()
{
    QFETCH(DataGrid::SortRule, rule);
    QFETCH(QList<int>, clicks);
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, first);
    QUENLO_INSTALLED_DB(db);
    fill();
    DataGrid grid;
    grid.setSortRule(rule);
    // The fourth argument is the design order the rows take while no title sort is active.
    QVERIFY(grid.setQuery(Sql, {}, Columns, QStringLiteral("idbh")));
    for (int c : clicks)
        grid.sortByTitle(c);
    QCOMPARE(grid.model()->sortColumn(), column);
    if (column >= 0)
        QCOMPARE(grid.model()->sortOrder(), order);
    // The header's sort indicator has to track the model, including -1 when unsorted.
    QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorSection(), column);
    QCOMPARE(grid.model()->value(0, QStringLiteral("xm")).toString(), first);
    // An empty list ignores title clicks.
    QVERIFY(grid.setQuery(Sql + QStringLiteral(" where idbh < 0"), {}, Columns));
    grid.sortByTitle(2);
    QCOMPARE(grid.model()->sortColumn(), -1);
}

void TestDataGrid::footerTexts()
{
    QUENLO_INSTALLED_DB(db);
    fill();
    DataGrid grid;
    // without any footer the first column counts the rows
    QVERIFY(grid.setQuery(Sql, {}, {Columns.at(0), Columns.at(1)}));
    QCOMPARE(grid.footerText(0), QStringLiteral("共 4 条"));
    QVERIFY(grid.setQuery(
        Sql, {},
        {Columns.at(0).withFooterText("合计："), Columns.at(1).withCount(), Columns.at(2)}));
    QCOMPARE(grid.footerText(0), QStringLiteral("合计："));
    QCOMPARE(grid.footerText(1), QStringLiteral("4"));
    QCOMPARE(grid.footerText(2), QStringLiteral("15.00"));
}

void TestDataGrid::optionsMenuOpensOverTitlesOnly_data()
{
    // "where" is the place the mouse is released, "open" says whether a query is loaded first, and
    // "opens" whether the menu is expected to be visible afterwards.
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right button over the titles") << "title" << true << true;
    QTest::newRow("left button over the corner") << "corner" << true << true;
    QTest::newRow("right button over a cell") << "cell" << true << false;
    // Without a query the grid has no columns, and a right click on its titles must not open the
    // menu.
    QTest::newRow("titles of a closed list") << "title" << false << false;
}

void TestDataGrid::optionsMenuOpensOverTitlesOnly()
{
    QFETCH(QString, where);
    QFETCH(bool, open);
    QFETCH(bool, opens);
    QUENLO_INSTALLED_DB(db);
    fill();
    QDialog form;
    DataGrid grid(&form);
    // Both sizes are set so that the point (20, 5) falls inside a header and a viewport that are
    // exposed on screen.
    form.resize(500, 300);
    grid.resize(500, 300);
    if (open)
        QVERIFY(grid.setQuery(Sql, {}, Columns));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMenu* menu = grid.optionsMenu();
    // The object name and the caption order are fixed; separators are listed as "-" so that their
    // places are checked too.
    QCOMPARE(menu->objectName(), QStringLiteral("OptionsMenu"));
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, (QStringList{"打印表格", "-", "恢复表格格式", "保存表格格式", "-",
                                    "显示/隐藏列", "-", "导出表格"}));
    if (where == QLatin1String("title"))
        QTest::mouseRelease(grid.view()->horizontalHeader()->viewport(), Qt::RightButton, {},
                            QPoint(20, 5));
    else if (where == QLatin1String("corner"))
        QTest::mouseRelease(grid.view()->findChild<QAbstractButton*>(), Qt::LeftButton);
    else
        QTest::mouseRelease(grid.view()->viewport(), Qt::RightButton, {}, QPoint(20, 5));
    QCOMPARE(menu->isVisible(), opens);
    menu->hide();
    // each entry reports its caption when carried out
    QSignalSpy spy(&grid, &DataGrid::menuAction);
    // Index 2 is the first entry after the first separator. menuAction carries the caption of the
    // entry carried out as its first argument.
    menu->actions().at(2)->trigger();
    QCOMPARE(spy.value(0).value(0).toString(), QStringLiteral("恢复表格格式"));
}

void TestDataGrid::userStoreRoundTrip()
{
    QUENLO_INSTALLED_DB(db);
    fill();
    QTemporaryDir dir;
    // Points the user store at the temporary folder; it is reset to empty at the end of the test.
    LayoutStore::setUserStoreFile(dir.filePath(QStringLiteral("GridSave.ini")));
    // An 85-character title, compared in full after storing and restoring.
    const QString longTitle = QString(85, QLatin1Char('t'));
    {
        QDialog form;
        DataGrid grid(&form);
        grid.resize(800, 300);
        QVERIFY(grid.setQuery(Sql, {}, {Columns.at(0), Columns.at(1), Columns.at(2)}));
        // The key names the grid's section in the store; for this grid on a QDialog it is
        // QDialogDBGridEh1.
        QCOMPARE(grid.gridKey(), QStringLiteral("QDialogDBGridEh1"));
        // After the amount moves to the front, the shown order is mzlj, idbh, xm. The width and
        // title set next go to logical column 0, idbh.
        grid.view()->horizontalHeader()->moveSection(2, 0);
        grid.setColumnVisible(1, false);
        grid.view()->setColumnWidth(0, 47);
        grid.setColumnTitle(0, longTitle);
        QVERIFY(grid.saveUserLayout());
        // a read-only grid does not save
        grid.setReadOnly(true);
        grid.setColumnVisible(1, true);
        QVERIFY(!grid.saveUserLayout());
    }
    QSettings stored(LayoutStore::userStoreFile(), QSettings::IniFormat);
    // Entries are numbered by shown position: 0001 is idbh, second in shown order, carrying the
    // long title, and 0002 is xm.
    const QString key = QStringLiteral("Software/Microsoft/Velsorin/GridSave/QDialogDBGridEh1/");
    // A last-update entry is written with the save.
    QVERIFY(stored.contains(key + QStringLiteral("最后更新时间")));
    QVERIFY(stored.value(key + QStringLiteral("0001")).toString().contains(longTitle));
    QVERIFY(stored.value(key + QStringLiteral("0002"))
                .toString()
                .startsWith(QStringLiteral("xm          @90  @F ")));

    // The query lost xm and gained dwid; amounts become sums, the key is excluded.
    QDialog form;
    DataGrid grid(&form);
    grid.resize(800, 300);
    // Names the fields whose footers are never sums.
    grid.setSumExcludedFields({QStringLiteral("idbh")});
    QVERIFY(grid.setQuery(QStringLiteral("select idbh, mzlj, dwid from grxx"), {},
                          {Columns.at(0).withFooterText("合计："),
                           GridColumn::money("mzlj", "门诊报销累计"),
                           GridColumn::integer("dwid", "单位")}));
    // Restoring matches stored entries by field. xm is dropped, mzlj and idbh keep their stored
    // order, width and title, and dwid, which the store does not know, is appended last.
    QVERIFY(grid.restoreUserLayout());
    const QList<ColumnLayout> l = grid.layout();
    QCOMPARE(l.size(), 3);
    QCOMPARE(l.at(0).field, QStringLiteral("mzlj"));
    QCOMPARE(l.at(1).field, QStringLiteral("idbh"));
    QCOMPARE(l.at(1).width, 47);
    QCOMPARE(l.at(1).title, longTitle);
    QCOMPARE(l.at(2).field, QStringLiteral("dwid"));
    // footers by the model's columns: the key takes its stored (empty) footer
    QCOMPARE(grid.footerText(0), QString());
    QCOMPARE(grid.footerText(1), QStringLiteral("15.00"));
    QCOMPARE(grid.footerText(2), QString());
    LayoutStore::setUserStoreFile({});
}

void TestDataGrid::columnDialogAndChooser()
{
    QUENLO_INSTALLED_DB(db);
    fill();
    QTemporaryDir dir;
    // Points the data folder at the temporary folder, so Grid.ini in prepareColumns below is
    // looked up there.
    DataFolder::setCurrent(dir.path());
    LayoutStore::setUserStoreFile(dir.filePath(QStringLiteral("GridSave.ini")));
    QDialog form;
    DataGrid grid(&form);
    QVERIFY(grid.setQuery(Sql, {}, Columns));
    {
        TFrmSetColumn dialog(&grid);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置表格列属性"));
        QCOMPARE(dialog.columnList()->count(), 3);
        // The list shows columns by field name, in model order.
        QCOMPARE(dialog.columnList()->item(1)->text(), QStringLiteral("xm"));
        QVERIFY(!dialog.autoSave()->isChecked()); // nothing stored yet
        // OK and Apply stay disabled until something is changed.
        QVERIFY(!dialog.okButton()->isEnabled() && !dialog.applyButton()->isEnabled());
        dialog.columnList()->item(1)->setCheckState(Qt::Unchecked);
        dialog.columnList()->setCurrentRow(2);
        QCOMPARE(dialog.titleEdit()->text(), QStringLiteral("门诊报销累计"));
        // keyClicks appends to the current title, which gives the "(A)" suffix checked after
        // apply.
        QTest::keyClicks(dialog.titleEdit(), QStringLiteral("(A)"));
        dialog.columnList()->setCurrentRow(0); // leaving the edit keeps the new title
        QVERIFY(dialog.applyButton()->isEnabled());
        // apply hides the unticked xm and renames the amount column, then disables Apply again
        // until the next change.
        dialog.apply();
        QVERIFY(!dialog.applyButton()->isEnabled());
        QVERIFY(grid.view()->isColumnHidden(1));
        QCOMPARE(grid.model()->columns().at(2).title, QStringLiteral("门诊报销累计(A)"));
        dialog.autoSave()->setChecked(true);
        // With auto save ticked, confirm stores the layout in the user store under the grid's key.
        dialog.confirm();
    }
    QVERIFY(LayoutStore::hasUser(grid.gridKey()));
    // A new dialog reads the stored layout back: auto save is ticked and xm is still unticked.
    TFrmSetColumn again(&grid);
    QVERIFY(again.autoSave()->isChecked());
    QCOMPARE(again.columnList()->item(1)->checkState(), Qt::Unchecked);

    // The column chooser: one ticked item per column; unticking hides, ticking shows.
    grid.prepareColumns(QStringLiteral("Grid.ini"), QStringLiteral("dwxx"));
    QMenu* chooser = grid.columnChooser();
    QCOMPARE(chooser->objectName(), QStringLiteral("pmField"));
    QCOMPARE(chooser->actions().size(), 3);
    QVERIFY(!chooser->actions().at(1)->isChecked());
    // Triggering an unticked entry shows its column, and triggering a ticked one hides it.
    chooser->actions().at(1)->trigger();
    QVERIFY(!grid.view()->isColumnHidden(1));
    chooser->actions().at(0)->trigger();
    QVERIFY(grid.view()->isColumnHidden(0));
    LayoutStore::setUserStoreFile({});
}

void TestDataGrid::frozenColumnsFollowTheLayout()
{
    QUENLO_INSTALLED_DB(db);
    fill();
    QDialog form;
    DataGrid grid(&form);
    form.resize(300, 200);
    grid.resize(300, 200);
    QVERIFY(grid.setQuery(
        QStringLiteral("select idbh, xm, mzlj, dwid from grxx"), {},
        {Columns.at(0), Columns.at(1), Columns.at(2), GridColumn::integer("dwid", "单位", 400)}));
    grid.setFrozenColumns(2);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableView* frozen = grid.frozenView();
    // Lists the fields shown in the frozen view in visual order, reading the logical index at each
    // position and skipping hidden columns.
    auto frozenFields = [&] {
        QStringList out;
        for (int v = 0; v < 4; ++v) {
            const int l = frozen->horizontalHeader()->logicalIndex(v);
            if (!frozen->isColumnHidden(l))
                out << grid.model()->columns().at(l).field;
        }
        return out;
    };
    QCOMPARE(frozenFields(), (QStringList{"idbh", "xm"}));
    // With idbh hidden, the frozen part takes the first two shown columns instead.
    grid.setColumnVisible(0, false); // the next visible column moves in
    QCOMPARE(frozenFields(), (QStringList{"xm", "mzlj"}));
    // Moving dwid to the front of the list moves it into the frozen part as well.
    grid.view()->horizontalHeader()->moveSection(3, 0);
    QCOMPARE(frozenFields(), (QStringList{"dwid", "xm"}));
    // The frozen view is as wide as its columns: dwid's 400 plus the width of xm.
    QCOMPARE(frozen->width(), 400 + grid.view()->columnWidth(1));
    frozen->setColumnWidth(1, 150); // resizing in the frozen part resizes the list's column
    QCOMPARE(grid.view()->columnWidth(1), 150);
    // 400 for dwid plus the new 150 for xm.
    QCOMPARE(frozen->width(), 550);
    // scrolling the list sideways leaves the frozen part in place
    grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
    QCOMPARE(frozen->horizontalHeader()->sectionViewportPosition(3), 0);
}

void TestDataGrid::twoLevelTitlesAndCellColours()
{
    QUENLO_INSTALLED_DB(db);
    fill();
    DataGrid grid;
    grid.resize(500, 300);
    QVERIFY(grid.setQuery(Sql, {}, Columns));
    auto* header = static_cast<GridHeader*>(grid.view()->horizontalHeader());
    QVERIFY(!header->isTwoLevel());
    // The one-level height is kept to compare against after the titles gain a group.
    const int oneLevel = header->sizeHint().height();
    // A "|" splits a title into a group above and a column title below. Titles that share a group
    // make the header two-level and taller.
    grid.setColumnTitle(1, QStringLiteral("门诊费用|姓名"));
    grid.setColumnTitle(2, QStringLiteral("门诊费用|医疗费用累计"));
    QVERIFY(header->isTwoLevel());
    QVERIFY(header->sizeHint().height() > oneLevel);
    // groupSpan gives the first and last column of a column's group: columns 1 and 2 share a
    // group, and a column with no group spans only itself.
    QCOMPARE(header->groupSpan(2), qMakePair(1, 2));
    QCOMPARE(header->groupSpan(0), qMakePair(0, 0));
    QCOMPARE(GridColumn::splitTitle(QStringLiteral("门诊费用|医疗费用累计")),
             qMakePair(QStringLiteral("门诊费用"), QStringLiteral("医疗费用累计")));

    // Striped by default: the first row white, the second lavender; selected cells red text.
    const QPalette pal = grid.palette();
    // stripedCell takes the index, whether the cell is selected, and the palette, and returns the
    // cell's background and text colours.
    QCOMPARE(DataGrid::stripedCell(grid.model()->index(0, 0), false, pal).background,
             QColor(Qt::white));
    QCOMPARE(DataGrid::stripedCell(grid.model()->index(1, 0), false, pal).background,
             QColor(244, 241, 255));
    QCOMPARE(DataGrid::stripedCell(grid.model()->index(1, 0), true, pal).text, QColor(Qt::red));
    // A screen's own colours reach the painted cells.
    grid.setCellStyle([](const QModelIndex& i, bool, const QPalette&) {
        return DataGrid::CellColours{i.column() == 1 ? QColor(0, 128, 0) : QColor(Qt::white),
                                     QColor(Qt::black)};
    });
    // Cleared so that the selected-cell colours do not cover the pixel read below.
    grid.view()->clearSelection();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QImage shot = grid.view()->viewport()->grab().toImage();
    const QRect cell = grid.view()->visualRect(grid.model()->index(1, 1));
    // Two pixels into the cell, clear of its edge lines.
    QCOMPARE(shot.pixelColor(cell.topLeft() + QPoint(2, 2)), QColor(0, 128, 0));
}

void TestDataGrid::exportFollowsSelectionAndLayout_data()
{
    // Selected rows count in the sorted view: 0 丁, 1 丙, 2 甲, 3 乙. One selected row exports the
    // whole list in shown order, while two export only those rows.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one selected: every row, shown order")
        << QList<int>{1} << QStringList{"丁", "丙", "甲", "乙"};
    QTest::newRow("two selected: those rows") << QList<int>{0, 2} << QStringList{"丁", "甲"};
}

void TestDataGrid::exportFollowsSelectionAndLayout()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, names);
    QUENLO_INSTALLED_DB(db);
    fill();
    DataGrid grid;
    QVERIFY(grid.setQuery(Sql, {}, Columns));
    // Two clicks on the amount sort it descending under both sort rules, as titleSortRules shows.
    grid.sortByTitle(2);
    grid.sortByTitle(2); // descending by amount
    grid.view()->setColumnHidden(0, true);
    grid.view()->horizontalHeader()->moveSection(2, 0); // amount first
    grid.view()->clearSelection();
    for (int r : selected)
        grid.view()->selectionModel()->select(
            grid.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY2(grid.exportTo(path, &error), qPrintable(error));
    const QStringList lines = csvLines(path);
    // The title line follows the shown layout: the amount first, and the hidden idbh left out.
    QCOMPARE(lines.at(0), QStringLiteral("门诊报销累计,姓名"));
    QStringList got;
    for (int i = 1; i < lines.size(); ++i)
        got << lines.at(i).section(QLatin1Char(','), 1, 1);
    QCOMPARE(got, names);
    // The largest amount, 600, comes first as 6.00.
    QCOMPARE(lines.at(1), QStringLiteral("6.00,丁"));
}

void TestDataGrid::layoutRoundTripThroughGridIni()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    {
        DataGrid grid;
        QVERIFY(grid.setQuery(Sql, {}, Columns));
        grid.view()->horizontalHeader()->moveSection(2, 0);
        grid.view()->setColumnHidden(1, true);
        grid.view()->setColumnWidth(0, 47);
        grid.model()->setColumnTitle(0, QString(85, QLatin1Char('t')));
        // Writes section dwxx of Grid.ini in the temporary data folder.
        QVERIFY(grid.saveLayout(QStringLiteral("Grid.ini"), QStringLiteral("dwxx")));
    }
    // The query lost xm and gained dwid.
    DataGrid grid;
    QVERIFY(grid.setQuery(QStringLiteral("select idbh, mzlj, dwid from grxx"), {},
                          {Columns.at(0), Columns.at(2), GridColumn::integer("dwid", "单位")}));
    // The section is asked for in capitals and still found. The hidden xm is dropped, and dwid is
    // appended and shown.
    grid.restoreLayout(QStringLiteral("Grid.ini"), QStringLiteral("DWXX"));
    const QList<ColumnLayout> l = grid.layout();
    QCOMPARE(l.size(), 3);
    QCOMPARE(l.at(0).field, QStringLiteral("mzlj"));
    QCOMPARE(l.at(1).field, QStringLiteral("idbh"));
    QCOMPARE(l.at(1).width, 47);
    QCOMPARE(l.at(1).title, QString(85, QLatin1Char('t')));
    QCOMPARE(l.at(2).field, QStringLiteral("dwid"));
    QVERIFY(l.at(2).visible);
    // A missing file leaves the design as it is.
    DataGrid fresh;
    QVERIFY(fresh.setQuery(Sql, {}, Columns));
    fresh.restoreLayout(QStringLiteral("none.ini"), QStringLiteral("dwxx"));
    QCOMPARE(fresh.layout().at(0).field, QStringLiteral("idbh"));
}

// QTEST_MAIN creates the QApplication that the widgets under test need.
QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
