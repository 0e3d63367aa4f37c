/*
 * Drives YearEndService against an installed scratch database whose stored year in gdxtcs starts
 * at 2026, seeding ndxtcs with per-year limits and grxx with three persons. Each test takes
 * snapshots of grxx, the archive table grxx_bak, the stored year and the operation log, runs the
 * service, and compares the snapshots afterwards. The success path checks the order of reported
 * steps, the archive, the zeroed accumulators, the new stored year and the operator context. The
 * refusal and failure paths check that none of these changed. Failures are forced either by a
 * trigger on grxx updates or by refusing log lines, so two different points inside the one
 * transaction are covered.
 */
#include "base/OperatorContext.h"
#include "maintenance/YearEndService.h"
#include "support/TestDatabase.h"

#include <QSqlRecord>
#include <QTest>

// Closing a year: archive, reset and the new year as one change, on both backends.
class TestYearEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closesTheStoredYear();
    void refusedWithoutTheNextYearsParameters_data();
    void refusedWithoutTheNextYearsParameters();
    void secondRunIsRefused();
    void failureUndoesEverything_data();
    void failureUndoesEverything();
};

namespace {
// Every grxx column compared between the live table and the archive; persons() and archive()
// select it in the same order, so their rows compare directly.
const QString Columns = QStringLiteral(
    "idbh, dwid, xm, xb, rylb, xl, zgsf, gmsfhm, ffyhmc, ffyhzh, lxdh, jtzz, cssj, gzsj, txsj, "
    "mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, zyylfylj, zyzffylj, zyylzflj, zyzffy, "
    "sfzf, zfyy, bzxx, mzzfje, zyzfje");
// The twelve counters that closing a year must set to zero; addPersons fills them in this order.
const QString Accumulators =
    QStringLiteral("mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, zyylfylj, zyzffylj, "
                   "zyylzflj, zyzffy, mzzfje, zyzfje");

// Stores the parameters for one year: the outpatient and general limits that are read back into
// OperatorContext after a close.
void addYear(int year, double outpatient, double general)
{
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                  {year, outpatient, general});
}

// Three persons with distinct accumulators (cents), one of them stopped.
void addPersons()
{
    for (int i = 1; i <= 3; ++i) {
        // Eight named values, then the twelve accumulators below, matching the twenty
        // placeholders; person 2 is the stopped one with reason 离职, and i is padded to four digits
        // in the ID number, e.g. 110101198001010001.
        QVariantList v{1,
                       QStringLiteral("人员%1").arg(i),
                       QStringLiteral("男"),
                       QStringLiteral("在职"),
                       QStringLiteral("11010119800101%1").arg(i, 4, 10, QLatin1Char('0')),
                       QStringLiteral("1980-01-0%1").arg(i),
                       i == 2 ? QStringLiteral("是") : QStringLiteral("否"),
                       i == 2 ? QStringLiteral("离职") : QString()};
        // Values i*100000 + k*101 keep every counter distinct: person 2, counter 3 holds 200303,
        // so a wrong column or person in the archive shows up.
        for (int k = 0; k < 12; ++k)
            v << qint64(i * 100000 + k * 101);
        RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, xb, rylb, gmsfhm, cssj, sfzf, "
                                     "zfyy, ") +
                          Accumulators +
                          QStringLiteral(") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?, ?, ?, ?)"),
                      v);
    }
}

// Reads every row of a query as strings, one per column, so snapshots from either backend compare
// as plain lists.
QList<QStringList> rows(const QString& sql, const QVariantList& values = {})
{
    QList<QStringList> out;
    QSqlQuery q = OpenQuerySql(sql, values);
    while (q.next()) {
        QStringList r;
        for (int c = 0; c < q.record().count(); ++c)
            r << q.value(c).toString();
        out << r;
    }
    return out;
}

QList<QStringList> persons()
{
    return rows(QStringLiteral("select ") + Columns + QStringLiteral(" from grxx order by idbh"));
}

// Archived rows for one closed year, in the same column order and sort as persons(), so they can
// equal a snapshot taken before the close.
QList<QStringList> archive(int year)
{
    return rows(QStringLiteral("select ") + Columns +
                    QStringLiteral(" from grxx_bak where xtnd = ? order by idbh"),
                {year});
}

// The stored year in gdxtcs, taken as the first value of the query.
int storedYear()
{
    return QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
}

