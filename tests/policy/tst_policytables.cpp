/*
 * Calls the policy services without any screen and checks the tables and czrz log lines they leave
 * behind. YearParameterService reads the current year from gdxtcs and adds or modifies ndxtcs
 * rows. It returns an outcome with a message, a field to focus, a caption and an icon.
 * DeductibleService keeps one qfbz amount per expense type. RatioBandService finds bxbl bands by
 * type, bound and ratio. Each accepted change is expected to write one log line and each refusal
 * none.
 */
#include "base/OperatorContext.h"
#include "policy/DeductibleService.h"
#include "policy/RatioBandService.h"
#include "policy/YearParameterService.h"
#include "support/TestDatabase.h"

#include <QTest>

class TestPolicyTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void currentYear();
    void addYear_data();
    void addYear();
    void modifyYearKeepsTheYear();
    void deductibles();
    void deductibleRefusals_data();
    void deductibleRefusals();
    void ratioBands();
    void ratioBandRefusals_data();
    void ratioBandRefusals();
};

namespace {
// Returns every log line ordered by bh, so the lines compare in the order the changes were made.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select cz from czrz order by bh"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}
// Returns the first column of the first row as an int; it serves both for counts and for stored
// amounts.
int count(const char* sql, const QVariantList& values = {})
{
    return QueryScalar(QString::fromUtf8(sql), values).toInt();
}
} // namespace

void TestPolicyTables::currentYear()
{
    QUENLO_INSTALLED_DB(db);
    QCOMPARE(YearParameterService::currentYear(), QStringLiteral("2026"));
    // With gdxtcs empty, the current year is an empty string.
    RunScratchSql(QStringLiteral("delete from gdxtcs"));
    QCOMPARE(YearParameterService::currentYear(), QString());
}

void TestPolicyTables::addYear_data()
{
    // Each row gives the three strings passed to add, the expected message and the edit to focus,
    // and an empty message means success. A whitespace-only value counts as empty and names its
    // own edit. Values that pass those checks but fail on save share one save-failure message and
    // have no focus.
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("outpatient");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("stored") << "2027"
                            << "2500.5"
                            << "50000"
                            << ""
                            << "";
    QTest::newRow("year empty") << "  "
                                << "3000"
                                << "50000"
                                << "年度不能为空，请重新输入"
                                << "xtnd";
    QTest::newRow("outpatient empty") << "2027"
                                      << " "
                                      << "50000"
                                      << "门诊支付限额不能为空，请重新输入"
                                      << "mzzfxe";
    QTest::newRow("general empty") << "2027"
                                   << "3000"
                                   << ""
                                   << "住院支付限额不能为空，请重新输入"
                                   << "zyzfxe";
    QTest::newRow("year with a point") << "20.5"
                                       << "3000"
                                       << "50000"
                                       << "保存失败，请检查输入的参数"
                                       << "";
    // 2026 is already installed, so a second row for it fails on save.
    QTest::newRow("year stored twice") << "2026"
                                       << "3000"
                                       << "50000"
                                       << "保存失败，请检查输入的参数"
                                       << "";
    // Both of these limits pass the empty check and fail only when saved.
    QTest::newRow("limit too long") << "2027"
                                    << "1234567"
                                    << "50000"
                                    << "保存失败，请检查输入的参数"
                                    << "";
    QTest::newRow("limit of letters") << "2027"
                                      << "abc"
                                      << "50000"
                                      << "保存失败，请检查输入的参数"
                                      << "";
}

