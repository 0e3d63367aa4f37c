/*
 * Fund spending analysis over a span of policy years, built in one snapshot transaction. Rows come
 * from the summary tables or, when a unit is chosen, from the settled vouchers. The row builders
 * append bound values in placeholder order, so typeCondition must be called after them because its
 * condition follows their subquery. The resulting Analysis holds months by type with the year
 * before, hospital, category and unit rankings, item classes, near-limit counts and a year-to-date
 * projection. It feeds toJson, toText and writeWorkbook, while nearLimitPersons and vouchers build
 * drill-down lists.
 */
#include "queries/FundAnalysisService.h"

#include "base/Clock.h"
#include "db/Database.h"
#include "db/Summary.h"
#include "policy/YearParameterService.h"
#include "sheets/ChartWorkbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSqlQuery>
#include <algorithm>

namespace {
// Bound to sfyjs and sfycx in every query, so only rows with sfyjs = 是 and sfycx = 否 are counted.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");
// A type containing this word counts against the inpatient limit; see sideOf.
const QString InpatientWord = QStringLiteral("住院");
// Spans longer than this are refused: the month chart would no longer be readable.
constexpr int MaxYears = 10;

using namespace FundAnalysisService;

// A blank type or VoucherQueryService::All means no type filter; surrounding spaces are ignored.
bool everyType(const QString& type)
{
    const QString t = type.trimmed();
    return t.isEmpty() || t == VoucherQueryService::All;
}

// The sums every figure reads, as whole numbers on both databases (cents; counts).
QString sumsOf(const QString& count = QStringLiteral("s.bs"))
{
    // The count expression is a parameter, but every caller here keeps the default s.bs, the
    // per-row voucher count.
    return QStringLiteral("cast(sum(%1) as bigint), cast(sum(s.ylfy) as bigint), "
                          "cast(sum(s.bxfy) as bigint)")
        .arg(count);
}

// Reads three consecutive columns starting at column: the count, then the medical amount, then the
// reimbursed amount.
Figures figuresAt(const QSqlQuery& q, int column)
{
    Figures f;
    f.vouchers = q.value(column).toLongLong();
    f.medical = Money::fromStored(q.value(column + 1));
    f.reimbursed = Money::fromStored(q.value(column + 2));
    return f;
}

// The rows' expense type: the outpatient vouchers' is "门诊".
QString typeOf(const QString& alias)
{
    // Outpatient rows carry no type of their own, so they are labelled with OutpatientType; all
    // other rows keep their fylx.
    return QStringLiteral("case when %1.zl = %2 then '%3' else %1.fylx end")
        .arg(alias)
        .arg(Summary::OutpatientKind)
        .arg(OutpatientType);
}

// The condition a chosen expense type puts on a source's rows (alias s); empty for every type.
QString typeCondition(const Criteria& c, QVariantList& values)
{
    if (everyType(c.expenseType))
        return {};
    const QString type = c.expenseType.trimmed();
    // The type is appended to values here, so the caller must place the returned condition after
    // the rows whose values were appended earlier.
    values << type;
    // The outpatient type matches outpatient-kind rows and any row whose fylx equals it, using one
    // placeholder. Any other type matches only general-kind rows with that fylx.
    if (type == OutpatientType)
        return QStringLiteral(" and (s.zl = %1 or s.fylx = ?)").arg(Summary::OutpatientKind);
    return QStringLiteral(" and s.zl = %1 and s.fylx = ?").arg(Summary::GeneralKind);
}

struct Kind
{
    int zl;
    QString header;
    QString lines;
    bool hasType;
};
// General vouchers carry an expense type column and outpatient ones do not, so the outpatient rows
// get an empty fylx.
const Kind Kinds[2] = {{Summary::GeneralKind, QStringLiteral("zyzz"), QStringLiteral("zymx"), true},
                       {Summary::OutpatientKind, QStringLiteral("mzzz"), QStringLiteral("mzmx"),
                        false}};

// The settled vouchers in force of policy years [from, to] (of the criteria's unit when it has
// one; settled on days [fromDay, toDay) when given) as rows with the columns of the summaries:
// zl, ybnd, yf, fylx, rylb, yymc, dwbh, bs, ylfy, bxfy. Without a unit or days the serial
// numbers are bounded by those the summary gives the years, so that the vouchers of other years
// are not read (days are found by the settlement time's index instead).
QString voucherRows(const Criteria& c, int from, int to, QVariantList& values,
                    const QString& fromDay = QString(), const QString& toDay = QString())
{
    QStringList parts;
    for (const Kind& k : Kinds) {
        // The month is the first seven characters of the settlement time, for example "2024-03"; a
        // voucher without one gets an empty month. Each voucher counts 1 in bs.
        QString sql = QStringLiteral("select %1 as zl, a.ybnd, coalesce(substr(a.sj, 1, 7), '') as yf, "
                                     "%2 as fylx, coalesce(a.rylb, '') as rylb, "
                                     "coalesce(a.yymc, '') as yymc, a.dwbh, 1 as bs, "
                                     "coalesce(a.ylfy, 0) as ylfy, coalesce(a.bxfy, 0) as bxfy "
                                     "from %3 a where a.ybnd >= ? and a.ybnd <= ? and "
                                     "a.sfyjs = ? and a.sfycx = ?")
                          .arg(k.zl)
                          .arg(k.hasType ? QStringLiteral("coalesce(a.fylx, '')")
                                         : QStringLiteral("''"),
                               k.header);
        // Values follow the placeholders of this branch: the two years, 是 and 否, then the unit or
        // the serial bounds, then the days.
        values << from << to << Yes << No;
        if (c.unit) {
            sql += QStringLiteral(" and a.dwbh = ?");
            values << *c.unit;
        } else if (fromDay.isEmpty()) {
            // When the summary has no group for these years, the bounds fall back to 0 and −1. No
            // serial number can satisfy that range, so no voucher is read.
            sql += QStringLiteral(
                       " and a.lsh >= coalesce((select min(h.minl) from %1 h where h.zl = %2 and "
                       "h.ybnd >= ? and h.ybnd <= ?), 0) and a.lsh <= coalesce((select "
                       "max(h.maxl) from %1 h where h.zl = %2 and h.ybnd >= ? and h.ybnd <= ?), -1)")
                       .arg(Summary::ByCriteria)
                       .arg(k.zl);
            values << from << to << from << to;
        }
        if (!fromDay.isEmpty()) {
            sql += QStringLiteral(" and a.sj >= ? and a.sj < ?");
            values << fromDay << toDay;
        }
        parts << sql;
    }
    // The two kinds are joined with union all and stay apart through their zl column.
    return parts.join(QStringLiteral(" union all "));
}

// The groups of the summary by criteria for years [from, to], in the columns of voucherRows;
// a unit's figures come from its vouchers.
QString criteriaRows(const Criteria& c, int from, int to, QVariantList& values)
{
    // The summary by criteria has no unit column, so a unit's figures must come from its vouchers;
    // summary rows get −1 as dwbh.
    if (c.unit)
        return voucherRows(c, from, to, values);
    values << from << to << Yes << No;
    return QStringLiteral("select zl, ybnd, yf, fylx, rylb, yymc, -1 as dwbh, bs, ylfy, bxfy "
                          "from %1 where ybnd >= ? and ybnd <= ? and sfyjs = ? and sfycx = ?")
        .arg(Summary::ByCriteria);
}

// By unit: the summary by unit when every type counts, else the vouchers.
QString unitRows(const Criteria& c, int from, int to, QVariantList& values)
{
    // The summary by unit has no type, category or hospital, so it is used only when neither a
    // unit nor a type narrows the rows. It is limited to the two voucher kinds.
    if (c.unit || !everyType(c.expenseType))
        return voucherRows(c, from, to, values);
    values << from << to << Yes << No;
    return QStringLiteral("select zl, ybnd, yf, '' as fylx, '' as rylb, '' as yymc, dwbh, bs, "
                          "ylfy, bxfy from %1 where zl in (%2, %3) and ybnd >= ? and ybnd <= ? "
                          "and sfyjs = ? and sfycx = ?")
        .arg(Summary::ByUnit)
        .arg(Summary::GeneralKind)
        .arg(Summary::OutpatientKind);
}

// The lines by item class (columns zl, fylx, xmlb, bs, ylfy, bxfy): the summary by item class,
// or a unit's vouchers' lines.
QString lineRows(const Criteria& c, int from, int to, QVariantList& values)
{
    if (!c.unit) {
        values << from << to << Yes << No;
        return QStringLiteral("select zl, fylx, xmlb, bs, ylfy, bxfy from %1 where ybnd >= ? and "
                              "ybnd <= ? and sfyjs = ? and sfycx = ?")
            .arg(Summary::ByItemClass);
    }
    QStringList parts;
    for (const Kind& k : Kinds) {
        parts << QStringLiteral("select %1 as zl, %2 as fylx, coalesce(m.xmlb, '') as xmlb, 1 as bs, "
                                "coalesce(m.ylfy, 0) as ylfy, coalesce(m.bxfy, 0) as bxfy from %3 "
                                "a join %4 m on m.lsh = a.lsh where a.dwbh = ? and a.ybnd >= ? "
                                "and a.ybnd <= ? and a.sfyjs = ? and a.sfycx = ?")
                     .arg(k.zl)
                     .arg(k.hasType ? QStringLiteral("coalesce(a.fylx, '')") : QStringLiteral("''"),
                          k.header, k.lines);
        // The unit comes first because its condition precedes the years in this text.
        values << *c.unit << from << to << Yes << No;
    }
    return parts.join(QStringLiteral(" union all "));
}

QString monthAfter(const QString& month, int months)
{
    // Adds whole months to a yyyy-MM text: "2023-05" with 12 gives "2024-05". An empty or
    // malformed month gives an empty text.
    const QDate d = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.addMonths(months).toString(QStringLiteral("yyyy-MM")) : QString();
}

// With an id, the query's columns are id, then name, then figures from column 2. Without an id,
// they are name, then figures from column 1.
QList<Ranked> ranked(QSqlQuery q, bool withId)
{
    QList<Ranked> out;
    while (q.next()) {
        Ranked r;
        if (withId) {
            r.id = q.value(0).toLongLong();
            r.name = q.value(1).toString();
        } else {
            r.name = q.value(0).toString();
        }
        r.figures = figuresAt(q, withId ? 2 : 1);
        out << r;
    }
    // largest reimbursed amount first; ties by number or name, the same on every database
    std::sort(out.begin(), out.end(), [](const Ranked& a, const Ranked& b) {
        if (a.figures.reimbursed != b.figures.reimbursed)
            return a.figures.reimbursed > b.figures.reimbursed;
        if (a.id != b.id)
            return a.id < b.id;
        return a.name < b.name;
    });
    return out;
}

// The side of the yearly limits an expense type falls on, as the accumulators count it.
QString sideOf(const QString& type)
{
    // Any other type counts on the outpatient side.
    return type.contains(InpatientWord) ? InpatientWord : OutpatientType;
}

struct Side
{
    QString type;
    QString column; // the person's reimbursed accumulator
    Money limit;
};

// The limit sides the criteria ask for, with the limits of their year (0 when none is set).
QList<Side> sides(const Criteria& c, int year)
{
    // Both limits stay zero when the year has no parameters row or when a value cannot be turned
    // into Money.
    Money outpatient, general;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select mzzfxe, zyzfxe from ndxtcs where xtnd = ?"), {year});
    if (q.next()) {
        outpatient = Money::fromDouble(q.value(0).toDouble()).value_or(Money());
        general = Money::fromDouble(q.value(1).toDouble()).value_or(Money());
    }
    QList<Side> out{{OutpatientType, QStringLiteral("mzlj"), outpatient},
                    {InpatientWord, QStringLiteral("zylj"), general}};
    // A chosen type keeps only its own side; for example, a type containing 住院 keeps only the
    // inpatient limit.
    if (!everyType(c.expenseType)) {
        const QString side = sideOf(c.expenseType.trimmed());
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const Side& s) { return s.type != side; }),
                  out.end());
    }
    return out;
}

