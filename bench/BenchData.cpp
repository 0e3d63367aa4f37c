/*
 * Fills a benchmark database with a synthetic register, using set-based SQL statements that
 * produce rows from a numbered series so the server does the work in one statement per table.
 * fillRegister writes units, items, hospitals, policy tables, year parameters and persons.
 * fillVouchers writes settled vouchers and their lines in chunks, joining a scratch day table for
 * dates. fillAccumulators reads those vouchers and the persons, so it runs after both. Person
 * names, identity numbers and categories come from the same SQL expressions (nameOf, identityOf,
 * categoryOf) in grxx and in voucher headers, so a voucher's copy matches the person it points at.
 */
#include "BenchData.h"

#include "db/Database.h"

#include <QFile>
#include <xlsxwriter.h>

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// Progress defaults to an empty std::function, and calling an empty one throws
// std::bad_function_call, so the callback is only called when set.
void say(const BenchData::Progress& progress, const QString& step)
{
    if (progress)
        progress(step);
}

// Chooses the SQL dialect: PostgreSQL gets its own forms, and any other backend gets the
// recursive-CTE forms.
bool pg()
{
    return Database::backend() == Backend::Postgres;
}

// The numbers i = first .. first + count - 1 as the rows of n(i).
QString series()
{
    // Both forms take the same three binds in the same order (first, first, count), so callers
    // pass {0, 0, n} for either backend; for example {0, 0, 3} yields i = 0, 1, 2.
    return pg() ? QStringLiteral("with n(i) as (select generate_series(cast(? as bigint), "
                                 "cast(? as bigint) + cast(? as bigint) - 1)) ")
                : QStringLiteral("with recursive n(i) as (select cast(? as integer) union all "
                                 "select i + 1 from n where i + 1 < cast(? as integer) + "
                                 "cast(? as integer)) ");
}

// The name of person g: one of 20 family names and two given characters, so that a
// two-character contains match finds some hundreds of persons.
QString nameOf(const QString& g)
{
    // Picks characters by the digits of g in bases 20, 20 and 10: the family name is g % 20, the
    // first given character is (g / 20) % 20, and the second is (g / 400) % 10. The pattern
    // therefore repeats every 4000 numbers, so 100000 persons share each name 25 times. The
    // expression g is pasted in three times.
    return QStringLiteral(
               "substr('张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗', cast(1 + (%1) % 20 "
               "as integer), 1) || substr('伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平', "
               "cast(1 + ((%1) / 20) % 20 as integer), 1) || substr('华红建国文兰英春海玉', "
               "cast(1 + ((%1) / 400) % 10 as integer), 1)")
        .arg(g);
}

QString identityOf(const QString& g)
{
    // Gives '3301' followed by 10000000000000 + g as text. For g = 1 that is '3301' ||
    // '10000000000001', which is unique for each g as long as the added number stays at 14 digits.
    return QStringLiteral("'3301' || cast(10000000000000 + (%1) as varchar(20))").arg(g);
}

QString categoryOf(const QString& g)
{
    // Makes g = 1, 5, 9 … retired. With g = i + 1, this is the same test as i % 4 = 0, which grxx
    // uses for the older birth, work and retirement dates.
    return QStringLiteral("case when ((%1) - 1) % 4 = 0 then '退休' else '在职' end").arg(g);
}

// After explicit keys the server's identity must go on from the largest (SQLite's
// autoincrement follows by itself).
void continueIdentity(const char* table, const char* column)
{
    // Without moving the sequence to the largest key, the next insert that leaves the key out
    // would get a key that already exists. The names are pasted into the text, and the callers
    // pass only literals.
    if (pg())
        RunScratchSql(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), "
                                     "(select max(%2) from %1))")
                          .arg(QLatin1String(table), QLatin1String(column)));
}

// The current system year is the year of lastDay, for example 2026 with the default scale.
int currentYear(const BenchData::Scale& s)
{
    return s.lastDay.year();
}
} // namespace

