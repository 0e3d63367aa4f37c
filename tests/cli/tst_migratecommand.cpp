/*
 * Moves a demo data folder onto a PostgreSQL test server with quenloctl migrate and runs the other
 * commands there. It compares each table's row count in the folder's js.db with the server's.
 * initTestCase starts the server through TestDatabase and creates the demo folder once. The test
 * functions then share that folder and server in declared order, so the tables
 * migratesAndWorksOnTheServer leaves on the server are what refusesADatabaseWithTables is refused
 * by. Each direct read in the test process opens and closes its own connection around the query.
 */
#include "db/Database.h"
#include "support/CtlOperator.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// quenloctl migrate --to-postgres and use, run as programs: a demo folder moved onto the
// private PostgreSQL test server and worked on there.
class TestMigrateCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void migratesAndWorksOnTheServer();
    void refusesADatabaseWithTables();
    void refusals_data();
    void refusals();

private:
    // out, err and input are optional. input is written to standard input, which is then closed,
    // so a command reading it meets end of input instead of waiting.
    int run(const QStringList& args, QString* out = nullptr, QString* err = nullptr,
            const QByteArray& input = {});
    // Server, port, user and database of the test server; no password option, which a refusals row
    // shows is rejected.
    QStringList serverArgs() const;
    // The number of rows of every table, read from the folder's js.db.
    QMap<QString, qint64> fileCounts();
    QVariant serverScalar(const QString& sql, const QVariantList& values = {});

    QTemporaryDir m_dir;
    QString m_folder;
    TestDatabase m_server;
};

namespace {
// Tables whose row counts are compared between the file and the server.
const QStringList Tables = {"dwxx", "grxx", "zyzz", "zymx", "mzzz", "mzmx", "ylxm", "czrz", "yh"};
} // namespace

int TestMigrateCommand::run(const QStringList& args, QString* out, QString* err,
                            const QByteArray& input)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.write(input);
    p.closeWriteChannel();
    // Up to five minutes, since a migration copies every table.
    p.waitForFinished(300000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList TestMigrateCommand::serverArgs() const
{
    const ConnectionSettings s = m_server.settings();
    return {"--server", s.host, "--port",     QString::number(s.port),
            "--user",   s.user, "--database", s.database};
}

QMap<QString, qint64> TestMigrateCommand::fileCounts()
{
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QMap<QString, qint64> counts;
    // An empty map when the file cannot be opened; the zyzz > 0 check in the test then fails.
    if (!Database::open(s))
        return counts;
    for (const QString& t : Tables)
        counts[t] = QueryScalar(QStringLiteral("select count(*) from ") + t).toLongLong();
    Database::close();
    return counts;
}

QVariant TestMigrateCommand::serverScalar(const QString& sql, const QVariantList& values)
{
    // An invalid QVariant when the server cannot be opened; its toLongLong() is 0.
    if (!Database::open(m_server.settings()))
        return {};
    const QVariant v = QueryScalar(sql, values);
    Database::close();
    return v;
}

void TestMigrateCommand::initTestCase()
{
    // Without the socket variable the whole class is skipped, unless QUENLO_TEST_REQUIRE_PG is
    // set, which turns the missing server into a failure.
    if (qEnvironmentVariable("QUENLO_TEST_PG_SOCKET").isEmpty()) {
        if (qEnvironmentVariableIsSet("QUENLO_TEST_REQUIRE_PG"))
            QFAIL("required: no PostgreSQL test server");
        QSKIP("no PostgreSQL test server (QUENLO_TEST_PG_SOCKET unset)");
    }
    QString why;
    QVERIFY2(m_server.startOn(Backend::Postgres, &why), qPrintable(why));
    // Closed so no connection of the test process is left open while the child programs run.
    Database::close();
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    // The demo command creates the folder every test below works on.
    QCOMPARE(run({QStringLiteral("demo")}), 0);
}

void TestMigrateCommand::cleanupTestCase()
{
    Database::close();
}

void TestMigrateCommand::migratesAndWorksOnTheServer()
{
    const QMap<QString, qint64> before = fileCounts();
    QVERIFY(before.value(QStringLiteral("zyzz")) > 0);
    // a deleted voucher: its key is never handed out again on the server
    {
        ConnectionSettings s;
        s.sqliteFile = m_folder + QStringLiteral("/js.db");
        QVERIFY(Database::open(s));
        // Inserting and deleting a log row raises czrz's counter in sqlite_sequence above the
        // highest remaining bh. The later check on the server's log keys depends on this.
        RunScratchSql(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"),
                      {QStringLiteral("甲"), QStringLiteral("2026-03-01 10:00:00"),
                       QStringLiteral("将被删除")});
        RunScratchSql(QStringLiteral("delete from czrz where cz = ?"),
                      {QStringLiteral("将被删除")});
        Database::close();
    }
    // Read from sqlite_sequence rather than max(bh), so it includes the deleted row's key.
    const qint64 highestLog = [&] {
        ConnectionSettings s;
        s.sqliteFile = m_folder + QStringLiteral("/js.db");
        Database::open(s);
        const qint64 v =
            QueryScalar(QStringLiteral("select seq from sqlite_sequence where name = 'czrz'"))
                .toLongLong();
        Database::close();
        return v;
    }();

    QString out, err;
    QCOMPARE(run(QStringList{"migrate", "--to-postgres"} + serverArgs(), &out, &err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // Each table's count must appear as its own output line, such as "\nzyzz: N\n", and equal the
    // server's count.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(out.contains(QStringLiteral("\n%1: %2\n").arg(it.key()).arg(it.value())),
                 qPrintable(out));
        QCOMPARE(serverScalar(QStringLiteral("select count(*) from ") + it.key()).toLongLong(),
                 it.value());
    }
    {
        // js.ini now names postgres as the backend, which sends the later commands to the server.
        QSettings ini(m_folder + QStringLiteral("/js.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Databaselogin/Backend")).toString(),
                 QStringLiteral("postgres"));
    }

    // the programs now work on the server
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
    // verify prints nothing when all its checks pass.
    QCOMPARE(out, QString());
    // Picks a person a claim can use: not marked 是 in sfzf, with gzsj at least four characters
    // long, and a nonempty, unique gmsfhm. The person must also have no zyzz voucher yet; the
    // lowest idbh is taken.
    const QString person =
        serverScalar(
            QStringLiteral("select gmsfhm from grxx g where coalesce(sfzf, '') <> ? and "
                           "length(gzsj) >= 4 and length(gmsfhm) > 0 and not exists "
                           "(select 1 from zyzz z where z.grbh = g.idbh) and 1 = (select "
                           "count(*) from grxx o where o.gmsfhm = g.gmsfhm) order by idbh"),
            {QStringLiteral("是")})
            .toString();
    const QString hospital =
        serverScalar(QStringLiteral("select mc from ddyljg order by bh")).toString();
    const QString item = serverScalar(QStringLiteral("select bh from ylxm order by bh")).toString();
    const qint64 highestVoucher =
        serverScalar(QStringLiteral("select max(lsh) from zyzz")).toLongLong();
    QCOMPARE(run(QStringList{"claim", "--person", person, "--type", "住院", "--hospital", hospital,
                             "--date", "2026-03-01", "--line", item + ":2:100", "--settle"},
                 &out, &err),
             0);
    // claim prints JSON holding lsh. It must exceed the highest migrated voucher, so the server
    // continues the numbering rather than reusing keys.
    const qint64 lsh = QJsonDocument::fromJson(out.toUtf8()).object().value("lsh").toInteger();
    QVERIFY(lsh > highestVoucher);
    // The newest log key on the server exceeds highestLog, so even the deleted row's key is not
    // handed out again.
    QVERIFY(serverScalar(QStringLiteral("select max(bh) from czrz")).toLongLong() > highestLog);
    const QString id = QString::number(lsh);
    QCOMPARE(run({"cancel", id, "--yes"}, &out, &err), 0);
    QCOMPARE(run({"restore", id, "--yes"}, &out, &err), 0);
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
    QTemporaryDir exports;
    QCOMPARE(run({"export", "units", exports.filePath(QStringLiteral("units.csv"))}, &out, &err),
             0);
    QVERIFY(QFile::exists(exports.filePath(QStringLiteral("units.csv"))));
    QCOMPARE(run({"print", "voucher", id, "--out", exports.filePath(QStringLiteral("v.pdf"))}, &out,
                 &err),
             0);
    QCOMPARE(run({"backup", "--to", exports.path()}, &out, &err), 0);
    // On the server, backup writes an .sql file instead of a .db copy.
    QVERIFY2(out.trimmed().endsWith(QStringLiteral(".sql")), qPrintable(out + err));
}

