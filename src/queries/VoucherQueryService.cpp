#include "queries/VoucherQueryService.h"

#include "base/Clock.h"
#include "db/Database.h"
#include "db/NameIndex.h"
#include "db/SqlLike.h"
#include "db/Summary.h"

#include <QSqlQuery>

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// The headers with the name of their unit; a voucher whose unit is gone still shows, with an
// empty unit name.
QString selectOf(VoucherKind kind)
{
    return QStringLiteral("select a.*, b.dwmc from %1 a left join dwxx b on b.idbh = a.dwbh")
        .arg(Traits(kind).headerTable);
}

// A number box's text as a number; nothing when it holds anything but digits.
std::optional<qint64> digits(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toLongLong();
}

bool chosen(const QString& dropDown)
{
    const QString t = dropDown.trimmed();
    return !t.isEmpty() && t != VoucherQueryService::All;
}

QStringList texts(const QString& sql)
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

const QList<GridColumn>& VoucherQueryService::columns(VoucherKind kind)
{
    // The columns marked withSortIndex are those an index of the header table orders with the
    // key lsh breaking ties (the key itself, and the indexes on xm, rysj, ylfy, bxfy and sj that
    // end in lsh), so that a list sorted by one of them reads its windows off the index.
    static const QList<GridColumn> general{
        GridColumn::integer("lsh", "流水号", 70).withFooterText("合计：").withSortIndex(),
        GridColumn::integer("ybnd", "结算年度", 70),
        GridColumn::integer("grbh", "个人编号", 80).withCount(),
        GridColumn::text("fylx", "费用类型", 70),
        GridColumn::text("dwmc", "单位名称", 150),
        GridColumn::text("xm", "姓名", 70).withSortIndex(),
        GridColumn::integer("gl", "工龄", 60),
        GridColumn::money("ywzf", "以往自付"),
        GridColumn::text("rylb", "人员类别", 80),
        GridColumn::text("yylx", "医院类型", 80),
        GridColumn::text("yymc", "医院名称", 150),
        GridColumn::text("ryzd", "病情诊断", 150),
        GridColumn::text("ks", "科室", 80),
        GridColumn::text("ys", "医生", 70),
        GridColumn::date("rysj", "费用时间", 90).withSortIndex(),
        GridColumn::money("ylfy", "医疗费用", true).withSortIndex(),
        GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自付", true),
        GridColumn::money("bxfy", "报销费用", true).withSortIndex(),
        GridColumn::money("zfje", "自付金额", true),
        GridColumn::text("czy", "操作员", 70),
        GridColumn::date("sj", "结算时间", 90).withSortIndex(),
        GridColumn::text("sfyjs", "是否已结算", 70).withCentredCells(),
        GridColumn::text("sfycx", "是否已撤销", 70).withCentredCells()};
    static const QList<GridColumn> outpatient{
        GridColumn::integer("lsh", "流水号", 70).withFooterText("合计：").withSortIndex(),
        GridColumn::integer("ybnd", "结算年度", 70),
        GridColumn::integer("grbh", "个人编号", 80).withCount(),
        GridColumn::text("xm", "姓名", 70).withSortIndex(),
        GridColumn::text("gmsfzh", "身份证号", 150), GridColumn::text("dwmc", "单位名称", 150),
        GridColumn::text("rylb", "人员类别", 80), GridColumn::text("zgxm", "职位", 80),
        GridColumn::money("ywbx", "以往报销"), GridColumn::text("yymc", "医院名称", 150),
        GridColumn::money("ylfy", "医疗费用", true).withSortIndex(),
        GridColumn::money("bxfy", "报销费用", true).withSortIndex(),
        GridColumn::money("zffy", "自费费用", true), GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自费", true), GridColumn::text("czy", "操作员", 70),
        GridColumn::date("sj", "结算时间", 90).withSortIndex(),
        GridColumn::text("sfyjs", "是否已结算", 70).withCentredCells(),
        // cancelled outpatient vouchers are listed with the others: this tells them apart
        GridColumn::text("sfycx", "是否撤销", 70).withCentredCells()};
    return kind == VoucherKind::General ? general : outpatient;
}