void BenchData::fillRegister(const Scale& s, const Progress& progress)
{
    // All register writes are committed together at the end.
    Transaction tx;
    say(progress,
        QStringLiteral("%1 units, %2 items, hospitals, policy").arg(s.units).arg(s.items));
    // i runs from 0 to units - 1, so unit keys are 1 to units.
    RunScratchSql(series() + QStringLiteral("insert into dwxx (idbh, dwmc, dwjc) select i + 1, "
                                            "'第' || cast(i + 1 as varchar(10)) || '分公司', "
                                            "'分' || cast(i + 1 as varchar(10)) from n"),
                  {0, 0, s.units});
    continueIdentity("dwxx", "idbh");
    // The category cycles with i % 3, and only the second category gets the ratio 1500. Prices run
    // from 100 to 100 + 49999 and then repeat.
    RunScratchSql(
        series() +
            QStringLiteral("insert into ylxm (bh, mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg) select "
                           "i + 1, '药品' || cast(i + 1 as varchar(10)), case i % 3 when 0 then "
                           "'甲类药品' when 1 then '乙类药品' else '自费' end, case i % 3 when 1 "
                           "then 1500 else 0 end, 100 + i % 50000, '片剂', 'yp' || "
                           "cast(i + 1 as varchar(10)), '是', '10mg' from n"),
        {0, 0, s.items});
    continueIdentity("ylxm", "bh");
    // The order matters: the voucher headers choose the hospital by v.i % 4 in this same order,
    // and mark index 2 as the 二级 one.
    const QStringList hospitals{QStringLiteral("市第一人民医院"), QStringLiteral("市中医院"),
                                QStringLiteral("区人民医院"), QStringLiteral("省立医院")};
    for (int i = 0; i < hospitals.size(); ++i)
        RunScratchSql(
            QStringLiteral("insert into ddyljg (mc, yylx, sfyy, sfzx) values (?, ?, ?, ?)"),
            {hospitals.at(i), i == 2 ? QStringLiteral("二级") : QStringLiteral("三级"), Yes, Yes});
    for (const char* type : {"三级", "二级"})
        RunScratchSql(QStringLiteral("insert into yylx (yylx) values (?)"),
                      {QString::fromUtf8(type)});
    for (const char* category : {"在职", "退休"})
        RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"),
                      {QString::fromUtf8(category)});
    // Each expense type gets a deductible of 1000 and two bands, 5000 at 0.8 and 20000 at 0.9.
    for (const char* type : {"住院", "门诊"}) {
        RunScratchSql(QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"),
                      {QString::fromUtf8(type), 1000});
        for (const auto& [bound, ratio] : {std::pair{5000, 0.8}, std::pair{20000, 0.9}})
            RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                          {QString::fromUtf8(type), bound, ratio});
    }
    // the year parameters of every year of the span (the current one exists already)
    RunScratchSql(QStringLiteral("update ndxtcs set mzzfxe = ?, zyzfxe = ?"), {1e6, 1e6});
    // With the default scale this inserts 2017 to 2025, nine rows. The update above only touched
    // the rows that already existed.
    for (int y = s.firstYear; y < currentYear(s); ++y)
        RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                      {y, 1e6, 1e6});
    RunScratchSql(QStringLiteral("update gdxtcs set xtnd = ?"), {currentYear(s)});

    say(progress, QStringLiteral("%1 persons").arg(s.persons));
    // The CTE's three placeholders come first in the text, so the bind order is {first, first,
    // count, units}. dwid = 1 + i % units deals persons round-robin over the units, which is the
    // same rule the voucher headers use to compute a person's unit.
    RunScratchSql(
        series() +
            QStringLiteral("insert into grxx (idbh, dwid, xm, xb, rylb, zgsf, gmsfhm, cssj, gzsj, "
                           "txsj, sfzf) select i + 1, 1 + i % cast(? as integer), %1, case when "
                           "i % 2 = 0 then '男' else '女' end, %2, '职工', %3, case when i % 4 = "
                           "0 then '1955-03-01' else '1985-06-15' end, case when i % 4 = 0 then "
                           "'1975-07-01' else '2008-07-01' end, case when i % 4 = 0 then "
                           "'2015-03-01' end, '否' from n")
                .arg(nameOf(QStringLiteral("i + 1")), categoryOf(QStringLiteral("i + 1")),
                     identityOf(QStringLiteral("i + 1"))),
        {0, 0, s.persons, s.units});
    continueIdentity("grxx", "idbh");
    tx.commit();
}