// A server database that already holds tables is refused and left as it was; the folder keeps
// using its file.
void TestMigrateCommand::refusesADatabaseWithTables()
{
    QString out, err;
    // Puts the folder back on its file. The server still holds the tables the previous test
    // migrated, so the migration below must be refused.
    QCOMPARE(run({QStringLiteral("use"), QStringLiteral("sqlite")}, &out, &err), 0);
    const qint64 vouchers = serverScalar(QStringLiteral("select count(*) from zyzz")).toLongLong();
    QCOMPARE(run(QStringList{"migrate", "--to-postgres"} + serverArgs(), &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("只能复制到空数据库中")), qPrintable(err));
    // The refused migration left the server's voucher count as it was.
    QCOMPARE(serverScalar(QStringLiteral("select count(*) from zyzz")).toLongLong(), vouchers);
    QSettings ini(m_folder + QStringLiteral("/js.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("Databaselogin/Backend")).toString(),
             QStringLiteral("sqlite"));
    // and back to the server, which holds our tables
    QCOMPARE(run({QStringLiteral("use"), QStringLiteral("postgres")}, &out, &err), 0);
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
    QCOMPARE(run({QStringLiteral("use"), QStringLiteral("sqlite")}, &out, &err), 0);
}

void TestMigrateCommand::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Each row gives the command, the expected status (2 for a usage error, 1 for a failure) and
    // text that stderr must contain.
    QTest::newRow("password as an argument")
        << QStringList{"migrate", "--to-postgres", "--password", "x"} << 2
        << "the password is never an argument";
    QTest::newRow("no target kind") << QStringList{"migrate"} << 2 << "say --to-postgres";
    QTest::newRow("no such database")
        << QStringList{"migrate", "--to-postgres", "--database", "no_such_db"} << 1
        << "无法连接数据库服务器上的数据库no_such_db";
    QTest::newRow("use of an unknown kind")
        << QStringList{"use", "oracle"} << 2 << "unknown database kind oracle";
}

void TestMigrateCommand::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QStringList full = args;
    // Rows whose second argument is --to-postgres get the test server's address, port and user
    // appended. "no such database" therefore reaches the server and fails only on the database
    // name.
    if (args.size() > 1 && args.at(1) == QLatin1String("--to-postgres")) {
        // the server's address from the test server, the rest as given
        const ConnectionSettings s = m_server.settings();
        full << "--server" << s.host << "--port" << QString::number(s.port) << "--user" << s.user;
    }
    QString out, err;
    QCOMPARE(run(full, &out, &err), status);
    QVERIFY2(err.contains(message), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestMigrateCommand)
#include "tst_migratecommand.moc"