const QList<GridColumn>& VoucherQueryService::lineColumns(VoucherKind kind)
{
    static const QList<GridColumn> general{
        GridColumn::integer("lsh", "流水号", 70).withFooterText("合计："),
        GridColumn::integer("zymxbh", "明细编号", 70).withCount(),
        GridColumn::text("xmmc", "项目名称", 160),
        GridColumn::text("xmlb", "项目类别", 80),
        GridColumn::ratio("zymx", "zfbl", "自付比例", 70),
        GridColumn::money("dj", "单价"),
        GridColumn::integer("sl", "数量", 60),
        GridColumn::money("ylfy", "医疗费用", true),
        GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自付", true),
        GridColumn::money("bxfy", "进入报销费用", true),
        GridColumn::text("jx", "剂型", 80),
        GridColumn::text("gg", "规格", 80)};
    static const QList<GridColumn> outpatient{GridColumn::integer("lsh", "流水号", 70),
                                              GridColumn::integer("mzmxbh", "门诊明细编号", 90),
                                              GridColumn::text("xmmc", "项目名称", 160),
                                              GridColumn::text("xmlb", "项目类别", 80),
                                              GridColumn::ratio("mzmx", "zfbl", "自付比例", 70),
                                              GridColumn::money("dj", "单价"),
                                              GridColumn::integer("sl", "数量", 60),
                                              GridColumn::money("ylfy", "医疗费用"),
                                              GridColumn::money("bxfy", "报销费用"),
                                              GridColumn::money("zffy", "自费费用"),
                                              GridColumn::money("ylzf", "乙类自付"),
                                              GridColumn::money("zff", "比例自付"),
                                              GridColumn::text("jx", "剂型", 80),
                                              GridColumn::text("gg", "规格", 80)};
    return kind == VoucherKind::General ? general : outpatient;
}

VoucherCriteria VoucherQueryService::defaults()
{
    VoucherCriteria c;
    c.category = c.hospitalType = c.expenseType = All;
    c.from = c.to = Clock::today();
    return c;
}

