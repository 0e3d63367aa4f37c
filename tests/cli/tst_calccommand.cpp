/*
 * Runs the command-line program's calc subcommand as a separate process against a data folder it
 * initialises itself, then compares the one-line JSON result or the error text. initTestCase
 * creates the folder and writes a known policy straight into its SQLite file, closing it before
 * any calc run reads it. calc rows override parts of that policy with options. badInput rows must
 * exit with status 2, print the error on standard error and print nothing on standard output.
 */
#include "db/Database.h"
#include "policy/ClaimCalculation.h"
#include "support/CtlOperator.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl calc, run as a program on a new data folder.
class TestCalcCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void calc_data();
    void calc();
    void badInput_data();
    void badInput();

private:
    int run(const QStringList& args, QString* out, QString* err);
    // The data folder lives inside this temporary directory, which is removed with the test
    // object.
    QTemporaryDir m_dir;
    QString m_folder;
};

// Starts the program with the operator environment for the password pw, the one given to init, and
// puts the data folder before the given arguments. Standard output is trimmed and standard error
// is kept as is. A crash returns -1, so it matches no expected status.
int TestCalcCommand::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("pw")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(60000);
    *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestCalcCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("office"));
    QString out, err;
    // init must exit 0; its output is not checked.
    QCOMPARE(
        run({"init", "--org", "某某公司", "--year", "2026", "--admin-password", "pw"}, &out, &err),
        0);
    // The stored policy: limit 8000, deductible 1000, bands (5000, 0.8) and (20000, 0.9).
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    RunScratchSql(QStringLiteral("update ndxtcs set zyzfxe = ? where xtnd = ?"), {8000.0, 2026});
    RunScratchSql(QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"),
                  {QStringLiteral("住院"), 1000});
    for (const auto& [bound, ratio] : {std::pair{5000, 0.8}, {20000, 0.9}})
        RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                      {QStringLiteral("住院"), bound, ratio});
    // The connection is closed before the program is run against the same file.
    Database::close();
}

void TestCalcCommand::calc_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    // The base claim: 12000 in-hospital, with every other value taken from the stored policy.
    const QStringList claim{"calc", "--type", "住院", "--claim", "12000"};
    QTest::newRow("every value given")
        << QStringList{"calc",       "--type", "住院",     "--claim", "12000",
                       "--previous", "2000",   "--limit",  "30000",   "--deductible",
                       "1000",       "--band", "5000:0.8", "--band",  "20000:0.9"}
        << R"({"reimbursed": 9750, "self_paid": 1250, "message": null})";
    // With the stored bands, the claim above the 1000 deductible gives 4000 × 0.8 + 7000 × 0.9 =
    // 9500. That is above the stored limit of 8000, so the amount is capped and the message gives
    // the 8000 still allowed.
    QTest::newRow("stored policy, capped")
        << claim
        << R"({"reimbursed": 8000, "self_paid": 4000, "message": "报销已经超过限额，只能再报销：8000元"})";
    // With the limit raised to 30000, the same 9500 is paid in full.
    QTest::newRow("limit replaced")
        << claim + QStringList{"--limit", "30000"}
        << R"({"reimbursed": 9500, "self_paid": 1500, "message": null})";
    // one band replaces both stored ones: 4000 at 1.0, the rest of the claim counted nowhere
    QTest::newRow("bands replaced") << claim + QStringList{"--band", "5000:1"}
                                    << R"({"reimbursed": 4000, "self_paid": 0, "message": null})";
    // Bands given out of order give the same 9500, so they are ordered by bound before use.
    QTest::newRow("bands sorted by bound")
        << claim + QStringList{"--limit", "30000", "--band", "20000:0.9", "--band", "5000:0.8"}
        << R"({"reimbursed": 9500, "self_paid": 1500, "message": null})";
    // No deductible row is stored for this fee type, so the result is zeros with a message
    // pointing at the missing configuration.
    QTest::newRow("type without a deductible")
        << QStringList{"calc", "--type", "门诊", "--claim", "500", "--limit", "3000"}
        << R"({"reimbursed": 0, "self_paid": 0, "message": "未找到此费用类型对应的起付标准信息，请检查起付标准配置模块"})";
    // full precision: the one cent above the deductible, paid at 0.8 in double
    ClaimInput in;
    in.claim = 1000.01;
    in.policy = {8000, 1000, {{5000, 0.8}, {20000, 0.9}}};
    const ClaimResult r = calcBxje(in);
    QTest::newRow("17 significant digits")
        << QStringList{"calc", "--type", "住院", "--claim", "1000.01"}
        << QStringLiteral(R"({"reimbursed": %1, "self_paid": %2, "message": null})")
               .arg(QString::number(r.reimbursed, 'g', 17), QString::number(r.selfPaid, 'g', 17));
}

