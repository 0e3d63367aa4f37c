#include "base/Money.h"
#include "db/Database.h"
#include "support/CtlOperator.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// Clerks and the year-end at the same moment, each a quenloctl run on one demo data folder (its
// js.db, or the server database it was migrated to). Money moves whole or not at all: every
// person's accumulators are the sums of their vouchers in force of the current year, every
// archived year holds what that year's vouchers gave, nothing goes negative, verify is clean,
// and no run fails on a lock.
class TestConcurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void yearEndMeetsAClerk_data();
    void yearEndMeetsAClerk();
    void randomMixStaysExact();
    void killedClaimIsWholeOrNothing();
    void refusedClaimLeavesLinesAlone_data();
    void refusedClaimLeavesLinesAlone();
    void claimsAtOnceOpenOneVoucher_data();
    void claimsAtOnceOpenOneVoucher();
    void claimsAtOnceSettleInTurn_data();
    void claimsAtOnceSettleInTurn();
    void hundredOperationsNeverLock();
};

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");
const QString ExpenseDate = QStringLiteral("2026-11-02");

struct Person
{
    qint64 id = 0;    // grxx.idbh, what an outpatient claim names
    QString idNumber; // gmsfhm, what a general claim names
};

// One quenloctl run that has ended; code -1 when it did not end by itself.
struct Run
{
    int code = -1;
    QString out, err;
    QString text() const { return QStringLiteral("exit %1: %2%3").arg(code).arg(err, out); }
};

std::unique_ptr<QProcess> launch(const QString& folder, const QStringList& args,
                                 bool killed = false)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = operatorEnvironment(QStringLiteral("demo"));
    if (killed) {
        // a kill that falls into LeakSanitizer's check at exit (sanitizer build) is no leak
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    }
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
             QStringList{QStringLiteral("--data-dir"), folder} + args);
    return p;
}

Run finish(QProcess& p)
{
    p.waitForFinished(300000);
    Run r;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit)
        r.code = p.exitCode();
    return r;
}

Run ctl(const QString& folder, const QStringList& args)
{
    return finish(*launch(folder, args));
}

qint64 serialOf(const Run& r)
{
    return QJsonDocument::fromJson(r.out.toUtf8())
        .object()
        .value(QStringLiteral("lsh"))
        .toInteger();
}

// SQLite's own word for a write lock it waited for in vain, and ours.
bool isLockFailure(const QString& err)
{
    return err.contains(QStringLiteral("database is locked"), Qt::CaseInsensitive) ||
           err.contains(QStringLiteral("另一个程序正在写入数据库"));
}

// What an operation says when another clerk or the year-end came first: it moved nothing.
bool isRefusal(const QString& err)
{
    static const QRegularExpression marks(
        QStringLiteral("属于 \\d+ 年度|请重新查询|请重新进行报销预览|已在别处被修改"));
    return marks.match(err).hasMatch();
}

int currentYear()
{
    return QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
}

// The twelve accumulators of a person: the inpatient set, then the outpatient set, each in the
// order of the header amounts bxfy, ylfy, zffy, ylzf, zff, zfje that go into it.
const QStringList AccumulatorColumns = {
    QStringLiteral("zylj"),     QStringLiteral("zyylfylj"), QStringLiteral("zyzffylj"),
    QStringLiteral("zyylzflj"), QStringLiteral("zyzffy"),   QStringLiteral("zyzfje"),
    QStringLiteral("mzlj"),     QStringLiteral("mzylfylj"), QStringLiteral("mzzffylj"),
    QStringLiteral("mzylzflj"), QStringLiteral("mzzffy"),   QStringLiteral("mzzfje")};
using Sums = std::array<Money, 12>;
using SumsByPerson = QHash<qint64, Sums>;

QString text(const Sums& s)
{
    QStringList parts;
    for (int i = 0; i < 12; ++i)
        parts << AccumulatorColumns.at(i) + u'=' + s.at(i).toText();
    return parts.join(u' ');
}

Sums combined(Sums a, const Sums& b, int sign = 1)
{
    for (int i = 0; i < 12; ++i)
        a[i] += sign > 0 ? b.at(i) : -b.at(i);
    return a;
}

// What a voucher adds to its person: a general voucher of a type containing 住院 to the
// inpatient set, of any other type to the outpatient set; an outpatient voucher to the
// outpatient set except mzzfje. `q` holds bxfy, ylfy, zffy, ylzf, zff[, zfje] from `first`.
Sums voucherSums(const QSqlQuery& q, int first, bool outpatient, const QString& type)
{
    Sums s{};
    const int base = !outpatient && type.contains(QStringLiteral("住院")) ? 0 : 6;
    for (int i = 0; i < (outpatient ? 5 : 6); ++i)
        s[base + i] = Money::fromStored(q.value(first + i));
    return s;
}

// Per person, what the settled vouchers in force of `year` give.
SumsByPerson inForce(int year)
{
    SumsByPerson out;
    QSqlQuery g = OpenQuerySql(
        QStringLiteral("select grbh, fylx, bxfy, ylfy, zffy, ylzf, zff, zfje from zyzz where "
                       "sfyjs = ? and sfycx = ? and ybnd = ?"),
        {Yes, No, year});
    while (g.next()) {
        Sums& s = out[g.value(0).toLongLong()];
        s = combined(s, voucherSums(g, 2, false, g.value(1).toString()));
    }
    QSqlQuery m = OpenQuerySql(QStringLiteral("select grbh, bxfy, ylfy, zffy, ylzf, zff from mzzz "
                                              "where sfyjs = ? and sfycx = ? and ybnd = ?"),
                               {Yes, No, year});
    while (m.next()) {
        Sums& s = out[m.value(0).toLongLong()];
        s = combined(s, voucherSums(m, 1, true, QString()));
    }
    return out;
}

