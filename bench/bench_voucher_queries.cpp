// The voucher queries on 1 000 000 general vouchers with 5 000 000 lines on a fresh SQLite
// file: each query opened as the list does (count and footer sums over the whole result, then
// the first window of rows), and the lines of one voucher, next to a raw run of the same
// statements through the sqlite3 library in the same run.
//   bench_voucher_queries [VOUCHERS]
#include "BenchDatabase.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "queries/VoucherQueryService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {
constexpr int Years = 5;       // vouchers spread over 2022 to 2026, in entry order
constexpr int Units = 200;     // 5 000 vouchers a unit
constexpr int Persons = 50000; // 20 vouchers a person
constexpr int LinesEach = 5;

void fill(int vouchers)
{
    // one statement each, so that generating does not dominate the run
    RunScratchSql(
        QStringLiteral(
            "insert into zyzz (ybnd, fylx, dwbh, grbh, xm, gl, rylb, gmsfzh, ywzf, zgxm, yylx, "
            "yymc, ryzd, ks, ys, rysj, ylfy, bxfy, zffy, ylzf, zff, zfje, czy, sj, sfyjs, sfycx) "
            "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
            "select 2022 + i * ? / ?, case when i % 5 < 2 then '住院' else '门诊' end, "
            "1 + i % ?, 1 + (i * 7919) % ?, "
            "substr('张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗', 1 + i % 20, 1) || "
            "substr('伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平', 1 + (i / 20) % 20, 1) || "
            "substr('华红建国文兰英春海玉', 1 + (i / 400) % 10, 1), "
            "1990, '在职', '330100199001011234', 0, '职工', '三级', '市第一人民医院', "
            "case i % 6 when 0 then '高血压' when 1 then '2型糖尿病' when 2 then '冠心病' "
            "when 3 then '上呼吸道感染' when 4 then '腰椎间盘突出症' else '慢性支气管炎' end, "
            "'内科', '李明', date('2022-01-01', '+' || (i * ? / ?) || ' days'), "
            "100000 + i % 9973, 70000 + i % 7001, 1000, 2000, 3000, 30000, '管理员', "
            "case when i % 50 = 0 then null "
            "else date('2022-01-01', '+' || (i * ? / ?) || ' days') || ' 10:00:00' end, "
            "case when i % 50 = 0 then '否' else '是' end, "
            "case when i % 47 = 0 then '是' else '否' end from n"),
        {vouchers, Years, vouchers, Units, Persons, Years * 365, vouchers, Years * 365, vouchers});
    RunScratchSql(QStringLiteral(
        "insert into zymx (lsh, zymxbh, xmmc, xmlb, zfbl, jx, gg, dj, sl, ylfy, bxfy, zffy, "
        "ylzf, zff) with recursive k(no) as (select 1 union all select no + 1 from k where no < "
        "5) select z.lsh, k.no, '项目' || k.no, case k.no % 3 when 0 then '甲类药品' when 1 "
        "then '乙类药品' else '自费' end, 1000, '片剂', '10mg', 2000, 10, 20000, 18000, 0, "
        "2000, 0 from zyzz z, k"));
}

// A statement through the sqlite3 library with the values bound as the program binds them;
// steps every row and reads every column. Milliseconds.
double raw(sqlite3* db, const QString& sql, const QVariantList& values, int* rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return -1;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        if (v.typeId() == QMetaType::QString) {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
    }
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_text(st, c);
    }
    sqlite3_finalize(st);
    if (rows)
        *rows = n;
    return t.nsecsElapsed() / 1e6;
}

// Opens a list as the screen does (count and sums, then the rows of the first window) and runs
// the same two statements raw.
void measure(sqlite3* db, const char* what, const QString& sql, const QVariantList& values,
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

    QStringList aggregates{QStringLiteral("count(*)")};
    for (const GridColumn& c : columns)
        if (c.footer == GridColumn::Footer::Sum)
            aggregates << QStringLiteral("sum(%1)").arg(c.field);
    const double sumsMs = raw(db,
                              QStringLiteral("select ") + aggregates.join(QStringLiteral(", ")) +
                                  QStringLiteral(" from (") + sql + QStringLiteral(") list_all"),
                              values);
    QVariantList windowValues = values;
    windowValues << SqlListModel::PageSize << 0;
    const double windowMs =
        raw(db,
            QStringLiteral("select * from (") + sql + QStringLiteral(") list_page order by ") +
                key + QStringLiteral(" limit ? offset ?"),
            windowValues);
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
    {
        Transaction tx;
        fill(vouchers);
        tx.commit();
    }
    RunScratchSql(QStringLiteral("analyze"));
    std::printf("generate %d vouchers with %d lines: %lld ms\n", vouchers, vouchers * LinesEach,
                t.restart());

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(qPrintable(dir.filePath(QStringLiteral("js.db"))), &db,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open_v2 failed\n");
        return 1;
    }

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
    sqlite3_close(db);
    return 0;
}
