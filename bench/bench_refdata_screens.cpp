// Opens the person screen on a unit of 100 000 persons and the item screen on 20 000 items of a
// fresh SQLite file: choosing the unit, a name search, scrolling to the end and back, sorting by
// a title, the item searches; prints the times next to the raw statements' own times.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/bench_refdata_screens [persons] [items]
#include "BenchDatabase.h"
#include "base/DataFolder.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "refdata/ui/TFrmSjlrYlxm.h"
#include "refdata/ui/TgrFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Fills one unit and puts every person in it: the person insert binds dwid 1, which the unit
// choice and the raw statements in main also use. Items cycle through three classes by i % 3.
void fill(int persons, int items)
{
    // All rows go into one transaction, committed once after both loops.
    Transaction tx;
    RunScratchSql(QStringLiteral("insert into dwxx (dwmc) values (?)"), {QStringLiteral("大单位")});
    QSqlQuery p(Database::connection());
    // Prepared once and reused for every person; addBindValue fills the placeholders in the order
    // of the column list, so the binds below must stay in that order.
    p.prepare(QStringLiteral("insert into grxx (dwid, xm, xb, gmsfhm, rylb, cssj, gzsj, sfzf) "
                             "values (1, ?, ?, ?, ?, ?, ?, ?)"));
    const QString names = QStringLiteral("张王李赵刘陈杨黄周吴");
    for (int i = 0; i < persons; ++i) {
        // A surname picked by i % 10, then i: i = 12 gives 李12, and the later search for 王12
        // matches i = 121 (王121) or 1201 (王1201), but not i = 12.
        p.addBindValue(names.at(i % 10) + QStringLiteral("%1").arg(i));
        p.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        // The prefix plus i padded to eight digits: i = 42 gives 330106198000000042.
        p.addBindValue(QStringLiteral("3301061980%1").arg(i, 8, 10, QLatin1Char('0')));
        p.addBindValue(QStringLiteral("在职职工"));
        p.addBindValue(QStringLiteral("1980-01-01"));
        p.addBindValue(QStringLiteral("2000-01-01"));
        p.addBindValue(QStringLiteral("否"));
        p.exec();
    }
    QSqlQuery m(Database::connection());
    m.prepare(QStringLiteral("insert into ylxm (mc, xmlb, zfbl, dj, pybh, sfsy) "
                             "values (?, ?, ?, ?, ?, ?)"));
    const QStringList classes{QStringLiteral("甲类药品"), QStringLiteral("乙类药品"),
                              QStringLiteral("自费")};
    for (int i = 0; i < items; ++i) {
        m.addBindValue(QStringLiteral("药品%1").arg(i));
        m.addBindValue(classes.at(i % 3));
        // Only the second class (i % 3 == 1) gets 1500; the others get 0.
        m.addBindValue(i % 3 == 1 ? 1500 : 0);
        // Runs from 100 to 50099, repeating after 50 000 items.
        m.addBindValue(100 + i % 50000);
        m.addBindValue(QStringLiteral("yp%1").arg(i));
        m.addBindValue(QStringLiteral("是"));
        m.exec();
    }
    tx.commit();
}

double rawMs(const QString& sql, const QVariantList& values = {})
{
    QElapsedTimer t;
    t.start();
    // Steps through every row so the time covers reading the whole result, not only starting the
    // statement.
    QSqlQuery q = OpenQuerySql(sql, values);
    while (q.next()) {
    }
    return t.nsecsElapsed() / 1e6;
}

// Processing events after each jump lets the view repaint and the grid fetch the rows that became
// visible, so that work is in the caller's timing.
void toEndAndBack(DataGrid* grid)
{
    QScrollBar* bar = grid->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    bar->setValue(0);
    QApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // std::atoi gives 0 for a non-number, which inserts no rows.
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 20000;
    QTemporaryDir dir;
    if (!openBenchDatabase(dir))
        return 1;
    DataFolder::setCurrent(dir.path());
    QElapsedTimer t;
    t.start();
    fill(persons, items);
    std::printf("insert %d persons in one unit and %d items: %lld ms\n", persons, items,
                t.restart());

    auto* people = new TgrFrm;
    people->show();
    // Processing events puts the layout and first paint of the shown screen into the opening time.
    QApplication::processEvents();
    std::printf("open the person screen: %lld ms\n", t.restart());
    people->chooseUnit(1);
    QApplication::processEvents();
    const double chooseMs = t.nsecsElapsed() / 1e6; // read before the raw run is timed
    std::printf("choose the unit (count, footer, first page): %.1f ms, %d rows   raw whole "
                "unit %.1f ms\n",
                chooseMs, people->grid()->model()->totalRows(),
                rawMs(QStringLiteral("select * from grxx where dwid = ?"), {1}));
    // Restarting keeps the raw statement, run during the printf above, out of the scroll time.
    t.restart();
    toEndAndBack(people->grid());
    std::printf("scroll to the end and back: %lld ms\n", t.restart());
    people->grid()->sortByTitle(1);
    QApplication::processEvents();
    // Read here, before the printf's formatting; the restart below then starts the next step.
    const double sortMs = t.nsecsElapsed() / 1e6;
    std::printf("sort by the name, first page: %.1f ms\n", sortMs);
    t.restart();
    toEndAndBack(people->grid());
    std::printf("sorted: scroll to the end and back: %lld ms\n", t.restart());
    // The raw comparison below repeats this search on unit 1 with a contains pattern.
    people->nameEdit()->setText(QStringLiteral("王12"));
    people->searchByName();
    QApplication::processEvents();
    const double nameMs = t.nsecsElapsed() / 1e6;
    std::printf("name search: %.1f ms, %d rows   raw %.1f ms\n", nameMs,
                people->grid()->model()->totalRows(),
                rawMs(QStringLiteral("select * from grxx where dwid = 1 and xm like ?"),
                      {QStringLiteral("%王12%")}));
    // The person screen is gone before the item screen is timed.
    delete people;

    // Keeps the deletion and the printing out of the item screen's opening time.
    t.restart();
    auto* catalogue = new TFrmSjlrYlxm;
    catalogue->show();
    QApplication::processEvents();
    std::printf("open the item screen: %lld ms, %d rows\n", t.restart(),
                catalogue->grid()->model()->totalRows());
    toEndAndBack(catalogue->grid());
    std::printf("scroll to the end and back: %lld ms\n", t.restart());
    catalogue->pinyinEdit()->setText(QStringLiteral("yp1999"));
    catalogue->search();
    QApplication::processEvents();
    std::printf("pinyin search: %lld ms, %d rows\n", t.restart(),
                catalogue->grid()->model()->totalRows());
    // Only the name is filled in for the second search.
    catalogue->pinyinEdit()->clear();
    catalogue->nameEdit()->setText(QStringLiteral("药品777"));
    catalogue->search();
    QApplication::processEvents();
    std::printf("name search: %lld ms, %d rows\n", t.restart(),
                catalogue->grid()->model()->totalRows());
    delete catalogue;
    return 0;
}