// The stored accumulators per person: grxx, or the archive of `archivedYear`.
SumsByPerson stored(int archivedYear = 0)
{
    const QString columns = AccumulatorColumns.join(QStringLiteral(", "));
    QSqlQuery q =
        archivedYear == 0
            ? OpenQuerySql(QStringLiteral("select idbh, %1 from grxx").arg(columns))
            : OpenQuerySql(
                  QStringLiteral("select idbh, %1 from grxx_bak where xtnd = ?").arg(columns),
                  {archivedYear});
    SumsByPerson out;
    while (q.next()) {
        Sums s{};
        for (int i = 0; i < 12; ++i)
            s[i] = Money::fromStored(q.value(1 + i));
        out.insert(q.value(0).toLongLong(), s);
    }
    return out;
}

// What one voucher adds to its person's accumulators, as it stands.
Sums sumsOfVoucher(qint64 lsh, bool outpatient)
{
    QSqlQuery q = outpatient ? OpenQuerySql(QStringLiteral("select bxfy, ylfy, zffy, ylzf, zff "
                                                           "from mzzz where lsh = ?"),
                                            {lsh})
                             : OpenQuerySql(QStringLiteral("select bxfy, ylfy, zffy, ylzf, zff, "
                                                           "zfje, fylx from zyzz where lsh = ?"),
                                            {lsh});
    if (!q.next())
        return {};
    return voucherSums(q, 0, outpatient, outpatient ? QString() : q.value(6).toString());
}

// Everything wrong with the folder's money, one line each; empty when all holds.
QStringList moneyProblems(const QString& folder)
{
    QStringList problems;
    const Run verify = ctl(folder, {QStringLiteral("verify")});
    if (verify.code != 0 || !verify.out.isEmpty() || !verify.err.isEmpty())
        problems << QStringLiteral("verify: ") + verify.text();

    auto compare = [&](const QString& what, const SumsByPerson& have, SumsByPerson want) {
        for (auto it = have.cbegin(); it != have.cend(); ++it) {
            const Sums expected = want.take(it.key());
            if (it.value() != expected)
                problems << QStringLiteral("%1 person %2 holds %3; its vouchers give %4")
                                .arg(what)
                                .arg(it.key())
                                .arg(text(it.value()), text(expected));
        }
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            problems << QStringLiteral("%1 has no row of person %2, whose vouchers give %3")
                            .arg(what)
                            .arg(it.key())
                            .arg(text(it.value()));
    };
    const int year = currentYear();
    compare(QStringLiteral("grxx"), stored(), inForce(year));
    QList<int> archived;
    QSqlQuery a = OpenQuerySql(QStringLiteral("select distinct xtnd from grxx_bak"));
    while (a.next())
        archived << a.value(0).toInt();
    for (const int y : archived)
        compare(QStringLiteral("grxx_bak %1").arg(y), stored(y), inForce(y));
    QSqlQuery y = OpenQuerySql(QStringLiteral("select ybnd from zyzz where sfyjs = ? and sfycx = ? "
                                              "union select ybnd from mzzz where sfyjs = ? and "
                                              "sfycx = ?"),
                               {Yes, No, Yes, No});
    while (y.next()) {
        const int voucherYear = y.value(0).toInt();
        if (voucherYear > year || (voucherYear < year && !archived.contains(voucherYear)))
            problems << QStringLiteral("vouchers of %1 are in force; the current year is %2")
                            .arg(voucherYear)
                            .arg(year);
    }

    QStringList below;
    for (const QString& c : AccumulatorColumns)
        below << c + QStringLiteral(" < 0");
    const QString anyBelow = below.join(QStringLiteral(" or "));
    for (const QString& sql :
         {QStringLiteral("select count(*) from grxx where ") + anyBelow,
          QStringLiteral("select count(*) from grxx_bak where ") + anyBelow,
          QStringLiteral("select count(*) from zyzz where bxfy < 0 or ylfy < 0 or zffy < 0 or "
                         "ylzf < 0 or zff < 0 or zfje < 0"),
          QStringLiteral("select count(*) from mzzz where bxfy < 0 or ylfy < 0 or zffy < 0 or "
                         "ylzf < 0 or zff < 0")})
        if (const int n = QueryScalar(sql).toInt(); n != 0)
            problems << QStringLiteral("%1 rows below zero: %2").arg(n).arg(sql);
    return problems;
}

// The lines of a voucher, one text per line with its number and amounts.
QStringList linesOf(qint64 lsh, bool outpatient)
{
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select %1, xmmc, dj, sl, ylfy, bxfy, zffy, ylzf, zff "
                                    "from %2 where lsh = ? order by %1")
                         .arg(outpatient ? QStringLiteral("mzmxbh") : QStringLiteral("zymxbh"),
                              outpatient ? QStringLiteral("mzmx") : QStringLiteral("zymx")),
                     {lsh});
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i).toString();
        out << row.join(u'|');
    }
    return out;
}

// Sessions of other programs on the test's server database waiting for a lock.
int lockWaits()
{
    QueryScalar(QStringLiteral("select pg_stat_clear_snapshot()"));
    return QueryScalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                      "current_database() and pid <> pg_backend_pid() and "
                                      "backend_type = ? and wait_event_type = ?"),
                       {QStringLiteral("client backend"), QStringLiteral("Lock")})
        .toInt();
}

// A demo data folder on the backend under test, with the outpatient ratio set and the next
// year's parameters in place for a year-end; the test's own connection is open on its
// database.
class DemoFolder
{
public:
    bool start(QString* reason);
    Backend backend() const { return m_backend; }
    const QString& path() const { return m_path; }
    const QStringList& items() const { return m_items; }

    // Persons who may claim and have no voucher yet.
    QList<Person> freshPersons(int count) const;
    // Arguments of a claim: a general voucher of `type` (门诊, 住院), or an outpatient one when
    // `type` is empty.
    QStringList claim(const Person& p, const QString& type, const QStringList& lines,
                      bool settle) const;
    // The highest serial number of the general or outpatient vouchers.
    qint64 lastSerial(bool outpatient) const;

