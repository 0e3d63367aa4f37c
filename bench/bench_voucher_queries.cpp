// The voucher queries on 1 000 000 general vouchers with 5 000 000 lines on a fresh SQLite
// file: each query opened as the list does (count and footer sums over the whole result, then
// the first window of rows), and the lines of one voucher, next to a raw run of the same
// statements through the sqlite3 library in the same run.
//   bench_voucher_queries [VOUCHERS]
#include "BenchData.h"
#include "BenchDatabase.h"
#include "BenchRaw.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "queries/VoucherQueryService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {
// vouchers of 2022 to 2026 in entry order, 5 000 a unit, 20 a person, five lines each
BenchData::Scale scaleOf(int vouchers)
{
    BenchData::Scale s;
    s.units = 200;
    s.persons = 50000;
    s.vouchers = vouchers;
    s.firstYear = 2022;
    s.lastDay = QDate(2026, 12, 31);
    return s;
}

// Opens a list as the screen does (count and sums, then the rows of the first window) and runs
// the same two statements raw.
void measure(RawDatabase& db, const char* what, const QString& sql, const QVariantList& values,
             const QList<GridColumn>& columns, const QString& key)
{
    SqlListModel model;
    QElapsedTimer t;
    t.start();
    model.setQuery(sql, values, columns, key);
    for (int r = 0; r < std::min(40, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.data(model.index(r, c), Qt::DisplayRole);
    const double listMs = t.nsecsElapsed() / 1e6;

    const RawListOpen raw = rawListOpen(db, sql, values, columns, key);
    const double sumsMs = raw.sums, windowMs = raw.window;
    std::printf("%-46s %8d rows  list %7.1f ms   raw: sums %7.1f ms + window %6.1f ms = %7.1f "
                "ms\n",
                what, model.totalRows(), listMs, sumsMs, windowMs, sumsMs + windowMs);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    if (!openBenchDatabase(dir))
        return 1;
    QElapsedTimer t;
    t.start();
    BenchData::fillVouchers(scaleOf(vouchers));
    RunScratchSql(QStringLiteral("analyze"));
    std::printf("generate %d vouchers with %d lines: %lld ms\n", vouchers,
                vouchers * scaleOf(vouchers).linesEach, t.restart());

    ConnectionSettings settings;
    settings.sqliteFile = dir.filePath(QStringLiteral("js.db"));
    QString why;
    const std::unique_ptr<RawDatabase> raw = RawDatabase::open(settings, &why);
    if (!raw) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    RawDatabase& db = *raw;

    const auto& columns = VoucherQueryService::columns(VoucherKind::General);
    auto general = [&](const char* what, const std::function<void(VoucherCriteria&)>& change) {
        VoucherCriteria c = VoucherQueryService::defaults();
        c.from = QDate(2026, 11, 1); // the month before the last
        c.to = QDate(2026, 11, 30);
        change(c);
        const auto q = VoucherQueryService::search(VoucherKind::General, c, nullptr);
        measure(db, what, q->sql, q->values, columns, QStringLiteral("lsh"));
    };
    auto wholeSpan = [](VoucherCriteria& c) {
        c.from = QDate(2022, 1, 1);
        c.to = QDate(2026, 12, 31);
    };
    general("default query (a month)", [](VoucherCriteria&) {});
    general("a month, with unsettled", [](VoucherCriteria& c) { c.includeUnsettled = true; });
    general("a month, one unit", [](VoucherCriteria& c) { c.unit = 17; });
    general("a month, one person number",
            [](VoucherCriteria& c) { c.personNumber = QStringLiteral("4711"); });
    general("a month, expense type", [](VoucherCriteria& c) { c.expenseType = "住院"; });
    general("a month, name contains", [](VoucherCriteria& c) { c.name = "王丽"; });
    general("a month, hospital contains", [](VoucherCriteria& c) { c.hospital = "第一"; });
    general("five years, one unit", [&](VoucherCriteria& c) {
        wholeSpan(c);
        c.unit = 17;
    });
    general("five years, one person number", [&](VoucherCriteria& c) {
        wholeSpan(c);
        c.personNumber = QStringLiteral("4711");
    });
    general("five years, expense type", [&](VoucherCriteria& c) {
        wholeSpan(c);
        c.expenseType = "住院";
    });
    general("five years, name contains", [&](VoucherCriteria& c) {
        wholeSpan(c);
        c.name = "王丽";
    });
    {
        const auto q = VoucherQueryService::all(VoucherKind::General);
        measure(db, "查询全部 (every voucher)", q.sql, q.values, columns, QStringLiteral("lsh"));
    }
    // a diagnosis is not a criterion of the screen; its contains match on the whole table,
    // as a free search would run it
    {
        const QString sql = VoucherQueryService::all(VoucherKind::General).sql +
                            QStringLiteral(" where a.ryzd like ? escape '!'");
        measure(db, "five years, diagnosis contains", sql, {QStringLiteral("%糖尿%")}, columns,
                QStringLiteral("lsh"));
    }
    for (qint64 lsh : {qint64(1), qint64(vouchers / 2), qint64(vouchers)}) {
        const auto q = VoucherQueryService::lines(VoucherKind::General, lsh);
        measure(db, qPrintable(QStringLiteral("lines of voucher %1").arg(lsh)), q.sql, q.values,
                VoucherQueryService::lineColumns(VoucherKind::General),
                VoucherQueryService::lineKey(VoucherKind::General));
    }
    return 0;
}
