/*
 * Runs quenloctl as a separate program against a demo data folder and checks what its stats
 * command produces. initTestCase builds the folder once and reads m_year from it. Every later test
 * depends on both, because run always passes --data-dir m_folder ahead of its arguments.
 * sameFiguresAsTheScreen compares the JSON with FundAnalysisService run in this process and
 * re-adds the monthly figures against the voucher tables. workbook looks inside the written .xlsx,
 * and badInput checks exit codes and stderr text for refused arguments.
 */
#include "db/Database.h"
#include "queries/FundAnalysisService.h"
#include "support/CtlOperator.h"
#include "support/ZipMember.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl stats, run as a program on a demo data folder: the same figures as the service
// gives in this process, the totals those of the vouchers, and its refusals.
class TestStatsCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sameFiguresAsTheScreen();
    void workbook();
    void badInput_data();
    void badInput();

private:
    int run(const QStringList& args, QByteArray* out = nullptr, QString* err = nullptr);
    QTemporaryDir m_dir;
    QString m_folder;
    // Holds xtnd from gdxtcs once the demo is built, and stays 0 until initTestCase has run.
    int m_year = 0;
};

// Returns the exit code, or -1 if the program did not exit normally, so a crash never matches the
// 0, 1 or 2 the tests expect. When out and err are given, they receive stdout and stderr.
int TestStatsCommand::run(const QStringList& args, QByteArray* out, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    // Waits at most two minutes, and the result of the wait is not checked.
    p.waitForFinished(120000);
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestStatsCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    QString err;
    QCOMPARE(run({QStringLiteral("demo")}, nullptr, &err), 0);
    ConnectionSettings s;
    // Opens the js.db file that the demo command wrote, only to read the year, and closes it again
    // right after.
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    m_year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    Database::close();
}

void TestStatsCommand::sameFiguresAsTheScreen()
{
    // Runs the same checks for the current year and for the one before it.
    for (int year : {m_year, m_year - 1}) {
        QByteArray json;
        QString err;
        QCOMPARE(run({QStringLiteral("stats"), QStringLiteral("--year"), QString::number(year),
                      QStringLiteral("--json")},
                     &json, &err),
                 0);
        ConnectionSettings s;
        s.sqliteFile = m_folder + QStringLiteral("/js.db");
        QVERIFY(Database::open(s));
        FundAnalysisService::Criteria c;
        // Uses a range of one year, from and to the same value passed as --year.
        c.fromYear = c.toYear = year;
        const auto a = FundAnalysisService::analyse(c, nullptr);
        QVERIFY(a);
        // The command's --json output must equal toJson of the service's own result byte for byte,
        // so any difference in a field or in formatting fails.
        QCOMPARE(json, FundAnalysisService::toJson(*a));
        // the months add up to the year's vouchers in force, both kinds
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select count(*), sum(bxfy), sum(ylfy) from (select bxfy, ylfy from zyzz "
                           "where ybnd = ? and sfyjs = '是' and sfycx = '否' union all select "
                           "bxfy, ylfy from mzzz where ybnd = ? and sfyjs = '是' and sfycx = '否') v"),
            {year, year});
        // union all keeps rows from the two tables that happen to be equal, which a plain union
        // would merge and so undercount.
        QVERIFY(q.next());
        const qint64 vouchers = q.value(0).toLongLong();
        // These sums are compared below with the JSON amounts times 100, so they are in hundredths
        // of the JSON unit.
        const qint64 reimbursed = q.value(1).toLongLong();
        const qint64 medical = q.value(2).toLongLong();
        q.finish();
        Database::close();
        // Guards against an empty pass: with no vouchers, every sum would be zero and would match
        // empty months.
        QVERIFY(vouchers > 0);
        qint64 n = 0, r = 0, m = 0, z = 0;
        for (const QJsonValue& v : QJsonDocument::fromJson(json).object().value("months").toArray()) {
            const QJsonObject o = v.toObject();
            n += o.value("vouchers").toInteger();
            // Rounding after the multiplication absorbs double error: 12.35 may be stored as
            // 1234.999… after multiplying and would truncate to 1234, but qRound64 gives 1235.
            r += qRound64(o.value("reimbursed").toDouble() * 100);
            m += qRound64(o.value("medical").toDouble() * 100);
            z += qRound64(o.value("self_paid").toDouble() * 100);
        }
        QCOMPARE(n, vouchers);
        QCOMPARE(r, reimbursed);
        QCOMPARE(m, medical);
        // self_paid is checked only through the totals, as medical minus reimbursed.
        QCOMPARE(z, medical - reimbursed);
    }
    // the text form for the terminal
    QByteArray text;
    QCOMPARE(run({QStringLiteral("stats"), QStringLiteral("--year"), QString::number(m_year)},
                 &text),
             0);
    // Without --json the command prints text, and only one heading in it is looked for.
    QVERIFY(QString::fromUtf8(text).contains(QStringLiteral("全年预计")));
}

void TestStatsCommand::workbook()
{
    // The workbook is written inside the temporary directory, so it goes away with it.
    const QString file = m_dir.filePath(QStringLiteral("stats.xlsx"));
    QCOMPARE(run({QStringLiteral("stats"), QStringLiteral("--year"), QString::number(m_year),
                  QStringLiteral("--xlsx"), file}),
             0);
    // An .xlsx is a zip archive, and ReadZipMember pulls out single parts to check that a bar
    // chart exists and that a sheet with the given name exists.
    QVERIFY(ReadZipMember(file, QStringLiteral("xl/charts/chart1.xml")).contains("<c:barChart>"));
    QVERIFY(ReadZipMember(file, QStringLiteral("xl/workbook.xml")).contains("name=\"按月\""));
}

void TestStatsCommand::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // In these rows, a missing or non-numeric --year exits with 2 and the other refusals exit with
    // 1. The message only has to appear somewhere in stderr.
    QTest::newRow("no year") << QStringList{"stats", "--json"} << 2 << "--year is required";
    QTest::newRow("year not a number") << QStringList{"stats", "--year", "二〇二六"} << 2
                                       << "--year needs a number";
    QTest::newRow("years reversed") << QStringList{"stats", "--year", "2026", "--to-year", "2025"}
                                    << 1 << "起始年度不能大于截止年度";
    QTest::newRow("no such unit") << QStringList{"stats", "--year", "2026", "--unit", "99999"} << 1
                                  << "没有编号为99999的单位";
    QTest::newRow("workbook name") << QStringList{"stats", "--year", "2026", "--xlsx", "a.txt"}
                                   << 1 << "文件名须以 .xlsx 结尾";
}

void TestStatsCommand::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QString err;
    QCOMPARE(run(args, nullptr, &err), status);
    // On failure, the whole of stderr is printed as the message.
    QVERIFY2(err.contains(message), qPrintable(err));
}

QTEST_MAIN(TestStatsCommand)
#include "tst_statscommand.moc"