    // Holds a lock from the test's own connection until release(): on the server the rows of
    // `lockSql` (a select … for update), on SQLite the write lock itself.
    void hold(const QString& lockSql, const QVariantList& values);
    void release() { Database::rollback(); }
    // Waits until `processes` all wait for a lock (on the server: as many sessions waiting; on
    // SQLite, where a waiting writer does not show, a moment per process). False with the
    // reason when one of them ended instead.
    bool waitUntilWaiting(const QList<QProcess*>& processes, QString* why) const;
    // Waits until no other program's session is left on the server database (a killed
    // program's server side has ended its transaction).
    bool waitUntilAlone() const;

private:
    Backend m_backend = Backend::Sqlite;
    QTemporaryDir m_dir;
    TestDatabase m_server; // the server database, on postgres
    QString m_path;
    QString m_hospital;
    QStringList m_items;
};

bool DemoFolder::start(QString* reason)
{
    m_backend = TestDatabase::requestedBackend();
    m_path = m_dir.filePath(QStringLiteral("demo"));
    ConnectionSettings settings;
    settings.sqliteFile = m_path + QStringLiteral("/js.db");
    if (m_backend == Backend::Postgres) {
        if (!m_server.start(reason))
            return false;
        Database::close();
        settings = m_server.settings();
    }
    Run r = ctl(m_path, {QStringLiteral("demo")});
    if (r.code != 0) {
        *reason = QStringLiteral("demo: ") + r.text();
        return false;
    }
    if (m_backend == Backend::Postgres) {
        r = ctl(m_path, {"migrate", "--to-postgres", "--server", settings.host, "--port",
                         QString::number(settings.port), "--user", settings.user, "--database",
                         settings.database});
        if (r.code != 0) {
            *reason = QStringLiteral("migrate: ") + r.text();
            return false;
        }
    }
    if (!Database::open(settings, reason))
        return false;
    const int year = currentYear();
    RunScratchSql(QStringLiteral("update ndxtcs set mzbl = ? where xtnd = ?"), {0.8, year});
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe, mzbl) select xtnd + 1, "
                                 "mzzfxe, zyzfxe, mzbl from ndxtcs where xtnd = ?"),
                  {year});
    m_hospital = QueryScalar(QStringLiteral("select mc from ddyljg order by bh")).toString();
    QSqlQuery q = OpenQuerySql(QStringLiteral("select bh from ylxm where dj > 0 order by bh"));
    while (q.next())
        m_items << q.value(0).toString();
    if (m_hospital.isEmpty() || m_items.isEmpty()) {
        *reason = QStringLiteral("the demo data has no hospital or no priced item");
        return false;
    }
    return true;
}

