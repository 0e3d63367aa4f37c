/*
 * Read-only queries behind a person's account screen and its two printed sheets. The column list
 * PersonFields is joined either to the current person table or to its yearly archive, so every
 * query returns the same columns in the same order. That fixed order lets person() read the
 * columns by position. The list functions return a ListQuery of SQL text and bound values for a
 * grid to run. The prepare functions check that the person exists, load a template, then clear the
 * report's datasets and bind new ones.
 */
#include "queries/AccountHistoryService.h"

#include "db/Database.h"
#include "report/Report.h"
#include "report/ReportTemplates.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {
// The person columns of the account and of its archived years.
const QString PersonFields = QStringLiteral(
    "a.idbh, b.dwmc, a.xm, a.xb, a.zgsf, a.rylb, a.cssj, a.gmsfhm, a.ffyhmc, a.ffyhzh, a.mzlj, "
    "a.gzsj, a.zylj");
// A left join, so that a row whose unit was removed is still shown.
const QString Persons = QStringLiteral(" from grxx a left join dwxx b on a.dwid = b.idbh");
// The same left join as Persons, over the archived rows.
const QString Archive = QStringLiteral(" from grxx_bak a left join dwxx b on a.dwid = b.idbh");

// Formats a date column as yyyy-MM-dd whatever type the driver returns. A text value keeps its
// first ten characters, so "1980-05-17 00:00:00" shows as "1980-05-17"; a null shows empty.
QString shownDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

// The person's row as a report dataset; it is empty when no person has the number, which both
// prepare functions test.
ReportDataset personRows(qint64 idbh)
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select ") + PersonFields + Persons +
                                   QStringLiteral(" where a.idbh = ?"),
                               {idbh});
    return ReportDataset::fromQuery(q, {QStringLiteral("grxx"), QStringLiteral("dwxx")});
}

// Always returns false, so a caller can return its result directly; error may be null.
bool missingPerson(qint64 idbh, QString* error)
{
    if (error)
        *error = QStringLiteral("没有编号为%1的人员！").arg(idbh);
    return false;
}
} // namespace

QList<QPair<qint64, QString>> AccountHistoryService::units()
{
    QList<QPair<qint64, QString>> out;
    // Ordered by number, so the lookup lists the units in a stable order.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, dwmc from dwxx order by idbh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

AccountHistoryService::ListQuery AccountHistoryService::personsOfUnit(qint64 unit)
{
    return {QStringLiteral("select ") + PersonFields + Persons +
                QStringLiteral(" where a.dwid = ?"),
            {unit}};
}

const QList<GridColumn>& AccountHistoryService::personColumns()
{
    static const QList<GridColumn> list{GridColumn::integer("idbh", "编号", 60),
                                        GridColumn::text("xm", "姓名", 90)};
    return list;
}

std::optional<qint64> AccountHistoryService::unitOf(qint64 idbh)
{
    // Reads grxx only, so a person present only in the archive gives nothing.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select dwid from grxx where idbh = ?"), {idbh});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

std::optional<AccountHistoryService::AccountPerson> AccountHistoryService::person(qint64 idbh)
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select ") + PersonFields + Persons +
                                   QStringLiteral(" where a.idbh = ?"),
                               {idbh});
    if (!q.next())
        return std::nullopt;
    // Columns are read by their position in PersonFields; positions 7 to 9 are not copied into
    // AccountPerson.
    AccountPerson p;
    p.idbh = q.value(0).toLongLong();
    p.dwmc = q.value(1).toString();
    p.xm = q.value(2).toString();
    p.xb = q.value(3).toString();
    p.zgsf = q.value(4).toString();
    p.rylb = q.value(5).toString();
    p.cssj = shownDate(q.value(6));
    p.mzlj = Money::fromStored(q.value(10));
    p.gzsj = shownDate(q.value(11));
    p.zylj = Money::fromStored(q.value(12));
    return p;
}

Money AccountHistoryService::available(int limit, Money used)
{
    // The limit is in whole yuan, so multiplying by 100 gives cents. A limit of 3000 with 1250.50
    // used leaves 300000 − 125050 = 174950 cents, that is 1749.50.
    return Money::fromCents(std::int64_t(limit) * 100) - used;
}

