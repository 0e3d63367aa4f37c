#include "db/Database.h"
#include "support/CtlOperator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// quenloctl killed (SIGKILL) at random moments of a settlement, a cancellation, an import, the
// year-end and a backup, 20 times each. After every kill the database opens, SQLite's
// integrity check says "ok", verify is clean, and the action happened whole or not at all: the
// counts and sums of the tables it touches, the accumulators and the operation log are those
// before it or those an uninterrupted run leaves. Each action first runs once uninterrupted to
// time it; the kills fall at uniform random moments of that time, one in each twentieth.
// QUENLO_CRASH_SEED replays the kill moments of a run (the seed is printed).
class TestCrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void killedMidAction_data();
    void killedMidAction();

private:
    int run(const QString& folder, const QStringList& args, QString* out = nullptr,
            QString* err = nullptr);
    QStringList prepare(const QString& action, const QString& base);
    QTemporaryDir m_dir;
    QString m_demo;
    quint32 m_seed = 20261212;
};

namespace {
constexpr int Kills = 20;
constexpr int ExtraPersons = 20000; // volume for the year-end and the backup
constexpr int ImportRows = 20000;   // the imported file
constexpr int ClaimLines = 50;

const QString Yes = QStringLiteral("是");
const QString Accumulators = QStringLiteral(
    "sum(mzlj), sum(mzylfylj), sum(mzzffylj), sum(mzylzflj), sum(mzzffy), sum(mzzfje), "
    "sum(zylj), sum(zyylfylj), sum(zyzffylj), sum(zyylzflj), sum(zyzffy), sum(zyzfje)");

QString databaseOf(const QString& folder)
{
    return folder + QStringLiteral("/js.db");
}

bool openFolder(const QString& folder, QString* why)
{
    ConnectionSettings s;
    s.sqliteFile = databaseOf(folder);
    return Database::open(s, why);
}

// The state an action may change, one line per table: counts, sums, flags, the year, the log.
QStringList fingerprint()
{
    const QList<QPair<QString, QVariantList>> queries = {
        {QStringLiteral("select count(*), sum(ylfy), sum(bxfy), sum(zfje), sum(case when sfyjs "
                        "= ? then 1 else 0 end), sum(case when sfycx = ? then 1 else 0 end) "
                        "from zyzz"),
         {Yes, Yes}},
        {QStringLiteral("select count(*), sum(ylfy), sum(bxfy) from zymx"), {}},
        {QStringLiteral("select count(*), sum(ylfy), sum(bxfy), sum(case when sfyjs = ? then 1 "
                        "else 0 end), sum(case when sfycx = ? then 1 else 0 end) from mzzz"),
         {Yes, Yes}},
        {QStringLiteral("select count(*), sum(ylfy), sum(bxfy) from mzmx"), {}},
        {QStringLiteral("select count(*), count(distinct gmsfhm), ") + Accumulators +
             QStringLiteral(" from grxx"),
         {}},
        {QStringLiteral("select count(*), ") + Accumulators + QStringLiteral(" from grxx_bak"), {}},
        {QStringLiteral("select xtnd from gdxtcs"), {}},
        {QStringLiteral("select count(*), group_concat(cz, '|') from (select cz from czrz order "
                        "by bh)"),
         {}},
    };
    QStringList out;
    for (const auto& [sql, values] : queries) {
        QSqlQuery q = OpenQuerySql(sql, values);
        QStringList row;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
        out << row.join(QLatin1Char(','));
    }
    return out;
}

// The fingerprint of the folder's database after SQLite's integrity check; empty (with the
// reason in `why`) when the database does not open or the check finds damage.
QStringList checkedFingerprint(const QString& folder, QString* why)
{
    if (!openFolder(folder, why))
        return {};
    QStringList out;
    try {
        const QString integrity = QueryScalar(QStringLiteral("pragma integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            *why = QStringLiteral("integrity check: ") + integrity;
        else
            out = fingerprint();
    } catch (const DatabaseError& e) {
        *why = e.text();
    }
    Database::close();
    return out;
}

// A copy of the folder's database made by SQLite itself (what is committed, with its log),
// in the write-ahead mode the program gives it.
bool copyDatabase(const QString& from, const QString& to, QString* why)
{
    QDir(to).removeRecursively();
    if (!QDir().mkpath(to)) {
        *why = QStringLiteral("cannot make ") + to;
        return false;
    }
    if (!openFolder(from, why))
        return false;
    try {
        RunScratchSql(QStringLiteral("vacuum into ?"), {databaseOf(to)});
    } catch (const DatabaseError& e) {
        *why = e.text();
        Database::close();
        return false;
    }
    Database::close();
    QFile::setPermissions(databaseOf(to), QFile::ReadOwner | QFile::WriteOwner);
    if (!openFolder(to, why))
        return false;
    Database::close();
    return true;
}
} // namespace

int TestCrashSafety::run(const QString& folder, const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), folder} + args);
    p.waitForFinished(300000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestCrashSafety::initTestCase()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariableIntValue("QUENLO_CRASH_SEED", &given);
    if (given)
        m_seed = seed;
    qInfo("kill moments from seed %u (QUENLO_CRASH_SEED=%u replays them)", m_seed, m_seed);
    m_demo = m_dir.filePath(QStringLiteral("demo"));
    QString err;
    QCOMPARE(run(m_demo, {QStringLiteral("demo")}, nullptr, &err), 0);
    // enough persons that the year-end and the backup take a while
    QString why;
    QVERIFY2(openFolder(m_demo, &why), qPrintable(why));
    Transaction t;
    RunScratchSql(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
            "insert into grxx (dwid, xm, xb, gmsfhm, rylb, gzsj, sfzf) select (select min(idbh) "
            "from dwxx), ? || i, ?, ? || substr('0000000000000000' || i, -16), ?, ?, ? from n"),
        {ExtraPersons, QStringLiteral("职工"), QStringLiteral("男"), QStringLiteral("91"),
         QStringLiteral("在职"), QStringLiteral("2000-01-01"), QStringLiteral("否")});
    t.commit();
    Database::close();
}