QList<Person> DemoFolder::freshPersons(int count) const
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select idbh, gmsfhm from grxx g where coalesce(sfzf, '') <> ? and "
                       "length(gzsj) >= 4 and length(gmsfhm) > 0 and 1 = (select count(*) from "
                       "grxx o where o.gmsfhm = g.gmsfhm) and not exists (select 1 from zyzz z "
                       "where z.grbh = g.idbh) and not exists (select 1 from mzzz m where "
                       "m.grbh = g.idbh) order by idbh"),
        {Yes});
    QList<Person> out;
    while (out.size() < count && q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QStringList DemoFolder::claim(const Person& p, const QString& type, const QStringList& lines,
                              bool settle) const
{
    QStringList args{QStringLiteral("claim")};
    if (type.isEmpty())
        args << QStringLiteral("--outpatient") << QStringLiteral("--person")
             << QString::number(p.id);
    else
        args << QStringLiteral("--person") << p.idNumber << QStringLiteral("--type") << type;
    args << QStringLiteral("--hospital") << m_hospital << QStringLiteral("--date") << ExpenseDate;
    for (const QString& line : lines)
        args << QStringLiteral("--line") << line;
    if (settle)
        args << QStringLiteral("--settle");
    // the races repeat one bill of a person on purpose
    return args << QStringLiteral("--allow-duplicate");
}

qint64 DemoFolder::lastSerial(bool outpatient) const
{
    return QueryScalar(outpatient ? QStringLiteral("select coalesce(max(lsh), 0) from mzzz")
                                  : QStringLiteral("select coalesce(max(lsh), 0) from zyzz"))
        .toLongLong();
}

void DemoFolder::hold(const QString& lockSql, const QVariantList& values)
{
    // SQLite: a write transaction begins by taking the write lock
    Database::beginTransaction();
    if (m_backend == Backend::Postgres)
        OpenQuerySql(lockSql, values).finish();
}

bool DemoFolder::waitUntilWaiting(const QList<QProcess*>& processes, QString* why) const
{
    auto ended = [&] {
        for (QProcess* p : processes)
            if (p->state() == QProcess::NotRunning) {
                *why = QStringLiteral("%1 ended instead of waiting: %2")
                           .arg(p->arguments().mid(2).join(u' '), finish(*p).text());
                return true;
            }
        return false;
    };
    if (m_backend == Backend::Sqlite) {
        QTest::qWait(500 * int(processes.size()));
        return !ended();
    }
    QElapsedTimer waited;
    waited.start();
    while (lockWaits() < processes.size()) {
        if (ended())
            return false;
        if (waited.elapsed() > 120000) {
            *why = QStringLiteral("no lock wait seen");
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

bool DemoFolder::waitUntilAlone() const
{
    if (m_backend != Backend::Postgres)
        return true;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        QueryScalar(QStringLiteral("select pg_stat_clear_snapshot()"));
        if (QueryScalar(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                       "current_database() and pid <> pg_backend_pid() and "
                                       "backend_type = ?"),
                        {QStringLiteral("client backend")})
                .toInt() == 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Streams of quenloctl runs at once on the same few persons. Each stream runs its operations one
// after another, chosen by its own seeded generator: settling general vouchers of both types
// and outpatient ones, cancelling and restoring vouchers any stream made, checking the
// database. With a year-end, one runs once half of the operations have ended.
class Mix : public QObject
{
public:
    struct Plan
    {
        int streams = 4;
        int perStream = 25;
        quint32 seed = 1;
        bool yearEnd = false;
    };
    struct Tally
    {
        int run = 0;
        int refused = 0;
        QStringList wrong; // ended otherwise: crashed, a database error, a verify that found faults
        QStringList locked; // a run that met the write lock and gave up
        Run yearEnd;
    };

    Mix(const DemoFolder& folder, QList<Person> persons, const Plan& plan)
        : m_folder(folder), m_persons(std::move(persons)), m_plan(plan)
    {
        for (int i = 0; i < plan.streams; ++i) {
            auto s = std::make_unique<Stream>();
            s->random.seed(plan.seed * 1000 + quint32(i));
            m_streams.push_back(std::move(s));
        }
    }
    void start()
    {
        for (int i = 0; i < m_plan.streams; ++i)
            next(i);
    }
    bool finished() const
    {
        return m_ended == m_plan.streams * m_plan.perStream && (!m_plan.yearEnd || m_yearEndOver);
    }
    const Tally& tally() const { return m_tally; }

private:
    enum class Op
    {
        Claim,
        Cancel,
        Restore,
        Verify
    };
    struct Voucher
    {
        qint64 lsh = 0;
        bool outpatient = false;
        bool cancelled = false;
        bool closed = false; // of a year closed since: refused for good
    };
    struct Stream
    {
        QRandomGenerator random;
        int done = 0;
        std::unique_ptr<QProcess> process;
        Op op = Op::Claim;
        int voucher = -1;
        QStringList args;
    };

    // A voucher of the pool in the state asked for, or -1.
    int pick(Stream& s, bool cancelled)
    {
        QList<int> candidates;
        for (int i = 0; i < m_pool.size(); ++i)
            if (!m_pool.at(i).closed && m_pool.at(i).cancelled == cancelled)
                candidates << i;
        return candidates.isEmpty() ? -1 : candidates.at(int(s.random.bounded(candidates.size())));
    }

    QStringList claimArgs(Stream& s)
    {
        static const QStringList types = {QStringLiteral("门诊"), QStringLiteral("住院"),
                                          QString()};
        const QString type = types.at(int(s.random.bounded(3)));
        const Person& p = m_persons.at(int(s.random.bounded(m_persons.size())));
        QStringList lines;
        for (int n = 1 + int(s.random.bounded(3)); n > 0; --n)
            lines << QStringLiteral("%1:%2:%3.%4")
                         .arg(m_folder.items().at(int(s.random.bounded(m_folder.items().size()))))
                         .arg(1 + s.random.bounded(3))
                         .arg(1 + s.random.bounded(400))
                         .arg(s.random.bounded(100), 2, 10, QLatin1Char('0'));
        return m_folder.claim(p, type, lines, true);
    }

    void next(int index)
    {
        Stream& s = *m_streams.at(size_t(index));
        if (s.done == m_plan.perStream)
            return;
        const quint32 roll = s.random.bounded(10);
        s.op = Op::Claim;
        s.voucher = -1;
        if (roll < 2 && (s.voucher = pick(s, false)) >= 0)
            s.op = Op::Cancel;
        else if (roll >= 2 && roll < 4 && (s.voucher = pick(s, true)) >= 0)
            s.op = Op::Restore;
        else if (roll == 4)
            s.op = Op::Verify;
        switch (s.op) {
        case Op::Claim:
            s.args = claimArgs(s);
            break;
        case Op::Cancel:
        case Op::Restore: {
            const Voucher& v = m_pool.at(s.voucher);
            s.args = {s.op == Op::Cancel ? QStringLiteral("cancel") : QStringLiteral("restore"),
                      QString::number(v.lsh), QStringLiteral("--yes")};
            if (v.outpatient)
                s.args << QStringLiteral("--outpatient");
            break;
        }
        case Op::Verify:
            s.args = {QStringLiteral("verify")};
            break;
        }
        s.process = launch(m_folder.path(), s.args);
        connect(s.process.get(), &QProcess::finished, this, [this, index] { ended(index); });
        connect(s.process.get(), &QProcess::errorOccurred, this,
                [this, index](QProcess::ProcessError e) {
                    if (e == QProcess::FailedToStart)
                        ended(index);
                });
    }

    void ended(int index)
    {
        Stream& s = *m_streams.at(size_t(index));
        const Run r = finish(*s.process);
        const QString line = s.args.join(u' ') + QStringLiteral(": ") + r.text();
        ++m_tally.run;
        if (isLockFailure(r.err))
            m_tally.locked << line;
        if (r.code == 0) {
            if (s.op == Op::Claim) {
                const qint64 lsh = serialOf(r);
                if (lsh <= 0)
                    m_tally.wrong << line;
                else
                    m_pool.append({lsh, s.args.contains(QStringLiteral("--outpatient"))});
            } else if (s.op == Op::Verify) {
                if (!r.out.isEmpty())
                    m_tally.wrong << line;
            } else {
                m_pool[s.voucher].cancelled = s.op == Op::Cancel;
            }
        } else if (r.code == 1 && s.op != Op::Verify && isRefusal(r.err)) {
            ++m_tally.refused;
            if (s.voucher >= 0) {
                Voucher& v = m_pool[s.voucher];
                if (r.err.contains(QStringLiteral(" 年度")))
                    v.closed = true;
                else if (r.err.contains(QStringLiteral("已被撤销")))
                    v.cancelled = true;
                else if (r.err.contains(QStringLiteral("已不在撤销状态")))
                    v.cancelled = false;
            }
        } else {
            m_tally.wrong << line;
        }
        ++s.done;
        ++m_ended;
        if (m_plan.yearEnd && !m_yearEnd && m_ended * 2 >= m_plan.streams * m_plan.perStream) {
            m_yearEnd =
                launch(m_folder.path(), {QStringLiteral("year-end"), QStringLiteral("--yes")});
            connect(m_yearEnd.get(), &QProcess::finished, this, [this] {
                m_tally.yearEnd = finish(*m_yearEnd);
                m_yearEndOver = true;
            });
        }
        // the process is replaced once its signal has returned
        QMetaObject::invokeMethod(
            this, [this, index] { next(index); }, Qt::QueuedConnection);
    }

    const DemoFolder& m_folder;
    QList<Person> m_persons;
    Plan m_plan;
    std::vector<std::unique_ptr<Stream>> m_streams;
    QList<Voucher> m_pool;
    int m_ended = 0;
    std::unique_ptr<QProcess> m_yearEnd;
    bool m_yearEndOver = false;
    Tally m_tally;
};

const char* backendName(Backend b)
{
    return b == Backend::Postgres ? "postgres" : "sqlite";
}
} // namespace

// In a test function: a fresh demo folder, or a skip (postgres not configured) or failure.
#define QUENLO_DEMO_FOLDER(f)                                                                      \
    DemoFolder f;                                                                                  \
    do {                                                                                           \
        QString reason_;                                                                           \
        if (!f.start(&reason_)) {                                                                  \
            if (reason_.startsWith(QLatin1String("no PostgreSQL test server")))                    \
                QSKIP(qPrintable(reason_));                                                        \
            QFAIL(qPrintable(reason_));                                                            \
        }                                                                                          \
    } while (0)

void TestConcurrency::yearEndMeetsAClerk_data()
{
    QTest::addColumn<QString>("operation"); // restore, claim (settled), cancel
    QTest::addColumn<bool>("outpatient");
    QTest::addColumn<bool>("clerkFirst"); // on the server: who reaches the lock first
    for (const char* operation : {"restore", "claim", "cancel"})
        for (const bool outpatient : {false, true})
            for (const bool clerkFirst : {true, false})
                QTest::addRow("%s %s, %s first", operation, outpatient ? "outpatient" : "general",
                              clerkFirst ? "clerk" : "year-end")
                    << QString::fromLatin1(operation) << outpatient << clerkFirst;
}

// The person's row is held from a second connection while the clerk's operation for that
// person and the year-end both start and wait; then it is let go. The operation happens
// wholly in the old year, and its amounts are in that year's archive, or it is refused and
// moved nothing (an outpatient claim settles wholly into the new year instead). On the server
// the order is the one asked for; on SQLite either may come first.
void TestConcurrency::yearEndMeetsAClerk()
{
    QFETCH(QString, operation);
    QFETCH(bool, outpatient);
    QFETCH(bool, clerkFirst);
    QUENLO_DEMO_FOLDER(f);
    const Person p = f.freshPersons(1).value(0);
    QVERIFY(p.id > 0);
    const QString type = outpatient ? QString() : QStringLiteral("住院");
    const QStringList kind =
        outpatient ? QStringList{QStringLiteral("--outpatient")} : QStringList{};
    const QStringList lines = {f.items().at(0) + QStringLiteral(":2:125.40"),
                               f.items().last() + QStringLiteral(":1")};
    const int year = currentYear();

    qint64 lsh = 0;
    if (operation != QLatin1String("claim")) {
        const Run settled = ctl(f.path(), f.claim(p, type, lines, true));
        QVERIFY2(settled.code == 0, qPrintable(settled.text()));
        lsh = serialOf(settled);
        if (operation == QLatin1String("restore")) {
            const Run cancelled =
                ctl(f.path(), QStringList{"cancel", QString::number(lsh), "--yes"} + kind);
            QVERIFY2(cancelled.code == 0, qPrintable(cancelled.text()));
        }
    }
    const Sums before = stored().value(p.id);
    const qint64 last = f.lastSerial(outpatient);
    const QStringList clerkArgs =
        lsh == 0 ? f.claim(p, type, lines, true)
                 : QStringList{operation, QString::number(lsh), QStringLiteral("--yes")} + kind;
    const QStringList yearEndArgs = {QStringLiteral("year-end"), QStringLiteral("--yes")};

    f.hold(QStringLiteral("select idbh from grxx where idbh = ? for update"), {p.id});
    QString why;
    auto first = launch(f.path(), clerkFirst ? clerkArgs : yearEndArgs);
    const bool firstWaits = f.waitUntilWaiting({first.get()}, &why);
    auto second = launch(f.path(), clerkFirst ? yearEndArgs : clerkArgs);
    const bool bothWait = firstWaits && f.waitUntilWaiting({first.get(), second.get()}, &why);
    f.release();
    const Run clerk = finish(clerkFirst ? *first : *second);
    const Run yearEnd = finish(clerkFirst ? *second : *first);
    QVERIFY2(bothWait, qPrintable(why));
    QVERIFY2(yearEnd.code == 0, qPrintable(yearEnd.text()));
    QCOMPARE(currentYear(), year + 1);
    QVERIFY2(!isLockFailure(clerk.err), qPrintable(clerk.text()));

    // what the operation moved, and into which year
    const QString table = outpatient ? QStringLiteral("mzzz") : QStringLiteral("zyzz");
    if (operation == QLatin1String("claim")) {
        const QString lineTable = outpatient ? QStringLiteral("mzmx") : QStringLiteral("zymx");
        const int headers =
            QueryScalar(QStringLiteral("select count(*) from %1 where lsh > ?").arg(table), {last})
                .toInt();
        const int lineRows =
            QueryScalar(QStringLiteral("select count(*) from %1 where lsh > ?").arg(lineTable),
                        {last})
                .toInt();
        if (clerk.code == 0) {
            lsh = serialOf(clerk);
            QCOMPARE(headers, 1);
            QCOMPARE(lineRows, lines.size());
            QCOMPARE(linesOf(lsh, outpatient).size(), lines.size());
            QCOMPARE(
                QueryScalar(QStringLiteral("select sfyjs from %1 where lsh = ?").arg(table), {lsh})
                    .toString(),
                Yes);
        } else {
            QCOMPARE(headers, 0);
            QCOMPARE(lineRows, 0);
        }
    }
    const Sums moved = lsh ? sumsOfVoucher(lsh, outpatient) : Sums{};
    const int sign = operation == QLatin1String("cancel") ? -1 : 1;
    QString outcome;
    if (clerk.code == 0) {
        const int voucherYear =
            QueryScalar(QStringLiteral("select ybnd from %1 where lsh = ?").arg(table), {lsh})
                .toInt();
        QVERIFY2(voucherYear == year ||
                     (outpatient && operation == QLatin1String("claim") && voucherYear == year + 1),
                 qPrintable(QStringLiteral("voucher of %1: ").arg(voucherYear) + clerk.text()));
        const bool oldYear = voucherYear == year;
        outcome = QStringLiteral("done in %1").arg(voucherYear);
        if (f.backend() == Backend::Postgres)
            QCOMPARE(oldYear, clerkFirst);
        QCOMPARE(text(stored(year).value(p.id)),
                 text(oldYear ? combined(before, moved, sign) : before));
        QCOMPARE(text(stored().value(p.id)), text(oldYear ? Sums{} : moved));
    } else {
        QVERIFY2(clerk.code == 1 && clerk.err.contains(QStringLiteral("属于 %1 年度").arg(year)),
                 qPrintable(clerk.text()));
        QVERIFY2(!(outpatient && operation == QLatin1String("claim")),
                 "an outpatient claim settles into whichever year is current");
        outcome = QStringLiteral("refused");
        if (f.backend() == Backend::Postgres)
            QVERIFY(!clerkFirst);
        QCOMPARE(text(stored(year).value(p.id)), text(before));
        QCOMPARE(text(stored().value(p.id)), text(Sums{}));
    }
    // a cancellation that ran leaves the voucher cancelled, a restoration in force; a refused
    // one leaves it as it was
    if (operation != QLatin1String("claim"))
        QCOMPARE(QueryScalar(QStringLiteral("select sfycx from %1 where lsh = ?").arg(table), {lsh})
                     .toString(),
                 (operation == QLatin1String("cancel")) == (clerk.code == 0) ? Yes : No);
    qInfo("%s: %s", backendName(f.backend()), qPrintable(outcome));
    const QStringList problems = moneyProblems(f.path());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Four streams settle, cancel and restore for the same three persons while a year-end runs in
// the middle; every run ends done or refused, never on a lock, and the money stays exact.
void TestConcurrency::randomMixStaysExact()
{
    QUENLO_DEMO_FOLDER(f);
    const QList<Person> persons = f.freshPersons(3);
    QCOMPARE(persons.size(), 3);
    const int year = currentYear();
    Mix mix(f, persons, {4, 25, 20261213, true});
    mix.start();
    QTRY_VERIFY_WITH_TIMEOUT(mix.finished(), 600000);
    const Mix::Tally& t = mix.tally();
    qInfo("%s: %d operations run, %d refused, %d wrong; year-end %s", backendName(f.backend()),
          t.run, t.refused, int(t.wrong.size()), qPrintable(t.yearEnd.text().simplified()));
    QVERIFY2(t.locked.isEmpty(), qPrintable(t.locked.join(u'\n')));
    QVERIFY2(t.wrong.isEmpty(), qPrintable(t.wrong.join(u'\n')));
    QVERIFY2(t.yearEnd.code == 0, qPrintable(t.yearEnd.text()));
    QCOMPARE(currentYear(), year + 1);
    // every claim settled in its own transaction: no voucher is left open
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz where sfyjs = ?"), {No}).toInt(),
             0);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from mzzz where sfyjs = ?"), {No}).toInt(),
             0);
    const QStringList problems = moneyProblems(f.path());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// A 50-line settled claim killed at fixed fractions of the time one run takes leaves no trace
// of itself or the whole settled voucher; run again, it gives the figures of a clean run.
void TestConcurrency::killedClaimIsWholeOrNothing()
{
    constexpr int Lines = 50;
    constexpr int Kills = 8;
    QUENLO_DEMO_FOLDER(f);
    const Person p = f.freshPersons(1).value(0);
    QVERIFY(p.id > 0);
    QStringList lines;
    for (int i = 0; i < Lines; ++i)
        lines << QStringLiteral("%1:%2").arg(f.items().at(i % f.items().size())).arg(1 + i % 3);
    const QStringList claim = f.claim(p, QStringLiteral("住院"), lines, true);
    // the voucher's figures and its lines (numbered 1 to 50), its serial number aside
    auto figures = [](qint64 lsh) {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select ybnd, ywzf, ylfy, bxfy, zffy, ylzf, zff, "
                                                  "zfje, sfyjs, sfycx from zyzz where lsh = ?"),
                                   {lsh});
        QStringList out;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i).toString();
        return out + linesOf(lsh, false);
    };
    // The vouchers of the person made since `last`, cancelled ones aside.
    auto madeSince = [&](qint64 last) {
        QList<qint64> out;
        QSqlQuery q = OpenQuerySql(QStringLiteral("select lsh from zyzz where lsh > ? and grbh = ? "
                                                  "and sfycx = ? order by lsh"),
                                   {last, p.id, No});
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    };

    // one clean run, timed; cancelled again, it leaves the person as before for the next run
    QElapsedTimer timer;
    timer.start();
    const Run clean = ctl(f.path(), claim);
    const qint64 duration = timer.elapsed();
    QVERIFY2(clean.code == 0, qPrintable(clean.text()));
    const qint64 cleanLsh = serialOf(clean);
    const QStringList cleanFigures = figures(cleanLsh);
    QCOMPARE(linesOf(cleanLsh, false).size(), Lines);
    QVERIFY(Money::fromStored(QueryScalar(QStringLiteral("select bxfy from zyzz where lsh = ?"),
                                          {cleanLsh})) > Money());
    auto cancel = [&](qint64 lsh) {
        return ctl(f.path(),
                   {QStringLiteral("cancel"), QString::number(lsh), QStringLiteral("--yes")});
    };
    const Run cancelled = cancel(cleanLsh);
    QVERIFY2(cancelled.code == 0, qPrintable(cancelled.text()));

    int whole = 0, nothing = 0;
    for (int i = 0; i < Kills; ++i) {
        const qint64 at = duration * i / (Kills - 1);
        const QString moment =
            QStringLiteral("kill %1 at %2 of %3 ms").arg(i + 1).arg(at).arg(duration);
        const qint64 last = f.lastSerial(false);
        auto run = launch(f.path(), claim, true);
        if (at > 0)
            run->waitForFinished(int(at));
        run->kill();
        const Run killed = finish(*run);
        // a run that ended before the kill must have succeeded
        if (killed.code != -1)
            QVERIFY2(killed.code == 0, qPrintable(moment + u' ' + killed.text()));
        QVERIFY2(f.waitUntilAlone(), qPrintable(moment));

        const int headers =
            QueryScalar(QStringLiteral("select count(*) from zyzz where lsh > ?"), {last}).toInt();
        const int lineRows =
            QueryScalar(QStringLiteral("select count(*) from zymx where lsh > ?"), {last}).toInt();
        if (headers == 0) {
            QVERIFY2(lineRows == 0, qPrintable(moment + QStringLiteral(": lines without header")));
            ++nothing;
            const Run again = ctl(f.path(), claim);
            QVERIFY2(again.code == 0,
                     qPrintable(moment + QStringLiteral(": again: ") + again.text()));
        } else {
            ++whole;
        }
        const QList<qint64> made = madeSince(last);
        QVERIFY2(made.size() == 1,
                 qPrintable(moment + QStringLiteral(": %1 vouchers").arg(made.size())));
        QCOMPARE(
            QueryScalar(QStringLiteral("select count(*) from zyzz where lsh > ?"), {last}).toInt(),
            1);
        QCOMPARE(
            QueryScalar(QStringLiteral("select count(*) from zymx where lsh > ?"), {last}).toInt(),
            Lines);
        QCOMPARE(figures(made.first()), cleanFigures);
        const QStringList problems = moneyProblems(f.path());
        QVERIFY2(problems.isEmpty(), qPrintable(moment + u'\n' + problems.join(u'\n')));
        const Run undone = cancel(made.first());
        QVERIFY2(undone.code == 0, qPrintable(undone.text()));
    }
    qInfo("%s: one run %lld ms; %d kills: %d whole, %d nothing", backendName(f.backend()), duration,
          Kills, whole, nothing);
}

void TestConcurrency::refusedClaimLeavesLinesAlone_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::addColumn<bool>("extendOther"); // --extend names another person's open voucher
    QTest::newRow("general, own open voucher") << false << false;
    QTest::newRow("outpatient, own open voucher") << true << false;
    QTest::newRow("general, --extend of another's") << false << true;
    QTest::newRow("outpatient, --extend of another's") << true << true;
}

