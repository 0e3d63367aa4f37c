/*
 * Fills the database with generated, settled demo vouchers for two years, so that the voucher,
 * accumulator and year-end screens have data to show. A Generator loads the persons who may claim,
 * the items and the hospitals, keeps at most thirty persons at random, and writes its vouchers in
 * date order. Each voucher is a zyzz header, its zymx lines priced by LineRule, a claim calculated
 * by calcBxje under the year's stored policy, the header's amounts, and additions to the person's
 * grxx accumulators. fill runs the year before first, then archives and resets through
 * YearEndService, then runs the current year. Both generators use fixed seeds, so the same data
 * always yields the same vouchers.
 */
#include "setup/DemoVouchers.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "db/Database.h"
#include "maintenance/YearEndService.h"
#include "policy/ClaimPolicyLoader.h"
#include "policy/Eligibility.h"
#include "policy/LineRule.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace {
// A grxx row; startYear is the first four characters of gzsj as a number.
struct Person
{
    qint64 id = 0;
    QString name;
    QString idNumber;
    QString category;
    QString position;
    int unit = 0;
    int startYear = 0;
};

// An ylxm row, copied into every line that uses it.
struct Item
{
    QString name;
    QString itemClass;
    qint64 ratio = 0; // ten-thousandths
    QString form;
    QString packing;
    Money price;
};

struct Hospital
{
    QString name;
    QString type;
};

// Splits on single spaces and drops empty pieces, so doubled spaces add no empty entries.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Persons who may claim and have a working start date, as the voucher screen requires.
QList<Person> claimants()
{
    QList<Person> all;
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select idbh, xm, gmsfhm, rylb, dwid, zgsf, gzsj from grxx order by idbh"));
    while (q.next()) {
        const QString started = q.value(6).toString();
        // Without four characters of gzsj there is no start year, so the person cannot be checked
        // against the year and is left out.
        if (started.size() < 4)
            continue;
        all.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), q.value(5).toString(), q.value(4).toInt(),
                    started.left(4).toInt()});
    }
    // The result set is released before the IsBxfw calls below, which run once per person.
    q.finish();
    QList<Person> out;
    for (const Person& p : all)
        if (IsBxfw(p.id))
            out.append(p);
    return out;
}

QList<Item> items()
{
    QList<Item> out;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select mc, xmlb, zfbl, jx, gg, dj from ylxm order by bh"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                    q.value(3).toString(), q.value(4).toString(), Money::fromStored(q.value(5))});
    return out;
}

