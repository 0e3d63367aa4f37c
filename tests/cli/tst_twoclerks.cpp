/*
 * Drives two concurrent streams of quenloctl runs against one PostgreSQL database and checks that
 * the data stays consistent. initTestCase builds a demo SQLite folder and migrates it to the test
 * server. It skips when QUENLO_TEST_PG_SOCKET is unset. Each Clerk chains asynchronous QProcess
 * runs one after another from the finished signal, so the two clerks' runs interleave in the event
 * loop while both claim for the same ten persons. Afterwards verify must pass, lsh values and
 * detail line numbers must be unique, and the general clerk's vouchers must all be settled and not
 * cancelled.
 */
#include "support/CtlOperator.h"
#include "support/TestDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

// Two clerks on one server database at once: two streams of quenloctl runs settle, cancel and
// restore vouchers of the same ten persons; afterwards the accumulators match the vouchers
// and no serial or line number was given out twice.
class TestTwoClerks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void concurrentVouchersStayExact();

private:
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    QTemporaryDir m_dir;
    QString m_folder;
    // Its settings() serve both the connections of this process and the arguments of migrate.
    TestDatabase m_server;
};

namespace {
// Each group of four runs is claim, claim, cancel, restore, so Operations / 2 vouchers are
// expected per clerk.
constexpr int Operations = 200;

// One clerk: runs its operations one after another, each a quenloctl run, while the event loop
// lets the other clerk's runs go on at the same time.
class Clerk : public QObject
{
public:
    Clerk(QString folder, bool outpatient, QStringList persons, QString hospital, QString item)
        : m_folder(std::move(folder)), m_outpatient(outpatient), m_persons(std::move(persons)),
          m_hospital(std::move(hospital)), m_item(std::move(item))
    {
    }

    void start() { next(); }
    // Becomes true once all runs have ended, failed or not; failed runs are collected in
    // failures().
    bool finished() const { return m_done == Operations; }
    const QStringList& failures() const { return m_failures; }
    // Holds the lsh of each successful claim, in the order the claims finished.
    const QList<qint64>& vouchers() const { return m_vouchers; }

private:
    // Operation i: two claims settled, then the last voucher cancelled and restored.
    QStringList argsFor(int i)
    {
        const QStringList kind =
            m_outpatient ? QStringList{QStringLiteral("--outpatient")} : QStringList{};
        // Runs 0 and 1 of a group claim, 2 cancels the latest claim and 3 restores it. For
        // example, i = 6 cancels the voucher from i = 5, and i = 7 restores it.
        switch (i % 4) {
        case 2:
            return QStringList{"cancel", QString::number(m_vouchers.last()), "--yes"} + kind;
        case 3:
            return QStringList{"restore", QString::number(m_vouchers.last()), "--yes"} + kind;
        default: {
            QStringList a{"claim"};
            // Persons cycle with i: with ten persons, i = 13 uses index 3.
            a << kind << "--person" << m_persons.at(i % m_persons.size());
            if (!m_outpatient)
                // a general voucher of this type settles into the outpatient accumulators,
                // the same ones the other clerk's outpatient vouchers change
                a << "--type" << QStringLiteral("门诊");
            a << "--hospital" << m_hospital << "--date"
              << "2026-03-01"
              << "--line" << m_item + QStringLiteral(":%1:%2.5").arg(1 + i % 3).arg(20 + i)
              << "--settle"
              // the same person claims on the same day again and again on purpose
              << "--allow-duplicate";
            return a;
        }
        }
    }

    void next()
    {
        if (m_done == Operations)
            return;
        // Replacing the pointer destroys the previous, already finished QProcess, so each clerk
        // has exactly one process at a time.
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
        const QStringList args = argsFor(m_done);
        // args is captured by value, so the failure text and the claim check see this run's own
        // arguments.
        connect(m_process.get(), &QProcess::finished, this, [this, args](int code) {
            const QString out = QString::fromUtf8(m_process->readAllStandardOutput());
            if (code != 0) {
                m_failures << args.join(u' ') + QStringLiteral(": ") +
                                  QString::fromUtf8(m_process->readAllStandardError());
            } else if (args.first() == QLatin1String("claim")) {
                // A claim is expected to print JSON with lsh; output that is missing or not JSON
                // yields 0.
                m_vouchers
                    << QJsonDocument::fromJson(out.toUtf8()).object().value("lsh").toInteger();
            }
            // Runs are counted whether they succeed or not, so finished() always becomes true and
            // the wait can end.
            ++m_done;
            // Queued so that next() runs after this slot returns. next() resets m_process, and
            // doing that inside the handler would delete the QProcess that is still emitting
            // finished.
            QMetaObject::invokeMethod(
                this, [this] { next(); }, Qt::QueuedConnection);
        });
        m_process->start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
                         QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    }