// A claim refused because of an open voucher (its own person's, or another's it names) adds,
// settles and leaves nothing: the open vouchers keep exactly their lines.
void TestConcurrency::refusedClaimLeavesLinesAlone()
{
    QFETCH(bool, outpatient);
    QFETCH(bool, extendOther);
    QUENLO_DEMO_FOLDER(f);
    const QList<Person> persons = f.freshPersons(2);
    QCOMPARE(persons.size(), 2);
    const QString type = outpatient ? QString() : QStringLiteral("住院");
    const QString table = outpatient ? QStringLiteral("mzzz") : QStringLiteral("zyzz");
    const QString lineTable = outpatient ? QStringLiteral("mzmx") : QStringLiteral("zymx");
    const QStringList items = f.items();
    QList<qint64> open;
    for (const Person& p : persons) {
        const Run r = ctl(f.path(), f.claim(p, type,
                                            {items.at(1) + QStringLiteral(":3"),
                                             items.at(2) + QStringLiteral(":1:33.30"),
                                             items.at(3) + QStringLiteral(":2")},
                                            false));
        QVERIFY2(r.code == 0, qPrintable(r.text()));
        open << serialOf(r);
    }
    const QStringList linesBefore[] = {linesOf(open.at(0), outpatient),
                                       linesOf(open.at(1), outpatient)};
    QCOMPARE(linesBefore[0].size(), 3);
    const int headers = QueryScalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    const int lineRows =
        QueryScalar(QStringLiteral("select count(*) from %1").arg(lineTable)).toInt();
    const Sums before = stored().value(persons.at(0).id);

    QStringList args = f.claim(
        persons.at(0), type,
        {items.at(4) + QStringLiteral(":1"), items.at(5) + QStringLiteral(":2:18.50")}, true);
    if (extendOther)
        args << QStringLiteral("--extend") << QString::number(open.at(1));
    const Run refused = ctl(f.path(), args);
    QCOMPARE(refused.code, 1);
    QCOMPARE(refused.out, QString());
    const QString kindText =
        outpatient ? QStringLiteral("门诊报销单") : QStringLiteral("住院报销单");
    const QString expected =
        extendOther
            ? QStringLiteral("流水号 %1 不是此人未结算的%2").arg(open.at(1)).arg(kindText)
            : QStringLiteral("此人已有未结算的%1，流水号为 %2").arg(kindText).arg(open.at(0));
    QVERIFY2(refused.err.contains(expected), qPrintable(refused.err));

    QCOMPARE(linesOf(open.at(0), outpatient), linesBefore[0]);
    QCOMPARE(linesOf(open.at(1), outpatient), linesBefore[1]);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), headers);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from %1").arg(lineTable)).toInt(),
             lineRows);
    QCOMPARE(
        QueryScalar(
            QStringLiteral("select count(*) from %1 where lsh in (?, ?) and sfyjs = ?").arg(table),
            {open.at(0), open.at(1), No})
            .toInt(),
        2);
    QCOMPARE(text(stored().value(persons.at(0).id)), text(before));
    const QStringList problems = moneyProblems(f.path());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestConcurrency::claimsAtOnceOpenOneVoucher_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::newRow("general") << false;
    QTest::newRow("outpatient") << true;
}

