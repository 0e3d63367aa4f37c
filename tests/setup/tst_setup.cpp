/*
 * Tests database creation and opening, the demo data, and the quenloctl command line.
 * DatabaseSetup::createDataFolder is checked for what it leaves on disk when it succeeds, when it
 * is asked a second time, when it meets a stray write-ahead log, and when it is given bad options.
 * Database::open is checked to refuse files that are not databases and to leave them as they were.
 * The command-line tests start quenloctl from QUENLO_BIN_DIR as a child process and run only on
 * the SQLite backend. They then open the js.db that was created through Database::open to read it
 * back, closing it before the test ends.
 */
#include "base/AtomicFile.h"
#include "setup/DatabaseSetup.h"
#include "setup/DemoData.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createsOwnerOnlyDatabase();
    void refusesBadOptionsLeavingNothing_data();
    void refusesBadOptionsLeavingNothing();
    void openRefusesWhatIsNotADatabase_data();
    void openRefusesWhatIsNotADatabase();
    void demoHoldsSampleDataInEveryTable();
    void commandLineInitAndDemo();
    void twoDemosAtOnce();
};

namespace {
// Valid options shared by the creation tests: an organisation, a four-digit year and a password.
const DatabaseSetup::Options Good{QStringLiteral("示范公司"), 2026, QStringLiteral("pw")};
}