// Readies the action in a copy of the demo folder (`base`) and returns its command line.
QStringList TestCrashSafety::prepare(const QString& action, const QString& base)
{
    QString why;
    if (!copyDatabase(m_demo, base, &why))
        return {};
    if (!openFolder(base, &why))
        return {};
    QStringList args;
    const int year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    if (action == QLatin1String("settlement")) {
        // an open voucher of 50 lines, entered before; the kill falls into its settlement
        const QString person =
            QueryScalar(
                QStringLiteral("select gmsfhm from grxx g where coalesce(sfzf, '') <> ? and "
                               "length(gzsj) >= 4 and length(gmsfhm) > 0 and not exists (select 1 "
                               "from zyzz z where z.grbh = g.idbh) and 1 = (select count(*) from "
                               "grxx o where o.gmsfhm = g.gmsfhm) order by idbh"),
                {Yes})
                .toString();
        const QString hospital =
            QueryScalar(QStringLiteral("select mc from ddyljg order by bh")).toString();
        QStringList items;
        QSqlQuery q = OpenQuerySql(QStringLiteral("select bh from ylxm where dj > 0 order by bh"));
        while (q.next())
            items << q.value(0).toString();
        Database::close();
        if (person.isEmpty() || items.isEmpty())
            return {};
        QStringList claim = {QStringLiteral("claim"), QStringLiteral("--person"), person,
                             QStringLiteral("--type"), QStringLiteral("住院")};
        QStringList enter = claim;
        enter << QStringLiteral("--hospital") << hospital << QStringLiteral("--date")
              << QStringLiteral("%1-03-01").arg(year);
        for (int i = 0; i < ClaimLines; ++i)
            enter << QStringLiteral("--line") << items.at(i % items.size()) + QStringLiteral(":1");
        QString err;
        if (run(base, enter, nullptr, &err) != 0) {
            qWarning("%s", qPrintable(err));
            return {};
        }
        return claim << QStringLiteral("--settle");
    }
    if (action == QLatin1String("cancellation")) {
        const QString lsh =
            QueryScalar(QStringLiteral("select max(lsh) from zyzz where sfyjs = ? and sfycx = ? "
                                       "and ybnd = ?"),
                        {Yes, QStringLiteral("否"), year})
                .toString();
        args << QStringLiteral("cancel") << lsh << QStringLiteral("--yes");
    } else if (action == QLatin1String("import")) {
        const QString unit = QueryScalar(QStringLiteral("select min(idbh) from dwxx")).toString();
        const QString file = m_dir.filePath(QStringLiteral("persons.csv"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        QByteArray text =
            "身份证号,姓名,性别,人员类别,出生时间,工作时间,退休时间,是否止付,止付原因\n";
        for (int i = 1; i <= ImportRows; ++i)
            text += QStringLiteral("92%1,新职工%2,女,在职职工,1990-01-01,2015-07-01,,否,\n")
                        .arg(i, 16, 10, QLatin1Char('0'))
                        .arg(i)
                        .toUtf8();
        f.write(text);
        f.close();
        args << QStringLiteral("import") << QStringLiteral("persons") << file
             << QStringLiteral("--unit") << unit;
    } else if (action == QLatin1String("year-end")) {
        RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) select xtnd + 1, "
                                     "mzzfxe, zyzfxe from ndxtcs where xtnd = ? and not exists "
                                     "(select 1 from ndxtcs where xtnd = ?)"),
                      {year, year + 1});
        args << QStringLiteral("year-end") << QStringLiteral("--yes");
    } else if (action == QLatin1String("backup")) {
        args << QStringLiteral("backup") << QStringLiteral("--to");
    }
    Database::close();
    return args;
}