void BenchData::fillVouchers(const Scale& s, const Progress& progress)
{
    // the days of the span, numbered from 0, with their text and year
    const QDate first(s.firstYear, 1, 1);
    // The days are counted inclusively. From 2017-01-01 to 2026-12-11 daysTo gives 3631, so there
    // are 3632 days, numbered 0 to 3631.
    const int days = int(first.daysTo(s.lastDay)) + 1;
    {
        Transaction tx;
        // The scratch table maps a day number to its date text and year, so the header insert can
        // date vouchers with a join instead of date arithmetic that would differ between backends.
        RunScratchSql(QStringLiteral("create table bench_day (n integer primary key, "
                                     "d varchar(10), y integer)"));
        QSqlQuery q(Database::connection());
        q.prepare(QStringLiteral("insert into bench_day (n, d, y) values (?, ?, ?)"));
        for (int n = 0; n < days; ++n) {
            const QDate d = first.addDays(n);
            q.addBindValue(n);
            q.addBindValue(d.toString(QStringLiteral("yyyy-MM-dd")));
            q.addBindValue(d.year());
            // A failing day insert throws, which leaves the transaction uncommitted.
            if (!q.exec())
                throw DatabaseError(QStringLiteral("bench_day"));
        }
        tx.commit();
    }
    // Header amounts are the closed sums of the line formulas below (h = lsh % 97):
    // line k: ylfy 20000k + 10h, zffy 1000k, ylzf 2000k, bxfy = ylfy - zffy - ylzf, zff 1500k.
    const QString headers =
        series() +
        QStringLiteral(
            "insert into zyzz (lsh, ybnd, fylx, dwbh, grbh, xm, gl, rylb, gmsfzh, ywzf, zgxm, "
            "yylx, yymc, ryzd, ks, ys, rysj, ylfy, bxfy, zffy, ylzf, zff, zfje, czy, sj, sfyjs, "
            "sfycx) select v.i + 1, d.y, case when v.i % 5 < 2 then '住院' else '门诊' end, "
            "1 + (v.g - 1) % cast(? as integer), v.g, %1, 20, %2, %3, 0, '职工', case when v.i % "
            "4 = 2 then '二级' else '三级' end, case v.i % 4 when 0 then '市第一人民医院' when 1 "
            "then '市中医院' when 2 then '区人民医院' else '省立医院' end, case v.i % 6 when 0 "
            "then '高血压' when 1 then '2型糖尿病' when 2 then '冠心病' when 3 then '上呼吸道感染' "
            "when 4 then '腰椎间盘突出症' else '慢性支气管炎' end, '内科', '李明', d.d, "
            "300000 + 50 * v.h, 255000 + 50 * v.h, 15000, 30000, 22500, 232500 + 50 * v.h, "
            "'系统管理员', d.d || ' 10:00:00', '是', case when (v.i + 1) % cast(? as integer) = 0 "
            "then '是' else '否' end from (select i, 1 + (i * 7919) % cast(? as integer) as g, "
            "i * cast(? as bigint) / cast(? as bigint) as dn, (i + 1) % 97 as h from n) v "
            "join bench_day d on d.n = v.dn")
            .arg(nameOf(QStringLiteral("v.g")), categoryOf(QStringLiteral("v.g")),
                 identityOf(QStringLiteral("v.g")));
    // Numbers the lines of a voucher from 1 to linesEach. The single bind is linesEach.
    const QString kSeries = pg() ? QStringLiteral("with k(no) as (select generate_series(1, "
                                                  "cast(? as integer))) ")
                                 : QStringLiteral("with recursive k(no) as (select 1 union all "
                                                  "select no + 1 from k where no < "
                                                  "cast(? as integer)) ");
    // Binds are linesEach, items, first lsh and last lsh. The between range picks exactly the
    // headers of the current chunk, because lsh = i + 1. Each line's bxfy is 20000k + 10h − 1000k
    // − 2000k = 17000k + 10h, which keeps the header's closed sums true.
    const QString lines =
        kSeries +
        QStringLiteral("insert into zymx (lsh, zymxbh, xmmc, xmlb, zfbl, jx, gg, dj, sl, ylfy, "
                       "bxfy, zffy, ylzf, zff) select z.lsh, k.no, '药品' || cast(1 + (z.lsh * 7 + "
                       "k.no * 13) % cast(? as integer) as varchar(10)), case k.no % 3 when 0 then "
                       "'甲类药品' when 1 then '乙类药品' else '自费' end, case k.no % 3 when 1 "
                       "then 1500 else 0 end, '片剂', '10mg', 20000 * k.no + 10 * (z.lsh % 97), 1, "
                       "20000 * k.no + 10 * (z.lsh % 97), 17000 * k.no + 10 * (z.lsh % 97), "
                       "1000 * k.no, 2000 * k.no, 1500 * k.no from zyzz z cross join k where "
                       "z.lsh between cast(? as integer) and cast(? as integer)");
    // Each chunk is its own transaction, which bounds its size and lets progress be reported
    // between chunks.
    constexpr int Chunk = 100000;
    for (int from = 0; from < s.vouchers; from += Chunk) {
        // The last chunk takes what is left. For example, 250000 vouchers go as 100000, 100000 and
        // 50000.
        const int count = std::min(Chunk, s.vouchers - from);
        say(progress,
            QStringLiteral("vouchers %1 to %2 with their lines").arg(from + 1).arg(from + count));
        Transaction tx;
        RunScratchSql(headers,
                      {from, from, count, s.units, s.cancelledEvery, s.persons, days, s.vouchers});
        RunScratchSql(lines, {s.linesEach, s.items, from + 1, from + count});
        tx.commit();
    }
    continueIdentity("zyzz", "lsh");
    // The day table is only needed while headers are inserted.
    RunScratchSql(QStringLiteral("drop table bench_day"));
}