void TestSetup::createsOwnerOnlyDatabase()
{
    QTemporaryDir dir;
    QString why;
    // why receives the reason when creation fails, and is printed if this check fails.
    QVERIFY2(DatabaseSetup::createDataFolder(dir.path(), Good, &why), qPrintable(why));
    const QString file = dir.filePath(QStringLiteral("js.db"));
    // Masking out the group and other read and write bits must leave nothing, so only the owner
    // may read or write the file.
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // QDir::Files without Hidden lists plain files, so js.db is the only one and no -wal or -shm
    // file stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("js.db")});
    // Creation must not leave a database open in this process.
    QVERIFY(!Database::isOpen());

    // a second creation refuses and leaves the first database as it was
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QVERIFY(!DatabaseSetup::createDataFolder(dir.path(), Good, &why));
    QVERIFY(why.contains(QStringLiteral("已经存在")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // the file keeps its write-ahead mode (format bytes 18 and 19)
    QCOMPARE(before.mid(18, 2), QByteArray("\x02\x02", 2));

    // a log that a removed database left behind would be read into a new one: refused, kept
    QTemporaryDir other;
    // A write-ahead log in another, otherwise empty folder, with no database beside it.
    const QString stray = other.filePath(QStringLiteral("js.db-wal"));
    QVERIFY(AtomicFile::writeWhole(stray, "log of another database", nullptr));
    // Creation must refuse, name the stray file in its reason, create no js.db, and keep the log.
    QVERIFY(!DatabaseSetup::createDataFolder(other.path(), Good, &why));
    QVERIFY2(why.contains(stray), qPrintable(why));
    QVERIFY(!QFile::exists(other.filePath(QStringLiteral("js.db"))));
    QVERIFY(QFile::exists(stray));
}

void TestSetup::refusesBadOptionsLeavingNothing_data()
{
    QTest::addColumn<QString>("organization");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("password");
    // Each row breaks one option: an organisation of blanks only, a two-digit year, an empty
    // password, or one of 21 characters.
    QTest::newRow("no organisation") << "  " << 2026 << "pw";
    QTest::newRow("year of two digits") << "示范公司" << 26 << "pw";
    QTest::newRow("no password") << "示范公司" << 2026 << "";
    QTest::newRow("password too long") << "示范公司" << 2026 << QString(21, QLatin1Char('x'));
}

void TestSetup::refusesBadOptionsLeavingNothing()
{
    QFETCH(QString, organization);
    QFETCH(int, year);
    QFETCH(QString, password);
    QTemporaryDir dir;
    QString why;
    // The braces build the options in field order: organisation, year, password.
    QVERIFY(!DatabaseSetup::createDataFolder(dir.path(), {organization, year, password}, &why));
    QVERIFY(!why.isEmpty());
    // Not even a partial file may remain after a refusal.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestSetup::openRefusesWhatIsNotADatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // Nothing is written for "missing", so open must fail without creating the file.
    QTest::newRow("missing") << QByteArray() << false;
    // The text is repeated 200 times so the file is longer than a database header and still holds
    // no database.
    QTest::newRow("text file") << QByteArray("這不是資料庫 just some text\n").repeated(200) << true;
    // These are the first 15 characters of the 16-byte SQLite header string, without its closing
    // NUL, so the file starts like a database but is cut off.
    QTest::newRow("truncated header") << QByteArray("SQLite format 3") << true;
}

void TestSetup::openRefusesWhatIsNotADatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    ConnectionSettings s;
    s.sqliteFile = dir.filePath(QStringLiteral("js.db"));
    if (exists) {
        QFile f(s.sqliteFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString why;
    // Each failure must give a reason, leave no database open, and leave the file's existence and
    // bytes unchanged.
    QVERIFY(!Database::open(s, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!Database::isOpen());
    QCOMPARE(QFile::exists(s.sqliteFile), exists);
    if (exists) {
        QFile f(s.sqliteFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

void TestSetup::demoHoldsSampleDataInEveryTable()
{
    QUENLO_INSTALLED_DB(db);
    DemoData::fill();
    auto count = [](const char* sql) { return QueryScalar(QString::fromUtf8(sql)).toInt(); };
    // At least five dwxx rows, then exact counts and reference checks: each grxx.dwid names a dwxx
    // row, each rylb and yylx names a row of its table.
    QVERIFY(count("select count(*) from dwxx") >= 5);
    QCOMPARE(count("select count(*) from grxx"), 200);
    QVERIFY(count("select count(*) from grxx where sfzf = '是'") > 0);
    QCOMPARE(count("select count(*) from grxx where dwid not in (select idbh from dwxx)"), 0);
    QCOMPARE(count("select count(*) from grxx where rylb not in (select rylb from rylb)"), 0);
    QCOMPARE(count("select count(*) from ddyljg"), 10);
    QCOMPARE(count("select count(*) from ddyljg where yylx not in (select yylx from yylx)"), 0);
    QCOMPARE(count("select count(*) from ylxm"), 100);
    QCOMPARE(count("select count(distinct xmlb) from ylxm"), 8);
    // Both fee types have a qfbz row and both appear in bxbl.
    QCOMPARE(count("select count(*) from qfbz where fylx in ('门诊', '住院')"), 2);
    QCOMPARE(count("select count(distinct fylx) from bxbl"), 2);
    // Exactly one ndxtcs row for the year named in gdxtcs has a positive zyzfxe.
    QCOMPARE(
        count("select count(*) from ndxtcs where xtnd = (select xtnd from gdxtcs) and zyzfxe > 0"),
        1);
    // Two yh rows, and yhgn rows only for yhbh 1.
    QCOMPARE(count("select count(*) from yh"), 2);
    QCOMPARE(count("select count(*) from yhgn where yhbh <> 1"), 0);
}

void TestSetup::commandLineInitAndDemo()
{
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("the command line works on the data folder's SQLite file");
    QTemporaryDir dir;
    const QString ctl = QStringLiteral(QUENLO_BIN_DIR "/quenloctl");
    // Waits up to 60 seconds and captures stderr when asked. It returns the exit code after a
    // normal exit and -1 after a crash, so a crash never reads as success.
    auto run = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.start(ctl, args);
        p.waitForFinished(60000);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString folder = dir.filePath(QStringLiteral("office"));
    const QStringList init{QStringLiteral("--data-dir"), folder,
                           QStringLiteral("init"),       QStringLiteral("--org"),
                           QStringLiteral("某某公司"),   QStringLiteral("--year"),
                           QStringLiteral("2025"),       QStringLiteral("--admin-password"),
                           QStringLiteral("secret")};
    // The first init into a new folder succeeds.
    QCOMPARE(run(init), 0);
    QString err;
    // A second init into the same folder must fail and give the message checked below.
    QVERIFY(run(init, &err) != 0);
    QVERIFY2(err.contains(QStringLiteral("已经存在")), qPrintable(err));
    // demo also refuses a folder that init has already filled.
    QVERIFY(run({QStringLiteral("--data-dir"), folder, QStringLiteral("demo")}, &err) != 0);

    const QString demo = dir.filePath(QStringLiteral("demo"));
    // demo into a fresh folder succeeds and makes a database that opens directly from the folder's
    // js.db.
    QCOMPARE(run({QStringLiteral("--data-dir"), demo, QStringLiteral("demo")}), 0);
    ConnectionSettings s;
    s.sqliteFile = demo + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    // The demo database carries its own organisation and 200 persons, not the init options given
    // above.
    QCOMPARE(QueryScalar(QStringLiteral("select zcmc from gdxtcs")).toString(),
             QStringLiteral("示范公司"));
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx")).toInt(), 200);
    // Closes the database so it does not stay open after the test.
    Database::close();
}

// Two setups into one folder at once: one wins with a whole database, the other says so and
// fails; neither reports success for a database it did not make.
void TestSetup::twoDemosAtOnce()
{
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("the command line works on the data folder's SQLite file");
    const QString ctl = QStringLiteral(QUENLO_BIN_DIR "/quenloctl");
    // Three rounds in fresh folders give the race more than one chance to show.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir dir;
        QProcess a;
        QProcess b;
        const QStringList args{QStringLiteral("--data-dir"), dir.path(), QStringLiteral("demo")};
        // Both processes are started back to back so their setups overlap.
        a.start(ctl, args);
        b.start(ctl, args);
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitStatus(), QProcess::NormalExit);
        QCOMPARE(b.exitStatus(), QProcess::NormalExit);
        // Exactly one process may exit with code 0.
        QCOMPARE(int(a.exitCode() == 0) + int(b.exitCode() == 0), 1);
        // The process that did not exit with 0; it must report the existing database on stderr and
        // print nothing on stdout.
        QProcess& loser = a.exitCode() == 0 ? b : a;
        const QString err = QString::fromUtf8(loser.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("已经存在")), qPrintable(err));
        QVERIFY(loser.readAllStandardOutput().isEmpty());
        // Hidden is included, so a stray temporary or log file, even a dot-named one, would show;
        // only js.db may remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("js.db")});
        ConnectionSettings s;
        s.sqliteFile = dir.filePath(QStringLiteral("js.db"));
        // The winner's database opens whole, with 200 persons and some dwxx rows.
        QVERIFY(Database::open(s));
        QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx")).toInt(), 200);
        QVERIFY(QueryScalar(QStringLiteral("select count(*) from dwxx")).toInt() > 0);
        Database::close();
    }
}

QTEST_GUILESS_MAIN(TestSetup)
#include "tst_setup.moc"