std::optional<VoucherQueryService::ListQuery>
VoucherQueryService::search(VoucherKind kind, const VoucherCriteria& c, ServiceOutcome* refusal)
{
    const bool general = kind == VoucherKind::General;
    const VoucherKindTraits& t = Traits(kind);
    // The criteria other than the date, each an equality or a "contains" on one column: the
    // list tests them on the vouchers, the footer on the summary when it has the column.
    struct Condition
    {
        QString column;
        QVariant value;
        bool contains = false;
    };
    QList<Condition> conditions;
    auto match = [&](const char* column, const QString& text, bool contains) {
        conditions.append({QString::fromLatin1(column), text, contains});
    };
    auto number = [&](const QString& text, const char* column, const char* message,
                      const char* field) {
        if (text.trimmed().isEmpty())
            return true;
        const auto n = digits(text);
        if (!n) {
            if (refusal)
                *refusal = {false, QString::fromUtf8(message), QStringLiteral("提示信息"),
                            PromptIcon::Information, QString::fromLatin1(field)};
            return false;
        }
        conditions.append({QString::fromLatin1(column), *n, false});
        return true;
    };
    if (!number(c.personNumber, "grbh", "个人编号只能是数字！", "personNumber"))
        return std::nullopt;
    if (!c.name.trimmed().isEmpty())
        match("xm", c.name.trimmed(), general);
    if (!general && !c.position.trimmed().isEmpty())
        match("zgxm", c.position.trimmed(), false);
    if (!number(c.unitNumber, "dwbh", "单位编号只能是数字！", "unitNumber"))
        return std::nullopt;
    if (c.unit)
        conditions.append({QStringLiteral("dwbh"), *c.unit, false});
    if (!c.hospital.trimmed().isEmpty())
        match("yymc", c.hospital.trimmed(), general);
    if (chosen(c.category))
        match("rylb", c.category.trimmed(), false);
    if (general) {
        if (chosen(c.hospitalType))
            match("yylx", c.hospitalType.trimmed(), false);
        if (chosen(c.expenseType))
            match("fylx", c.expenseType.trimmed(), false);
    }
    if (!c.includeUnsettled)
        conditions.append({QStringLiteral("sfyjs"), Yes, false});
    if (general)
        conditions.append({QStringLiteral("sfycx"), c.cancelled ? Yes : No, false});

    // A name is found through the name index, but one character over a short range by the
    // dates alone: its many candidates would cost more than the range's own rows.
    const bool nameByIndex =
        c.name.trimmed().size() > 1 || !c.byDate || c.from.daysTo(c.to) > 62;
    // The conditions on the table aliased `alias`, their values appended.
    auto conditionsOn = [&](const QString& alias, QVariantList& values) {
        QStringList where;
        for (const Condition& k : conditions) {
            const QString field = alias + QLatin1Char('.') + k.column;
            if (k.column == QLatin1String("xm") && k.contains && nameByIndex) {
                where << NameIndex::containsClause(NameIndex::Source::GeneralVouchers,
                                                   alias + QStringLiteral(".lsh"), field,
                                                   k.value.toString(), values);
            } else if (k.contains) {
                where << SqlLike::containsClause(field);
                values << SqlLike::containsValue(k.value.toString());
            } else {
                where << field + QStringLiteral(" = ?");
                values << k.value;
            }
        }
        return where;
    };
    // Vouchers of whole days [lo, hi): a settled one by its settlement time, one not settled
    // (when such are asked for) by its expense date. `walk` writes the settlement time so that
    // the planner does not take its index (see below).
    auto dateOn = [&](const QDate& lo, const QDate& hi, QVariantList& values, bool walk = false) {
        const QString sj = walk ? QStringLiteral("(a.sj || '')") : QStringLiteral("a.sj");
        const QString from = DateText::fromDate(lo);
        const QString to = DateText::fromDate(hi);
        if (c.includeUnsettled) {
            const QString visit = walk ? QStringLiteral("(a.%1 || '')").arg(t.visitColumn)
                                       : QStringLiteral("a.") + t.visitColumn;
            values << Yes << from << to << Yes << from << to;
            return QStringLiteral("((a.sfyjs = ? and %2 >= ? and %2 < ?) or "
                                  "((a.sfyjs is null or a.sfyjs <> ?) and %1 >= ? and "
                                  "%1 < ?))")
                .arg(visit, sj);
        }
        values << from << to;
        return QStringLiteral("%1 >= ? and %1 < ?").arg(sj);
    };
    const QString month = QStringLiteral("yyyy-MM");
    const int summaryKind = general ? Summary::GeneralKind : Summary::OutpatientKind;
    const QDate lo = c.from;
    const QDate hi = c.to.addDays(1);

    ListQuery out;
    QStringList where;
    if (c.byDate) {
        // The serial numbers of the range's months, from the summary, bound the list: the
        // vouchers are entered in time order, so a range's vouchers lie in a short stretch of
        // them, which a planner cannot know from its statistics (PostgreSQL otherwise walks
        // every serial number before the range to fill the first window of a recent month).
        // PostgreSQL weighs a long range well by its statistics, and bounds it cannot see
        // would only turn it from better ways (the name index), so it gets them for short
        // ranges alone.
        // Debian's SQLite plans without statistics of value ranges: given a date range it
        // walks the settlement-time index over the whole range and sorts what it found before
        // the first window; over more than two months the time is written so that no index
        // serves it, and the list walks the vouchers in serial order within the bounds.
        const bool sqlite = Database::backend() == Backend::Sqlite;
        const bool walk = sqlite && lo.daysTo(hi) > 62;
        if (sqlite || lo.daysTo(hi) <= 62) {
            // no group in those months: no voucher in the range (bounds 1 to 0)
            const QString bound =
                QStringLiteral("(select coalesce(%1(%2), %3) from ") + Summary::ByCriteria +
                QStringLiteral(" where zl = ? and yf >= ? and yf <= ?)");
            where << QStringLiteral("a.lsh >= ") + bound.arg("min", "minl", "1") +
                         QStringLiteral(" and a.lsh <= ") + bound.arg("max", "maxl", "0");
            for (int i = 0; i < 2; ++i)
                out.values << summaryKind << lo.toString(month)
                           << hi.addDays(-1).toString(month);
        }
        where << dateOn(lo, hi, out.values, walk);
    }
    where << conditionsOn(QStringLiteral("a"), out.values);
    out.sql = selectOf(kind);
    if (!where.isEmpty())
        out.sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));

    // The footer from the summary when every condition falls on its columns: by unit when the
    // unit is asked for, else by the other criteria. The whole months of the range come from
    // it, the days before and after them from the vouchers.
    QString summary = Summary::ByCriteria;
    for (const Condition& k : conditions)
        if (k.column == QLatin1String("dwbh"))
            summary = Summary::ByUnit;
    const QStringList& columns = Summary::criteriaColumns(summary);
    for (const Condition& k : conditions)
        if (!columns.contains(k.column))
            return out; // a name, a person number or a position: the footer sums the rows
    const QStringList sums = Summary::sumColumnsOf(summary, summaryKind);
    QStringList parts;
    QVariantList values;
    auto rows = [&](const QDate& from, const QDate& to) {
        QStringList w{dateOn(from, to, values)};
        w << conditionsOn(QStringLiteral("a"), values);
        parts << QStringLiteral("select %1 from %2 a where %3")
                     .arg(Summary::partColumns(QStringLiteral("1"), QStringLiteral("a"), sums),
                          t.headerTable,
                          w.join(QStringLiteral(" and ")));
    };
    auto grouped = [&](const QDate& from, const QDate& to) {
        QStringList w{QStringLiteral("h.zl = ?")};
        values << summaryKind;
        if (from.isValid()) {
            w << QStringLiteral("h.yf >= ? and h.yf < ?");
            values << from.toString(month) << to.toString(month);
        }
        w << conditionsOn(QStringLiteral("h"), values);
        parts << Summary::groupsPart(summary, sums, w.join(QStringLiteral(" and ")));
    };
    if (!c.byDate) {
        grouped({}, {});
    } else {
        const QDate firstWhole = lo.day() == 1 ? lo : QDate(lo.year(), lo.month(), 1).addMonths(1);
        const QDate afterWhole(hi.year(), hi.month(), 1);
        if (firstWhole < afterWhole) {
            if (lo < firstWhole)
                rows(lo, firstWhole);
            grouped(firstWhole, afterWhole);
            if (afterWhole < hi)
                rows(afterWhole, hi);
        } else if (lo < hi) {
            rows(lo, hi);
        }
    }
    if (parts.isEmpty())
        return out;
    out.totals.sql = Summary::footerSql(parts, int(sums.size()));
    out.totals.values = values;
    out.totals.fields = sums;
    return out;
}