// The least amount in cents that reaches `percent` of the limit.
qint64 threshold(Money limit, int percent)
{
    // Rounds up. A limit of 333.33 (33333 cents) at 50% gives (1666650 + 99) / 100 = 16667 cents,
    // the first whole cent at or above 16666.5.
    return (limit.cents() * percent + 99) / 100;
}

// Where the persons' reimbursed amounts of a year are: this year's accumulators, or the
// archive of a closed year; empty for a year not reached.
QString personsOf(int year, QVariantList& values)
{
    const int current = YearParameterService::currentYear().toInt();
    if (year == current)
        return QStringLiteral("grxx p");
    if (year < current) {
        // The year is bound inside the subquery, so its value must come before the values of any
        // conditions placed after it.
        values << year;
        return QStringLiteral("(select * from grxx_bak where xtnd = ?) p");
    }
    return {};
}

QString jsonString(const QString& s)
{
    // a one-element array written by Qt, stripped of its brackets, escapes the text
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // The result keeps its quotes: the text a"b becomes "a\"b", ready to be placed as a JSON
    // value.
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}
} // namespace

Figures Analysis::total() const
{
    Figures f;
    // Sums the months of the span only; the year before feeds previous and is not included.
    for (const auto& m : months)
        f.add(m.figures);
    return f;
}