void TestPolicyTables::addYear()
{
    QFETCH(QString, year);
    QFETCH(QString, outpatient);
    QFETCH(QString, general);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QUENLO_INSTALLED_DB(db);
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    // The fourth field, the outpatient ratio, is left empty.
    const auto outcome = YearParameterService::add({year, outpatient, general, {}});
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.focus, focus);
    QCOMPARE(outcome.ok, message.isEmpty());
    if (outcome.ok) {
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select mzzfxe, zyzfxe, mzbl from ndxtcs where xtnd = ?"), {2027});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 2500.5);
        QCOMPARE(q.value(1).toDouble(), 50000.0);
        // The empty ratio is stored as 0 and logged as 0.
        QCOMPARE(q.value(2).toDouble(), 0.0);
        QCOMPARE(logLines(),
                 QStringList{QStringLiteral("添加年度系统：2027：系统年度：2027；门诊支付限额："
                                            "2500.5；住院支付限额：50000；门诊报销比例：0")});
    } else {
        // On a refusal, ndxtcs keeps only the installed row and nothing is logged.
        QCOMPARE(count("select count(*) from ndxtcs"), 1);
        QVERIFY(logLines().isEmpty());
        // Save failures carry the error caption and icon; empty-field refusals use the plain
        // prompt caption.
        if (message.startsWith(QStringLiteral("保存失败"))) {
            QCOMPARE(outcome.caption, QStringLiteral("错误信息"));
            QCOMPARE(outcome.icon, PromptIcon::Error);
        } else {
            QCOMPARE(outcome.caption, QStringLiteral("提示"));
        }
    }
}

void TestPolicyTables::modifyYearKeepsTheYear()
{
    QUENLO_INSTALLED_DB(db);
    // Modify finds the row by its year and rewrites the other three values.
    QVERIFY(YearParameterService::modify({QStringLiteral("2026"), QStringLiteral("2500.5"),
                                          QStringLiteral("40000"), QStringLiteral("0.3")})
                .ok);
    QSqlQuery q = OpenQuerySql(QStringLiteral("select xtnd, mzzfxe, zyzfxe, mzbl from ndxtcs"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2026);
    QCOMPARE(q.value(1).toDouble(), 2500.5);
    QCOMPARE(q.value(2).toDouble(), 40000.0);
    QCOMPARE(q.value(3).toDouble(), 0.3);
    QVERIFY(!q.next());
    // the line names every changed limit with its old and new value
    QCOMPARE(logLines(),
             QStringList{QStringLiteral("修改年度系统：2026：门诊支付限额：0 → 2500.5；"
                                        "住院支付限额：0 → 40000；门诊报销比例：0 → 0.3")});
    // a year that does not exist is not created by a modification
    QVERIFY(!YearParameterService::modify(
                 {QStringLiteral("2030"), QStringLiteral("1"), QStringLiteral("1"), {}})
                 .ok);
    // The refused modification left the single installed row.
    QCOMPARE(count("select count(*) from ndxtcs"), 1);
}

void TestPolicyTables::deductibles()
{
    QUENLO_INSTALLED_DB(db);
    // The expense types come back in this order, with the outpatient type first.
    QCOMPARE(DeductibleService::expenseTypes(),
             (QStringList{QStringLiteral("门诊"), QStringLiteral("住院")}));
    QVERIFY(DeductibleService::add(QStringLiteral("门诊"), QStringLiteral("300")).ok);
    // The type is trimmed, so the amount added under " 住院 " is read back under 住院.
    QVERIFY(DeductibleService::add(QStringLiteral(" 住院 "), QStringLiteral("1000")).ok);
    QCOMPARE(count("select qfbz from qfbz where fylx = ?", {QStringLiteral("住院")}), 1000);
    const int bh = count("select bh from qfbz where fylx = ?", {QStringLiteral("门诊")});
    // update finds its row by the qfbz key bh, while remove finds it by type.
    QVERIFY(DeductibleService::update(bh, QStringLiteral("350")).ok);
    QCOMPARE(count("select qfbz from qfbz where bh = ?", {bh}), 350);
    const auto removed = DeductibleService::remove(QStringLiteral("门诊"));
    QVERIFY(removed.ok);
    QCOMPARE(removed.message, QStringLiteral("起付标准类型删除成功"));
    QCOMPARE(count("select count(*) from qfbz"), 1);
    // every change writes its line with the amounts it moved
    QCOMPARE(logLines(), (QStringList{QStringLiteral("增加起付标准：门诊：300"),
                                      QStringLiteral("增加起付标准：住院：1000"),
                                      QStringLiteral("修改起付标准：门诊：起付标准：300 → 350"),
                                      QStringLiteral("删除起付标准：门诊：350")}));
}

void TestPolicyTables::deductibleRefusals_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("messageStart");
    // An empty amount is refused before the database is touched. A second amount for 住院, which the
    // test adds first, is refused as a duplicate. 12.5 reaches the insert and fails with the
    // database error text after a fixed prefix, so only the start of the message is compared.
    QTest::newRow("empty") << "门诊"
                           << ""
                           << "起付标准不能为空，请输入";
    QTest::newRow("second of a type") << "住院"
                                      << "500"
                                      << "已存在此种起付标准类型，请检查";
    QTest::newRow("not whole") << "门诊"
                               << "12.5"
                               << "插入数据出现错误，具体错误代码为：";
}

