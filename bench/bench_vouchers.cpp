// The general voucher on a large register in a fresh SQLite file (or, with --postgres, a fresh
// database on the server named by QUENLO_TEST_PG_SOCKET, QUENLO_TEST_PG_PORT and
// QUENLO_TEST_PG_USER): loading a person with 200 earlier vouchers (the previous amount and the
// open voucher) among N vouchers, settling a voucher of 50 lines, and each keystroke of the
// person picker on 100 000 persons and of the item picker on 20 000 items; prints the times
// next to the raw statements' own times.
// Then settles ROUNDS (50) more vouchers of 50 lines in turns: by the program, and by prepared
// statements on a raw connection (sqlite3, libpq) with the writes alone, with the locks a
// settlement takes besides (the year, the person's row, the previous amount read again), and
// with every statement the program runs; the second raw one less the first is what the
// locking costs.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/bench_vouchers [vouchers] [--postgres]
//                [--rounds ROUNDS]
#include "BenchDatabase.h"
#include "BenchRaw.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "vouchers/AccumulatorSet.h"
#include "vouchers/VoucherSession.h"
#include "vouchers/ui/TfrmSelectGr.h"
#include "vouchers/ui/TfrmSelectYlxm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
constexpr int Persons = 100000;
constexpr int Items = 20000;
constexpr qint64 Target = 4242; // the person with 200 earlier vouchers
constexpr int Year = 2026;
const QString General = QStringLiteral("住院");
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

