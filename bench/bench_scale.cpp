// Measures the data folder bench_generate wrote, each item next to the storage's own speed in
// the same run (the same statements through the sqlite3 library or libpq, a raw insert, raw
// libxlsxwriter), and prints a markdown table: item, measured, raw, ratio, target, met.
// The database is the one the folder's js.ini names (its js.db unless it points to a server).
// Reading items run on the folder's database; writing items (settlement, year-end, import) on
// a copy of it, the raw year-end on a second copy; both are removed at the end.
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
#include <cstdio>
#include <xlsxwriter.h>

namespace {
constexpr int ShownRows = 40; // rows a list shows at once
constexpr qint64 Person = 4242;
const QDate SpanFrom(2017, 1, 1);
const QDate SpanTo(2026, 12, 31);

void progress(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
}

// One line of the table. A target is a time in ms (measured under it) or a ratio (measured /
// raw under it).
struct Line
{
    explicit Line(QString what) : item(std::move(what)) {}
    QString item;
    double measured = 0;
    double raw = -1; // none when negative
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

void add(const Line& l)
{
    g_lines << l;
    std::fprintf(stderr, "  %-60s %12s   raw %12s\n", qPrintable(l.item),
                 qPrintable(amount(l.measured, l.unit)),
                 l.raw >= 0 ? qPrintable(amount(l.raw, l.unit)) : "-");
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

// Opens a list as its screen does (count and sums, then the rows shown), next to the raw
// statements; the better of two runs of each, so that neither pays for a cold cache alone.
void openList(RawDatabase& raw, const QString& item, const QString& sql, const QVariantList& values,
              const QList<GridColumn>& columns, const QString& key, double limitMs)
{
    Line l{item};
    l.measured = l.raw = 1e12;
    for (int run = 0; run < 2; ++run) {
        SqlListModel model;
        l.measured = std::min(l.measured, elapsedMs([&] {
                                  model.setQuery(sql, values, columns, key);
                                  showRows(model, 0, ShownRows);
                              }));
        const RawListOpen open = rawListOpen(raw, sql, values, columns, key);
        l.raw = std::min(l.raw, open.sums + open.window);
    }
    l.rawWhat = QStringLiteral("count and sums + first window");
    l.limitMs = limitMs;
    add(l);
}

// Sorts an open list by a column and shows its last rows (Ctrl+End), next to the raw
// statement that yields those rows: the reversed order's first window. The better of two runs.
void jumpToEnd(RawDatabase& raw, const QString& item, const QString& sql,
               const QList<GridColumn>& columns, const QString& key, const QString& field)
{
    Line l{item};
    l.measured = l.raw = 1e12;
    for (int run = 0; run < 2; ++run) {
        SqlListModel model;
        model.setQuery(sql, {}, columns, key);
        showRows(model, 0, ShownRows);
        const int column = model.columnOf(field);
        l.measured = std::min(l.measured, elapsedMs([&] {
                                  model.sort(column, Qt::DescendingOrder);
                                  showRows(model, model.totalRows() - ShownRows, ShownRows);
                              }));
        l.raw = std::min(l.raw, raw.run(QStringLiteral("select * from (") + sql +
                                            QStringLiteral(") list_page order by %1 asc, %2 "
                                                           "desc limit ?")
                                                .arg(field, key),
                                        {SqlListModel::PageSize}));
    }
    l.rawWhat = QStringLiteral("reversed order, first window");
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
             QStringLiteral("lsh"), limitMs);
}

void lists(RawDatabase& raw)
{
    progress("lists and queries");
    {
        const auto q = PersonQueryService::all();
        openList(raw, QStringLiteral("person query, every person, opened"), q.sql, q.values,
                 PersonQueryService::columns(), QStringLiteral("idbh"), 100);
    }
    {
        const auto q = VoucherQueryService::all(VoucherKind::General);
        openList(raw, QStringLiteral("voucher query, 查询全部 (every voucher), opened"), q.sql,
                 q.values, VoucherQueryService::columns(VoucherKind::General),
                 QStringLiteral("lsh"), 100);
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
    c.expenseType = QStringLiteral("住院");
    voucherQuery(raw, QStringLiteral("criteria: expense type, a month"), c);
    c = span();
    c.expenseType = QStringLiteral("住院");
    voucherQuery(raw, QStringLiteral("criteria: expense type, ten years"), c);
    c = span();
    c.name = QStringLiteral("王丽");
    voucherQuery(raw, QStringLiteral("contains: name in the voucher query, ten years"), c, 500);
    c = span();
    c.hospital = QStringLiteral("中医");
    voucherQuery(raw, QStringLiteral("contains: hospital in the voucher query, ten years"), c, 500);
    {
        PersonQueryService::Criteria pc;
        pc.name = QStringLiteral("王丽");
        const auto q = PersonQueryService::byCriteria(pc, nullptr);
        openList(raw, QStringLiteral("contains: name in the person query"), q->sql, q->values,
                 PersonQueryService::columns(), QStringLiteral("idbh"), 500);
    }
    {
        const auto q = PersonQueryService::all();
        jumpToEnd(raw, QStringLiteral("person query sorted by name, jump to the end"), q.sql,
                  PersonQueryService::columns(), QStringLiteral("idbh"), QStringLiteral("xm"));
    }
    {
        const auto q = VoucherQueryService::all(VoucherKind::General);
        jumpToEnd(raw, QStringLiteral("查询全部 sorted by medical cost, jump to the end"), q.sql,
                  VoucherQueryService::columns(VoucherKind::General), QStringLiteral("lsh"),
                  QStringLiteral("ylfy"));
    }
}

// The person list to .xlsx as the grid's export writes it, next to libxlsxwriter writing the
// same cells from the same statement read raw; the better of two runs of each.
void exportList(RawDatabase& raw, const QString& folder)
{
    progress("export");
    const auto q = PersonQueryService::all();
    const QList<GridColumn>& columns = PersonQueryService::columns();
    const QString sql =
        QStringLiteral("select * from (") + q.sql + QStringLiteral(") list_all order by idbh");
    Line l{QStringLiteral("export of the person list to .xlsx")};
    l.measured = l.raw = 1e12;
    int rows = 0;
    for (int run = 0; run < 2; ++run) { // the better of two runs of each
        QString error;
        l.measured = std::min(
            l.measured, elapsedMs([&] {
                if (!SheetExport::writeQuery(folder + QStringLiteral("/list.xlsx"), q.sql, q.values,
                                             columns, QStringLiteral("idbh"), &error)) {
                    std::fprintf(stderr, "export: %s\n", qPrintable(error));
                    l.failed = true;
                }
            }));
        rows = 0;
        l.raw = std::min(
            l.raw, elapsedMs([&] {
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
                raw.forEach(sql, q.values, [&](const RawDatabase::Row& row) {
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
            }));
    }
    l.item += QStringLiteral(" (%1 rows)").arg(rows);
    l.rawWhat = QStringLiteral("sqlite3/libpq rows written by libxlsxwriter");
    l.limitRatio = 1.3;
    add(l);
}

// A file backup (or a server dump) as the backup screen makes it, next to the same statement
// run raw (SQLite's vacuum into) or pg_dump run by hand.
void backup(RawDatabase& raw, const ConnectionSettings& settings, const QString& folder)
{
    progress("backup");
    Line l{QStringLiteral("backup")};
    BackupService::Result r;
    l.measured = elapsedMs([&] { r = BackupService::backUp(folder); });
    if (!r.outcome.ok) {
        std::fprintf(stderr, "backup: %s\n", qPrintable(r.outcome.message));
        l.failed = true;
    }
    QFile::remove(r.file);
    if (settings.backend == Backend::Sqlite) {
        const QString copy = folder + QStringLiteral("/raw-copy.db");
        l.raw = elapsedMs([&] { raw.exec(QStringLiteral("vacuum into ?"), {copy}); });
        l.rawWhat = QStringLiteral("vacuum into through sqlite3");
        QFile::remove(copy);
    } else {
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!settings.password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), settings.password);
        dump.setProcessEnvironment(env);
        const QString file = folder + QStringLiteral("/raw.sql");
        l.raw = elapsedMs([&] {
            dump.start(QStringLiteral("pg_dump"),
                       {QStringLiteral("-h"), settings.host, QStringLiteral("-p"),
                        QString::number(settings.port), QStringLiteral("-U"), settings.user,
                        QStringLiteral("-f"), file, settings.database});
            dump.waitForFinished(-1);
        });
        l.rawWhat = QStringLiteral("pg_dump by hand");
        QFile::remove(file);
    }
    add(l);
}

// A copy of the database for the writing items: a file copy of js.db into `dir`, or a server
// database made with the folder's one as its template (named with `suffix`). The connection
// must be closed: a template database takes no other sessions while it is copied.
std::optional<ConnectionSettings> copyDatabase(const ConnectionSettings& from, const QString& dir,
                                               const QString& suffix)
{
    ConnectionSettings to = from;
    if (from.backend == Backend::Sqlite) {
        to.sqliteFile = dir + QStringLiteral("/js.db");
        if (!QFile::copy(from.sqliteFile, to.sqliteFile))
            return std::nullopt;
        return to;
    }
    to.database = from.database + suffix;
    if (!recreateServerDatabase(from, to.database, from.database))
        return std::nullopt;
    return to;
}

void dropCopy(const ConnectionSettings& copy)
{
    if (copy.backend == Backend::Postgres)
        dropServerDatabase(copy, copy.database);
}

// Entering one voucher of 50 lines and settling it, on the work copy; the settlement next to
// the same writes in one raw transaction (the header, the accumulators, the log line).
void settlement(RawDatabase& raw)
{
    progress("settlement");
    const auto check = [](const char* step, const ServiceOutcome& o) {
        if (!o.ok)
            std::fprintf(stderr, "settlement, %s: %s\n", step, qPrintable(o.message));
        return o.ok;
    };
    const qint64 person =
        std::min(Person, QueryScalar(QStringLiteral("select max(idbh) from grxx")).toLongLong());
    VoucherSession s;
    bool ok = check("person", s.loadPerson(person, QStringLiteral("住院"))) &&
              check("header", s.saveHeader({QStringLiteral("市第一人民医院"),
                                            QStringLiteral("内科"), QStringLiteral("李明"),
                                            QStringLiteral("高血压"), QDate(2026, 12, 1)}));
    for (int i = 1; ok && i <= 50; ++i) {
        const auto item = VoucherSession::loadItem(i * 37);
        ok = item && check("line", s.addLine(*item, item->dj.toText(), QStringLiteral("3")));
    }
    if (ok) {
        s.finishLines();
        ok = check("preview", s.runPreview());
    }
    Line l{QStringLiteral("settling a voucher of 50 lines")};
    ServiceOutcome o;
    l.measured = elapsedMs([&] { o = s.settle(); });
    if (!ok || !check("settle", o))
        l.failed = true;
    const qint64 lsh = s.lastSettled();
    l.raw = elapsedMs([&] {
        raw.exec(QStringLiteral("begin"));
        raw.exec(QStringLiteral("update zyzz set ylfy = ylfy, bxfy = bxfy, zffy = zffy, ylzf = "
                                "ylzf, zff = zff, zfje = zfje, sj = ?, sfyjs = ? where lsh = ? "
                                "and sfyjs = ?"),
                 {QStringLiteral("2026-12-12 10:00:00"), QStringLiteral("是"), lsh,
                  QStringLiteral("是")});
        raw.exec(QStringLiteral("update grxx set zylj = zylj + 0, zyylfylj = zyylfylj + 0, "
                                "zyzffylj = zyzffylj + 0, zyylzflj = zyylzflj + 0, zyzffy = "
                                "zyzffy + 0, zyzfje = zyzfje + 0 where idbh = ?"),
                 {person});
        raw.exec(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"),
                 {QStringLiteral("系统管理员"), QStringLiteral("2026-12-12 10:00:00"),
                  QStringLiteral("bench")});
        raw.exec(QStringLiteral("commit"));
    });
    l.rawWhat = QStringLiteral("the same writes in one raw transaction");
    l.limitMs = 50;
    add(l);
}

// Year-end over every person on the work copy, next to the same archive and reset run raw on
// a second copy of the same database.
void yearEnd(RawDatabase& raw)
{
    progress("year-end");
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (2027, ?, ?)"),
                  {1e6, 1e6});
    const int persons = QueryScalar(QStringLiteral("select count(*) from grxx")).toInt();
    const QString columns = QStringLiteral(
        "idbh, dwid, xm, xb, rylb, xl, zgsf, gmsfhm, ffyhmc, ffyhzh, lxdh, jtzz, cssj, gzsj, "
        "txsj, mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, zyylfylj, zyzffylj, zyylzflj, "
        "zyzffy, sfzf, zfyy, bzxx, mzzfje, zyzfje");
    Line l{QStringLiteral("year-end over %1 persons").arg(persons)};
    l.raw = elapsedMs([&] {
        raw.exec(QStringLiteral("begin"));
        raw.exec(QStringLiteral("insert into grxx_bak (xtnd, ") + columns +
                 QStringLiteral(") select 2026, ") + columns + QStringLiteral(" from grxx"));
        raw.exec(QStringLiteral(
            "update grxx set mzlj = 0, mzylfylj = 0, mzzffylj = 0, mzylzflj = 0, mzzffy = 0, "
            "zylj = 0, zyylfylj = 0, zyzffylj = 0, zyylzflj = 0, zyzffy = 0, mzzfje = 0, "
            "zyzfje = 0"));
        raw.exec(QStringLiteral("update gdxtcs set xtnd = 2027 where xtnd = 2026"));
        raw.exec(QStringLiteral("commit"));
    });
    ServiceOutcome o;
    l.measured = elapsedMs([&] { o = YearEndService::run(); });
    if (!o.ok) {
        std::fprintf(stderr, "year-end: %s\n", qPrintable(o.message));
        l.failed = true;
    }
    l.rawWhat = QStringLiteral("archive, reset and new year in one raw transaction");
    l.limitRatio = 1.5;
    add(l);
}

// 50 000 persons from an .xlsx: the whole import next to the reader alone plus a raw insert of
// the same rows in one transaction (rolled back).
void import(RawDatabase& raw, const QString& folder)
{
    progress("import");
    constexpr int Rows = 50000;
    const QString xlsx = folder + QStringLiteral("/persons.xlsx");
    if (!BenchData::writePersonSheet(xlsx, Rows))
        return;
    QString error;
    const double reader = elapsedMs([&] {
        auto r = SheetReader::open(xlsx, &error);
        SheetRow row;
        while (r && r->next(row)) {
        }
    });
    QList<QVariantList> rows;
    for (int i = 0; i < Rows; ++i) {
        QVariantList v;
        for (const QString& cell : BenchData::sheetPerson(i))
            v << (cell.isEmpty() ? QVariant() : QVariant(cell));
        v << 1;
        rows << v;
    }
    const double insert = elapsedMs([&] {
        raw.exec(QStringLiteral("begin"));
        raw.execMany(QStringLiteral("insert into grxx (xm, xb, rylb, gmsfhm, cssj, gzsj, txsj, "
                                    "sfzf, zfyy, dwid) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     rows);
        raw.exec(QStringLiteral("rollback"));
    });
    Line l{QStringLiteral("import of %1 persons from .xlsx").arg(Rows)};
    ImportReport report;
    l.measured = elapsedMs([&] { report = PersonService::importSheet(xlsx, 1, {}); });
    if (report.result != ImportReport::Result::Done) {
        std::fprintf(stderr, "import: %s\n", qPrintable(report.summary()));
        l.failed = true;
    }
    l.raw = reader + insert;
    l.rawWhat =
        QStringLiteral("reader alone %1 + raw insert %2")
            .arg(amount(reader, QStringLiteral("ms")), amount(insert, QStringLiteral("ms")));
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
    std::printf("| item | %s | raw | ratio | target | met? |\n", qPrintable(storage));
    std::printf("|---|---:|---:|---:|---|---|\n");
    for (const Line& l : g_lines) {
        const QString raw = l.raw >= 0 ? amount(l.raw, l.unit) + QStringLiteral(" (") + l.rawWhat +
                                             QStringLiteral(")")
                                       : l.rawWhat;
        std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(l.item),
                    qPrintable(amount(l.measured, l.unit)), qPrintable(raw),
                    l.raw > 0 ? qPrintable(QString::number(l.ratio(), 'f', 2)) : "–",
                    qPrintable(l.target()),
                    l.failed                              ? "**failed**"
                    : l.limitMs <= 0 && l.limitRatio <= 0 ? "–"
                    : l.met()                             ? "yes"
                                                          : "**no**");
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
        exportList(*raw, scratch.path());
        backup(*raw, settings, scratch.path());
        raw.reset();
        memory(dir);

        progress("copying the database for the writing items");
        Database::close();
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench-scale-work-XXXXXX"));
        QTemporaryDir second(QDir::tempPath() + QStringLiteral("/bench-scale-raw-XXXXXX"));
        const auto copy = copyDatabase(settings, work.path(), QStringLiteral("_work"));
        const auto rawYearEndCopy = copyDatabase(settings, second.path(), QStringLiteral("_raw"));
        if (!copy || !rawYearEndCopy || !Database::open(*copy, &why)) {
            std::fprintf(stderr, "cannot copy the database %s\n", qPrintable(why));
            return 1;
        }
        DataFolder::setCurrent(work.path());
        std::unique_ptr<RawDatabase> rawCopy = RawDatabase::open(*copy, &why);
        std::unique_ptr<RawDatabase> rawSecond = RawDatabase::open(*rawYearEndCopy, &why);
        if (!rawCopy || !rawSecond) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        settlement(*rawCopy);
        yearEnd(*rawSecond);
        rawSecond.reset();
        dropCopy(*rawYearEndCopy);
        import(*rawCopy, scratch.path());
        rawCopy.reset();
        Database::close();
        dropCopy(*copy);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    printTable(postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    return 0;
}