void TestPolicyTables::deductibleRefusals()
{
    QFETCH(QString, type);
    QFETCH(QString, amount);
    QFETCH(QString, messageStart);
    QUENLO_INSTALLED_DB(db);
    // Each row starts from one 住院 amount of 1000, and every refusal must leave it unchanged.
    QVERIFY(DeductibleService::add(QStringLiteral("住院"), QStringLiteral("1000")).ok);
    const auto outcome = DeductibleService::add(type, amount);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.startsWith(messageStart), qPrintable(outcome.message));
    QCOMPARE(count("select count(*) from qfbz"), 1);
    QCOMPARE(count("select qfbz from qfbz"), 1000);
}

void TestPolicyTables::ratioBands()
{
    QUENLO_INSTALLED_DB(db);
    QCOMPARE(RatioBandService::expenseTypes(),
             (QStringList{QStringLiteral("门诊"), QStringLiteral("住院")}));
    auto outcome = RatioBandService::add(QStringLiteral("住院"), QStringLiteral("5000"),
                                         QStringLiteral("0.8"));
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.message, QStringLiteral("报销比例设置成功"));
    // the same bound under another expense type is another band
    QVERIFY(
        RatioBandService::add(QStringLiteral("门诊"), QStringLiteral("5000"), QStringLiteral(".6"))
            .ok);
    QVERIFY(RatioBandService::add(QStringLiteral("住院"), QStringLiteral("20000"),
                                  QStringLiteral("0.9"))
                .ok);
    // the row dialog may give a band the bound of another: nothing stops it
    QVERIFY(RatioBandService::update(QStringLiteral("住院"), 20000, 0.9, QStringLiteral("5000"),
                                     QStringLiteral("0.95"))
                .ok);
    QCOMPARE(count("select count(*) from bxbl where fylx = ? and zfje = ?",
                   {QStringLiteral("住院"), 5000}),
             2);
    // editing or deleting one of two bands of a bound leaves its twin as it was, even where
    // they also share the ratio
    auto ratios = [] {
        QStringList out;
        QSqlQuery q = OpenQuerySql(QStringLiteral("select zfbl from bxbl where fylx = ? "
                                                  "order by zfbl"),
                                   {QStringLiteral("住院")});
        while (q.next())
            out << QString::number(q.value(0).toDouble());
        return out;
    };
    // The first update turns 0.8 into 0.95, which makes the twins identical. The second update
    // changes just one of the two 0.95 rows to 0.7, and remove then deletes just one 0.95 row,
    // which leaves 0.7.
    QVERIFY(RatioBandService::update(QStringLiteral("住院"), 5000, 0.8, QStringLiteral("5000"),
                                     QStringLiteral("0.95"))
                .ok);
    QCOMPARE(ratios(), (QStringList{"0.95", "0.95"}));
    QVERIFY(RatioBandService::update(QStringLiteral("住院"), 5000, 0.95, QStringLiteral("5000"),
                                     QStringLiteral("0.7"))
                .ok);
    QCOMPARE(ratios(), (QStringList{"0.7", "0.95"}));
    QVERIFY(RatioBandService::remove(QStringLiteral("住院"), 5000, 0.95).ok);
    QCOMPARE(ratios(), QStringList{"0.7"});
    // a band changed elsewhere meanwhile is refused, nothing changes
    QCOMPARE(RatioBandService::update(QStringLiteral("住院"), 5000, 0.95, QStringLiteral("5000"),
                                      QStringLiteral("0.5"))
                 .message,
             QStringLiteral("此报销比例已在别处被修改或删除，请刷新后重试"));
    QCOMPARE(ratios(), QStringList{"0.7"});
    outcome = RatioBandService::remove(QStringLiteral("门诊"), 5000, 0.6);
    QCOMPARE(outcome.message, QStringLiteral("报销比例删除成功"));
    QCOMPARE(count("select count(*) from bxbl"), 1);
    // each change wrote its line with the band before and after; the refused one none
    QCOMPARE(logLines().mid(3),
             (QStringList{QStringLiteral("修改报销比例：住院 医疗费用20000 报销比例0.9 → 住院 "
                                         "医疗费用5000 报销比例0.95"),
                          QStringLiteral("修改报销比例：住院 医疗费用5000 报销比例0.8 → 住院 "
                                         "医疗费用5000 报销比例0.95"),
                          QStringLiteral("修改报销比例：住院 医疗费用5000 报销比例0.95 → 住院 "
                                         "医疗费用5000 报销比例0.7"),
                          QStringLiteral("删除报销比例：住院 医疗费用5000 报销比例0.95"),
                          QStringLiteral("删除报销比例：门诊 医疗费用5000 报销比例0.6")}));
}

