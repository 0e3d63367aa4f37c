// Measures the data folder bench_generate wrote, each item next to the storage's own speed in
// the same run (the same statements through the sqlite3 library or libpq, a raw insert, raw
// libxlsxwriter), and prints a markdown table: item, measured, raw, ratio, target, met, runs.
// Each figure is the median of several runs, with their range beside it; the two sides of an
// item take turns run by run.
// The database is the one the folder's js.ini names (its js.db unless it points to a server).
// Reading items run on the folder's database; the settlement and the import on a copy of it;
// each run of the backup and the year-end, the program's and the raw one alike, on a fresh copy
// of its own. Every copy is removed after use.
//   QT_QPA_PLATFORM=offscreen bench_scale DIR [--postgres]
#include "BenchData.h"
#include "BenchRaw.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"
#include "grid/SheetExport.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "maintenance/BackupService.h"
#include "maintenance/YearEndService.h"
#include "queries/PersonQueryService.h"
#include "queries/VoucherQueryService.h"
#include "queries/ui/TfrmJjzcfx.h"
#include "queries/ui/TfrmZyqkcx.h"
#include "refdata/PersonService.h"
#include "sheets/SheetReader.h"
#include "vouchers/VoucherSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <xlsxwriter.h>

namespace {
constexpr int ShownRows = 40; // rows a list shows at once
constexpr int ListRuns = 5;   // runs of each side of a list and of a jump
constexpr int ExportRuns = 3;
constexpr int SettlementRuns = 15; // vouchers settled by each side
constexpr int YearEndRuns = 3;     // of the backup and the year-end, each on a fresh copy
constexpr int ImportRawRuns = 3;   // the program's import runs once: it keeps what it imported
constexpr qint64 Person = 4242;
const QString Inpatient = QStringLiteral("住院");
const QDate SpanFrom(2017, 1, 1);
const QDate SpanTo(2026, 12, 31);

void progress(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
}

// The milliseconds of the runs of one side of an item: the median is its figure, the smallest
// and the largest its range.
struct Runs
{
    QList<double> ms;