int VoucherQueryService::frozenColumns(VoucherKind kind)
{
    return kind == VoucherKind::General ? 6 : 4;
}

QString VoucherQueryService::layoutSection(VoucherKind kind)
{
    return kind == VoucherKind::General ? QStringLiteral("zyqkcx") : QStringLiteral("mzqkcx");
}

ListPrintJob VoucherQueryService::printJob(VoucherKind kind, const QString& operatorName,
                                           const QDate& today)
{
    // the heading in the page header, the operator and print date once above the rows
    ListPrintJob job;
    job.style = ListPrintJob::Style::Title;
    job.heading = kind == VoucherKind::General ? QStringLiteral("报销情况查询")
                                               : QStringLiteral("门诊情况查询");
    job.title = ListPrint::titleLine(operatorName, today.toString(QStringLiteral("yyyy-MM-dd")));
    return job;
}

VoucherQueryService::ListQuery VoucherQueryService::all(VoucherKind kind)
{
    // every voucher of the kind: every group of the summary
    const int summaryKind =
        kind == VoucherKind::General ? Summary::GeneralKind : Summary::OutpatientKind;
    const QStringList sums = Summary::sumColumnsOf(Summary::ByCriteria, summaryKind);
    ListTotals totals{
        Summary::footerSql({Summary::groupsPart(Summary::ByCriteria, sums,
                                                QStringLiteral("h.zl = ?"))},
                           int(sums.size())),
        {summaryKind},
        sums};
    return {selectOf(kind), {}, totals};
}

VoucherQueryService::ListQuery VoucherQueryService::matching(VoucherKind kind,
                                                             const QStringList& conditions,
                                                             const QVariantList& values)
{
    return {selectOf(kind) + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")),
            values,
            {}};
}

VoucherQueryService::ListQuery VoucherQueryService::lines(VoucherKind kind, qint64 lsh)
{
    const VoucherKindTraits& t = Traits(kind);
    return {QStringLiteral("select * from %1 where lsh = ?").arg(t.lineTable), {lsh}, {}};
}

QString VoucherQueryService::lineKey(VoucherKind kind)
{
    return Traits(kind).lineNo;
}

std::optional<QString> VoucherQueryService::personName(const QString& numberText)
{
    const auto n = digits(numberText);
    if (!n)
        return std::nullopt;
    return QueryScalar(QStringLiteral("select xm from grxx where idbh = ?"), {*n}).toString();
}

QList<QPair<qint64, QString>> VoucherQueryService::units()
{
    QList<QPair<qint64, QString>> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, dwjc from dwxx order by idbh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QStringList VoucherQueryService::hospitals()
{
    return texts(QStringLiteral("select mc from ddyljg order by bh"));
}

QStringList VoucherQueryService::categories()
{
    return texts(QStringLiteral("select rylb from rylb order by idbh"));
}

QStringList VoucherQueryService::hospitalTypes()
{
    return texts(QStringLiteral("select yylx from yylx order by bh"));
}

QStringList VoucherQueryService::expenseTypes()
{
    return texts(QStringLiteral("select fylx from fylx order by bh"));
}