Figures Analysis::month(const QString& m, const QString& type) const
{
    Figures f;
    // An empty type sums every type of the month.
    for (const auto& x : months)
        if (x.month == m && (type.isEmpty() || x.type == type))
            f.add(x.figures);
    return f;
}

Figures Analysis::previousMonth(const QString& m) const
{
    Figures f;
    // previous is keyed by the month a year later, so this gives m's own month of the year before.
    for (const auto& x : previous)
        if (x.month == m)
            f.add(x.figures);
    return f;
}

QList<int> FundAnalysisService::years()
{
    QList<int> out;
    // Years that have summary rows, plus the current policy year even before anything is settled
    // in it, in ascending order.
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select distinct ybnd from %1 where ybnd > 0").arg(Summary::ByCriteria));
    while (q.next())
        out << q.value(0).toInt();
    const int current = YearParameterService::currentYear().toInt();
    if (current > 0 && !out.contains(current))
        out << current;
    std::sort(out.begin(), out.end());
    return out;
}

ServiceOutcome FundAnalysisService::check(const Criteria& c)
{
    // The checks run in order, and the first failure is returned with the name of the field to
    // focus.
    if (c.fromYear <= 0 || c.toYear <= 0)
        return ServiceOutcome::refused(QStringLiteral("请选择统计年度"), QStringLiteral("fromYear"));
    if (c.fromYear > c.toYear)
        return ServiceOutcome::refused(QStringLiteral("起始年度不能大于截止年度"),
                                       QStringLiteral("fromYear"));
    // The span may cover at most ten years: 2015 to 2024 (difference 9) passes, while 2015 to 2025
    // is refused.
    if (c.toYear - c.fromYear >= MaxYears)
        return ServiceOutcome::refused(
            QStringLiteral("统计年度最多跨%1年").arg(MaxYears), QStringLiteral("toYear"));
    if (c.unit &&
        QueryScalar(QStringLiteral("select count(*) from dwxx where idbh = ?"), {*c.unit}).toInt() ==
            0)
        return ServiceOutcome::refused(QStringLiteral("没有编号为%1的单位").arg(*c.unit),
                                       QStringLiteral("unit"));
    return ServiceOutcome::done();
}