// Each step of the recursion picks the least year greater than the previous one and stops on null.
// With archived years 2019 and 2021 the steps give 2019, 2021, then null, which the outer where
// drops.
QList<int> AccountHistoryService::archivedYears()
{
    // one index step per year instead of reading every archived row
    QSqlQuery q = OpenQuerySql(QStringLiteral(
        "with recursive y(x) as (select min(xtnd) from grxx_bak union all "
        "select (select min(xtnd) from grxx_bak where xtnd > y.x) from y where y.x is not null) "
        "select x from y where x is not null order by x"));
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

std::optional<qint64> AccountHistoryService::number(const QString& typed, const QString& label,
                                                    ServiceOutcome* refusal)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " gives 12. An empty or non-numeric text fails and
    // sets the refusal when one is given.
    const qint64 n = typed.trimmed().toLongLong(&ok);
    if (ok)
        return n;
    if (refusal)
        *refusal = ServiceOutcome::refused(label + QStringLiteral("只能是数字！"));
    return std::nullopt;
}

std::optional<QPair<int, int>>
AccountHistoryService::yearRange(const QString& from, const QString& to, ServiceOutcome* refusal)
{
    bool okFrom = false;
    bool okTo = false;
    const int a = from.trimmed().toInt(&okFrom);
    const int b = to.trimmed().toInt(&okTo);
    // Both texts must parse; the two years are returned in the order given.
    if (okFrom && okTo)
        return QPair<int, int>{a, b};
    if (refusal)
        *refusal = ServiceOutcome::refused(QStringLiteral("起始年月或截止年月不能为空"));
    return std::nullopt;
}

AccountHistoryService::ListQuery AccountHistoryService::archive(qint64 idbh, int from, int to)
{
    // xtnd comes first, so the archive rows have one column more than PersonFields.
    return {QStringLiteral("select a.xtnd, ") + PersonFields + Archive +
                QStringLiteral(" where a.idbh = ? and a.xtnd >= ? and a.xtnd <= ?"),
            {idbh, from, to}};
}

const QList<GridColumn>& AccountHistoryService::archiveColumns()
{
    static const QList<GridColumn> list{
        GridColumn::integer("xtnd", "系统年度", 70), GridColumn::integer("idbh", "编号", 60),
        GridColumn::text("xm", "姓名", 80),          GridColumn::text("zgsf", "职务", 90),
        GridColumn::text("rylb", "人员类别", 80),    GridColumn::date("cssj", "出生日期", 90),
        GridColumn::money("mzlj", "门诊报销累计"),   GridColumn::money("zylj", "住院报销累计")};
    return list;
}

bool AccountHistoryService::prepareAccountSheet(Report& report, qint64 idbh,
                                                const QString& outpatientAvailable,
                                                const QString& generalAvailable, QString* error)
{
    ReportDataset master = personRows(idbh);
    // The person is checked before the template is loaded, so a missing person gives the person
    // message rather than a template error.
    if (master.rowCount() == 0)
        return missingPerson(idbh, error);
    // The memos can only be set once the template is loaded. The first failing step stops the
    // chain and leaves its message in error.
    if (!report.loadFromFile(ReportTemplates::path(QStringLiteral("人员帐户信息.rmf")), error) ||
        !report.setMemoText(QStringLiteral("memo20"), outpatientAvailable, error) ||
        !report.setMemoText(QStringLiteral("memo22"), generalAvailable, error))
        return false;
    // Cleared before binding, so no dataset bound earlier to the same report remains.
    report.data().clear();
    report.data().bind(QStringLiteral("RMDBmaster"), master);
    return true;
}

bool AccountHistoryService::prepareHistory(Report& report, qint64 idbh, int from, int to,
                                           QString* error)
{
    ReportDataset master = personRows(idbh);
    if (master.rowCount() == 0)
        return missingPerson(idbh, error);
    const ListQuery years = archive(idbh, from, to);
    // The rows are sorted by year here; archive() itself leaves the order to its caller.
    QSqlQuery q = OpenQuerySql(years.sql + QStringLiteral(" order by a.xtnd"), years.values);
    ReportDataset rows =
        ReportDataset::fromQuery(q, {QStringLiteral("grxx_bak"), QStringLiteral("dwxx")});
    if (!report.loadFromFile(ReportTemplates::path(QStringLiteral("历年帐户情况.rmf")), error))
        return false;
    report.data().clear();
    report.data().bind(QStringLiteral("RMDBmaster"), master);
    report.data().bind(QStringLiteral("RMzhqk"), rows);
    // Makes RMzhqk the detail of RMDBmaster, matched on idbh on both sides.
    report.data().link(QStringLiteral("RMzhqk"), QStringLiteral("RMDBmaster"),
                       QStringLiteral("idbh"), QStringLiteral("idbh"));
    return true;
}