void BenchData::fillAccumulators(const Scale& s, const Progress& progress)
{
    say(progress, QStringLiteral("the archive of %1 to %2 and the accumulators of %3")
                      .arg(s.firstYear)
                      .arg(currentYear(s) - 1)
                      .arg(currentYear(s)));
    Transaction tx;
    // Only vouchers that are settled and not cancelled count. There is one row per year, person
    // and type, which the index below serves to the correlated lookups.
    RunScratchSql(QStringLiteral(
        "create table bench_acc as select ybnd, grbh, fylx, sum(bxfy) as b, sum(ylfy) as y, "
        "sum(zffy) as f, sum(ylzf) as l, sum(zff) as z, sum(zfje) as j from zyzz where sfyjs = "
        "'是' and sfycx = '否' group by ybnd, grbh, fylx"));
    RunScratchSql(QStringLiteral("create index bench_acc_key on bench_acc (ybnd, grbh, fylx)"));
    // Lists the archived years, firstYear to currentYear − 1, so that cross-joining them with grxx
    // yields one archive row per person and year.
    RunScratchSql(QStringLiteral("create table bench_year (y integer)"));
    for (int y = s.firstYear; y < currentYear(s); ++y)
        RunScratchSql(QStringLiteral("insert into bench_year (y) values (?)"), {y});
    // what each year-end archived: the person with the accumulators of the closing year
    RunScratchSql(QStringLiteral(
        "insert into grxx_bak (xtnd, idbh, dwid, xm, xb, rylb, xl, zgsf, gmsfhm, ffyhmc, ffyhzh, "
        "lxdh, jtzz, cssj, gzsj, txsj, mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, "
        "zyylfylj, zyzffylj, zyylzflj, zyzffy, sfzf, zfyy, bzxx, mzzfje, zyzfje) select y.y, "
        "p.idbh, p.dwid, p.xm, p.xb, p.rylb, p.xl, p.zgsf, p.gmsfhm, p.ffyhmc, p.ffyhzh, p.lxdh, "
        "p.jtzz, p.cssj, p.gzsj, p.txsj, coalesce(m.b, 0), coalesce(m.y, 0), coalesce(m.f, 0), "
        "coalesce(m.l, 0), coalesce(m.z, 0), coalesce(g.b, 0), coalesce(g.y, 0), "
        "coalesce(g.f, 0), coalesce(g.l, 0), coalesce(g.z, 0), p.sfzf, p.zfyy, p.bzxx, "
        "coalesce(m.j, 0), coalesce(g.j, 0) from bench_year y cross join grxx p left join "
        "bench_acc g on g.ybnd = y.y and g.grbh = p.idbh and g.fylx = '住院' left join bench_acc "
        "m on m.ybnd = y.y and m.grbh = p.idbh and m.fylx = '门诊'"));
    // the current year's accumulators: a general voucher of an inpatient type adds to the zy
    // set, any other to the mz set
    QStringList sets;
    QVariantList values;
    const char* const general[] = {"zylj", "zyylfylj", "zyzffylj", "zyylzflj", "zyzffy", "zyzfje"};
    const char* const outpatient[] = {"mzlj",     "mzylfylj", "mzzffylj",
                                      "mzylzflj", "mzzffy",   "mzzfje"};
    const char* const sums[] = {"b", "y", "f", "l", "z", "j"};
    // Builds 12 clauses, 6 sums for each of the two sets. Each clause has two placeholders, so
    // values ends with 24 entries in clause order.
    for (int i = 0; i < 6; ++i)
        for (const auto& [column, type] :
             {std::pair{general[i], "住院"}, std::pair{outpatient[i], "门诊"}}) {
            // only the fixed column names are joined in; the year and the type are bound
            sets << QStringLiteral("%1 = coalesce((select a.%2 from bench_acc a where a.ybnd = ? "
                                   "and a.grbh = grxx.idbh and a.fylx = ?), 0)")
                        .arg(QLatin1String(column), QLatin1String(sums[i]));
            values << currentYear(s) << QString::fromUtf8(type);
        }
    // A single update covers every person. Persons with no current-year vouchers get zeros through
    // the coalesce.
    RunScratchSql(QStringLiteral("update grxx set ") + sets.join(QStringLiteral(", ")), values);
    RunScratchSql(QStringLiteral("drop table bench_year"));
    RunScratchSql(QStringLiteral("drop table bench_acc"));
    // The scratch tables are dropped inside the same transaction, before the commit.
    tx.commit();
}