void TestPolicyTables::ratioBandRefusals_data()
{
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("messageStart");
    QTest::addColumn<QString>("focus");
    // A bound of letters is refused by the service with a message about the bound and focus on its
    // edit. A ratio above one passes the service and fails on insert, so only the fixed prefix of
    // that message is compared.
    QTest::newRow("bound empty") << ""
                                 << "0.8"
                                 << "医疗费用不能为空，请输入"
                                 << "zfje";
    QTest::newRow("ratio empty") << "5000"
                                 << ""
                                 << "报销比例不能为空，请输入"
                                 << "zfbl";
    // add refuses a band with an existing type and bound even when the ratio is new, while update
    // may make twins, as ratioBands shows.
    QTest::newRow("existing band") << "5000"
                                   << "0.7"
                                   << "已存在此种报销类型，请检查"
                                   << "";
    QTest::newRow("bound of letters") << "abc"
                                      << "0.7"
                                      << "医疗费用必须是"
                                      << "zfje";
    QTest::newRow("ratio above one") << "8000"
                                     << "1.5"
                                     << "插入数据出现错误，具体错误代码为："
                                     << "";
}

void TestPolicyTables::ratioBandRefusals()
{
    QFETCH(QString, bound);
    QFETCH(QString, ratio);
    QFETCH(QString, messageStart);
    QFETCH(QString, focus);
    QUENLO_INSTALLED_DB(db);
    QVERIFY(
        RatioBandService::add(QStringLiteral("住院"), QStringLiteral("5000"), QStringLiteral("0.8"))
            .ok);
    const auto outcome = RatioBandService::add(QStringLiteral("住院"), bound, ratio);
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.startsWith(messageStart), qPrintable(outcome.message));
    QCOMPARE(outcome.focus, focus);
    // Every refusal leaves the one band that was added first.
    QCOMPARE(count("select count(*) from bxbl"), 1);
}

QTEST_GUILESS_MAIN(TestPolicyTables)
#include "tst_policytables.moc"