void fill(int vouchers)
{
    Transaction tx;
    RunScratchSql(QStringLiteral("insert into dwxx (dwmc) values (?)"), {QStringLiteral("大单位")});
    RunScratchSql(QStringLiteral("insert into ddyljg (mc, yylx) values (?, ?)"),
                  {QStringLiteral("市第一人民医院"), QStringLiteral("三级")});
    RunScratchSql(QStringLiteral("update ndxtcs set mzzfxe = ?, zyzfxe = ?"), {1e9, 1e9});
    RunScratchSql(QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"),
                  {QStringLiteral("住院"), 1000});
    for (const auto& [bound, ratio] : {std::pair{5000, 0.8}, std::pair{20000, 0.9}})
        RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                      {QStringLiteral("住院"), bound, ratio});
    QSqlQuery p(Database::connection());
    p.prepare(QStringLiteral("insert into grxx (dwid, xm, xb, gmsfhm, rylb, cssj, gzsj, sfzf) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString names = QStringLiteral("张王李赵刘陈杨黄周吴");
    for (int i = 0; i < Persons; ++i) {
        p.addBindValue(1);
        p.addBindValue(names.at(i % 10) + QStringLiteral("%1").arg(i));
        p.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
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
    for (int i = 0; i < Items; ++i) {
        m.addBindValue(QStringLiteral("药品%1").arg(i));
        m.addBindValue(classes.at(i % 3));
        m.addBindValue(i % 3 == 1 ? 1500 : 0);
        m.addBindValue(100 + i % 50000);
        m.addBindValue(QStringLiteral("yp%1").arg(i));
        m.addBindValue(QStringLiteral("是"));
        m.exec();
    }
    // settled headers of both types over the year, 200 of them the target's general ones
    QSqlQuery v(Database::connection());
    v.prepare(QStringLiteral("insert into zyzz (ybnd, fylx, dwbh, grbh, xm, gl, yymc, rysj, ylfy, "
                             "bxfy, zfje, czy, sj, sfyjs, sfycx) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < vouchers; ++i) {
        const bool target = i % (vouchers / 200) == 0;
        const qint64 person = target ? Target : 1 + (qint64(i) * 7919) % Persons;
        const QString day =
            QDate(2026, 1, 1).addDays(i % 360).toString(QStringLiteral("yyyy-MM-dd"));
        v.addBindValue(Year);
        v.addBindValue(target || i % 3 ? General : QStringLiteral("门诊"));
        v.addBindValue(1);
        v.addBindValue(person);
        v.addBindValue(names.at(int(person % 10)));
        v.addBindValue(2000);
        v.addBindValue(QStringLiteral("市第一人民医院"));
        v.addBindValue(day);
        v.addBindValue(100000 + i % 5000);
        v.addBindValue(60000);
        v.addBindValue(20000 + i % 300);
        v.addBindValue(QStringLiteral("测"));
        v.addBindValue(day);
        v.addBindValue(QStringLiteral("是"));
        // every 50th cancelled, never the target's: its 200 count in its previous amount
        v.addBindValue(target || i % 50 ? No : Yes);
        v.exec();
    }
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

template <typename F> double ms(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Types the text into the box one character at a time and prints each keystroke's time next
// to the raw count of the rows the box then lists.
void typeInto(const char* what, QLineEdit* box, const QString& text, const QString& countSql,
              bool contains = true)
{
    std::printf("  %s:", what);
    for (const QChar c : text) {
        const double t = ms([&] {
            box->insert(QString(c));
            QApplication::processEvents();
        });
        std::printf(
            " '%s' %.1f ms (raw count %.1f ms);", qPrintable(box->text()), t,
            rawMs(countSql, {contains ? QStringLiteral("%") + box->text() + QStringLiteral("%")
                                      : QVariant(box->text().toLongLong())}));
    }
    std::printf("\n");
}

// A fresh installed database on the test server (scripts/pg-test-server.sh prints where);
// false after saying why.
bool openServerDatabase(ConnectionSettings& s)
{
    s.backend = Backend::Postgres;
    s.host = qEnvironmentVariable("QUENLO_TEST_PG_SOCKET");
    s.port = qEnvironmentVariableIntValue("QUENLO_TEST_PG_PORT");
    s.user = qEnvironmentVariable("QUENLO_TEST_PG_USER");
    s.database = QStringLiteral("quenlo_bench_vouchers");
    if (s.host.isEmpty()) {
        std::fprintf(stderr, "QUENLO_TEST_PG_SOCKET is not set (scripts/pg-test-server.sh start "
                             "DIR prints it)\n");
        return false;
    }
    QString why;
    if (!recreateServerDatabase(s, s.database))
        return false;
    if (!Database::open(s, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }
    try {
        DatabaseSetup::populate({QStringLiteral("测"), Year, QStringLiteral("pw")});
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return false;
    }
    return true;
}

// Milliseconds of a series of rounds: the median and the spread.
class Series
{
public:
    void add(double ms) { m_ms << ms; }
    double median() const
    {
        QList<double> v = m_ms;
        std::sort(v.begin(), v.end());
        const qsizetype n = v.size();
        return n == 0 ? 0 : n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
    }
    QByteArray text() const
    {
        if (m_ms.isEmpty())
            return "-";
        const auto [low, high] = std::minmax_element(m_ms.begin(), m_ms.end());
        return QByteArray::number(median(), 'f', 2) + " (" + QByteArray::number(*low, 'f', 2) +
               "-" + QByteArray::number(*high, 'f', 2) + ")";
    }

private:
    QList<double> m_ms;
};

// Enters a voucher of 50 lines for the target person and previews it; false after saying why.
bool enterVoucher(VoucherSession& s)
{
    const auto check = [](const char* step, const ServiceOutcome& o) {
        if (!o.ok)
            std::fprintf(stderr, "voucher, %s: %s\n", step, qPrintable(o.message));
        return o.ok;
    };
    if (!check("person", s.loadPerson(Target, General)) ||
        !check("header",
               s.saveHeader({QStringLiteral("市第一人民医院"), {}, {}, {}, QDate(2026, 12, 1)})))
        return false;
    for (int i = 1; i <= 50; ++i) {
        const auto item = VoucherSession::loadItem(i * 37);
        if (!item || !check("line", s.addLine(*item, item->dj.toText(), QStringLiteral("3"))))
            return false;
    }
    s.finishLines();
    return check("preview", s.runPreview());
}

// A settlement by statements prepared once on the raw connection, in one of three sizes.
class RawSettlement
{
public:
    enum class Size
    {
        Writes,    // the header, the accumulators and the log line
        WithLocks, // begun as a writer, the year read under lock, the person's row locked and
                   // the previous amount read again, then the writes
        Program    // besides, the open header locked and the lines summed, as the program does
    };

    RawSettlement(RawDatabase& raw, Backend backend) : m_raw(raw)
    {
        const bool sqlite = backend == Backend::Sqlite;
        m_begin = raw.prepare(QStringLiteral("begin"));
        m_beginWriting =
            raw.prepare(sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
        m_commit = raw.prepare(QStringLiteral("commit"));
        m_year = raw.prepare(sqlite ? QStringLiteral("select xtnd from gdxtcs")
                                    : QStringLiteral("select xtnd from gdxtcs for share"));
        m_headerLock = raw.prepare(
            sqlite ? QStringLiteral("update zyzz set sfyjs = sfyjs where lsh = ? and sfyjs = ? "
                                    "and sfycx = ?")
                   : QStringLiteral("select 1 from zyzz where lsh = ? and sfyjs = ? and sfycx = ? "
                                    "for no key update"));
        m_personLock = raw.prepare(
            sqlite ? QStringLiteral("update grxx set zylj = zylj where idbh = ?")
                   : QStringLiteral("select 1 from grxx where idbh = ? for no key update"));
        m_previous = raw.prepare(QStringLiteral(
            "select sum(zfje) from zyzz where sfycx = ? and grbh = ? and ybnd = ? and fylx = ?"));
        m_lines = raw.prepare(
            QStringLiteral("select sum(ylfy), sum(bxfy), sum(zffy), sum(ylzf), sum(zff), "
                           "count(*), max(zymxbh) from zymx where lsh = ?"));
        m_header = raw.prepare(QStringLiteral(
            "update zyzz set bxfy = ?, ylfy = ?, zfje = ?, zffy = ?, ylzf = ?, zff = ?, ywzf = ?, "
            "sfyjs = ?, sj = ? where lsh = ? and sfyjs = ? and sfycx = ? and ybnd = ?"));
        QStringList sets;
        for (const AccumulatorSet::Pair& p : m_set.pairs())
            sets << QStringLiteral("%1 = coalesce(%1, 0) + ?").arg(p.accumulator);
        m_accumulators = raw.prepare(QStringLiteral("update grxx set %1 where idbh = ?")
                                         .arg(sets.join(QStringLiteral(", "))));
        m_log = raw.prepare(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"));
    }

    bool prepared() const
    {
        for (const auto* st :
             {&m_begin, &m_beginWriting, &m_commit, &m_year, &m_headerLock, &m_personLock,
              &m_previous, &m_lines, &m_header, &m_accumulators, &m_log})
            if (!*st)
                return false;
        return true;
    }

    // The reads the program's loading and preview made just before it settles (the previous
    // amount, the lines), so that the raw connection settles with the same pages at hand.
    bool warm(const VoucherSession& s)
    {
        return m_previous->run({No, Target, Year, General}) == 1 &&
               m_lines->run({s.serialNumber()}) == 1;
    }

    // Settles the voucher `s` previewed, with its amounts; `beforeCommit` and `total` get the
    // milliseconds before the commit and with it. False after saying why (rolled back).
    bool settle(const VoucherSession& s, Size size, double* beforeCommit, double* total)
    {
        const VoucherAmounts& a = s.preview()->amounts;
        const qint64 lsh = s.serialNumber();
        QVariantList accumulated;
        for (const AccumulatorSet::Pair& p : m_set.pairs())
            accumulated << AccumulatorSet::amountOf(a, p.headerColumn).toStored();
        accumulated << Target;
        const QVariantList header{a.reimbursed.toStored(),
                                  a.medical.toStored(),
                                  a.selfPaid.toStored(),
                                  a.selfPaidCost.toStored(),
                                  a.categoryB.toStored(),
                                  a.ratioSelfPay.toStored(),
                                  s.person().previous.toStored(),
                                  Yes,
                                  Clock::todayText(),
                                  lsh,
                                  No,
                                  No,
                                  Year};
        const QVariantList log{
            OperatorContext::current().operatorName, Clock::nowText(),
            QStringLiteral("报销结算，职工姓名：%1,流水号：%2").arg(s.person().xm).arg(lsh)};

        QElapsedTimer t;
        t.start();
        bool ok = true;
        if (size == Size::Writes) {
            ok = m_begin->run() >= 0;
        } else {
            ok = m_beginWriting->run() >= 0 && m_year->run() == 1 &&
                 (size != Size::Program || m_headerLock->run({lsh, No, No}) == 1) &&
                 m_personLock->run({Target}) == 1 &&
                 m_previous->run({No, Target, Year, General}) == 1 &&
                 (size != Size::Program || m_lines->run({lsh}) == 1);
        }
        ok = ok && m_header->run(header) == 1 && m_accumulators->run(accumulated) == 1 &&
             m_log->run(log) == 1;
        *beforeCommit = double(t.nsecsElapsed()) / 1e6;
        ok = ok && m_commit->run() >= 0;
        *total = double(t.nsecsElapsed()) / 1e6;
        if (!ok) {
            std::fprintf(stderr, "raw settlement of voucher %lld failed\n", lsh);
            m_raw.exec(QStringLiteral("rollback"));
        }
        return ok;
    }

private:
    RawDatabase& m_raw;
    const AccumulatorSet m_set = AccumulatorSet::forExpenseType(General);
    std::unique_ptr<RawStatement> m_begin, m_beginWriting, m_commit, m_year, m_headerLock,
        m_personLock, m_previous, m_lines, m_header, m_accumulators, m_log;
};

// Settles `rounds` vouchers of 50 lines each way, in turns whose order moves on every round,
// after one untimed round; prints the medians and spreads. False after saying why.
bool compareSettlements(const ConnectionSettings& settings, int rounds)
{
    QString why;
    const std::unique_ptr<RawDatabase> raw = RawDatabase::open(settings, &why);
    if (!raw) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }
    const bool sqlite = settings.backend == Backend::Sqlite;
    // the program's connection syncs the log at every commit; so does this one
    if (sqlite && !raw->exec(QStringLiteral("pragma synchronous = full")))
        return false;
    RawSettlement rawSettlement(*raw, settings.backend);
    if (!rawSettlement.prepared())
        return false;

    // the target's vouchers in force: the rows the previous amount sums, one more each round
    const auto earlierVouchers = [] {
        return QueryScalar(QStringLiteral("select count(*) from zyzz where sfycx = ? and "
                                          "grbh = ? and ybnd = ? and fylx = ?"),
                           {No, Target, Year, General})
            .toLongLong();
    };
    const qint64 firstCount = earlierVouchers();
    constexpr int Ways = 4; // the program, then the three raw sizes
    Series total[Ways];
    Series beforeCommit[Ways];
    VoucherSession s;
    for (int round = -1; round < rounds; ++round) {
        for (int k = 0; k < Ways; ++k) {
            const int way = (round + 1 + k) % Ways;
            if (!enterVoucher(s))
                return false;
            double before = 0;
            double all = 0;
            if (way == 0) {
                ServiceOutcome o;
                all = elapsedMs([&] { o = s.settle(); });
                if (!o.ok) {
                    std::fprintf(stderr, "settlement failed: %s\n", qPrintable(o.message));
                    return false;
                }
            } else if (!rawSettlement.warm(s) ||
                       !rawSettlement.settle(s, RawSettlement::Size(way - 1), &before, &all)) {
                return false;
            }
            if (round >= 0) {
                total[way].add(all);
                beforeCommit[way].add(before);
            }
        }
    }
    std::printf("settling a voucher of 50 lines, %d rounds each way in turn (the previous amount "
                "summing %lld to %lld vouchers); ms, median (min-max):\n",
                rounds, firstCount, earlierVouchers());
    std::printf("  %-66s %-22s %s\n", "", "whole", "before the commit");
    const char* ways[] = {
        "program, VoucherSession::settle",
        "raw, the writes alone: begin; header, accumulators, log; commit",
        sqlite ? "raw, with the locks: begin immediate; year, person row, A0; writes"
               : "raw, with the locks: begin; year for share, person row, A0; writes",
        "raw, every statement of the program's (+ header lock, line sums)"};
    for (int way = 0; way < Ways; ++way)
        std::printf("  %-66s %-22s %s\n", ways[way], total[way].text().constData(),
                    way == 0 ? "-" : beforeCommit[way].text().constData());
    std::printf("  the locking adds %.2f ms to the raw settlement (difference of the medians), "
                "%.2f ms before the commit alone\n",
                total[2].median() - total[1].median(),
                beforeCommit[2].median() - beforeCommit[1].median());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int vouchers = 1000000;
    int rounds = 50;
    bool postgres = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--postgres")) {
            postgres = true;
        } else if (a == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = args.at(++i).toInt();
        } else {
            bool number = false;
            vouchers = a.toInt(&number);
            if (!number)
                vouchers = 0;
        }
    }
    if (vouchers < 200 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_vouchers [vouchers, at least 200] [--postgres] "
                             "[--rounds N]\n");
        return 2;
    }
    QTemporaryDir dir;
    ConnectionSettings settings;
    if (!postgres) {
        if (!openBenchDatabase(dir))
            return 1;
        settings.sqliteFile = dir.filePath(QStringLiteral("js.db"));
    } else if (!openServerDatabase(settings)) {
        return 1;
    }
    DataFolder::setCurrent(dir.path());
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    OperatorContext::current().currentYear = QStringLiteral("2026");
    OperatorContext::current().operatorName = QStringLiteral("测");
    std::printf("filling %d persons, %d items, %d voucher headers: %.0f ms\n", Persons, Items,
                vouchers, ms([&] { fill(vouchers); }));
    RunScratchSql(QStringLiteral("analyze"));

    VoucherSession s;
    double load = 0;
    for (int i = 0; i < 5; ++i)
        load += ms([&] { s.loadPerson(Target, QStringLiteral("住院")); });
    std::printf(
        "load a person with 200 earlier vouchers: %.2f ms (mean of 5); raw previous-amount "
        "sum %.2f ms, raw open-voucher lookup %.2f ms\n",
        load / 5,
        rawMs(QStringLiteral("select sum(zfje) from zyzz where sfycx = ? and grbh = ? and "
                             "ybnd = ? and fylx = ?"),
              {QStringLiteral("否"), Target, 2026, QStringLiteral("住院")}),
        rawMs(QStringLiteral("select lsh from zyzz where sfycx = ? and sfyjs = ? and "
                             "grbh = ? and ybnd = ? and fylx = ? limit 1"),
              {QStringLiteral("否"), QStringLiteral("否"), Target, 2026, QStringLiteral("住院")}));

    s.saveHeader({QStringLiteral("市第一人民医院"), {}, {}, {}, QDate(2026, 12, 1)});
    double lines = 0;
    for (int i = 1; i <= 50; ++i) {
        const auto item = VoucherSession::loadItem(i * 37);
        lines += ms([&] { s.addLine(*item, item->dj.toText(), QStringLiteral("3")); });
    }
    s.finishLines();
    const double preview = ms([&] { s.runPreview(); });
    const double settle = ms([&] {
        const ServiceOutcome o = s.settle();
        if (!o.ok)
            std::fprintf(stderr, "settlement failed: %s\n", qPrintable(o.message));
    });
    // the storage's own cost of a transaction that changes one row and commits
    const double commit = ms([&] {
        Transaction t;
        RunScratchSql(QStringLiteral("update grxx set zylj = zylj + 1 where idbh = ?"), {Target});
        t.commit();
    });
    RunScratchSql(QStringLiteral("update grxx set zylj = zylj - 1 where idbh = ?"), {Target});
    std::printf("voucher of 50 lines: add a line %.2f ms (mean), preview %.2f ms, settle %.2f ms "
                "(with its log line); raw sum of the lines %.2f ms, raw one-row transaction with "
                "its commit %.2f ms\n",
                lines / 50, preview, settle,
                rawMs(QStringLiteral("select sum(ylfy), sum(bxfy) from zymx where lsh = ?"),
                      {s.lastSettled()}),
                commit);

    {
        const VoucherSession::PersonSearch all =
            VoucherSession::findPersons(VoucherSession::SearchBy::Name, QString());
        TfrmSelectGr picker({all.query.sql, all.query.values});
        picker.show();
        QApplication::processEvents();
        auto* name = picker.findChild<QLineEdit*>(QStringLiteral("edtXm"));
        auto* number = picker.findChild<QLineEdit*>(QStringLiteral("edtBh"));
        std::printf("person picker on %d persons, each keystroke:\n", Persons);
        typeInto("by name", name, QStringLiteral("张1234"),
                 QStringLiteral("select count(*) from grxx where xm like ? escape '!'"));
        typeInto("by number", number, QStringLiteral("98765"),
                 QStringLiteral("select count(*) from grxx where idbh = ?"), false);
    }
    {
        TfrmSelectYlxm picker;
        picker.show();
        QApplication::processEvents();
        auto* pinyin = picker.findChild<QLineEdit*>(QStringLiteral("edtPybh"));
        auto* name = picker.findChild<QLineEdit*>(QStringLiteral("edtMc"));
        std::printf("item picker on %d items, each keystroke:\n", Items);
        typeInto("by pinyin", pinyin, QStringLiteral("yp1999"),
                 QStringLiteral("select count(*) from ylxm where pybh like ? escape '!'"));
        typeInto("by name", name, QStringLiteral("药品19"),
                 QStringLiteral("select count(*) from ylxm where mc like ? escape '!'"));
    }
    if (!compareSettlements(settings, rounds))
        return 1;
    Database::close();
    if (postgres)
        dropServerDatabase(settings, settings.database);
    return 0;
}