std::optional<Analysis> FundAnalysisService::analyse(const Criteria& c, ServiceOutcome* failure,
                                                     const QDate& todayGiven)
{
    const ServiceOutcome checked = check(c);
    if (!checked.ok) {
        if (failure)
            *failure = checked;
        return std::nullopt;
    }
    // A valid date passed in replaces the clock, so the month split and the projection can be
    // computed for a fixed day.
    const QDate today = todayGiven.isValid() ? todayGiven : Clock::today();
    Analysis a;
    a.criteria = c;
    try {
        // one snapshot: a settlement meanwhile moves no figure out of step with another
        Transaction t(Database::TransactionKind::Snapshot);
        const int from = c.fromYear;
        const int to = c.toYear;

        // months of the span and of the years before it, by type
        {
            QVariantList values;
            // The rows start a year before the span, so the span's first year also has the months
            // of the year before it.
            const QString rows = criteriaRows(c, from - 1, to, values);
            const QString where = typeCondition(c, values);
            QSqlQuery q = OpenQuerySql(
                QStringLiteral("select s.ybnd, s.yf, %1, %2 from (%3) s where 1 = 1%4 "
                               "group by s.ybnd, s.yf, %1")
                    .arg(typeOf(QStringLiteral("s")), sumsOf(), rows, where),
                values);
            // One hash serves both lists: "month|type" keys point into months and "before|month"
            // keys point into previous.
            QHash<QString, int> at; // month|type -> index in months, before|month in previous
            // The same month a year earlier, as yyyy-MM: on 2024-03-15 it is "2023-03".
            const QString sameMonth = today.addYears(-1).toString(QStringLiteral("yyyy-MM"));
            YearToDate& y = a.yearToDate;
            while (q.next()) {
                const int year = q.value(0).toInt();
                // The columns are year, month and type, followed by the three figures from column
                // 3.
                MonthFigures m{q.value(1).toString(), q.value(2).toString(), figuresAt(q, 3)};
                if (year == to)
                    y.thisYear.add(m.figures);
                if (year == to - 1) {
                    y.lastYearFull.add(m.figures);
                    // Only the months wholly before that month are added here, and only when today
                    // falls in the last year of the span. The days of that month up to the same
                    // date a year ago are added from the vouchers further down.
                    if (today.year() == to && m.month < sameMonth)
                        y.lastYear.add(m.figures);
                }
                // a year is the year before for the next one of the span
                if (year < to) {
                    // A month of year Y is stored under the same month of Y+1, without its type,
                    // so previousMonth can find it by the month shown.
                    const QString later = monthAfter(m.month, 12);
                    const QString key = QStringLiteral("before|") + later;
                    if (at.contains(key)) {
                        a.previous[at.value(key)].figures.add(m.figures);
                    } else {
                        at.insert(key, int(a.previous.size()));
                        a.previous << MonthFigures{later, QString(), m.figures};
                    }
                }
                // The extra year read before the span only feeds the comparison and is not part of
                // the span's months.
                if (year < from)
                    continue;
                const QString key = m.month + QLatin1Char('|') + m.type;
                if (at.contains(key)) {
                    a.months[at.value(key)].figures.add(m.figures);
                } else {
                    at.insert(key, int(a.months.size()));
                    a.months << m;
                }
            }
        }
        // the types in the order of the code table, then any other
        const QStringList known = VoucherQueryService::expenseTypes();
        // The types found in the rows, in the order they first appear.
        QStringList present;
        for (const auto& m : std::as_const(a.months))
            if (!present.contains(m.type))
                present << m.type;
        for (const QString& t : known)
            if (present.contains(t))
                a.types << t;
        // The outpatient type is placed after the code table's types when that table does not hold
        // it, and ahead of any other types found.
        if (present.contains(OutpatientType) && !a.types.contains(OutpatientType))
            a.types << OutpatientType;
        for (const QString& t : std::as_const(present))
            if (!a.types.contains(t))
                a.types << t;
        std::sort(a.previous.begin(), a.previous.end(),
                  [](const MonthFigures& x, const MonthFigures& y) { return x.month < y.month; });
        // Months sort as text, which for yyyy-MM is date order; within a month, rows follow the
        // order of a.types.
        std::sort(a.months.begin(), a.months.end(), [&](const MonthFigures& x, const MonthFigures& y) {
            if (x.month != y.month)
                return x.month < y.month;
            return a.types.indexOf(x.type) < a.types.indexOf(y.type);
        });
        // Every month of the span is on the axis even without figures; a span of 2023 to 2024
        // gives 24 months.
        for (int y = from; y <= to; ++y)
            for (int m = 1; m <= 12; ++m)
                a.monthAxis << QStringLiteral("%1-%2").arg(y).arg(m, 2, 10, QLatin1Char('0'));
        // Months outside the span, and the empty month of vouchers without a settlement time, are
        // added so that no figures are left off the axis. Sorting puts the empty month first.
        for (const auto& m : std::as_const(a.months))
            if (!m.month.isEmpty() && !a.monthAxis.contains(m.month))
                a.monthAxis << m.month;
        std::sort(a.monthAxis.begin(), a.monthAxis.end());

        // hospitals and person categories
        {
            QVariantList values;
            // The same rows and values serve both rankings, since both queries have the same
            // placeholders.
            const QString rows = criteriaRows(c, from, to, values);
            const QString where = typeCondition(c, values);
            a.hospitals = ranked(OpenQuerySql(QStringLiteral("select s.yymc, %1 from (%2) s "
                                                             "where 1 = 1%3 group by s.yymc")
                                                  .arg(sumsOf(), rows, where),
                                              values),
                                 false);
            a.categories = ranked(OpenQuerySql(QStringLiteral("select s.rylb, %1 from (%2) s "
                                                              "where 1 = 1%3 group by s.rylb")
                                                   .arg(sumsOf(), rows, where),
                                               values),
                                  false);
        }
        // units, with their names (a unit since removed keeps its number only)
        {
            QVariantList values;
            const QString rows = unitRows(c, from, to, values);
            const QString where = typeCondition(c, values);
            // The unit query groups before joining the names, so a removed unit keeps its number
            // with an empty name.
            a.units = ranked(
                OpenQuerySql(QStringLiteral("select g.dwbh, coalesce(d.dwmc, ''), g.n, g.m, g.r "
                                            "from (select s.dwbh, %1 as n, %2 as m, %3 as r "
                                            "from (%4) s where 1 = 1%5 group by s.dwbh) g left "
                                            "join dwxx d on d.idbh = g.dwbh")
                                 .arg(QStringLiteral("cast(sum(s.bs) as bigint)"),
                                      QStringLiteral("cast(sum(s.ylfy) as bigint)"),
                                      QStringLiteral("cast(sum(s.bxfy) as bigint)"), rows, where),
                             values),
                true);
        }
        // item classes of the lines
        {
            QVariantList values;
            const QString rows = lineRows(c, from, to, values);
            const QString where = typeCondition(c, values);
            QSqlQuery q = OpenQuerySql(
                QStringLiteral("select s.xmlb, %1 from (%2) s where 1 = 1%3 group by s.xmlb")
                    .arg(sumsOf(), rows, where),
                values);
            while (q.next()) {
                const Figures f = figuresAt(q, 1);
                a.itemClasses << ItemClass{q.value(0).toString(), f.vouchers, f.medical,
                                           f.reimbursed};
            }
            // Largest medical amount first, with ties broken by name.
            std::sort(a.itemClasses.begin(), a.itemClasses.end(),
                      [](const ItemClass& x, const ItemClass& y) {
                          if (x.medical != y.medical)
                              return x.medical > y.medical;
                          return x.name < y.name;
                      });
        }
        // persons near their limits in the last year of the span
        a.limitYear = to;
        {
            QVariantList values;
            const QString persons = personsOf(to, values);
            // Without accumulators for that year, as for a year not yet reached, no near-limit
            // counts are made.
            a.limitAccumulators = !persons.isEmpty();
            QList<Side> limitSides = sides(c, to);
            // A side without a limit is dropped, since no share of it can be counted.
            limitSides.erase(std::remove_if(limitSides.begin(), limitSides.end(),
                                            [](const Side& s) { return s.limit.cents() <= 0; }),
                             limitSides.end());
            if (a.limitAccumulators && !limitSides.isEmpty()) {
                QStringList counts;
                QVariantList countValues;
                for (const Side& s : std::as_const(limitSides))
                    for (int percent : Thresholds) {
                        // One count per side and percentage, in that order; each counts the
                        // persons whose accumulator reaches the rounded-up threshold.
                        counts << QStringLiteral("count(case when p.%1 >= ? then 1 end)")
                                      .arg(s.column);
                        countValues << threshold(s.limit, percent);
                    }
                QString sql = QStringLiteral("select %1 from %2")
                                  .arg(counts.join(QStringLiteral(", ")), persons);
                // The thresholds come first because the count columns precede the persons
                // subquery, whose year value follows them.
                QVariantList all = countValues + values;
                // The unit condition goes last, because the where clause follows the from clause.
                if (c.unit) {
                    sql += QStringLiteral(" where p.dwid = ?");
                    all << *c.unit;
                }
                QSqlQuery q = OpenQuerySql(sql, all);
                // An aggregate without group by returns exactly one row.
                q.next();
                int column = 0;
                // The columns are read back in the order they were built, three per side.
                for (const Side& s : std::as_const(limitSides)) {
                    LimitUse use{s.type, s.limit, {}};
                    for (int i = 0; i < 3; ++i)
                        use.counts[i] = q.value(column++).toInt();
                    a.nearLimit << use;
                }
            }
        }
        // the last year so far against the year before
        YearToDate& y = a.yearToDate;
        y.year = to;
        const QDate first(to, 1, 1);
        // 366 in a leap year, otherwise 365.
        y.daysInYear = first.daysInYear();
        // A closed year needs no projection: its actual reimbursed amount is the full-year figure,
        // and last year is compared in full.
        if (today.year() > to) {
            y.closed = true;
            y.asOf = QDate(to, 12, 31);
            y.daysSoFar = y.daysInYear;
            y.lastYear = y.lastYearFull;
            y.projected = y.thisYear.reimbursed;
            y.method = QStringLiteral("%1年度已结束，全年数即实际数").arg(to);
        } else if (today.year() < to) {
            // A year that has not begun is reported as of the day before its first day.
            y.asOf = first.addDays(-1);
            y.method = QStringLiteral("%1年度尚未开始").arg(to);
        } else {
            y.asOf = today;
            // Today counts as a day passed: on 2024-03-01, 60 days after 1 January, this gives 61.
            y.daysSoFar = int(first.daysTo(today)) + 1;
            // last year up to the same day: its months before this one were added above, the
            // days of this month come from the vouchers
            const QDate sameDay = today.addYears(-1);
            QVariantList values;
            // Last year's vouchers from the first of the same month up to and including the same
            // day. On 2024-03-15 that is 2023-03-01 to 2023-03-15, with the end bound 2023-03-16
            // excluded.
            const QString rows =
                voucherRows(c, to - 1, to - 1, values,
                            DateText::fromDate(QDate(sameDay.year(), sameDay.month(), 1)),
                            DateText::fromDate(sameDay.addDays(1)));
            const QString where = typeCondition(c, values);
            QSqlQuery q = OpenQuerySql(QStringLiteral("select %1 from (%2) s where 1 = 1%3")
                                           .arg(sumsOf(), rows, where),
                                       values);
            if (q.next())
                y.lastYear.add(figuresAt(q, 0));
            const qint64 cents = y.thisYear.reimbursed.cents();
            // Rounded to the nearest cent by adding half the divisor: 10000 cents after 61 of 366
            // days gives (7320000 + 61) / 122 = 60000 cents.
            y.projected = Money::fromCents((cents * y.daysInYear * 2 + y.daysSoFar) /
                                           (2 * qint64(y.daysSoFar)));
            y.method = QStringLiteral("全年预计报销额 = 本年至今报销额 ÷ 已过天数 × 全年天数"
                                      "（%1 ÷ %2 × %3，按至今的日均额推算）")
                           .arg(y.thisYear.reimbursed.toText())
                           .arg(y.daysSoFar)
                           .arg(y.daysInYear);
        }
        t.commit();
    } catch (const DatabaseError& e) {
        // Any database error ends the whole analysis with nothing returned, and the commit is
        // skipped.
        if (failure)
            *failure = ServiceOutcome::failed(QStringLiteral("统计失败：") + e.text());
        return std::nullopt;
    }
    return a;
}