    QString m_folder;
    bool m_outpatient;
    QStringList m_persons;
    QString m_hospital;
    QString m_item;
    std::unique_ptr<QProcess> m_process;
    int m_done = 0;
    QStringList m_failures;
    QList<qint64> m_vouchers;
};

// Joins stdout and stderr into one text for messages, and waits up to five minutes.
int runCtl(const QString& folder, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"), QStringList{"--data-dir", folder} + args);
    p.waitForFinished(300000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    if (out)
        *out = text;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

// Opens a connection for each call and closes it afterwards, so no connection from this process
// stays open between quenloctl runs. Text starting with lowercase select returns its single value;
// anything else goes to RunScratchSql. A failed open gives an invalid QVariant, which toInt turns
// into 0.
QVariant TestTwoClerks::scalar(const QString& sql, const QVariantList& values)
{
    if (!Database::open(m_server.settings()))
        return {};
    QVariant v = sql.startsWith(QLatin1String("select")) ? QueryScalar(sql, values)
                                                         : QVariant(RunScratchSql(sql, values));
    Database::close();
    return v;
}

void TestTwoClerks::initTestCase()
{
    // Without a socket path the test is skipped, unless QUENLO_TEST_REQUIRE_PG is set, in which
    // case it fails.
    if (qEnvironmentVariable("QUENLO_TEST_PG_SOCKET").isEmpty()) {
        if (qEnvironmentVariableIsSet("QUENLO_TEST_REQUIRE_PG"))
            QFAIL("required: no PostgreSQL test server");
        QSKIP("no PostgreSQL test server (QUENLO_TEST_PG_SOCKET unset)");
    }
    QString why;
    QVERIFY2(m_server.startOn(Backend::Postgres, &why), qPrintable(why));
    // Closed so that this process holds no connection while the quenloctl runs below use the
    // server.
    Database::close();
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    // A SQLite demo folder is built first; migrate then copies it to the server, and all later
    // runs still pass this folder.
    QCOMPARE(runCtl(m_folder, {QStringLiteral("demo")}), 0);
    const ConnectionSettings s = m_server.settings();
    QString out;
    QVERIFY2(runCtl(m_folder,
                    {"migrate", "--to-postgres", "--server", s.host, "--port",
                     QString::number(s.port), "--user", s.user, "--database", s.database},
                    &out) == 0,
             qPrintable(out));
}

void TestTwoClerks::concurrentVouchersStayExact()
{
    // Sets mzbl to 0.8 for the year whose xtnd is in gdxtcs, before any claim is made.
    scalar(QStringLiteral("update ndxtcs set mzbl = ? where xtnd = (select xtnd from gdxtcs)"),
           {0.8});
    // ten persons who may claim, with an identity number of their own
    QStringList numbers, idNumbers;
    {
        QVERIFY(Database::open(m_server.settings()));
        // Keeps persons whose sfzf differs from the given value, whose gzsj has at least four
        // characters, and whose gmsfhm is non-empty and unique in grxx. They must also have no
        // zyzz or mzzz row with sfyjs other than the given value. Ordered by idbh so the same
        // persons are picked each time.
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select idbh, gmsfhm from grxx g where coalesce(sfzf, '') <> ? and "
                           "length(gzsj) >= 4 and length(gmsfhm) > 0 and 1 = (select count(*) "
                           "from grxx o where o.gmsfhm = g.gmsfhm) and not exists (select 1 from "
                           "zyzz z where z.grbh = g.idbh and z.sfyjs <> ?) and not exists "
                           "(select 1 from mzzz m where m.grbh = g.idbh and m.sfyjs <> ?) "
                           "order by idbh"),
            {QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("是")});
        // Stops at ten even when more rows match; fewer than ten fails the comparison below.
        while (q.next() && numbers.size() < 10) {
            numbers << q.value(0).toString();
            idNumbers << q.value(1).toString();
        }
        q.finish();
        Database::close();
    }
    QCOMPARE(numbers.size(), 10);
    const QString hospital = scalar(QStringLiteral("select mc from ddyljg order by bh")).toString();
    const QString item = scalar(QStringLiteral("select min(bh) from ylxm where dj > 0")).toString();

    // The general clerk passes gmsfhm and the outpatient clerk passes idbh, both for the same ten
    // rows.
    Clerk general(m_folder, false, idNumbers, hospital, item);
    Clerk outpatient(m_folder, true, numbers, hospital, item);
    general.start();
    outpatient.start();
    // The event loop runs both chains of processes while this waits, for up to 500 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(general.finished() && outpatient.finished(), 500000);
    QVERIFY2(general.failures().isEmpty(), qPrintable(general.failures().join(u'\n')));
    QVERIFY2(outpatient.failures().isEmpty(), qPrintable(outpatient.failures().join(u'\n')));
    // 200 / 2 = 100 claims each, two in every group of four.
    QCOMPARE(general.vouchers().size(), Operations / 2);
    QCOMPARE(outpatient.vouchers().size(), Operations / 2);

    QString out;
    QVERIFY2(runCtl(m_folder, {QStringLiteral("verify")}, &out) == 0, qPrintable(out));
    // Checks that no lsh appears twice in either voucher table.
    for (const QString& table : {QStringLiteral("zyzz"), QStringLiteral("mzzz")})
        QCOMPARE(
            scalar(QStringLiteral("select count(*) - count(distinct lsh) from ") + table).toInt(),
            0);
    // Checks that no pair of lsh and line number is repeated in the detail tables.
    QCOMPARE(scalar(QStringLiteral("select count(*) from (select lsh, zymxbh from zymx group by "
                                   "lsh, zymxbh having count(*) > 1) d"))
                 .toInt(),
             0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from (select lsh, mzmxbh from mzmx group by "
                                   "lsh, mzmxbh having count(*) > 1) d"))
                 .toInt(),
             0);
    // every voucher a clerk made is its own, settled and in force
    QSet<qint64> distinct(general.vouchers().cbegin(), general.vouchers().cend());
    // Requires 100 distinct lsh values, so no two claims returned the same value.
    QCOMPARE(distinct.size(), Operations / 2);
    // Expects exactly the general clerk's 100 vouchers among zyzz rows from its smallest lsh
    // upward, settled and not cancelled, so each cancel must have been undone by the restore that
    // followed it.
    QCOMPARE(scalar(QStringLiteral("select count(*) from zyzz where sfyjs = ? and sfycx = ? and "
                                   "lsh >= ?"),
                    {QStringLiteral("是"), QStringLiteral("否"),
                     *std::min_element(distinct.cbegin(), distinct.cend())})
                 .toInt(),
             Operations / 2);
}

QTEST_GUILESS_MAIN(TestTwoClerks)
#include "tst_twoclerks.moc"