// A trigger that makes every update of grxx fail, as a locked table would.
void breakPersonUpdates()
{
    // SQLite accepts the abort inside the trigger body; PostgreSQL needs a plpgsql function
    // raising the error and a row trigger calling it. Either way the error carries 'grxx locked',
    // which the failure test looks for.
    if (Database::backend() == Backend::Sqlite) {
        RunScratchSql(QStringLiteral("create trigger grxx_locked before update on grxx begin "
                                     "select raise(abort, 'grxx locked'); end"));
    } else {
        RunScratchSql(QStringLiteral("create function grxx_locked() returns trigger as $$ begin "
                                     "raise exception 'grxx locked'; end $$ language plpgsql"));
        RunScratchSql(QStringLiteral("create trigger grxx_locked before update on grxx for each "
                                     "row execute function grxx_locked()"));
    }
}
} // namespace

void TestYearEnd::closesTheStoredYear()
{
    QUENLO_INSTALLED_DB(db);
    addYear(2027, 3200.4, 60000.6);
    addYear(2028, 9999, 99999); // prepared ahead: the next year is still 2027
    addPersons();
    // The context holds the year being closed; a successful close must move it to 2027.
    OperatorContext::current().currentYear = QStringLiteral("2026");
    OperatorContext::current().operatorName = QStringLiteral("甲");
    const QList<QStringList> before = persons();

    // Steps are collected in the order the service reports them.
    QList<YearEndService::Step> steps;
    const ServiceOutcome done = YearEndService::run([&](YearEndService::Step s) {
        steps << s;
        // the step is reported when its change is made (inside the transaction)
        if (s == YearEndService::Step::Archived)
            QCOMPARE(archive(2026).size(), 3);
    });
    QVERIFY2(done.ok, qPrintable(done.message));
    QCOMPARE(done.message, QStringLiteral("恭喜，年度结算已经完成，以后将进入新年度的报销!"));
    QCOMPARE(steps, (QList<YearEndService::Step>{
                        YearEndService::Step::Archived, YearEndService::Step::Reset,
                        YearEndService::Step::NewYearSet, YearEndService::Step::Finished}));

    // every person archived with the values of that moment, the stopped one too
    QCOMPARE(archive(2026), before);
    // Twelve accumulators per person, each read back as the string 0.
    const QList<QStringList> after =
        rows(QStringLiteral("select ") + Accumulators + QStringLiteral(" from grxx order by idbh"));
    QCOMPARE(after.size(), 3);
    for (const QStringList& r : after)
        QCOMPARE(r, QStringList(12, QStringLiteral("0")));
    // the other columns are untouched
    QCOMPARE(rows(QStringLiteral("select idbh, xm, sfzf, zfyy from grxx order by idbh")),
             rows(QStringLiteral("select idbh, xm, sfzf, zfyy from grxx_bak order by idbh")));
    QCOMPARE(storedYear(), 2027);
    // the program works in the new year at once
    QCOMPARE(OperatorContext::current().currentYear, QStringLiteral("2027"));
    // The limits come back rounded to whole numbers: 3200.4 gives 3200 and 60000.6 gives 60001,
    // and the 9999 of 2028 must not appear.
    QCOMPARE(OperatorContext::current().outpatientLimit, 3200);
    QCOMPARE(OperatorContext::current().generalLimit, 60001);
    QCOMPARE(OperationLogLines().last(),
             QStringLiteral("年度结算：结算年度：2026　新年度：2027　存档人员：3人"));
}

void TestYearEnd::refusedWithoutTheNextYearsParameters_data()
{
    // Each row lists the ndxtcs years to add; none of them is 2027, the year after the stored
    // 2026.
    QTest::addColumn<QList<int>>("years");
    QTest::newRow("only the current year") << QList<int>{};
    QTest::newRow("two years ahead only") << QList<int>{2028};
    QTest::newRow("an earlier year") << QList<int>{2025};
}

