/*
 * Fills the open installed database with the register VoucherFixture describes and points
 * OperatorContext at operator 测试员, the database's current year and a test company. The year is
 * read from gdxtcs first because the ndxtcs update and the context both use it. Two local helpers
 * insert grxx persons and ylxm items and return their generated numbers, which seed keeps in the
 * struct's fields for the voucher suites.
 */
#include "vouchers/VoucherFixture.h"

#include "base/OperatorContext.h"
#include "db/Database.h"

namespace {
// Every person gets the same sex, category and birth date; started is stored as given, even empty
// or not a date, and stopped defaults to 否.
qint64 person(qint64 unit, const char* name, const char* idNumber, const char* started,
              const char* stopped = "否")
{
    return InsertReturningId(
        QStringLiteral("insert into grxx (dwid, xm, xb, rylb, zgsf, gmsfhm, cssj, gzsj, sfzf) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {unit, QString::fromUtf8(name), QStringLiteral("男"), QStringLiteral("在职"),
         QStringLiteral("职工"), QString::fromUtf8(idNumber), QStringLiteral("1970-01-01"),
         QString::fromUtf8(started), QString::fromUtf8(stopped)},
        QStringLiteral("idbh"));
}

// ratio and priceCents go into zfbl and dj as the integers given; every item is marked 是 with the
// same form and specification.
qint64 item(const char* name, const char* cls, int ratio, int priceCents, const char* pinyin)
{
    return InsertReturningId(
        QStringLiteral("insert into ylxm (mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?)"),
        {QString::fromUtf8(name), QString::fromUtf8(cls), ratio, priceCents, QStringLiteral("片剂"),
         QString::fromUtf8(pinyin), QStringLiteral("是"), QStringLiteral("0.25g")},
        QStringLiteral("bh"));
}
} // namespace

void VoucherFixture::seed()
{
    year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    OperatorContext& ctx = OperatorContext::current();
    ctx.operatorName = QStringLiteral("测试员");
    ctx.currentYear = QString::number(year);
    ctx.organizationName = QStringLiteral("测试公司");

    // Sets both mzzfxe and zyzfxe to 30000 in the current year's row only.
    RunScratchSql(QStringLiteral("update ndxtcs set mzzfxe = ?, zyzfxe = ? where xtnd = ?"),
                  {30000.0, 30000.0, year});
    RunScratchSql(QStringLiteral("insert into fylx (fylx, ms) values (?, ?)"),
                  {QStringLiteral("特殊住院"), QString()});
    // Each of the three types gets a qfbz of 1000 and two bxbl rows.
    for (const char* type : {"门诊", "住院", "特殊住院"}) {
        const QString t = QString::fromUtf8(type);
        RunScratchSql(QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"), {t, 1000});
        RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                      {t, 5000, 0.8});
        RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                      {t, 20000, 0.9});
    }
    unit = InsertReturningId(QStringLiteral("insert into dwxx (dwmc) values (?)"),
                             {QStringLiteral("第一分厂")}, QStringLiteral("idbh"));
    person = ::person(unit, "王建国", "110101197001011234", "1998-07-01");
    // The fifth argument 是 gives this person the stopped mark.
    stopped = ::person(unit, "李停", "110101197001012222", "1990-01-01", "是");
    noStart = ::person(unit, "赵空", "110101197001013333", "");
    badStart = ::person(unit, "钱错", "110101197001014444", "abcd-01-01");
    twinA = ::person(unit, "张伟", "220101198001015555", "2001-03-01");
    twinB = ::person(unit, "张伟", "220101198001016666", "2003-03-01");
    itemA = item("青霉素", "甲类药品", 0, 10000, "qms");
    itemB = item("阿莫西林", "乙类药品", 2000, 5000, "amxl");
    itemSelf = item("人参", "自费", 10000, 3000, "rs");
    RunScratchSql(
        QStringLiteral("insert into ddyljg (mc, yylx, sfyy, sfzx) values (?, ?, ?, ?)"),
        {hospital, QStringLiteral("三级医院"), QStringLiteral("是"), QStringLiteral("否")});
}