const QList<GridColumn>& FundAnalysisService::nearLimitColumns()
{
    static const QList<GridColumn> columns{
        GridColumn::integer("idbh", "编号", 70).withFooterText("合计："),
        GridColumn::text("xm", "姓名", 70).withCount(),
        GridColumn::text("dwmc", "单位名称", 150),
        GridColumn::text("rylb", "人员类别", 80),
        GridColumn::money("mzlj", "门诊报销累计", true),
        GridColumn::number("mzbl", "门诊限额已用%", 100),
        GridColumn::money("zylj", "住院报销累计", true),
        GridColumn::number("zybl", "住院限额已用%", 100)};
    return columns;
}

VoucherQueryService::ListQuery FundAnalysisService::nearLimitPersons(const Criteria& c)
{
    VoucherQueryService::ListQuery out;
    QVariantList from;
    const QString persons = personsOf(c.toYear, from);
    Money limits[2];
    QStringList reached;
    QVariantList reachedValues;
    for (const Side& s : sides(c, c.toYear)) {
        const bool outpatient = s.column == QLatin1String("mzlj");
        // limits[0] holds the outpatient limit and limits[1] the inpatient one; a side removed by
        // the chosen type keeps a zero limit.
        limits[outpatient ? 0 : 1] = s.limit;
        if (s.limit.cents() > 0) {
            reached << QStringLiteral("p.%1 >= ?").arg(s.column);
            // A person is listed when any set limit is 80% used or more.
            reachedValues << threshold(s.limit, 80);
        }
    }
    // The empty query keeps the list's columns, so a year not reached, or a year without limits,
    // shows an empty list.
    if (persons.isEmpty() || reached.isEmpty()) {
        out.sql = QStringLiteral("select p.idbh, p.xm, '' as dwmc, p.rylb, p.mzlj, null as mzbl, "
                                 "p.zylj, null as zybl from grxx p where 1 = 0");
        return out;
    }
    // the share of a limit in percent, one decimal; nothing when that limit is not set
    auto share = [&](const QString& column, Money limit) {
        // A limit that is not set gives a null share instead of dividing by zero.
        if (limit.cents() <= 0)
            return QStringLiteral("null");
        // Each limit is appended as it is used, so the two share values come first in out.values,
        // matching their place in the select list. For example, an accumulator of 85000 cents
        // against a limit of 100000 cents shows 85.0.
        out.values << qlonglong(limit.cents());
        return QStringLiteral("round(p.%1 * 100.0 / ?, 1)").arg(column);
    };
    const QString mz = share(QStringLiteral("mzlj"), limits[0]);
    const QString zy = share(QStringLiteral("zylj"), limits[1]);
    // Next comes the archived year, if any, then the thresholds, in the order of their
    // placeholders.
    out.values += from;
    out.values += reachedValues;
    out.sql = QStringLiteral("select p.idbh, p.xm, d.dwmc, p.rylb, p.mzlj, %1 as mzbl, p.zylj, "
                             "%2 as zybl from %3 left join dwxx d on d.idbh = p.dwid where (%4)")
                  .arg(mz, zy, persons, reached.join(QStringLiteral(" or ")));
    if (c.unit) {
        out.sql += QStringLiteral(" and p.dwid = ?");
        out.values << *c.unit;
    }
    return out;
}