const QStringList& BenchData::sheetHeaders()
{
    // Built once on first call. The order matches the fields that sheetPerson returns.
    static const QStringList h{
        QStringLiteral("姓名"),     QStringLiteral("性别"),     QStringLiteral("人员类别"),
        QStringLiteral("身份证号"), QStringLiteral("出生时间"), QStringLiteral("工作时间"),
        QStringLiteral("退休时间"), QStringLiteral("是否止付"), QStringLiteral("止付原因")};
    return h;
}

QStringList BenchData::sheetPerson(int i)
{
    // Birth dates cycle over 18000 days from 1950-01-01. Odd i is male, and i divisible by 3 is
    // retired at birth + 60 years with no work-start gap. The identity number pads i to 13 digits,
    // so i = 7 gives 33010000000000007X. Names repeat every 100000 rows.
    const QDate birth = QDate(1950, 1, 1).addDays(i % 18000);
    return {QStringLiteral("职工%1").arg(i % 100000),
            i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            i % 3 ? QStringLiteral("在职") : QStringLiteral("退休"),
            QStringLiteral("3301%1X").arg(i, 13, 10, QLatin1Char('0')),
            birth.toString(QStringLiteral("yyyy-MM-dd")),
            birth.addYears(20).toString(QStringLiteral("yyyy-MM-dd")),
            i % 3 ? QString() : birth.addYears(60).toString(QStringLiteral("yyyy-MM-dd")),
            QStringLiteral("否"),
            QString()};
}

bool BenchData::writePersonSheet(const QString& path, int rows, bool sharedStrings)
{
    lxw_workbook_options o{};
    o.constant_memory = sharedStrings ? LXW_FALSE : LXW_TRUE; // constant memory: inline strings
    // In constant-memory mode libxlsxwriter flushes a row once a later row is started, so cells
    // must go row by row in increasing order, as the loops below write them.
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &o);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < sheetHeaders().size(); ++c)
        worksheet_write_string(sheet, 0, c, sheetHeaders().at(c).toUtf8().constData(), nullptr);
    for (int i = 0; i < rows; ++i) {
        const QStringList p = sheetPerson(i);
        for (int c = 0; c < p.size(); ++c) {
            // Empty fields, such as the retirement of a working person or the stop reason, are
            // left as blank cells rather than written as empty strings.
            if (p.at(c).isEmpty())
                continue;
            // Columns 4 to 6 are the three dates. They are parsed back and written as real
            // spreadsheet dates with the yyyy-mm-dd format, so a reader sees dates and not text.
            if (c >= 4 && c <= 6) {
                const QDate d = QDate::fromString(p.at(c), QStringLiteral("yyyy-MM-dd"));
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, i + 1, c, &dt, date);
            } else {
                worksheet_write_string(sheet, i + 1, c, p.at(c).toUtf8().constData(), nullptr);
            }
        }
    }
    // Closing writes the file, so write errors surface only here.
    return workbook_close(book) == LXW_NO_ERROR;
}