void TestYearEnd::refusedWithoutTheNextYearsParameters()
{
    QFETCH(QList<int>, years);
    QUENLO_INSTALLED_DB(db);
    for (int y : years)
        addYear(y, 1000, 2000);
    addPersons();
    const QList<QStringList> before = persons();
    const int logLines = OperationLogLines().size();
    bool stepped = false;

    // plan() reports the refusal before any run is tried, while still naming 2026 as the year to
    // close.
    const YearEndService::Plan plan = YearEndService::plan();
    QCOMPARE(plan.closingYear, 2026);
    QVERIFY(!plan.refusal.ok);
    const ServiceOutcome refused =
        YearEndService::run([&](YearEndService::Step) { stepped = true; });
    QVERIFY(!refused.ok);
    QCOMPARE(refused.message, QStringLiteral("还没有设置新的年度系统参数，请检查!"));
    QCOMPARE(refused.caption, QStringLiteral("提示信息"));
    QVERIFY(!stepped);
    QCOMPARE(persons(), before);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx_bak")).toInt(), 0);
    QCOMPARE(storedYear(), 2026);
    QCOMPARE(OperationLogLines().size(), logLines);
}

void TestYearEnd::secondRunIsRefused()
{
    QUENLO_INSTALLED_DB(db);
    addYear(2027, 1000, 2000);
    addPersons();
    // Run without a callback; this closes 2026 and stores 2027.
    QVERIFY(YearEndService::run().ok);
    // a caller still holding the closed year cannot close it again
    OperatorContext::current().currentYear = QStringLiteral("2026");
    // The stored year is now 2027 and 2028 has no parameters, so the run refuses even though the
    // context says 2026, and the archive keeps its three rows.
    const ServiceOutcome again = YearEndService::run();
    QVERIFY(!again.ok);
    QCOMPARE(again.message, QStringLiteral("还没有设置新的年度系统参数，请检查!"));
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx_bak")).toInt(), 3);
    QCOMPARE(storedYear(), 2027);
    // with the following year's parameters the new year closes normally
    addYear(2028, 1000, 2000);
    // The context still says 2026 here, yet 2027 is archived: the closing year comes from the
    // stored year.
    QVERIFY(YearEndService::run().ok);
    QCOMPARE(archive(2027).size(), 3);
    QCOMPARE(storedYear(), 2028);
}

void TestYearEnd::failureUndoesEverything_data()
{
    // logRefused picks how the run is made to fail, why is text the failure message must contain,
    // and steps lists the steps reported before it fails.
    QTest::addColumn<bool>("logRefused");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QList<YearEndService::Step>>("steps");
    // A blocked update stops the run at the reset, after only the archive step.
    QTest::newRow("reset fails") << false << QStringLiteral("grxx locked")
                                 << QList<YearEndService::Step>{YearEndService::Step::Archived};
    // the log line is written in the same transaction
    QTest::newRow("log line fails")
        << true << QStringLiteral("log line refused")
        << QList<YearEndService::Step>{YearEndService::Step::Archived, YearEndService::Step::Reset,
                                       YearEndService::Step::NewYearSet};
}

void TestYearEnd::failureUndoesEverything()
{
    QFETCH(bool, logRefused);
    QFETCH(QString, why);
    QFETCH(QList<YearEndService::Step>, steps);
    QUENLO_INSTALLED_DB(db);
    addYear(2027, 1000, 2000);
    addPersons();
    // The failure is set up before the snapshots, so they show the state the run must leave
    // untouched.
    if (logRefused)
        RefuseOperationLogLines();
    else
        breakPersonUpdates();
    const QList<QStringList> before = persons();
    const QStringList logBefore = OperationLogLines();
    OperatorContext::current().currentYear = QStringLiteral("2026");
    QList<YearEndService::Step> seen;

    // Reported steps are kept in seen even though the transaction is later undone.
    const ServiceOutcome failed = YearEndService::run([&](YearEndService::Step s) { seen << s; });
    QVERIFY(!failed.ok);
    QVERIFY2(failed.message.startsWith(QStringLiteral("年度结算失败!具体原因为：")),
             qPrintable(failed.message));
    QVERIFY2(failed.message.contains(why), qPrintable(failed.message));
    QCOMPARE(seen, steps);
    // Nothing of the run remains: no archive rows, the same persons, year and log, the context
    // still in 2026 and no transaction left open.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx_bak")).toInt(), 0);
    QCOMPARE(persons(), before);
    QCOMPARE(storedYear(), 2026);
    QCOMPARE(OperationLogLines(), logBefore);
    QCOMPARE(OperatorContext::current().currentYear, QStringLiteral("2026"));
    QVERIFY(!Database::inTransaction());
}

// Builds a main that runs every private slot without a GUI application.
QTEST_GUILESS_MAIN(TestYearEnd)
#include "tst_yearend.moc"
