// Opens, sorts and scrolls a list of 100 000 persons on a fresh SQLite file the way a view
// does (rows asked for by position, a page of 40 at a time), and prints the times next to a
// raw run of the same sorted query through the sqlite3 library, measured in the same run.
#include "BenchDatabase.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int PageRows = 40; // rows a list shows at once

// The resident memory of this process in kB (VmRSS), for watching memory stay flat.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Asks for every cell of the rows [first, first + count) as a view painting them does; a model
// that fetches in growing pages is asked to fetch until the rows exist, as the view does.
void showRows(SqlListModel& model, int first, int count)
{
    while (first + count > model.rowCount() && model.canFetchMore({}))
        model.fetchMore({});
    for (int r = first; r < std::min(first + count, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.data(model.index(r, c), Qt::DisplayRole);
}

// The raw sqlite3 figure: the sorted query, stepping `count` rows from `offset`, and reading the
// columns; milliseconds.
double rawWindow(sqlite3* db, const char* sql, int offset, int count)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    sqlite3_bind_int(st, 1, count);
    sqlite3_bind_int(st, 2, offset);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < 5; ++c)
            sqlite3_column_text(st, c);
    sqlite3_finalize(st);
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    if (!openBenchDatabase(dir))
        return 1;
    QElapsedTimer t;
    t.start();
    {
        Transaction tx;
        QSqlQuery q(Database::connection());
        q.prepare(QStringLiteral(
            "insert into grxx (dwid, xm, gmsfhm, mzlj, zylj) values (?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(i % 50);
            q.addBindValue(QStringLiteral("人员%1").arg(i % 1000));
            q.addBindValue(QStringLiteral("3301%1").arg(i, 14, 10, QLatin1Char('0')));
            q.addBindValue(qlonglong(i % 100000));
            q.addBindValue(qlonglong((i * 7) % 500000));
            q.exec();
        }
        tx.commit();
    }
    std::printf("insert %d persons: %lld ms\n", rows, t.restart());

    // the same sorted query through the sqlite3 library, on the same file
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(qPrintable(dir.filePath(QStringLiteral("js.db"))), &raw,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open_v2 failed\n");
        return 1;
    }
    const char* sorted = "select idbh, xm, gmsfhm, mzlj, zylj from grxx "
                         "order by mzlj desc, idbh limit ? offset ?";
    const char* sortedBack = "select idbh, xm, gmsfhm, mzlj, zylj from grxx "
                             "order by mzlj asc, idbh desc limit ? offset ?";
    double rawAll = 0;
    {
        QElapsedTimer r;
        r.start();
        rawWindow(raw, sorted, 0, rows);
        rawAll = r.nsecsElapsed() / 1e6;
    }

    const QList<GridColumn> columns{
        GridColumn::integer("idbh", "编号"), GridColumn::text("xm", "姓名"),
        GridColumn::text("gmsfhm", "身份证号"), GridColumn::money("mzlj", "门诊累计", true),
        GridColumn::money("zylj", "住院累计", true)};
    const long rssBefore = residentKb();
    SqlListModel model;
    model.setQuery(QStringLiteral("select idbh, xm, gmsfhm, mzlj, zylj from grxx"), {}, columns,
                   QStringLiteral("idbh"));
    showRows(model, 0, PageRows);
    std::printf("open (count, two sums, first page): %lld ms, %d rows, footer %s\n", t.restart(),
                model.totalRows(), qPrintable(model.displayText(3, model.footerSum(3))));
    model.sort(3, Qt::DescendingOrder);
    showRows(model, 0, PageRows);
    const double sortMs = t.nsecsElapsed() / 1e6;
    std::printf("sort by an amount (unindexed), first page: %.1f ms   raw first page %.1f ms\n",
                sortMs, rawWindow(raw, sorted, 0, PageRows));
    t.restart();
    showRows(model, 10000, PageRows);
    const double jumpMs = t.nsecsElapsed() / 1e6; // read before the raw run is timed
    std::printf("jump to row 10000: %.1f ms   raw window at 10000 %.1f ms\n", jumpMs,
                rawWindow(raw, sorted, 10000, PageRows));
    t.restart();
    showRows(model, model.totalRows() - PageRows, PageRows);
    const double endMs = t.nsecsElapsed() / 1e6;
    std::printf("Ctrl+End (last page): %.1f ms   raw last page %.1f ms (reversed order %.1f ms)\n",
                endMs, rawWindow(raw, sorted, rows - PageRows, PageRows),
                rawWindow(raw, sortedBack, 0, PageRows));
    t.restart();
    showRows(model, 0, PageRows);
    std::printf("Ctrl+Home (first page): %.1f ms\n", t.nsecsElapsed() / 1e6);

    // page by page through the whole sorted list, as PageDown does: the slowest page, the
    // total, and what the model holds at the end
    double slowest = 0;
    int slowestAt = 0;
    QElapsedTimer all;
    all.start();
    long rssMax = 0;
    for (int first = 0; first < model.totalRows(); first += PageRows) {
        QElapsedTimer page;
        page.start();
        showRows(model, first, PageRows);
        const double ms = page.nsecsElapsed() / 1e6;
        if (ms > slowest) {
            slowest = ms;
            slowestAt = first;
        }
        if (first % 10000 == 0)
            rssMax = std::max(rssMax, residentKb());
    }
    rssMax = std::max(rssMax, residentKb());
    // the raw cost of reading on from a row in the middle by its sort values (what a window
    // read while scrolling is)
    double rawKeyset = 0;
    {
        QElapsedTimer r;
        r.start();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw,
                           "select idbh, xm, gmsfhm, mzlj, zylj from grxx where "
                           "(mzlj < ? or (mzlj = ? and idbh > ?)) order by mzlj desc, idbh "
                           "limit 256",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, 50000);
        sqlite3_bind_int(st, 2, 50000);
        sqlite3_bind_int(st, 3, 50000);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                sqlite3_column_text(st, c);
        sqlite3_finalize(st);
        rawKeyset = r.nsecsElapsed() / 1e6;
    }
    std::printf("PageDown through all %d rows: %.0f ms in all, slowest page %.1f ms (at row %d); "
                "raw whole sorted query %.1f ms, raw 256 rows on from a middle row %.1f ms\n",
                model.totalRows(), all.nsecsElapsed() / 1e6, slowest, slowestAt, rawAll, rawKeyset);
    std::printf("memory: resident %ld kB before the list, at most %ld kB while scrolling "
                "(+%ld kB); the model holds %d rows\n",
                rssBefore, rssMax, rssMax - rssBefore, model.rowCount() > 0 ? model.rowsHeld() : 0);
    sqlite3_close(raw);
    return 0;
}