void TestCrashSafety::killedMidAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<quint32>("salt"); // each action its own kill moments
    quint32 salt = 0;
    for (const char* action : {"settlement", "cancellation", "import", "year-end", "backup"})
        QTest::newRow(action) << QString::fromLatin1(action) << ++salt;
}

void TestCrashSafety::killedMidAction()
{
    QFETCH(QString, action);
    QFETCH(quint32, salt);
    const bool backup = action == QLatin1String("backup");
    const QString base = m_dir.filePath(action + QStringLiteral("-base"));
    const QString folder = m_dir.filePath(action + QStringLiteral("-run"));
    const QString backupFolder = folder + QStringLiteral("/backup");
    QStringList args = prepare(action, base);
    QVERIFY2(!args.isEmpty(), "the action could not be readied");
    if (backup)
        args << backupFolder;

    QString why;
    const QStringList before = checkedFingerprint(base, &why);
    QVERIFY2(!before.isEmpty(), qPrintable(why));

    // The backup folder holds no copy under a final name, or a whole one; besides it at most
    // the writer's hidden temporary file and SQLite's journal of it (removed by a later
    // backup). "nothing", "whole" or what is wrong.
    auto backupState = [&]() -> QString {
        static const QRegularExpression temporary(
            QStringLiteral("^\\.\\d\\d-\\d\\d-\\d\\d\\.db\\.\\w{6}(-journal)?$"));
        QStringList finals;
        for (const QString& name : QDir(backupFolder).entryList(QDir::Files | QDir::Hidden)) {
            if (!name.startsWith(QLatin1Char('.')))
                finals << name;
            else if (!temporary.match(name).hasMatch())
                return QStringLiteral("unexpected file ") + name;
        }
        if (finals.isEmpty())
            return QStringLiteral("nothing");
        if (finals.size() > 1)
            return QStringLiteral("unexpected files ") + finals.join(QLatin1Char(' '));
        // opened where it is, as a restore would
        const QString copy = backupFolder + QStringLiteral("/restored");
        QDir().mkpath(copy);
        if (!QFile::rename(backupFolder + QLatin1Char('/') + finals.first(), databaseOf(copy)))
            return QStringLiteral("cannot move ") + finals.first();
        QString problem;
        const QStringList state = checkedFingerprint(copy, &problem);
        QDir(copy).removeRecursively();
        if (state != before)
            return QStringLiteral("backup %1 is not whole: %2").arg(finals.first(), problem);
        return QStringLiteral("whole");
    };

    // one uninterrupted run, timed
    QVERIFY2(copyDatabase(base, folder, &why), qPrintable(why));
    QDir().mkpath(backupFolder);
    QElapsedTimer timer;
    QProcess whole;
    whole.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    timer.start();
    whole.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
                QStringList{QStringLiteral("--data-dir"), folder} + args);
    QVERIFY(whole.waitForFinished(300000));
    const qint64 duration = timer.nsecsElapsed() / 1000;
    QVERIFY2(whole.exitStatus() == QProcess::NormalExit && whole.exitCode() == 0,
             qPrintable(QString::fromUtf8(whole.readAllStandardError())));
    const QStringList after = checkedFingerprint(folder, &why);
    QVERIFY2(!after.isEmpty(), qPrintable(why));
    if (backup) {
        // the data as it was; the log has the backup's line (the last of the fingerprint)
        QCOMPARE(after.mid(0, after.size() - 1), before.mid(0, before.size() - 1));
        QVERIFY2(after.last().contains(QStringLiteral("备份数据库：")), qPrintable(after.last()));
        QCOMPARE(backupState(), QStringLiteral("whole"));
    } else {
        QVERIFY(after != before);
    }

    QRandomGenerator random(m_seed + salt);
    int wholeCount = 0, nothingCount = 0;
    int midWrite = 0; // "nothing" though the killed process had begun writing
    for (int i = 0; i < Kills; ++i) {
        QVERIFY2(copyDatabase(base, folder, &why), qPrintable(why));
        QDir().mkpath(backupFolder);
        // one kill at a random moment of each twentieth of the run, so that the last moments,
        // where the writing is, get theirs too
        const qint64 at = qint64((i + random.generateDouble()) / Kills * double(duration));
        const QString moment = QStringLiteral("%1, kill %2 at %3 of %4 µs")
                                   .arg(action)
                                   .arg(i + 1)
                                   .arg(at)
                                   .arg(duration);
        QProcess p;
        // A kill that falls into LeakSanitizer's check at exit (sanitizer build) leaves its
        // helper thread reporting the vanished process; a killed process is no leak subject.
        QProcessEnvironment env = operatorEnvironment(QStringLiteral("demo"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        p.setProcessEnvironment(env);
        timer.start();
        p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
                QStringList{QStringLiteral("--data-dir"), folder} + args);
        for (qint64 left = at - timer.nsecsElapsed() / 1000;
             left > 0 && p.state() != QProcess::NotRunning; left = at - timer.nsecsElapsed() / 1000)
            QThread::usleep(quint64(std::min<qint64>(left, 1000)));
        p.kill();
        p.waitForFinished(60000);
        // the database's log, or for the backup its temporary copy, had been written to
        const bool wrote = backup
                               ? !QDir(backupFolder).entryList(QDir::Files | QDir::Hidden).isEmpty()
                               : QFileInfo(databaseOf(folder) + QStringLiteral("-wal")).size() > 0;
        // a run that ended before the kill must have succeeded
        if (p.exitStatus() == QProcess::NormalExit)
            QVERIFY2(p.exitCode() == 0, qPrintable(moment));

        const QStringList state = checkedFingerprint(folder, &why);
        QVERIFY2(!state.isEmpty(), qPrintable(moment + QStringLiteral(": ") + why));
        QString out, err;
        QVERIFY2(run(folder, {QStringLiteral("verify")}, &out, &err) == 0,
                 qPrintable(moment + QStringLiteral(": verify: ") + out + err));
        QString outcome;
        if (backup) {
            QVERIFY2(state == before || state == after, qPrintable(moment));
            outcome = backupState();
        } else if (state == before) {
            outcome = QStringLiteral("nothing");
        } else if (state == after) {
            outcome = QStringLiteral("whole");
        } else {
            outcome = QStringLiteral("half: ") + state.join(QLatin1Char('\n'));
        }
        QVERIFY2(outcome == QLatin1String("whole") || outcome == QLatin1String("nothing"),
                 qPrintable(moment + QStringLiteral(": ") + outcome));
        ++(outcome == QLatin1String("whole") ? wholeCount : nothingCount);
        if (outcome == QLatin1String("nothing") && wrote)
            ++midWrite;
    }
    qInfo("%s: one run %.0f ms; %d kills: %d whole, %d nothing (%d of them while writing)",
          qPrintable(action), double(duration) / 1000, Kills, wholeCount, nothingCount, midWrite);
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