// Two claims without --settle for the same person reach the database at once (the year is
// held until both wait): one opens the voucher, the other is refused as for any open voucher;
// the person has one open voucher with the first claim's lines only.
void TestConcurrency::claimsAtOnceOpenOneVoucher()
{
    QFETCH(bool, outpatient);
    QUENLO_DEMO_FOLDER(f);
    const Person p = f.freshPersons(1).value(0);
    QVERIFY(p.id > 0);
    const QString type = outpatient ? QString() : QStringLiteral("住院");
    const QStringList lineSets[] = {
        {f.items().at(0) + QStringLiteral(":1")},
        {f.items().at(1) + QStringLiteral(":1"), f.items().at(2) + QStringLiteral(":2")}};
    f.hold(QStringLiteral("select xtnd from gdxtcs for update"), {});
    auto a = launch(f.path(), f.claim(p, type, lineSets[0], false));
    auto b = launch(f.path(), f.claim(p, type, lineSets[1], false));
    QString why;
    const bool bothWait = f.waitUntilWaiting({a.get(), b.get()}, &why);
    f.release();
    const Run runs[] = {finish(*a), finish(*b)};
    QVERIFY2(bothWait, qPrintable(why));

    const QString table = outpatient ? QStringLiteral("mzzz") : QStringLiteral("zyzz");
    const QString lineTable = outpatient ? QStringLiteral("mzmx") : QStringLiteral("zymx");
    const int open =
        QueryScalar(
            QStringLiteral("select count(*) from %1 where grbh = ? and sfyjs = ?").arg(table),
            {p.id, No})
            .toInt();
    QVERIFY2(open == 1, qPrintable(QStringLiteral("%1 open vouchers of one person:\n%2\n%3")
                                       .arg(open)
                                       .arg(runs[0].text(), runs[1].text())));
    const int winner = runs[0].code == 0 ? 0 : 1;
    QVERIFY2(runs[winner].code == 0, qPrintable(runs[winner].text()));
    QVERIFY2(runs[1 - winner].code == 1 &&
                 runs[1 - winner].err.contains(QStringLiteral("此人已有未结算的")),
             qPrintable(runs[1 - winner].text()));
    const qint64 lsh = serialOf(runs[winner]);
    QCOMPARE(linesOf(lsh, outpatient).size(), lineSets[winner].size());
    QCOMPARE(
        QueryScalar(QStringLiteral("select count(*) from %1 l join %2 h on h.lsh = l.lsh where "
                                   "h.grbh = ?")
                        .arg(lineTable, table),
                    {p.id})
            .toInt(),
        int(lineSets[winner].size()));
    const QStringList problems = moneyProblems(f.path());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestConcurrency::claimsAtOnceSettleInTurn_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::addColumn<QStringList>("lines"); // QTY:PRICE of the two claims' one line each
    // general: large enough to pay a self-paid share, which the later claim's base includes
    QTest::newRow("general") << false << QStringList{"3:812.30", "2:1290.55"};
    // outpatient: far under the limit, so that both settle
    QTest::newRow("outpatient") << true << QStringList{"3:81.23", "2:129.05"};
}

