#pragma once

#include "base/Money.h"
#include "base/ServiceOutcome.h"
#include "queries/VoucherQueryService.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fund's spending at a glance: the settled vouchers in force of a span of policy years
// (ybnd) by month of settlement and expense type, by hospital, unit, person category and item
// class, the persons near their yearly payment limits, and the year so far against the year
// before with a projection of the year's total. Both voucher kinds count; the outpatient
// vouchers under the expense type "门诊". Without a unit the figures come from the totals the
// database keeps (zzhz, zzdw, zzlb); a unit's come from its vouchers.
namespace FundAnalysisService {
inline const QString OutpatientType = QStringLiteral("门诊");
// The limit thresholds counted, in percent of the yearly payment limit.
inline constexpr int Thresholds[3] = {50, 80, 100};

struct Criteria
{
    int fromYear = 0; // policy years, both included
    int toYear = 0;
    std::optional<qint64> unit; // dwbh of the vouchers, dwid of the persons
    QString expenseType;        // empty or VoucherQueryService::All: every type
};

struct Figures
{
    qint64 vouchers = 0;
    Money medical;    // ylfy
    Money reimbursed; // bxfy
    Money selfPaid() const { return medical - reimbursed; }
    void add(const Figures& f)
    {
        vouchers += f.vouchers;
        medical += f.medical;
        reimbursed += f.reimbursed;
    }
};

struct MonthFigures
{
    QString month; // yyyy-MM of the settlement day
    QString type;  // expense type
    Figures figures;
};

// A hospital (id -1), a unit (its number) or a person category, with its vouchers' figures.
struct Ranked
{
    qint64 id = -1;
    QString name;
    Figures figures;
};

// The lines of an item class: their count and sums.
struct ItemClass
{
    QString name;
    qint64 lines = 0;
    Money medical;
    Money reimbursable;
};

// One side of the yearly payment limits ("门诊": mzlj against mzzfxe; "住院": zylj against
// zyzfxe): how many persons have reached 50, 80 and 100 % of it.
struct LimitUse
{
    QString type;
    Money limit;
    int counts[3] = {0, 0, 0};
};

// The last year of the span so far against the same days of the year before, and its total
// projected at the same daily rate.
struct YearToDate
{
    int year = 0;
    QDate asOf;          // the last day counted
    bool closed = false; // the year is over: the figures are the whole year's
    Figures thisYear;
    Figures lastYear;     // the year before up to the same day
    Figures lastYearFull; // the whole year before
    int daysSoFar = 0;
    int daysInYear = 0;
    Money projected; // reimbursed
    QString method;  // how the projection is computed, as the screen shows it
};

struct Analysis
{
    Criteria criteria;
    QStringList monthAxis; // every month of the span (and any later one with vouchers)
    QStringList types;     // expense types with vouchers, in the order of the code table
    QList<MonthFigures> months;
    // The months of the year(s) before, moved forward by a year (type empty: all types).
    QList<MonthFigures> previous;
    QList<Ranked> hospitals; // by reimbursed amount, largest first
    QList<Ranked> units;
    QList<Ranked> categories;
    QList<ItemClass> itemClasses; // by medical cost, largest first
    int limitYear = 0;            // the year whose accumulators nearLimit counts
    bool limitAccumulators = false; // that year has persons' accumulators (current or archived)
    QList<LimitUse> nearLimit;
    YearToDate yearToDate;

    Figures total() const;
    // The span's figures of one month (all types when type is empty).
    Figures month(const QString& month, const QString& type = QString()) const;
    Figures previousMonth(const QString& month) const;
};

// The policy years with vouchers, and the current one, ascending.
QList<int> years();
// The criteria checked: years in order and not too far apart, a unit that exists.
ServiceOutcome check(const Criteria& c);
// Every figure, read in one snapshot; nothing with the failure when the database fails.
std::optional<Analysis> analyse(const Criteria& c, ServiceOutcome* failure,
                                const QDate& today = QDate());

// The persons who have reached 80 % of a yearly limit in the analysed year (the limits of
// the criteria's last year; a unit narrows them), and the columns of their list.
VoucherQueryService::ListQuery nearLimitPersons(const Criteria& c);
const QList<GridColumn>& nearLimitColumns();

// What a figure stands for, to list its vouchers: a month of settlement, an expense type, a
// hospital, a unit or a person category (each when given) within the criteria.
struct Slice
{
    QString month;
    QString type;
    QString hospital;
    std::optional<qint64> unit;
    QString category;
};
// The vouchers of one kind behind a figure, in the columns of the reimbursement query; nothing
// when the slice holds no voucher of that kind (an expense type other than "门诊" has no
// outpatient vouchers).
std::optional<VoucherQueryService::ListQuery> vouchers(VoucherKind kind, const Criteria& c,
                                                       const Slice& s);

// The figures of one policy year as one JSON object (quenloctl stats --json).
QByteArray toJson(const Analysis& a);
// The same as text tables, for the terminal.
QString toText(const Analysis& a);
// The figures to an .xlsx workbook, a sheet per table with its native charts; false with the
// reason when it could not be written.
bool writeWorkbook(const Analysis& a, const QString& path, QString* error);
// A month's label on the charts: "2026-03" as "2026年3月" (a span of one year: "3月").
QString monthLabel(const QString& month, bool withYear);
} // namespace FundAnalysisService
