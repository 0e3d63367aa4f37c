#include "BenchData.h"
#include "db/Database.h"
#include "maintenance/YearEndService.h"
#include "support/TestDatabase.h"
#include "vouchers/VoucherCheck.h"

#include <QTest>

// The register the scale benchmark generates by bulk statements must be the one settling the
// vouchers and closing the years one by one would leave, on both backends.
class TestBenchData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void generatedRegisterIsConsistent();
};

void TestBenchData::generatedRegisterIsConsistent()
{
    QUENLO_INSTALLED_DB(db);
    BenchData::Scale s;
    s.units = 7;
    s.persons = 300;
    s.items = 60;
    s.vouchers = 3000;
    BenchData::fillRegister(s);
    BenchData::fillVouchers(s);
    BenchData::fillAccumulators(s);

    QCOMPARE(VoucherCheck::violations(), QStringList{});
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zymx")).toInt(), 3000 * 5);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx_bak")).toInt(), 300 * 9);
    // spread over the ten years, to the last month
    QCOMPARE(QueryScalar(QStringLiteral("select min(rysj) || ' ' || substr(max(rysj), 1, 7) "
                                        "from zyzz"))
                 .toString(),
             QStringLiteral("2017-01-01 2026-12"));
    // every voucher belongs to its person's unit and year
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz z join grxx p on p.idbh = "
                                        "z.grbh where z.dwbh <> p.dwid or z.xm <> p.xm or "
                                        "cast(substr(z.rysj, 1, 4) as integer) <> z.ybnd"))
                 .toInt(),
             0);
    // an archived year holds what that year's settled vouchers in force gave
    for (const auto& [archived, header, type] :
         {std::tuple{"zylj", "bxfy", "住院"}, std::tuple{"mzzfje", "zfje", "门诊"}}) {
        const qint64 inArchive =
            QueryScalar(QStringLiteral("select sum(%1) from grxx_bak where xtnd = 2020")
                            .arg(QLatin1String(archived)))
                .toLongLong();
        const qint64 inVouchers =
            QueryScalar(QStringLiteral("select sum(%1) from zyzz where ybnd = 2020 and fylx = ? "
                                       "and sfyjs = ? and sfycx = ?")
                            .arg(QLatin1String(header)),
                        {QString::fromUtf8(type), QStringLiteral("是"), QStringLiteral("否")})
                .toLongLong();
        QVERIFY(inArchive > 0);
        QCOMPARE(inArchive, inVouchers);
    }
    // new rows continue after the generated keys, and the year closes as the program closes it
    const qint64 unit = InsertReturningId(QStringLiteral("insert into dwxx (dwmc) values (?)"),
                                          {QStringLiteral("新单位")}, QStringLiteral("idbh"));
    QCOMPARE(unit, qint64(s.units + 1));
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (2027, 1, 1)"));
    QVERIFY(YearEndService::run().ok);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx_bak")).toInt(), 300 * 10);
}

QTEST_GUILESS_MAIN(TestBenchData)
#include "tst_benchdata.moc"