// Two settled claims for the same person reach the database at once. They settle one after
// the other: the later voucher's previous figure (ywzf: the self-paid amount before it; ywbx:
// the reimbursed amount before it) includes the earlier voucher, or, for a general voucher
// whose self-paid base changed, the later claim is refused and leaves nothing. The outpatient
// amounts stay far under the limit, so both outpatient claims settle.
void TestConcurrency::claimsAtOnceSettleInTurn()
{
    QFETCH(bool, outpatient);
    QFETCH(QStringList, lines);
    QUENLO_DEMO_FOLDER(f);
    const Person p = f.freshPersons(1).value(0);
    QVERIFY(p.id > 0);
    const QString type = outpatient ? QString() : QStringLiteral("住院");
    f.hold(QStringLiteral("select xtnd from gdxtcs for update"), {});
    auto a = launch(f.path(), f.claim(p, type, {f.items().at(0) + u':' + lines.at(0)}, true));
    auto b = launch(f.path(), f.claim(p, type, {f.items().at(1) + u':' + lines.at(1)}, true));
    QString why;
    const bool bothWait = f.waitUntilWaiting({a.get(), b.get()}, &why);
    f.release();
    const Run runs[] = {finish(*a), finish(*b)};
    QVERIFY2(bothWait, qPrintable(why));

    QList<qint64> settled;
    for (const Run& r : runs) {
        if (r.code == 0)
            settled << serialOf(r);
        else
            QVERIFY2(!outpatient && r.code == 1 &&
                         r.err.contains(QStringLiteral("请重新进行报销预览")),
                     qPrintable(r.text()));
    }
    QVERIFY2(!settled.isEmpty(), qPrintable(runs[0].text() + runs[1].text()));
    qInfo("%s: %d of 2 settled", backendName(f.backend()), int(settled.size()));
    // (previous figure, what the voucher adds to the next one's) per voucher settled
    QList<QPair<Money, Money>> figures;
    for (const qint64 lsh : settled)
        figures << qMakePair(Money::fromStored(QueryScalar(
                                 outpatient ? QStringLiteral("select ywbx from mzzz where lsh = ?")
                                            : QStringLiteral("select ywzf from zyzz where lsh = ?"),
                                 {lsh})),
                             Money::fromStored(QueryScalar(
                                 outpatient ? QStringLiteral("select bxfy from mzzz where lsh = ?")
                                            : QStringLiteral("select zfje from zyzz where lsh = ?"),
                                 {lsh})));
    std::sort(figures.begin(), figures.end());
    QCOMPARE(figures.first().first.toText(), Money().toText());
    if (figures.size() == 2)
        QCOMPARE(figures.last().first.toText(), figures.first().second.toText());
    const QStringList problems = moneyProblems(f.path());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// A hundred operations at once on a SQLite data folder (ten streams of claims, cancellations,
// restorations and checks): every writer waits for the write lock in turn, none gives up.
void TestConcurrency::hundredOperationsNeverLock()
{
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("the write lock of a SQLite file");
    QUENLO_DEMO_FOLDER(f);
    const QList<Person> persons = f.freshPersons(5);
    QCOMPARE(persons.size(), 5);
    Mix mix(f, persons, {10, 10, 20261214, false});
    mix.start();
    QTRY_VERIFY_WITH_TIMEOUT(mix.finished(), 600000);
    const Mix::Tally& t = mix.tally();
    qInfo("%s: %d operations run, %d refused, %d wrong", backendName(f.backend()), t.run, t.refused,
          int(t.wrong.size()));
    QVERIFY2(t.locked.isEmpty(), qPrintable(t.locked.join(u'\n')));
    QVERIFY2(t.wrong.isEmpty(), qPrintable(t.wrong.join(u'\n')));
    const QStringList problems = moneyProblems(f.path());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
