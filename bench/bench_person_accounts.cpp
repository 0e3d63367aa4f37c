// The person query and the account history on 100 000 persons in 100 units with ten archived
// years (1 000 000 archive rows) of a fresh SQLite file: every person with the ten sums, the
// locate criteria, a unit, the year lists and one person's years; prints the times next to the
// raw statements' own times.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/bench_person_accounts [persons] [years]
#include "BenchDatabase.h"
#include "base/DataFolder.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "queries/AccountHistoryService.h"
#include "queries/ui/TFrmCBDWRYQK.h"
#include "queries/ui/Tfrmjszhqk.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

namespace {
void fill(int persons, int years)
{
    Transaction tx;
    for (int u = 0; u < 100; ++u)
        RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                      {QStringLiteral("单位%1").arg(u), QStringLiteral("单位%1").arg(u)});
    QSqlQuery p(Database::connection());
    p.prepare(QStringLiteral(
        "insert into grxx (dwid, xm, xb, zgsf, gmsfhm, rylb, cssj, gzsj, sfzf, mzlj, zylj, "
        "mzylfylj, zyylfylj) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString names = QStringLiteral("张王李赵刘陈杨黄周吴");
    for (int i = 0; i < persons; ++i) {
        p.addBindValue(1 + i % 100);
        p.addBindValue(names.at(i % 10) + QStringLiteral("%1").arg(i));
        p.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        p.addBindValue(i % 7 ? QStringLiteral("职员") : QStringLiteral("科长"));
        p.addBindValue(QStringLiteral("3301061980%1").arg(i, 8, 10, QLatin1Char('0')));
        p.addBindValue(i % 3 ? QStringLiteral("在职") : QStringLiteral("退休"));
        p.addBindValue(QStringLiteral("1980-01-01"));
        p.addBindValue(QStringLiteral("2000-01-01"));
        p.addBindValue(QStringLiteral("否"));
        p.addBindValue(i % 5000);
        p.addBindValue(i % 90000);
        p.addBindValue(i % 7000);
        p.addBindValue(i % 120000);
        p.exec();
    }
    // the years as year-end archives them
    for (int y = 0; y < years; ++y)
        RunScratchSql(
            QStringLiteral("insert into grxx_bak (xtnd, idbh, dwid, xm, xb, rylb, zgsf, gmsfhm, "
                           "cssj, gzsj, mzlj, zylj) select ?, idbh, dwid, xm, xb, rylb, zgsf, "
                           "gmsfhm, cssj, gzsj, mzlj, zylj from grxx"),
            {2016 + y});
    tx.commit();
}

double rawMs(const QString& sql, const QVariantList& values = {})
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = OpenQuerySql(sql, values);
    while (q.next()) {
    }
    return t.nsecsElapsed() / 1e6;
}

double ms(QElapsedTimer& t)
{
    QApplication::processEvents();
    const double out = t.nsecsElapsed() / 1e6;
    t.restart();
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int years = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir dir;
    if (!openBenchDatabase(dir))
        return 1;
    DataFolder::setCurrent(dir.path());
    QElapsedTimer t;
    t.start();
    fill(persons, years);
    std::printf("insert %d persons in 100 units and %d archived years: %lld ms\n", persons, years,
                t.restart());

    auto* query = new TFrmCBDWRYQK;
    query->show();
    std::printf("open the person query: %.1f ms\n", ms(t));
    query->listAll();
    const double allMs = ms(t);
    std::printf("every unit (count, ten sums, first page): %.1f ms, %d rows   raw whole table "
                "%.1f ms\n",
                allMs, query->grid()->model()->totalRows(),
                rawMs(QStringLiteral("select * from grxx")));
    t.restart(); // the raw statement is not part of the next step
    QScrollBar* bar = query->grid()->view()->verticalScrollBar();
    for (int round = 1; round <= 2; ++round) {
        bar->setValue(bar->maximum());
        const double endMs = ms(t);
        bar->setValue(0);
        std::printf("scroll to the end (%d): %.1f ms, and back: %.1f ms\n", round, endMs, ms(t));
    }
    query->chooseUnit(57);
    const double unitMs = ms(t);
    std::printf("choose a unit: %.1f ms, %d rows   raw %.1f ms\n", unitMs,
                query->grid()->model()->totalRows(),
                rawMs(QStringLiteral("select * from grxx where dwid = ?"), {57}));
    t.restart(); // the raw statement is not part of the next step
    query->nameEdit()->setText(QStringLiteral("王12"));
    query->find();
    const double nameMs = ms(t);
    std::printf(
        "name contains: %.1f ms, %d rows   raw %.1f ms\n", nameMs,
        query->grid()->model()->totalRows(),
        rawMs(QStringLiteral("select * from grxx where xm like ?"), {QStringLiteral("%王12%")}));
    t.restart(); // the raw statement is not part of the next step
    query->nameEdit()->clear();
    query->positionEdit()->setText(QStringLiteral("科长"));
    query->find();
    const double positionMs = ms(t);
    std::printf(
        "position exact (no index): %.1f ms, %d rows   raw %.1f ms\n", positionMs,
        query->grid()->model()->totalRows(),
        rawMs(QStringLiteral("select * from grxx where zgsf = ?"), {QStringLiteral("科长")}));
    t.restart(); // the raw statement is not part of the next step
    delete query;

    t.restart();
    const QList<int> listed = AccountHistoryService::archivedYears();
    const double yearsMs = ms(t);
    std::printf("archived years (one index step each): %.2f ms, %lld years   raw distinct over "
                "the archive %.1f ms\n",
                yearsMs, qlonglong(listed.size()),
                rawMs(QStringLiteral("select distinct xtnd from grxx_bak")));
    t.restart(); // the raw statement is not part of the next step
    auto* history = new Tfrmjszhqk;
    history->show();
    std::printf("open the account history: %.1f ms\n", ms(t));
    history->personNumberEdit()->setText(QString::number(persons / 2));
    history->searchPerson();
    std::printf("find a person (unit of 1 000, the person shown): %.1f ms\n", ms(t));
    history->button("SpeedButton3")->click();
    const double archiveMs = ms(t);
    std::printf("the person's archived years: %.1f ms, %d rows   raw %.2f ms\n", archiveMs,
                history->archiveGrid()->model()->totalRows(),
                rawMs(QStringLiteral("select * from grxx_bak where idbh = ?"), {persons / 2}));
    t.restart(); // the raw statement is not part of the next step
    delete history;
    return 0;
}
