/*
 * Builds the person list's queries: each builder starts from the same select over grxx and adds
 * "and" conditions with their bound values in placeholder order. When every criterion is one the
 * persons' summary groups by (dwid, zgsf, rylb), it also builds a footer from that summary.
 * Otherwise the footer is left empty. The lookups read units and categories in number order, and
 * the print helpers make the printout's heading and title line.
 */
#include "queries/PersonQueryService.h"

#include "db/Database.h"
#include "db/NameIndex.h"
#include "db/Summary.h"

#include <QSqlQuery>

namespace {
// The column order matches columns(). Every builder appends its where clause directly to this
// text.
const QString Select = QStringLiteral(
    "select idbh, xm, rylb, gmsfhm, zgsf, xb, cssj, gzsj, txsj, mzylfylj, mzylzflj, mzzffy, mzlj, "
    "mzzfje, zyylfylj, zyylzflj, zyzffy, zylj, zyzfje, sfzf, zfyy from grxx");

// The footer from the persons' summary over the groups matching `where` (on its columns dwid,
// rylb and zgsf).
ListTotals totalsOf(const QString& where, const QVariantList& values)
{
    // The sums are taken over the summary's groups that satisfy `where`; an empty `where` sums
    // every group, which gives the footer of all().
    const QStringList sums = Summary::sumColumnsOf(Summary::Persons);
    return {Summary::footerSql({Summary::groupsPart(Summary::Persons, sums, where)},
                               int(sums.size())),
            values, sums};
}

// A whole number typed in a number box (surrounding spaces allowed); nothing otherwise.
std::optional<qint64> wholeNumber(const QString& typed)
{
    bool ok = false;
    // Surrounding spaces are trimmed first, so " 42 " gives 42. Text such as "4a" or a value too
    // large for qint64 leaves ok false, giving nothing.
    const qint64 n = typed.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}
} // namespace

const QList<GridColumn>& PersonQueryService::columns()
{
    // the key idbh and grxx_xm (xm, idbh) order the list sorted by these without a sort
    static const QList<GridColumn> list{
        GridColumn::integer("idbh", "编号", 60).withFooterText("合计：").withSortIndex(),
        GridColumn::text("xm", "姓名", 70).withCount().withSortIndex(),
        GridColumn::text("rylb", "人员类别", 70),
        GridColumn::text("gmsfhm", "身份证号", 150),
        GridColumn::text("zgsf", "职位", 70),
        GridColumn::text("xb", "性别", 40),
        GridColumn::date("cssj", "出生时间", 85),
        GridColumn::date("gzsj", "参保时间", 85),
        GridColumn::date("txsj", "退休时间", 85),
        GridColumn::money("mzylfylj", "门诊费用|医疗费用累计", true),
        GridColumn::money("mzylzflj", "门诊费用|乙类自付累计", true),
        GridColumn::money("mzzffy", "门诊费用|比例自付累计", true),
        GridColumn::money("mzlj", "门诊费用|报销金额累计", true),
        GridColumn::money("mzzfje", "门诊费用|自付金额累计", true),
        GridColumn::money("zyylfylj", "住院费用|医疗费用累计", true),
        GridColumn::money("zyylzflj", "住院费用|乙类自付累计", true),
        GridColumn::money("zyzffy", "住院费用|比例自付累计", true),
        GridColumn::money("zylj", "住院费用|报销金额累计", true),
        GridColumn::money("zyzfje", "住院费用|自付金额累计", true),
        GridColumn::text("sfzf", "是否止付", 60),
        GridColumn::text("zfyy", "止付原因", 120)};
    return list;
}

PersonQueryService::ListQuery PersonQueryService::none()
{
    // The condition is never true, so no rows come back but the columns match the real lists. The
    // empty totals mean there is no footer.
    return {Select + QStringLiteral(" where 1 = 0"), {}, 0, {}};
}

PersonQueryService::ListQuery PersonQueryService::all()
{
    return {Select, {}, 0, totalsOf(QString(), {})};
}

PersonQueryService::ListQuery PersonQueryService::byUnit(qint64 unit)
{
    // The unit is also kept as ListQuery::unit, which names the printout. The footer filters the
    // summary on the same unit.
    return {Select + QStringLiteral(" where dwid = ?"), {unit}, unit,
            totalsOf(QStringLiteral("h.dwid = ?"), {unit})};
}

std::optional<PersonQueryService::ListQuery> PersonQueryService::byCriteria(const Criteria& c,
                                                                            ServiceOutcome* refusal)
{
    // "1 = 1" lets each criterion below add " and ..." without tracking whether it is the first.
    ListQuery q{Select + QStringLiteral(" where 1 = 1"), {}, 0, {}};
    // the criteria the persons' summary has, for the footer
    QStringList grouped;
    QVariantList groupedValues;
    // The summary has no person number or name, so either of these clears this flag and the footer
    // stays empty.
    bool summarised = true;
    if (!c.number.isEmpty()) {
        const auto n = wholeNumber(c.number);
        if (!n) {
            // Returning at once means the later boxes are not checked. When both number boxes are
            // bad, only the person number's refusal is shown.
            if (refusal)
                *refusal = ServiceOutcome::refused(QStringLiteral("编号只能是数字！"),
                                                   QStringLiteral("idbh"));
            return std::nullopt;
        }
        q.sql += QStringLiteral(" and idbh = ?");
        q.values << *n;
        summarised = false;
    }
    if (!c.unitNumber.isEmpty()) {
        const auto n = wholeNumber(c.unitNumber);
        if (!n) {
            if (refusal)
                *refusal = ServiceOutcome::refused(QStringLiteral("单位编号只能是数字！"),
                                                   QStringLiteral("dwid"));
            return std::nullopt;
        }
        q.sql += QStringLiteral(" and dwid = ?");
        q.values << *n;
        q.unit = *n;
        grouped << QStringLiteral("h.dwid = ?");
        groupedValues << *n;
    }
    // texts are taken as typed
    if (!c.name.isEmpty()) {
        // containsClause appends its own values to q.values. Its place in this sequence must
        // therefore match its place among the placeholders.
        q.sql += QStringLiteral(" and ") +
                 NameIndex::containsClause(NameIndex::Source::Persons, QStringLiteral("idbh"),
                                           QStringLiteral("xm"), c.name, q.values);
        summarised = false;
    }
    if (!c.position.isEmpty()) {
        q.sql += QStringLiteral(" and zgsf = ?");
        q.values << c.position;
        grouped << QStringLiteral("h.zgsf = ?");
        groupedValues << c.position;
    }
    if (!c.category.isEmpty()) {
        q.sql += QStringLiteral(" and rylb = ?");
        q.values << c.category;
        grouped << QStringLiteral("h.rylb = ?");
        groupedValues << c.category;
    }
    // With only a name or number among the criteria, this is skipped. With no grouped criteria,
    // the join is empty and the footer covers every group.
    if (summarised)
        q.totals = totalsOf(grouped.join(QStringLiteral(" and ")), groupedValues);
    return q;
}

QList<QPair<qint64, QString>> PersonQueryService::units()
{
    QList<QPair<qint64, QString>> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, dwjc from dwxx order by idbh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QStringList PersonQueryService::categories()
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select rylb from rylb order by idbh"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString PersonQueryService::printHeading(const QString& organizationName)
{
    return organizationName + QStringLiteral("人员情况表");
}

QString PersonQueryService::printTitle(const QString& unitName)
{
    const QString shown = unitName.trimmed();
    // A name that is blank or only spaces prints as every unit.
    return QStringLiteral("单位名称：") + (shown.isEmpty() ? QStringLiteral("全部单位") : shown);
}