QList<Hospital> hospitals()
{
    QList<Hospital> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select mc, yylx from ddyljg order by bh"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// The sums of one voucher's lines, one per cost column of zymx, later written to the header and
// the accumulators.
struct Totals
{
    Money medical, reimbursable, selfPaid, categoryB, ratioSelfPay;
};

class Generator
{
public:
    // The generator draws every random choice from m_rng, so a given seed and the same data give
    // the same vouchers.
    Generator(int year, QDate lastDay, quint32 seed) : m_year(year), m_lastDay(lastDay), m_rng(seed)
    {
    }
    // Returns false when no person, item or hospital is left; pick must not be called on an empty
    // list, so the caller then writes nothing.
    bool load()
    {
        // those insured in the year (for the current year that is every claimant)
        for (const Person& p : claimants())
            if (p.startYear <= m_year)
                m_persons.append(p);
        m_items = items();
        m_hospitals = hospitals();
        m_operator =
            QueryScalar(QStringLiteral("select xm from yh where idbh = ?"), {1}).toString();
        // About thirty claimants, so that many have more than one voucher of a type.
        std::shuffle(m_persons.begin(), m_persons.end(), m_rng);
        // With fewer than thirty persons all are kept.
        m_persons = m_persons.mid(0, 30);
        return !m_persons.isEmpty() && !m_items.isEmpty() && !m_hospitals.isEmpty();
    }

    // Expense dates anywhere from the first of January to the last day.
    void run(int count)
    {
        const QDate first(m_year, 1, 1);
        // Clamped at 0 when the last day lies before the first of January. bounded(span + 1) draws
        // from 0 to span; for a last day of 10 March in a common year span is 68, and the dates
        // run from 1 January to 10 March.
        const qint64 span = std::max<qint64>(0, first.daysTo(m_lastDay));
        QList<QDate> dates;
        for (int i = 0; i < count; ++i)
            dates.append(first.addDays(qint64(m_rng.bounded(quint64(span + 1)))));
        write(dates);
    }

    // Expense dates in every month of the year alike, so that each month has its vouchers.
    void runWholeYear(int count)
    {
        QList<QDate> dates;
        for (int i = 0; i < count; ++i) {
            // Spreads the vouchers evenly over the months: with count 40, i = 0..3 gives month 1
            // and i = 4 gives 1 + 48/40 = 2, up to i = 39 giving 1 + 468/40 = 12, so every month
            // gets three or four. A count of 0 never enters the loop.
            const QDate month(m_year, 1 + i * 12 / count, 1);
            dates.append(month.addDays(m_rng.bounded(month.daysInMonth())));
        }
        write(dates);
    }

private:
    void write(QList<QDate> dates)
    {
        // Written in date order, so the previous amount read for each voucher sums only vouchers
        // with earlier or equal dates.
        std::sort(dates.begin(), dates.end());
        for (const QDate& d : dates)
            voucher(d);
    }
    // Inclusive at both ends; bounded(lo, hi) excludes hi, hence hi + 1.
    int between(int lo, int hi) { return int(m_rng.bounded(lo, hi + 1)); }
    template <typename T> const T& pick(const QList<T>& list)
    {
        // The list must not be empty; load ensures this for persons, items and hospitals, and the
        // word lists are fixed.
        return list.at(int(m_rng.bounded(quint32(list.size()))));
    }

    void voucher(const QDate& date);
    Totals lines(qint64 lsh, bool general);

    int m_year;
    QDate m_lastDay;
    QRandomGenerator m_rng;
    QList<Person> m_persons;
    QList<Item> m_items;
    QList<Hospital> m_hospitals;
    QString m_operator;
    const QStringList m_departments = words("内科 外科 骨科 妇科 儿科 眼科 口腔科 心内科 消化内科");
    const QStringList m_doctors = words("张建华 李文 王晓红 陈立 刘海波 赵敏 孙志刚 周平");
    const QStringList m_diagnoses = words("上呼吸道感染 高血压 2型糖尿病 急性胃肠炎 "
                                          "腰椎间盘突出症 冠心病 社区获得性肺炎 桡骨骨折 "
                                          "胆囊结石 老年性白内障 慢性支气管炎 过敏性皮炎");
};

// Writes general ? 3–8 : 1–4 lines for the header lsh, numbered from 1, and returns their summed
// costs.
Totals Generator::lines(qint64 lsh, bool general)
{
    Totals t;
    const int count = general ? between(3, 8) : between(1, 4);
    for (int no = 1; no <= count; ++no) {
        const Item& item = pick(m_items);
        // costly items once, cheap ones in quantity (a stay in hospital takes more of them)
        const int quantity =
            item.price > Money::fromCents(100000) ? 1 : between(1, general ? 10 : 3);
        QString why;
        const auto a = LineRule::price(
            {item.itemClass, item.ratio, item.price.toText(), QString::number(quantity)}, &why);
        // A line the rule cannot price ends the whole fill with the rule's reason.
        if (!a)
            throw DatabaseError(why);
        RunScratchSql(QStringLiteral("insert into zymx (lsh, zymxbh, xmmc, xmlb, zfbl, jx, gg, dj, "
                                     "sl, ylfy, bxfy, zffy, ylzf, zff) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {lsh, no, item.name, item.itemClass, item.ratio, item.form, item.packing,
                       a->unitPrice.toStored(), a->quantity, a->medicalCost.toStored(),
                       a->reimbursableCost.toStored(), a->selfPaidCost.toStored(),
                       a->categoryBSelfPay.toStored(), a->ratioSelfPay.toStored()});
        t.medical += a->medicalCost;
        t.reimbursable += a->reimbursableCost;
        t.selfPaid += a->selfPaidCost;
        t.categoryB += a->categoryBSelfPay;
        t.ratioSelfPay += a->ratioSelfPay;
    }
    return t;
}

void Generator::voucher(const QDate& date)
{
    // Two of the five equally likely values, so about 40 percent of vouchers are general.
    const bool general = m_rng.bounded(5) < 2;
    const QString type = general ? QStringLiteral("住院") : QStringLiteral("门诊");
    const Person& p = pick(m_persons);
    const Hospital& h = pick(m_hospitals);
    // The previous amount: what the person paid on earlier vouchers of the year and type.
    const Money previous = Money::fromStored(
        QueryScalar(QStringLiteral("select sum(zfje) from zyzz where sfycx = ? and grbh = ? "
                                   "and ybnd = ? and fylx = ?"),
                    {QStringLiteral("否"), p.id, m_year, type}));
    // The header's settlement columns stay unset here; they are filled at the update below once
    // the lines and the claim are known.
    const qint64 lsh = InsertReturningId(
        QStringLiteral("insert into zyzz (fylx, gmsfzh, ybnd, grbh, xm, gl, ywzf, zgxm, rylb, "
                       "dwbh, yymc, yylx, ks, ys, ryzd, rysj, czy) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {type, p.idNumber, m_year, p.id, p.name, p.startYear, previous.toStored(), p.position,
         p.category, p.unit, h.name, h.type, pick(m_departments), pick(m_doctors),
         pick(m_diagnoses), DateText::fromDate(date), m_operator},
        QStringLiteral("lsh"));
    const Totals t = lines(lsh, general);

    ClaimInput in;
    in.expenseType = type;
    // calcBxje works on doubles; its results come back through Money::fromDouble, which yields
    // nothing for an amount it cannot hold, and that case is thrown below.
    in.claim = t.reimbursable.toDouble();
    in.previous = previous.toDouble();
    in.policy = LoadClaimPolicy(type, QString::number(m_year));
    const ClaimResult r = calcBxje(in);
    const auto reimbursedAmount = Money::fromDouble(r.reimbursed);
    const auto selfPaidAmount = Money::fromDouble(r.selfPaid);
    if (!reimbursedAmount || !selfPaidAmount)
        throw DatabaseError(QStringLiteral("报销金额超出范围"));
    const Money reimbursed = *reimbursedAmount;
    const Money selfPaid = *selfPaidAmount;

    // Settled 0–5 days after the expense, but never past m_lastDay, so no voucher settles after
    // today or after the year's end.
    const QDate settled = std::min(date.addDays(between(0, 5)), m_lastDay);
    RunScratchSql(QStringLiteral("update zyzz set bxfy = ?, ylfy = ?, zfje = ?, zffy = ?, "
                                 "ylzf = ?, zff = ?, sfyjs = ?, sj = ? where lsh = ?"),
                  {reimbursed.toStored(), t.medical.toStored(), selfPaid.toStored(),
                   t.selfPaid.toStored(), t.categoryB.toStored(), t.ratioSelfPay.toStored(),
                   QStringLiteral("是"), DateText::fromDate(settled), lsh});
    // General vouchers add to the zy* accumulators, the others to the mz* ones; both statements
    // take their parameters in the same order.
    const QString sql =
        general ? QStringLiteral("update grxx set zylj = zylj + ?, zyylfylj = zyylfylj + ?, "
                                 "zyzffylj = zyzffylj + ?, zyylzflj = zyylzflj + ?, "
                                 "zyzffy = zyzffy + ?, zyzfje = zyzfje + ? where idbh = ?")
                : QStringLiteral("update grxx set mzlj = mzlj + ?, mzylfylj = mzylfylj + ?, "
                                 "mzzffylj = mzzffylj + ?, mzylzflj = mzylzflj + ?, "
                                 "mzzffy = mzzffy + ?, mzzfje = mzzfje + ? where idbh = ?");
    RunScratchSql(sql,
                  {reimbursed.toStored(), t.medical.toStored(), t.selfPaid.toStored(),
                   t.categoryB.toStored(), t.ratioSelfPay.toStored(), selfPaid.toStored(), p.id});
}
} // namespace

// The system year comes from gdxtcs.xtnd.
void DemoVouchers::fill()
{
    const int year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    // The year before, settled and closed as the year-end leaves it: its accumulators in
    // grxx_bak, those of grxx back at 0.
    const int previousYear = year - 1;
    // If the year before has no persons, items or hospitals, no vouchers are written for it, but
    // the archive and reset below still run.
    Generator before(previousYear, QDate(previousYear, 12, 31), 20251211);
    if (before.load())
        before.runWholeYear(PreviousYearCount);
    YearEndService::archive(previousYear);
    YearEndService::resetAccumulators();
    // Expense dates up to today, within the year.
    const QDate today = Clock::today();
    // Within the system year expense dates stop at today; otherwise they may fall anywhere up to
    // 31 December.
    const QDate lastDay = today.year() == year ? today : QDate(year, 12, 31);
    Generator g(year, lastDay, 20261211);
    if (g.load())
        g.run(Count);
}