    Runs& operator<<(double v)
    {
        ms << v;
        return *this;
    }
    qsizetype size() const { return ms.size(); }
    bool anyFailed() const
    {
        return std::any_of(ms.begin(), ms.end(), [](double v) { return v < 0; });
    }
    double median() const
    {
        QList<double> v = ms;
        std::sort(v.begin(), v.end());
        const qsizetype n = v.size();
        return n == 0 ? 0 : n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
    }
    double min() const { return ms.isEmpty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// One line of the table. A target is a time in ms (measured under it) or a ratio (measured /
// raw under it). With runs, measured and raw are their medians (add() takes them).
struct Line
{
    explicit Line(QString what) : item(std::move(what)) {}
    QString item;
    double measured = 0;
    double raw = -1; // none when negative
    Runs measuredRuns;
    Runs rawRuns;
    QString rawWhat;
    double limitMs = 0;
    double limitRatio = 0;
    QString unit = QStringLiteral("ms");
    bool failed = false; // the measured action did not succeed

    double ratio() const { return raw > 0 ? measured / raw : 0; }
    bool met() const
    {
        if (failed)
            return false;
        if (limitMs > 0)
            return measured < limitMs;
        if (limitRatio > 0)
            return raw > 0 && ratio() <= limitRatio;
        return true;
    }
    QString target() const
    {
        if (limitMs > 0)
            return unit == QLatin1String("MB") ? QStringLiteral("< %1 MB").arg(limitMs)
                                               : QStringLiteral("< %1 s").arg(limitMs / 1000.0);
        if (limitRatio > 0)
            return QStringLiteral("≤ %1 × raw").arg(limitRatio);
        return QStringLiteral("–");
    }
    // How many runs each figure is the median of: "5", or "1 / 3" when the sides differ.
    QString runs() const
    {
        const qsizetype m = measuredRuns.size() > 0 ? measuredRuns.size() : 1;
        const qsizetype r = rawRuns.size() > 0 ? rawRuns.size() : raw >= 0 ? 1 : 0;
        return r == 0 || r == m ? QString::number(m) : QStringLiteral("%1 / %2").arg(m).arg(r);
    }
};
QList<Line> g_lines;

QString amount(double v, const QString& unit)
{
    if (unit == QLatin1String("MB"))
        return QStringLiteral("%1 MB").arg(v, 0, 'f', 0);
    if (v >= 1000)
        return QStringLiteral("%1 s").arg(v / 1000.0, 0, 'f', 2);
    return QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 2 : 1);
}

// "3.10–4.20 ms": the range of the runs, the unit written once where both ends share it.
QString range(const Runs& r, const QString& unit)
{
    QString low = amount(r.min(), unit);
    const QString high = amount(r.max(), unit);
    const QString suffix = high.section(QLatin1Char(' '), -1);
    if (low.section(QLatin1Char(' '), -1) == suffix)
        low.chop(suffix.size() + 1);
    return low + QStringLiteral("–") + high;
}

// A figure with the range of its runs beside it, when it has more than one.
QString figure(double value, const Runs& r, const QString& unit)
{
    return r.size() > 1
               ? amount(value, unit) + QStringLiteral(" (") + range(r, unit) + QStringLiteral(")")
               : amount(value, unit);
}

void add(Line l)
{
    if (l.measuredRuns.size() > 0)
        l.measured = l.measuredRuns.median();
    if (l.rawRuns.size() > 0) {
        if (l.rawRuns.anyFailed()) {
            l.raw = -1;
            l.rawWhat += QStringLiteral("; a raw run failed");
        } else {
            l.raw = l.rawRuns.median();
        }
    }
    g_lines << l;
    std::fprintf(stderr, "  %-60s %26s   raw %26s\n", qPrintable(l.item),
                 qPrintable(figure(l.measured, l.measuredRuns, l.unit)),
                 l.raw >= 0 ? qPrintable(figure(l.raw, l.rawRuns, l.unit)) : "-");
}

// Asks for every cell of rows [first, first + count) as a view painting them does.
void showRows(SqlListModel& model, int first, int count)
{
    while (first + count > model.rowCount() && model.canFetchMore({}))
        model.fetchMore({});
    for (int r = std::max(0, first); r < std::min(first + count, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.data(model.index(r, c), Qt::DisplayRole);
}

// Opens a list as its screen does (the footer, then the rows shown), next to the raw
// statements; after one untimed run of each side, the median of ListRuns runs of each, the
// sides in turn.
void openList(RawDatabase& raw, const QString& item, const QString& sql, const QVariantList& values,
              const QList<GridColumn>& columns, const QString& key, double limitMs,
              const ListTotals& totals = {})
{
    Line l{item};
    bool kept = false;
    for (int run = 0; run <= ListRuns; ++run) {
        SqlListModel model;
        const double measured = elapsedMs([&] {
            model.setQuery(sql, values, columns, key, totals);
            showRows(model, 0, ShownRows);
        });
        const RawListOpen open = rawListOpen(raw, sql, values, columns, key, totals);
        kept = open.kept;
        if (run == 0)
            continue;
        l.measuredRuns << measured;
        l.rawRuns << (open.sums < 0 || open.window < 0 ? -1 : open.sums + open.window);
    }
    l.rawWhat = kept ? QStringLiteral("the kept footer figures + first window")
                     : QStringLiteral("count and sums + first window");
    l.limitMs = limitMs;
    add(l);
}


// Sorts an open list by a column, descending, and shows its last rows (Ctrl+End), next to what
// a database must do for those rows: the first window of the reversed order, with the very
// order terms the model sorts by (its order clause after the sort). The median of ListRuns
// runs of each side, the list opened afresh (untimed) before each.
void jumpToEnd(RawDatabase& raw, const QString& item, const QString& sql,
               const QVariantList& values, const QList<GridColumn>& columns, const QString& key,
               const QString& field, const ListTotals& totals = {})
{
    Line l{item};
    QString order;
    for (int run = 0; run < ListRuns; ++run) {
        SqlListModel model;
        model.setQuery(sql, values, columns, key, totals);
        showRows(model, 0, ShownRows);
        const int column = model.columnOf(field);
        l.measuredRuns << elapsedMs([&] {
            model.sort(column, Qt::DescendingOrder);
            showRows(model, model.totalRows() - ShownRows, ShownRows);
        });
        order = SqlListModel::reversedOrder(model.orderClause());
        QVariantList windowValues = model.values();
        windowValues << SqlListModel::PageSize;
        l.rawRuns << raw.run(QStringLiteral("select * from (") + model.sql() +
                                 QStringLiteral(") list_page order by ") + order +
                                 QStringLiteral(" limit ?"),
                             windowValues);
    }
    l.rawWhat = QStringLiteral("first window in the reversed order: %1").arg(order);
    l.limitMs = 100;
    add(l);
}

VoucherCriteria span()
{
    VoucherCriteria c = VoucherQueryService::defaults();
    c.from = SpanFrom;
    c.to = SpanTo;
    return c;
}

void voucherQuery(RawDatabase& raw, const QString& item, const VoucherCriteria& c,
                  double limitMs = 100)
{
    const auto q = VoucherQueryService::search(VoucherKind::General, c, nullptr);
    openList(raw, item, q->sql, q->values, VoucherQueryService::columns(VoucherKind::General),
             QStringLiteral("lsh"), limitMs, q->totals);
}

// The fund analysis screen opened on the current year (every figure read and drawn, its first
// tab painted), next to the statements a hand-written program would run for the same figures:
// the summaries grouped by month and type (this year and the last), by hospital, category,
// unit and item class, the persons' counts against the limits, the first window of those over
// 80 %, and the days of last year's month from its vouchers.
void fundAnalysis(RawDatabase& raw)
{
    Line l{QStringLiteral("fund analysis screen (基金支出分析), 2026, opened")};
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    const QString settled = QStringLiteral(" and sfyjs = ? and sfycx = ?");
    // withList: also the near-limit list's count and first window, which the screen shows and
    // the figures alone do not read
    auto rawRun = [&](bool withList) {
        double ms = 0;
        auto add = [&](double t) { ms = ms < 0 || t < 0 ? -1 : ms + t; };
        add(raw.run(QStringLiteral("select ybnd, yf, zl, fylx, sum(bs), sum(ylfy), sum(bxfy) from "
                                   "zzhz where ybnd >= ? and ybnd <= ?") +
                        settled + QStringLiteral(" group by ybnd, yf, zl, fylx"),
                    {2025, 2026, yes, no}));
        for (const char* column : {"yymc", "rylb"})
            add(raw.run(QStringLiteral("select %1, sum(bs), sum(ylfy), sum(bxfy) from zzhz where "
                                       "ybnd = ?")
                                .arg(QString::fromLatin1(column)) +
                            settled + QStringLiteral(" group by %1").arg(QString::fromLatin1(column)),
                        {2026, yes, no}));
        add(raw.run(QStringLiteral("select g.dwbh, d.dwmc, g.n, g.m, g.r from (select dwbh, sum(bs) "
                                   "as n, sum(ylfy) as m, sum(bxfy) as r from zzdw where zl in "
                                   "(1, 2) and ybnd = ?") +
                        settled +
                        QStringLiteral(" group by dwbh) g left join dwxx d on d.idbh = g.dwbh"),
                    {2026, yes, no}));
        add(raw.run(QStringLiteral("select xmlb, sum(bs), sum(ylfy), sum(bxfy) from zzlb where "
                                   "ybnd = ?") +
                        settled + QStringLiteral(" group by xmlb"),
                    {2026, yes, no}));
        add(raw.run(QStringLiteral("select count(case when mzlj >= ? then 1 end), count(case when "
                                   "mzlj >= ? then 1 end), count(case when mzlj >= ? then 1 end), "
                                   "count(case when zylj >= ? then 1 end), count(case when zylj "
                                   ">= ? then 1 end), count(case when zylj >= ? then 1 end) from "
                                   "grxx"),
                    {150000, 240000, 300000, 2500000, 4000000, 5000000}));
        if (withList) {
            add(raw.run(QStringLiteral("select count(*), sum(mzlj), sum(zylj) from grxx where "
                                       "mzlj >= ? or zylj >= ?"),
                        {240000, 4000000}));
            add(raw.run(QStringLiteral("select * from grxx where mzlj >= ? or zylj >= ? order by "
                                       "idbh limit ?"),
                        {240000, 4000000, SqlListModel::PageSize}));
        }
        add(raw.run(QStringLiteral("select count(*), sum(ylfy), sum(bxfy) from zyzz where ybnd = ? "
                                   "and sj >= ? and sj < ?") +
                        settled,
                    {2025, QStringLiteral("2025-12-01"), QStringLiteral("2025-12-13"), yes, no}));
        return ms;
    };
    // the figures alone, then the screen that draws them
    Line figures{QStringLiteral("fund analysis figures, 2026 (the service alone)")};
    FundAnalysisService::Criteria criteria;
    criteria.fromYear = criteria.toYear = 2026;
    for (int run = 0; run <= ListRuns; ++run) {
        const double measured =
            elapsedMs([&] { FundAnalysisService::analyse(criteria, nullptr); });
        const double rawMs = rawRun(false);
        if (run == 0)
            continue;
        figures.measuredRuns << measured;
        figures.rawRuns << rawMs;
    }
    figures.rawWhat = QStringLiteral("the summaries' groups, the limit counts, last year's days");
    figures.limitMs = 200;
    add(figures);
    for (int run = 0; run <= ListRuns; ++run) {
        const double measured = elapsedMs([&] {
            TfrmJjzcfx screen;
            screen.resize(1200, 820);
            screen.show();
            QApplication::processEvents();
        });
        const double rawMs = rawRun(true);
        if (run == 0)
            continue;
        l.measuredRuns << measured;
        l.rawRuns << rawMs;
    }
    l.rawWhat = QStringLiteral("the summaries' groups, the limit counts, the list's first window, "
                               "last year's days");
    l.limitMs = 200;
    add(l);
}

void lists(RawDatabase& raw)
{
    progress("lists and queries");
    {
        const auto q = PersonQueryService::all();
        openList(raw, QStringLiteral("person query, every person, opened"), q.sql, q.values,
                 PersonQueryService::columns(), QStringLiteral("idbh"), 100, q.totals);
    }
    {
        const auto q = VoucherQueryService::all(VoucherKind::General);
        openList(raw, QStringLiteral("voucher query, 查询全部 (every voucher), opened"), q.sql,
                 q.values, VoucherQueryService::columns(VoucherKind::General),
                 QStringLiteral("lsh"), 100, q.totals);
    }
    {
        const auto q = VoucherQueryService::all(VoucherKind::Outpatient);
        const qint64 count = QueryScalar(QStringLiteral("select count(*) from mzzz")).toLongLong();
        openList(
            raw,
            QStringLiteral("outpatient voucher query, 查询全部 (%1 vouchers), opened").arg(count),
            q.sql, q.values, VoucherQueryService::columns(VoucherKind::Outpatient),
            QStringLiteral("lsh"), 100, q.totals);
    }
    VoucherCriteria month = VoucherQueryService::defaults();
    month.from = QDate(2026, 11, 1);
    month.to = QDate(2026, 11, 30);
    voucherQuery(raw, QStringLiteral("voucher query, a month"), month);
    VoucherCriteria c = span();
    c.unit = 17;
    voucherQuery(raw, QStringLiteral("criteria: one unit, ten years"), c);
    c = span();
    c.personNumber = QString::number(Person);
    voucherQuery(raw, QStringLiteral("criteria: one person number, ten years"), c);
    c = month;
    c.expenseType = Inpatient;
    voucherQuery(raw, QStringLiteral("criteria: expense type, a month"), c);
    c = span();
    c.expenseType = Inpatient;
    voucherQuery(raw, QStringLiteral("criteria: expense type, ten years"), c);
    c = span();
    c.name = QStringLiteral("王丽");
    voucherQuery(raw, QStringLiteral("contains: name in the voucher query, ten years"), c, 100);
    c = span();
    c.name = QStringLiteral("王");
    voucherQuery(raw, QStringLiteral("contains: name in the voucher query, one character (王)"), c,
                 100);
    c = span();
    c.name = QStringLiteral("王丽华");
    voucherQuery(raw, QStringLiteral("contains: name, three characters (王丽华)"), c, 100);
    c = span();
    c.hospital = QStringLiteral("中医");
    voucherQuery(raw, QStringLiteral("contains: hospital in the voucher query, ten years"), c, 100);
    {
        PersonQueryService::Criteria pc;
        pc.name = QStringLiteral("王丽");
        const auto q = PersonQueryService::byCriteria(pc, nullptr);
        openList(raw, QStringLiteral("contains: name in the person query"), q->sql, q->values,
                 PersonQueryService::columns(), QStringLiteral("idbh"), 100, q->totals);
    }
    {
        const auto q = PersonQueryService::all();
        jumpToEnd(raw, QStringLiteral("person query sorted by name, jump to the end"), q.sql,
                  q.values, PersonQueryService::columns(), QStringLiteral("idbh"),
                  QStringLiteral("xm"), q.totals);
    }
    {
        const auto q = VoucherQueryService::all(VoucherKind::General);
        jumpToEnd(raw, QStringLiteral("查询全部 sorted by medical cost, jump to the end"), q.sql,
                  q.values, VoucherQueryService::columns(VoucherKind::General),
                  QStringLiteral("lsh"), QStringLiteral("ylfy"), q.totals);
        jumpToEnd(raw, QStringLiteral("查询全部 sorted by 报销费用, jump to the end"), q.sql,
                  q.values, VoucherQueryService::columns(VoucherKind::General),
                  QStringLiteral("lsh"), QStringLiteral("bxfy"), q.totals);
    }
}

// The person list to .xlsx as the grid's export writes it, next to libxlsxwriter writing the
// same cells from the same statement read raw; the median of ExportRuns runs of each.
void exportList(RawDatabase& raw, const QString& folder)
{
    progress("export");
    const auto q = PersonQueryService::all();
    const QList<GridColumn>& columns = PersonQueryService::columns();
    const QString sql =
        QStringLiteral("select * from (") + q.sql + QStringLiteral(") list_all order by idbh");
    Line l{QStringLiteral("export of the person list to .xlsx")};
    int rows = 0;
    for (int run = 0; run < ExportRuns; ++run) {
        QString error;
        l.measuredRuns << elapsedMs([&] {
            if (!SheetExport::writeQuery(folder + QStringLiteral("/list.xlsx"), q.sql, q.values,
                                         columns, QStringLiteral("idbh"), &error)) {
                std::fprintf(stderr, "export: %s\n", qPrintable(error));
                l.failed = true;
            }
        });
        rows = 0;
        bool read = true;
        const double rawMs = elapsedMs([&] {
            lxw_workbook_options o{};
            o.constant_memory = LXW_TRUE;
            lxw_workbook* book = workbook_new_opt(
                QFile::encodeName(folder + QStringLiteral("/raw.xlsx")).constData(), &o);
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            lxw_format* money = workbook_add_format(book);
            format_set_num_format(money, "0.00");
            lxw_format* date = workbook_add_format(book);
            format_set_num_format(date, "yyyy-mm-dd");
            for (int c = 0; c < columns.size(); ++c)
                worksheet_write_string(sheet, 0, c, columns.at(c).title.toUtf8().constData(),
                                       nullptr);
            QList<int> at; // the statement's column of each list column
            bool first = true;
            read = raw.forEach(sql, q.values, [&](const RawDatabase::Row& row) {
                if (first) {
                    // the person query selects the list's fields in its column order
                    for (int c = 0; c < columns.size(); ++c)
                        at << c;
                    first = false;
                }
                ++rows;
                for (int c = 0; c < columns.size(); ++c) {
                    const QByteArray& v = row.value(at.at(c));
                    if (v.isNull())
                        continue;
                    switch (columns.at(c).kind) {
                    case GridColumn::Kind::Money:
                        worksheet_write_number(sheet, rows, c, v.toDouble() / 100.0, money);
                        break;
                    case GridColumn::Kind::Integer:
                    case GridColumn::Kind::Float:
                    case GridColumn::Kind::Ratio:
                        worksheet_write_number(sheet, rows, c, v.toDouble(), nullptr);
                        break;
                    case GridColumn::Kind::Date: {
                        int y = 0, m = 0, d = 0;
                        if (std::sscanf(v.constData(), "%d-%d-%d", &y, &m, &d) == 3) {
                            lxw_datetime dt{y, uint8_t(m), uint8_t(d), 0, 0, 0};
                            worksheet_write_datetime(sheet, rows, c, &dt, date);
                            break;
                        }
                        [[fallthrough]];
                    }
                    case GridColumn::Kind::Text:
                        worksheet_write_string(sheet, rows, c, v.constData(), nullptr);
                        break;
                    }
                }
            });
            workbook_close(book);
        });
        l.rawRuns << (read ? rawMs : -1);
    }
    l.item += QStringLiteral(" (%1 rows)").arg(rows);
    l.rawWhat = QStringLiteral("sqlite3/libpq rows written by libxlsxwriter");
    l.limitRatio = 1.3;
    add(l);
}

// A copy of the database for the writing items: a file copy of js.db into `dir`, or a server
// database made with the folder's one as its template (named with `suffix`). No connection may
// be open to the folder's database: a template database takes no other sessions while it is
// copied.
std::optional<ConnectionSettings> copyDatabase(const ConnectionSettings& from, const QString& dir,
                                               const QString& suffix)
{
    ConnectionSettings to = from;
    bool copied = false;
    const double ms = elapsedMs([&] {
        if (from.backend == Backend::Sqlite) {
            to.sqliteFile = dir + QStringLiteral("/js.db");
            copied = QFile::copy(from.sqliteFile, to.sqliteFile);
        } else {
            to.database = from.database + suffix;
            copied = recreateServerDatabase(from, to.database, from.database);
        }
    });
    std::fprintf(stderr, "  database copied in %.1f s\n", ms / 1000.0);
    if (!copied)
        return std::nullopt;
    return to;
}

// Removes a copy: the server database, or the file with its write-ahead log.
void dropCopy(const ConnectionSettings& copy)
{
    if (copy.backend == Backend::Postgres) {
        dropServerDatabase(copy, copy.database);
        return;
    }
    for (const char* tail : {"", "-wal", "-shm"})
        QFile::remove(copy.sqliteFile + QLatin1String(tail));
}

// Enters a general voucher of 50 lines for the person and previews it, as a clerk does before
// settling; false after saying why.
bool enterVoucher(VoucherSession& s, qint64 person)
{
    const auto check = [](const char* step, const ServiceOutcome& o) {
        if (!o.ok)
            std::fprintf(stderr, "settlement, %s: %s\n", step, qPrintable(o.message));
        return o.ok;
    };
    if (!check("person", s.loadPerson(person, Inpatient)) ||
        !check("header", s.saveHeader({QStringLiteral("市第一人民医院"), QStringLiteral("内科"),
                                       QStringLiteral("李明"), QStringLiteral("高血压"),
                                       QDate(2026, 12, 1)})))
        return false;
    for (int i = 1; i <= 50; ++i) {
        const auto item = VoucherSession::loadItem(i * 37);
        if (!item || !check("line", s.addLine(*item, item->dj.toText(), QStringLiteral("3"))))
            return false;
    }
    s.finishLines();
    return check("preview", s.runPreview());
}

// Settling a voucher of 50 lines, on the work copy: SettlementRuns vouchers entered and
// previewed by the program and settled by it (settle() timed), next to as many entered and
// previewed by the program and settled by the statements settle() runs, prepared once on the
// raw connection (RawVoucherSettlement; its writes timed). One untimed voucher of each side
// first; the sides take turns.
void settlement(RawDatabase& raw)
{
    progress("settlement");
    Line l{QStringLiteral("settling a voucher of 50 lines")};
    l.limitMs = 50;
    const qint64 person =
        std::min(Person, QueryScalar(QStringLiteral("select max(idbh) from grxx")).toLongLong());
    const int year = OperatorContext::current().currentYear.toInt();
    RawVoucherSettlement rawSettlement(raw, Database::backend(), Inpatient);
    Runs whole; // the raw transaction with the reads settle() makes in it
    bool ok = rawSettlement.prepared();
    for (int run = 0; ok && run <= SettlementRuns; ++run) {
        for (const bool program : {run % 2 == 0, run % 2 != 0}) {
            VoucherSession s;
            ok = enterVoucher(s, person);
            if (!ok)
                break;
            if (program) {
                ServiceOutcome o;
                const double ms = elapsedMs([&] { o = s.settle(); });
                ok = o.ok;
                if (!ok)
                    std::fprintf(stderr, "settlement: %s\n", qPrintable(o.message));
                else if (run > 0)
                    l.measuredRuns << ms;
            } else {
                const auto t = rawSettlement.warm(s) ? rawSettlement.settle(s, year) : std::nullopt;
                ok = t.has_value();
                if (ok && run > 0) {
                    l.rawRuns << t->writes;
                    whole << t->all;
                }
            }
            if (!ok)
                break;
        }
    }
    l.failed = !ok;
    l.rawWhat = QStringLiteral("the same writes in one transaction, prepared once: begin, header "
                               "and person row locked, header, accumulators, log line, commit; "
                               "with the reads settle() makes between them %1")
                    .arg(figure(whole.median(), whole, QStringLiteral("ms")));
    add(l);
}

// A file backup (or a server dump) as the backup screen makes it, on the open database;
// milliseconds, -1 after saying why it failed.
double programBackup(const QString& folder)
{
    BackupService::Result r;
    const double ms = elapsedMs([&] { r = BackupService::backUp(folder); });
    QFile::remove(r.file);
    if (r.outcome.ok)
        return ms;
    std::fprintf(stderr, "backup: %s\n", qPrintable(r.outcome.message));
    return -1;
}

// The same backup raw: SQLite's vacuum into through sqlite3, or pg_dump run by hand.
double rawBackup(RawDatabase& raw, const ConnectionSettings& copy, const QString& folder)
{
    if (copy.backend == Backend::Sqlite) {
        const QString file = folder + QStringLiteral("/raw-copy.db");
        bool ok = true;
        const double ms =
            elapsedMs([&] { ok = raw.exec(QStringLiteral("vacuum into ?"), {file}); });
        QFile::remove(file);
        return ok ? ms : -1;
    }
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!copy.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), copy.password);
    dump.setProcessEnvironment(env);
    const QString file = folder + QStringLiteral("/raw.sql");
    const double ms = elapsedMs([&] {
        dump.start(QStringLiteral("pg_dump"),
                   {QStringLiteral("-h"), copy.host, QStringLiteral("-p"),
                    QString::number(copy.port), QStringLiteral("-U"), copy.user,
                    QStringLiteral("-f"), file, copy.database});
        dump.waitForFinished(-1);
    });
    QFile::remove(file);
    if (dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0)
        return ms;
    std::fprintf(stderr, "pg_dump: %s\n", dump.readAllStandardError().trimmed().constData());
    return -1;
}

// The statements of YearEndService::run in one raw transaction: the year locked, the plan's
// reads, the archive, the reset, the new year, the log line. Milliseconds, -1 after a failure.
double rawYearEnd(RawDatabase& raw, Backend backend, int closing, qint64 persons)
{
    const bool sqlite = backend == Backend::Sqlite;
    const QString columns = QStringLiteral(
        "idbh, dwid, xm, xb, rylb, xl, zgsf, gmsfhm, ffyhmc, ffyhzh, lxdh, jtzz, cssj, gzsj, "
        "txsj, mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, zyylfylj, zyzffylj, zyylzflj, "
        "zyzffy, sfzf, zfyy, bzxx, mzzfje, zyzfje");
    const OperatorContext& ctx = OperatorContext::current();
    const QVariantList log{ctx.operatorName, Clock::nowText(),
                           QStringLiteral("年度结算：结算年度：%1　新年度：%2　存档人员：%3人")
                               .arg(closing)
                               .arg(closing + 1)
                               .arg(persons)};
    bool ok = true;
    const double ms = elapsedMs([&] {
        ok =
            raw.exec(sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin")) &&
            raw.exec(sqlite ? QStringLiteral("select xtnd from gdxtcs")
                            : QStringLiteral("select xtnd from gdxtcs for update")) &&
            raw.exec(QStringLiteral("select xtnd from gdxtcs")) &&
            raw.exec(QStringLiteral("select count(*) from grxx")) &&
            raw.exec(QStringLiteral("select count(*) from ndxtcs where xtnd = ?"), {closing + 1}) &&
            raw.exec(QStringLiteral("insert into grxx_bak (xtnd, ") + columns +
                         QStringLiteral(") select cast(? as integer), ") + columns +
                         QStringLiteral(" from grxx"),
                     {closing}) &&
            raw.exec(QStringLiteral(
                "update grxx set mzlj = 0, mzylfylj = 0, mzzffylj = 0, mzylzflj = 0, "
                "mzzffy = 0, zylj = 0, zyylfylj = 0, zyzffylj = 0, zyylzflj = 0, zyzffy = 0, "
                "mzzfje = 0, zyzfje = 0")) &&
            raw.exec(QStringLiteral("update gdxtcs set xtnd = ? where xtnd = ?"),
                     {closing + 1, closing}) &&
            raw.exec(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"), log) &&
            raw.exec(QStringLiteral("commit"));
    });
    if (!ok)
        raw.exec(QStringLiteral("rollback"));
    return ok ? ms : -1;
}

// The backup, then the year-end over every person, each next to the same work done raw: the
// median of YearEndRuns runs of each, each side's run on a fresh copy of the folder's database
// of its own (the year-end changes it), backed up first and then closed. The sides take turns
// going first. The copies are made while no connection is open to the folder's database.
void backupAndYearEnd(const ConnectionSettings& settings, const QString& folder)
{
    progress("backup and year-end, each run of each side on a fresh copy");
    const QString closingText = OperatorContext::current().currentYear;
    const int closing = closingText.toInt();
    const QString newYearParameters =
        QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)");
    const QVariantList newYearValues{closing + 1, 1e6, 1e6};
    Line backup{QStringLiteral("backup")};
    Line yearEnd{QString()};
    qint64 persons = 0;
    QString why;
    // One side's run on its own copy; false when the copy could not be made.
    const auto runOn = [&](bool program, const QString& suffix) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench-scale-year-end-XXXXXX"));
        const auto copy = copyDatabase(settings, dir.path(), suffix);
        if (!copy)
            return false;
        if (program) {
            if (!Database::open(*copy, &why)) {
                std::fprintf(stderr, "%s\n", qPrintable(why));
                dropCopy(*copy);
                return false;
            }
            backup.measuredRuns << programBackup(folder);
            RunScratchSql(newYearParameters, newYearValues);
            persons = QueryScalar(QStringLiteral("select count(*) from grxx")).toLongLong();
            ServiceOutcome o;
            const double ms = elapsedMs([&] { o = YearEndService::run(); });
            if (!o.ok)
                std::fprintf(stderr, "year-end: %s\n", qPrintable(o.message));
            yearEnd.measuredRuns << (o.ok ? ms : -1);
            // the year-end moved the context on to the new year; the next run closes the same one
            OperatorContext::current().currentYear = closingText;
            Database::close();
        } else {
            std::unique_ptr<RawDatabase> raw = RawDatabase::open(*copy, &why);
            if (!raw) {
                std::fprintf(stderr, "%s\n", qPrintable(why));
                dropCopy(*copy);
                return false;
            }
            backup.rawRuns << rawBackup(*raw, *copy, folder);
            const bool ready = raw->exec(newYearParameters, newYearValues);
            yearEnd.rawRuns << (ready ? rawYearEnd(*raw, copy->backend, closing, persons) : -1);
        }
        dropCopy(*copy);
        return true;
    };
    for (int run = 0; run < YearEndRuns; ++run) {
        const bool programFirst = run % 2 == 0;
        if (!runOn(programFirst,
                   programFirst ? QStringLiteral("_year_end") : QStringLiteral("_year_end_raw")) ||
            !runOn(!programFirst,
                   programFirst ? QStringLiteral("_year_end_raw") : QStringLiteral("_year_end"))) {
            std::fprintf(stderr, "cannot copy the database\n");
            backup.failed = yearEnd.failed = true;
            break;
        }
    }
    // a failed run of the program's fails the line
    for (Line* l : {&backup, &yearEnd})
        if (l->measuredRuns.anyFailed())
            l->failed = true;
    backup.rawWhat = settings.backend == Backend::Sqlite
                         ? QStringLiteral("vacuum into through sqlite3")
                         : QStringLiteral("pg_dump by hand");
    add(backup);
    yearEnd.item = QStringLiteral("year-end over %1 persons").arg(persons);
    yearEnd.rawWhat = QStringLiteral("the same statements in one raw transaction");
    yearEnd.limitRatio = 1.5;
    add(yearEnd);
}

// 50 000 persons from an .xlsx: the whole import (once: it keeps the persons) next to the
// reader alone plus the quickest raw insert of the same rows in one transaction, rolled back
// (one insert prepared once on SQLite, COPY on PostgreSQL); the raw side the median of
// ImportRawRuns runs.
void import(RawDatabase& raw, const QString& folder)
{
    progress("import");
    constexpr int Rows = 50000;
    const QString xlsx = folder + QStringLiteral("/persons.xlsx");
    if (!BenchData::writePersonSheet(xlsx, Rows))
        return;
    QList<QVariantList> rows;
    for (int i = 0; i < Rows; ++i) {
        QVariantList v;
        for (const QString& cell : BenchData::sheetPerson(i))
            v << (cell.isEmpty() ? QVariant() : QVariant(cell));
        v << 1;
        rows << v;
    }
    const QStringList columns{QStringLiteral("xm"),   QStringLiteral("xb"),
                              QStringLiteral("rylb"), QStringLiteral("gmsfhm"),
                              QStringLiteral("cssj"), QStringLiteral("gzsj"),
                              QStringLiteral("txsj"), QStringLiteral("sfzf"),
                              QStringLiteral("zfyy"), QStringLiteral("dwid")};
    Line l{QStringLiteral("import of %1 persons from .xlsx").arg(Rows)};
    Runs readers;
    Runs inserts;
    for (int run = 0; run < ImportRawRuns; ++run) {
        QString error;
        int read = 0;
        const double reader = elapsedMs([&] {
            auto r = SheetReader::open(xlsx, &error);
            SheetRow row;
            while (r && r->next(row))
                ++read;
        });
        if (read < Rows)
            std::fprintf(stderr, "import, reader: %d rows read %s\n", read, qPrintable(error));
        bool ok = true;
        const double insert = elapsedMs([&] {
            ok = raw.exec(QStringLiteral("begin")) &&
                 raw.insertRows(QStringLiteral("grxx"), columns, rows);
            raw.exec(QStringLiteral("rollback"));
        });
        readers << reader;
        inserts << insert;
        l.rawRuns << (ok && read >= Rows ? reader + insert : -1);
    }
    ImportReport report;
    l.measuredRuns << elapsedMs([&] { report = PersonService::importSheet(xlsx, 1, {}); });
    if (report.result != ImportReport::Result::Done) {
        std::fprintf(stderr, "import: %s\n", qPrintable(report.summary()));
        l.failed = true;
    }
    l.rawWhat =
        QStringLiteral("reader alone %1 + raw insert %2 (%3)")
            .arg(figure(readers.median(), readers, QStringLiteral("ms")),
                 figure(inserts.median(), inserts, QStringLiteral("ms")),
                 Database::backend() == Backend::Sqlite ? QStringLiteral("one insert prepared once")
                                                        : QStringLiteral("COPY FROM STDIN"));
    l.limitRatio = 1.5;
    add(l);
}

long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// In a process of its own: the general voucher query screen with "查询全部" on the million
// vouchers, scrolled to the end and back; prints the resident memory.
int memoryProbe(const ConnectionSettings& settings)
{
    QString why;
    if (!Database::open(settings, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    const long before = statusKb("VmRSS:");
    TfrmZyqkcx screen;
    screen.resize(1200, 800);
    screen.show();
    QApplication::processEvents();
    screen.queryAll();
    QApplication::processEvents();
    DataGrid* grid = screen.grid();
    const int rows = grid->model() ? grid->model()->rowCount() : 0;
    for (int r : {rows / 2, rows - 1, 0}) {
        grid->setCurrentRow(r);
        QApplication::processEvents();
    }
    std::printf("rows %d rss_kb %ld before_kb %ld peak_kb %ld\n", rows, statusKb("VmRSS:"), before,
                statusKb("VmHWM:"));
    return 0;
}

void memory(const QString& dir)
{
    progress("memory");
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{dir, QStringLiteral("--memory-probe")};
    if (Database::backend() == Backend::Postgres)
        args << QStringLiteral("--postgres");
    probe.start(QCoreApplication::applicationFilePath(), args);
    probe.waitForFinished(-1);
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("rows (\\d+) rss_kb (\\d+) before_kb (\\d+) peak_kb (\\d+)"))
            .match(out);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "memory probe: %s\n", qPrintable(out));
        return;
    }
    Line l{QStringLiteral("resident memory, voucher query screen with %1 vouchers listed")
               .arg(m.captured(1))};
    l.unit = QStringLiteral("MB");
    l.measured = m.captured(2).toDouble() / 1024.0;
    l.raw = -1;
    l.rawWhat = QStringLiteral("%1 MB before the screen opened, peak %2 MB")
                    .arg(m.captured(3).toDouble() / 1024.0, 0, 'f', 0)
                    .arg(m.captured(4).toDouble() / 1024.0, 0, 'f', 0);
    l.limitMs = 300;
    add(l);
}

void printTable(const QString& storage)
{
    std::printf("| item | %s | raw | ratio | target | met? | runs |\n", qPrintable(storage));
    std::printf("|---|---:|---:|---:|---|---|---:|\n");
    for (const Line& l : g_lines) {
        const QString raw = l.raw >= 0 ? figure(l.raw, l.rawRuns, l.unit) + QStringLiteral(" (") +
                                             l.rawWhat + QStringLiteral(")")
                                       : l.rawWhat;
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(l.item),
                    qPrintable(figure(l.measured, l.measuredRuns, l.unit)), qPrintable(raw),
                    l.raw > 0 ? qPrintable(QString::number(l.ratio(), 'f', 2)) : "–",
                    qPrintable(l.target()),
                    l.failed                              ? "**failed**"
                    : l.limitMs <= 0 && l.limitRatio <= 0 ? "–"
                    : l.met()                             ? "yes"
                                                          : "**no**",
                    qPrintable(l.runs()));
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_scale DIR [--postgres]\n");
        return 2;
    }
    const QString dir = QDir(args.at(1)).absolutePath();
    const bool postgres = args.contains(QStringLiteral("--postgres"));
    DataFolder::setCurrent(dir);
    const ConnectionSettings settings = ConnectionConfig::load();
    if ((settings.backend == Backend::Postgres) != postgres) {
        std::fprintf(stderr, "%s uses %s: run with%s --postgres\n", qPrintable(dir),
                     settings.backend == Backend::Postgres ? "a PostgreSQL server" : "js.db",
                     postgres ? "out" : "");
        return 2;
    }
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    OperatorContext::current().currentYear = QStringLiteral("2026");
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    if (args.contains(QStringLiteral("--memory-probe")))
        return memoryProbe(settings);

    QString why;
    if (!Database::open(settings, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    std::unique_ptr<RawDatabase> raw = RawDatabase::open(settings, &why);
    if (!raw) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench-scale-XXXXXX"));
    try {
        lists(*raw);
        fundAnalysis(*raw);
        exportList(*raw, scratch.path());
        raw.reset();
        memory(dir);

        progress("copying the database for the settlement and the import");
        Database::close();
        {
            QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench-scale-work-XXXXXX"));
            const auto copy = copyDatabase(settings, work.path(), QStringLiteral("_work"));
            if (!copy || !Database::open(*copy, &why)) {
                std::fprintf(stderr, "cannot copy the database %s\n", qPrintable(why));
                return 1;
            }
            DataFolder::setCurrent(work.path());
            std::unique_ptr<RawDatabase> rawCopy = RawDatabase::open(*copy, &why);
            if (!rawCopy) {
                std::fprintf(stderr, "%s\n", qPrintable(why));
                return 1;
            }
            settlement(*rawCopy);
            import(*rawCopy, scratch.path());
            rawCopy.reset();
            Database::close();
            dropCopy(*copy);
        }
        backupAndYearEnd(settings, scratch.path());
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    printTable(postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    return 0;
}