void TestCalcCommand::calc()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QString out, err;
    // A successful run exits 0 and prints exactly the expected JSON line once trimmed.
    QCOMPARE(run(args, &out, &err), 0);
    QCOMPARE(out, output);
}

void TestCalcCommand::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    // Errors are matched by containment, so rows that give only the start of a message also pass
    // when the program appends the rejected value.
    QTest::newRow("letters for the claim")
        << QStringList{"calc", "--type", "住院", "--claim", "12abc"}
        << "calc: --claim expects an amount of at least 0, got '12abc'";
    QTest::newRow("letters for the limit")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--limit", "x"}
        << "calc: --limit expects an amount of at least 0, got 'x'";
    QTest::newRow("band without a colon")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--band", "5000"}
        << "calc: --band expects BOUND:RATIO";
    QTest::newRow("band ratio of letters")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--band", "5000:abc"}
        << "calc: --band expects BOUND:RATIO";
    // what the screens refuse is refused here too
    const QStringList claim{"calc", "--type", "住院", "--claim"};
    QTest::newRow("ratio above 1")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--band", "5000:1.5"}
        << "calc: --band expects BOUND:RATIO";
    QTest::newRow("negative bound")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--band", "-5000:0.8"}
        << "calc: --band expects BOUND:RATIO";
    QTest::newRow("negative ratio")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--band", "5000:-0.1"}
        << "calc: --band expects BOUND:RATIO";
    // Values that parse as numbers but lie outside what an amount may hold are refused as well:
    // negative, infinite, NaN or too large.
    QTest::newRow("negative claim")
        << claim + QStringList{"-1e308"} << "calc: --claim expects an amount of at least 0";
    QTest::newRow("infinite claim")
        << claim + QStringList{"inf"} << "calc: --claim expects an amount of at least 0";
    QTest::newRow("nan claim") << claim + QStringList{"nan"}
                               << "calc: --claim expects an amount of at least 0";
    QTest::newRow("claim beyond money")
        << claim + QStringList{"1e300"} << "calc: --claim expects an amount of at least 0";
    QTest::newRow("negative previous") << claim + QStringList{"1", "--previous", "-1"}
                                       << "calc: --previous expects an amount of at least 0";
    QTest::newRow("limit beyond money") << claim + QStringList{"1", "--limit", "1e20"}
                                        << "calc: --limit expects an amount of at least 0";
    QTest::newRow("no claim") << QStringList{"calc", "--type", "住院"}
                              << "calc: --type and --claim are required";
    // An option given as the last argument has no value.
    QTest::newRow("option without value")
        << QStringList{"calc", "--type", "住院", "--claim"} << "calc: --claim needs a value";
    QTest::newRow("unknown option")
        << QStringList{"calc", "--type", "住院", "--claim", "1", "--ratio", "1"}
        << "calc: unknown option --ratio";
}

void TestCalcCommand::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QString out, err;
    // Usage errors exit with status 2, leave standard output empty and put the message on standard
    // error, which is shown when the check fails.
    QCOMPARE(run(args, &out, &err), 2);
    QVERIFY2(err.contains(error), qPrintable(err));
    QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCalcCommand)
#include "tst_calccommand.moc"
