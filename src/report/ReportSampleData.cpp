/*
 * Fills a report's data with fixed rows so a template can be laid out and checked without a
 * database. The helper `lines` builds one item-line dataset from the `Lines` table and hands back
 * its cost total in cents. `bind` uses it twice, once numbered under zymxbh and once under mzmxbh,
 * and after each binds a one-row header dataset whose lsh equals the lines' lsh so the two can be
 * linked. A person dataset and a per-year dataset linked to it on idbh follow, then named memo
 * objects of the template get fixed texts.
 */
#include "report/ReportSampleData.h"

#include "base/Money.h"
#include "report/Report.h"

namespace {
// Wraps an amount in cents as a Money value, the form every amount column below carries.
QVariant money(qint64 cents)
{
    return QVariant::fromValue(Money::fromCents(cents));
}

// One item line: price is per unit in cents, and selfRatio decides how the line's cost is split
// over the last money columns of its row in `lines`.
struct SampleLine
{
    const char* name;
    const char* itemClass;
    const char* form;
    const char* packing;
    qint64 price; // cents
    int quantity;
    // 0 leaves the whole cost in bxfy, 1 or more moves all of it to zffy, and a fraction moves
    // that share of the cost into ylzf.
    double selfRatio;
};

const SampleLine Lines[] = {
    {"阿莫西林胶囊", "甲类药品", "胶囊", "0.25g×24粒", 1850, 3, 0},
    {"头孢克肟分散片", "乙类药品", "片剂", "0.1g×6片", 3260, 2, 0.1},
    {"复方甘草片", "甲类药品", "片剂", "100片", 620, 1, 0},
    {"血常规检查", "检查费", "", "", 2500, 1, 0},
    {"胸部X线摄片", "检查费", "", "", 8000, 1, 0},
    {"氯化钠注射液", "甲类药品", "注射剂", "250ml", 450, 6, 0},
    {"维生素C片", "自费", "片剂", "0.1g×100片", 380, 2, 1},
    {"床位费", "床位费", "", "", 4000, 7, 0},
};

// Builds the item-line dataset: lsh goes on every row, lineNo names the running-number column, and
// *total gets the sum of all costs in cents, which with this table is 5550 + 6520 + 620 + 2500 +
// 8000 + 2700 + 760 + 28000 = 54650.
ReportDataset lines(const QString& lineNo, qint64 lsh, qint64* total)
{
    QList<QVariantList> rows;
    // *total is reset before summing, so `bind` can pass the same variable to a second call.
    int no = 0;
    *total = 0;
    for (const auto& l : Lines) {
        // The second entry gives 3260 × 2 = 6520.
        const qint64 cost = l.price * l.quantity;
        *total += cost;
        // A ratio of 1 or more counts as fully self-paid, so ratioPart stays 0 and the whole cost
        // goes to zffy, e.g. 380 × 2 = 760 for the seventh entry.
        const bool self = l.selfRatio >= 1;
        // Rounded to whole cents: the second entry gives qRound64(6520 × 0.1) = 652, which leaves
        // 5868 for bxfy.
        const qint64 ratioPart = self ? 0 : qRound64(cost * l.selfRatio);
        // Fourteen values, one for each column name below and in the same order; the running
        // number starts at 1 and the last column is always zero.
        rows << QVariantList{lsh,
                             ++no,
                             QString::fromUtf8(l.name),
                             QString::fromUtf8(l.itemClass),
                             l.selfRatio,
                             QString::fromUtf8(l.form),
                             QString::fromUtf8(l.packing),
                             money(l.price),
                             l.quantity,
                             money(cost),
                             money(self ? 0 : cost - ratioPart),
                             money(self ? cost : 0),
                             money(ratioPart),
                             money(0)};
    }
    // The second column name comes from the caller, so one builder serves both line datasets.
    return ReportDataset({QStringLiteral("lsh"), lineNo, QStringLiteral("xmmc"),
                          QStringLiteral("xmlb"), QStringLiteral("zfbl"), QStringLiteral("jx"),
                          QStringLiteral("gg"), QStringLiteral("dj"), QStringLiteral("sl"),
                          QStringLiteral("ylfy"), QStringLiteral("bxfy"), QStringLiteral("zffy"),
                          QStringLiteral("ylzf"), QStringLiteral("zff")},
                         rows);
}
} // namespace