std::optional<VoucherQueryService::ListQuery>
FundAnalysisService::vouchers(VoucherKind kind, const Criteria& c, const Slice& s)
{
    const bool general = kind == VoucherKind::General;
    QStringList where{QStringLiteral("a.ybnd >= ?"), QStringLiteral("a.ybnd <= ?"),
                      QStringLiteral("a.sfyjs = ?"), QStringLiteral("a.sfycx = ?")};
    QVariantList values{c.fromYear, c.toYear, Yes, No};
    // The criteria's type and the slice's type each narrow the rows; for general vouchers, each
    // adds an fylx condition.
    for (const QString& type : {c.expenseType, s.type}) {
        if (everyType(type))
            continue;
        if (general) {
            where << QStringLiteral("a.fylx = ?");
            values << type.trimmed();
        } else if (type.trimmed() != OutpatientType) {
            // An outpatient voucher can only match the outpatient type, so any other type leaves
            // nothing to list and no query is returned.
            return std::nullopt;
        }
    }
    if (!s.month.isEmpty()) {
        // A slice month covers its first day up to, but not including, the first day of the next
        // month.
        const QDate first =
            QDate::fromString(s.month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        where << QStringLiteral("a.sj >= ?") << QStringLiteral("a.sj < ?");
        values << DateText::fromDate(first) << DateText::fromDate(first.addMonths(1));
    }
    // A null hospital or category adds no condition, while an empty text matches rows where the
    // value is null or empty.
    if (!s.hospital.isNull()) {
        where << QStringLiteral("coalesce(a.yymc, '') = ?");
        values << s.hospital;
    }
    if (!s.category.isNull()) {
        where << QStringLiteral("coalesce(a.rylb, '') = ?");
        values << s.category;
    }
    // The criteria's unit and the slice's unit can both apply at once.
    for (const auto& unit : {c.unit, s.unit})
        if (unit) {
            where << QStringLiteral("a.dwbh = ?");
            values << *unit;
        }
    return VoucherQueryService::matching(kind, where, values);
}

QByteArray FundAnalysisService::toJson(const Analysis& a)
{
    // Medical and self-paid amounts are written only for months, while the rankings carry counts
    // and reimbursed amounts. Amounts are written unquoted from Money::toText.
    auto figures = [](const Figures& f, bool withMedical) {
        QString out = QStringLiteral("\"vouchers\":%1").arg(f.vouchers);
        if (withMedical)
            out += QStringLiteral(",\"medical\":%1").arg(f.medical.toText());
        out += QStringLiteral(",\"reimbursed\":%1").arg(f.reimbursed.toText());
        if (withMedical)
            out += QStringLiteral(",\"self_paid\":%1").arg(f.selfPaid().toText());
        return out;
    };
    QStringList months, hospitals, units, limits;
    for (const auto& m : a.months)
        months << QStringLiteral("{\"month\":%1,\"type\":%2,%3}")
                      .arg(jsonString(m.month), jsonString(m.type), figures(m.figures, true));
    for (const auto& h : a.hospitals)
        hospitals << QStringLiteral("{\"name\":%1,%2}")
                         .arg(jsonString(h.name), figures(h.figures, false));
    for (const auto& u : a.units)
        units << QStringLiteral("{\"id\":%1,\"name\":%2,%3}")
                     .arg(u.id)
                     .arg(jsonString(u.name), figures(u.figures, false));
    // The three counts are named over_50, over_80 and over_100 in the output.
    for (const auto& l : a.nearLimit)
        limits << QStringLiteral("{\"type\":%1,\"over_50\":%2,\"over_80\":%3,\"over_100\":%4}")
                      .arg(jsonString(l.type))
                      .arg(l.counts[0])
                      .arg(l.counts[1])
                      .arg(l.counts[2]);
    const QString comma = QStringLiteral(",");
    // Only the last year of the span is written as year.
    return QStringLiteral("{\"year\":%1,\"months\":[%2],\"hospitals\":[%3],\"units\":[%4],"
                          "\"near_limit\":[%5]}\n")
        .arg(a.criteria.toYear)
        .arg(months.join(comma), hospitals.join(comma), units.join(comma), limits.join(comma))
        .toUtf8();
}

QString FundAnalysisService::toText(const Analysis& a)
{
    QString out;
    // A one-year span shows as "2024", a longer one as "2023-2024".
    const QString year = a.criteria.fromYear == a.criteria.toYear
                             ? QString::number(a.criteria.toYear)
                             : QStringLiteral("%1-%2").arg(a.criteria.fromYear).arg(a.criteria.toYear);
    out += QStringLiteral("基金支出分析 %1年度\n\n月份\t费用类型\t单据数\t医疗费用\t报销费用\t自付费用\n")
               .arg(year);
    for (const auto& m : a.months)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                   .arg(m.month, m.type)
                   .arg(m.figures.vouchers)
                   .arg(m.figures.medical.toText(), m.figures.reimbursed.toText(),
                        m.figures.selfPaid().toText());
    const Figures total = a.total();
    // The total line sums only the span's months, through total().
    out += QStringLiteral("合计\t\t%1\t%2\t%3\t%4\n\n医院名称\t单据数\t报销费用\n")
               .arg(total.vouchers)
               .arg(total.medical.toText(), total.reimbursed.toText(), total.selfPaid().toText());
    for (const auto& h : a.hospitals)
        out += QStringLiteral("%1\t%2\t%3\n")
                   .arg(h.name)
                   .arg(h.figures.vouchers)
                   .arg(h.figures.reimbursed.toText());
    out += QStringLiteral("\n单位编号\t单位名称\t单据数\t报销费用\n");
    for (const auto& u : a.units)
        out += QStringLiteral("%1\t%2\t%3\t%4\n")
                   .arg(u.id)
                   .arg(u.name)
                   .arg(u.figures.vouchers)
                   .arg(u.figures.reimbursed.toText());
    out += QStringLiteral("\n限额类型\t支付限额\t已用50%\t已用80%\t已用100%（%1年度）\n")
               .arg(a.limitYear);
    for (const auto& l : a.nearLimit)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                   .arg(l.type, l.limit.toText())
                   .arg(l.counts[0])
                   .arg(l.counts[1])
                   .arg(l.counts[2]);
    const YearToDate& y = a.yearToDate;
    // The closing line states the as-of day, last year's same period, the method and the
    // projection.
    out += QStringLiteral("\n%1年度至%2：报销费用 %3，上年同期 %4；%5，全年预计 %6\n")
               .arg(y.year)
               .arg(y.asOf.toString(QStringLiteral("yyyy-MM-dd")), y.thisYear.reimbursed.toText(),
                    y.lastYear.reimbursed.toText(), y.method, y.projected.toText());
    return out;
}

QString FundAnalysisService::monthLabel(const QString& month, bool withYear)
{
    // "2024-03" gives "2024年3月" with the year and "3月" without. An empty month gives 未结算时间, and
    // any other unparsable text is shown as it is.
    const QDate d = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return month.isEmpty() ? QStringLiteral("未结算时间") : month;
    return withYear ? QStringLiteral("%1年%2月").arg(d.year()).arg(d.month())
                    : QStringLiteral("%1月").arg(d.month());
}

bool FundAnalysisService::writeWorkbook(const Analysis& a, const QString& path, QString* error)
{
    using ChartWorkbook::Chart;
    using ChartWorkbook::Table;
    // Column templates without a title; titled() copies one and sets its title.
    const SheetColumn text{QString(), SheetColumn::Kind::Text};
    auto titled = [](SheetColumn c, const QString& title) {
        c.title = title;
        return c;
    };
    const SheetColumn money{QString(), SheetColumn::Kind::Money};
    const SheetColumn count{QString(), SheetColumn::Kind::Number, 0};
    const QString span = a.criteria.fromYear == a.criteria.toYear
                             ? QStringLiteral("%1年度").arg(a.criteria.toYear)
                             : QStringLiteral("%1—%2年度").arg(a.criteria.fromYear).arg(a.criteria.toYear);
    QList<Table> tables;

    // months: per type the reimbursed and the self-paid amounts, the total, the year before
    Table months{QStringLiteral("按月"), QStringLiteral("基金支出分析 %1（已结算未撤销单据，按结算月份）").arg(span), {}, {}, {}};
    months.columns << titled(text, QStringLiteral("月份"));
    QList<int> stacked;
    for (const QString& t : a.types) {
        // stacked collects the index of every reimbursed and self-paid column for the stacked
        // chart.
        stacked << int(months.columns.size());
        months.columns << titled(money, t + QStringLiteral("报销"));
    }
    for (const QString& t : a.types) {
        stacked << int(months.columns.size());
        months.columns << titled(money, t + QStringLiteral("自付"));
    }
    // With two types the columns are 0 for the month, 1–2 reimbursed and 3–4 self-paid. So
    // totalColumn is 5, the medical total is 6 and last year's medical is 8; those two are the
    // lines of the second chart.
    const int totalColumn = int(months.columns.size());
    months.columns << titled(count, QStringLiteral("单据数")) << titled(money, QStringLiteral("医疗费用合计"))
                   << titled(money, QStringLiteral("报销合计")) << titled(money, QStringLiteral("上年同期医疗费用"))
                   << titled(money, QStringLiteral("上年同期报销"));
    // Labels carry the year when the span covers more than one year, or when the axis holds more
    // than twelve months.
    const bool withYear = a.criteria.fromYear != a.criteria.toYear || a.monthAxis.size() > 12;
    for (const QString& m : a.monthAxis) {
        QVariantList row{monthLabel(m, withYear)};
        for (const QString& t : a.types)
            row << a.month(m, t).reimbursed.toStored();
        for (const QString& t : a.types)
            row << a.month(m, t).selfPaid().toStored();
        const Figures all = a.month(m);
        const Figures before = a.previousMonth(m);
        row << all.vouchers << all.medical.toStored() << all.reimbursed.toStored() << before.medical.toStored()
            << before.reimbursed.toStored();
        months.rows << row;
    }
    months.charts << Chart{Chart::Type::StackedColumns, QStringLiteral("按月报销与自付（按费用类型）"), 0, stacked}
                  << Chart{Chart::Type::Line, QStringLiteral("医疗费用与上年同期"), 0,
                           {totalColumn + 1, totalColumn + 3}};
    tables << months;

    Table hospitals{QStringLiteral("医院"), QStringLiteral("按医院（报销费用从大到小）"), {}, {}, {}};
    hospitals.columns << titled(text, QStringLiteral("医院名称")) << titled(count, QStringLiteral("单据数"))
                      << titled(money, QStringLiteral("医疗费用")) << titled(money, QStringLiteral("报销费用"));
    for (const Ranked& h : a.hospitals)
        hospitals.rows << QVariantList{h.name, h.figures.vouchers, h.figures.medical.toStored(),
                                       h.figures.reimbursed.toStored()};
    // The ranking is already largest first, so the chart's count of at most ten covers the largest
    // hospitals.
    hospitals.charts << Chart{Chart::Type::Bars, QStringLiteral("报销费用前十位医院"), 0, {3}, 0, int(qMin<qsizetype>(10, a.hospitals.size()))};
    tables << hospitals;

    Table units{QStringLiteral("单位"), QStringLiteral("按单位（报销费用从大到小）"), {}, {}, {}};
    units.columns << titled(count, QStringLiteral("单位编号")) << titled(text, QStringLiteral("单位名称"))
                  << titled(count, QStringLiteral("单据数")) << titled(money, QStringLiteral("医疗费用"))
                  << titled(money, QStringLiteral("报销费用"));
    for (const Ranked& u : a.units)
        units.rows << QVariantList{u.id, u.name, u.figures.vouchers, u.figures.medical.toStored(),
                                   u.figures.reimbursed.toStored()};
    // The units chart takes its labels from column 1, the name, and its values from column 4.
    units.charts << Chart{Chart::Type::Bars, QStringLiteral("报销费用前十位单位"), 1, {4}, 0, int(qMin<qsizetype>(10, a.units.size()))};
    tables << units;

    Table categories{QStringLiteral("人员类别"), QStringLiteral("按人员类别"), {}, {}, {}};
    categories.columns << titled(text, QStringLiteral("人员类别")) << titled(count, QStringLiteral("单据数"))
                       << titled(money, QStringLiteral("医疗费用")) << titled(money, QStringLiteral("报销费用"));
    for (const Ranked& c : a.categories)
        categories.rows << QVariantList{c.name, c.figures.vouchers, c.figures.medical.toStored(),
                                        c.figures.reimbursed.toStored()};
    categories.charts << Chart{Chart::Type::Pie, QStringLiteral("报销费用按人员类别"), 0, {3}};
    tables << categories;

    Table classes{QStringLiteral("项目类别"), QStringLiteral("按项目类别（单据明细）"), {}, {}, {}};
    classes.columns << titled(text, QStringLiteral("项目类别")) << titled(count, QStringLiteral("明细数"))
                    << titled(money, QStringLiteral("医疗费用")) << titled(money, QStringLiteral("进入报销费用"));
    for (const ItemClass& c : a.itemClasses)
        classes.rows << QVariantList{c.name, c.lines, c.medical.toStored(), c.reimbursable.toStored()};
    classes.charts << Chart{Chart::Type::Pie, QStringLiteral("医疗费用按项目类别"), 0, {2}};
    tables << classes;

    Table limits{QStringLiteral("限额使用"), QStringLiteral("%1年度支付限额使用人数").arg(a.limitYear), {}, {}, {}};
    limits.columns << titled(text, QStringLiteral("限额类型")) << titled(money, QStringLiteral("支付限额"))
                   << titled(count, QStringLiteral("已用50%及以上")) << titled(count, QStringLiteral("已用80%及以上"))
                   << titled(count, QStringLiteral("已用100%"));
    for (const LimitUse& l : a.nearLimit)
        limits.rows << QVariantList{l.type, l.limit.toStored(), l.counts[0], l.counts[1], l.counts[2]};
    limits.charts << Chart{Chart::Type::Columns, QStringLiteral("接近支付限额的人数"), 0, {2, 3, 4}};
    tables << limits;

    const YearToDate& y = a.yearToDate;
    Table ytd{QStringLiteral("同期对比"), QStringLiteral("%1年度至%2").arg(y.year).arg(y.asOf.toString(QStringLiteral("yyyy-MM-dd"))), {}, {}, {}};
    ytd.columns << titled(text, QStringLiteral("项目")) << titled(count, QStringLiteral("单据数"))
                << titled(money, QStringLiteral("医疗费用")) << titled(money, QStringLiteral("报销费用"));
    // The projection row has only a reimbursed amount, and the method text is a row of its own.
    ytd.rows << QVariantList{QStringLiteral("本年至今"), y.thisYear.vouchers, y.thisYear.medical.toStored(), y.thisYear.reimbursed.toStored()}
             << QVariantList{QStringLiteral("上年同期"), y.lastYear.vouchers, y.lastYear.medical.toStored(), y.lastYear.reimbursed.toStored()}
             << QVariantList{QStringLiteral("上年全年"), y.lastYearFull.vouchers, y.lastYearFull.medical.toStored(), y.lastYearFull.reimbursed.toStored()}
             << QVariantList{QStringLiteral("全年预计"), QVariant(), QVariant(), y.projected.toStored()}
             << QVariantList{y.method};
    ytd.charts << Chart{Chart::Type::Columns, QStringLiteral("本年至今与上年同期"), 0, {3}, 0, 4};
    tables << ytd;
    return ChartWorkbook::write(path, tables, error);
}