// Each dataset is bound before the link that names it, and each header row's lsh (1024, then 311)
// equals the lsh passed to its lines, so the link on lsh pairs them.
void ReportSampleData::bind(Report& report)
{
    ReportData& d = report.data();
    d.clear();
    qint64 total = 0;
    d.bind(QStringLiteral("rmzymx"), lines(QStringLiteral("zymxbh"), 1024, &total));
    // The header amounts follow from the lines: ylfy is the total (54650), bxfy is 80 % of it
    // (43720), zffy 760 and ylzf 652 are the line sums of those columns, zff is 20 % less both
    // (10930 − 1412 = 9518), and zfje is the other 20 % (10930).
    d.bind(QStringLiteral("RMzyzz"),
           ReportDataset({"lsh",  "ybnd",   "fylx", "dwbh", "grbh",  "xm",    "gl",
                          "rylb", "gmsfzh", "ywzf", "zgxm", "yylx",  "yymc",  "ryzd",
                          "ks",   "ys",     "rysj", "ylfy", "bxfy",  "zffy",  "ylzf",
                          "zff",  "zfje",   "czy",  "sj",   "sfyjs", "sfycx", "dwmc"},
                         {{1024,
                           2026,
                           QStringLiteral("住院"),
                           3,
                           57,
                           QStringLiteral("王建国"),
                           1998,
                           QStringLiteral("在职"),
                           QStringLiteral("110101197003150012"),
                           money(35000),
                           QStringLiteral("工程师"),
                           QStringLiteral("三级医院"),
                           QStringLiteral("市第一人民医院"),
                           QStringLiteral("肺炎"),
                           QStringLiteral("呼吸内科"),
                           QStringLiteral("李明"),
                           QStringLiteral("2026-03-02 00:00:00"),
                           money(total),
                           money(total * 8 / 10),
                           money(760),
                           money(652),
                           money(total * 2 / 10 - 1412),
                           money(total - total * 8 / 10),
                           QStringLiteral("张会计"),
                           QStringLiteral("2026-03-09 10:21:05"),
                           QStringLiteral("是"),
                           QStringLiteral("否"),
                           QStringLiteral("第三分厂")}}));
    d.link(QStringLiteral("rmzymx"), QStringLiteral("RMzyzz"), QStringLiteral("lsh"),
           QStringLiteral("lsh"));

    // total is passed again; `lines` resets it, so it again holds 54650 for the next header.
    d.bind(QStringLiteral("rmmzmx"), lines(QStringLiteral("mzmxbh"), 311, &total));
    // Same scheme at 70 %: bxfy is 38255 and zff is 16395 − 1412 = 14983 cents.
    d.bind(QStringLiteral("rmmzzz"),
           ReportDataset({"lsh",  "ybnd", "grbh", "xm",   "gmsfzh", "dwbh",  "rylb",
                          "zgxm", "ywbx", "yymc", "ylfy", "bxfy",   "zffy",  "ylzf",
                          "zff",  "mzsj", "czy",  "sj",   "sfyjs",  "sfycx", "dwmc"},
                         {{311,
                           2026,
                           61,
                           QStringLiteral("刘芳"),
                           QStringLiteral("110101198507220025"),
                           2,
                           QStringLiteral("家属"),
                           QStringLiteral("刘志强"),
                           money(12000),
                           QStringLiteral("区中心医院"),
                           money(total),
                           money(total * 7 / 10),
                           money(760),
                           money(652),
                           money(total * 3 / 10 - 1412),
                           QStringLiteral("2026-04-11 00:00:00"),
                           QStringLiteral("张会计"),
                           QStringLiteral("2026-04-11 15:40:00"),
                           QStringLiteral("是"),
                           QStringLiteral("否"),
                           QStringLiteral("机关")}}));
    d.link(QStringLiteral("rmmzmx"), QStringLiteral("rmmzzz"), QStringLiteral("lsh"),
           QStringLiteral("lsh"));

    // Column names of the person dataset, reused after a leading xtnd by the per-year dataset.
    const QStringList person{"idbh",   "dwmc",   "xm",     "xb",   "zgsf", "rylb", "cssj",
                             "gmsfhm", "ffyhmc", "ffyhzh", "mzlj", "gzsj", "zylj"};
    // One person row; its idbh 57 is the key the RMzhqk rows link to.
    d.bind(QStringLiteral("RMDBmaster"),
           ReportDataset(person, {{57, QStringLiteral("第三分厂"), QStringLiteral("王建国"),
                                   QStringLiteral("男"), QStringLiteral("工程师"),
                                   QStringLiteral("在职"), QStringLiteral("1970-03-15"),
                                   QStringLiteral("110101197003150012"), QString(), QString(),
                                   money(86050), QStringLiteral("1998-07-01"), money(1250000)}}));
    // Each year row takes its xtnd from archived and its mzlj and zylj amounts from the same row
    // of amounts; the other values repeat the person row.
    QList<QVariantList> years;
    const qint64 archived[][2] = {{2023, 0}, {2024, 0}, {2025, 0}};
    const qint64 amounts[][2] = {{42000, 380000}, {61550, 0}, {120030, 1526075}};
    for (int i = 0; i < 3; ++i)
        years << QVariantList{archived[i][0],
                              57,
                              QStringLiteral("第三分厂"),
                              QStringLiteral("王建国"),
                              QStringLiteral("男"),
                              QStringLiteral("工程师"),
                              QStringLiteral("在职"),
                              QStringLiteral("1970-03-15"),
                              QStringLiteral("110101197003150012"),
                              QString(),
                              QString(),
                              money(amounts[i][0]),
                              QStringLiteral("1998-07-01"),
                              money(amounts[i][1])};
    // xtnd is put first, so the 14 column names line up with the 14 values of each year row.
    d.bind(QStringLiteral("RMzhqk"), ReportDataset(QStringList{"xtnd"} + person, years));
    d.link(QStringLiteral("RMzhqk"), QStringLiteral("RMDBmaster"), QStringLiteral("idbh"),
           QStringLiteral("idbh"));

    // the program's memos, where the template has them
    const std::pair<const char*, const char*> memos[] = {
        {"memo_dw", "报销单位：示范公司"}, {"memo20", "1139.50"}, {"memo22", "7500.00"}};
    // A memo is set only when the template has an object of that name; other objects are left as
    // they are.
    for (const auto& [name, text] : memos)
        if (ReportObject* o = report.findObject(QString::fromUtf8(name)))
            o->text = QString::fromUtf8(text);
}
