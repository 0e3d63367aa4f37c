/*
 * Builds the units list's queries, columns and print job, and reads, inserts, updates and deletes
 * rows of dwxx, writing an operation log line for each change. All list queries share the Select
 * column list. load reads that list back by position: idbh first, then the eleven text fields in
 * the order fields() binds them for insert and update. edit runs the update and its audited log
 * line inside one Transaction. remove counts rows in dependent tables before deleting and reports
 * the first table that refuses the delete.
 */
#include "refdata/UnitService.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"
#include "grid/RowAudit.h"

#include <QSqlQuery>

namespace {
// Column order matters. load reads values by index, with idbh at 0 and the text fields at 1 to 11,
// in the same order as fields() and the insert and update statements.
const QString Select = QStringLiteral("select idbh, dwmc, dwjc, dwdz, khyhmc, khyhzh, fddbr, "
                                      "frsfzhm, lxr, lxdz, lxdh, bzxx from dwxx");

// The values follow the placeholder order of the insert, and of the first eleven placeholders of
// the update. edit appends idbh to them for its where clause.
QVariantList fields(const Unit& u)
{
    return {u.dwmc,    u.dwjc, u.dwdz, u.khyhmc, u.khyhzh, u.fddbr,
            u.frsfzhm, u.lxr,  u.lxdz, u.lxdh,   u.bzxx};
}

// The log text is a fixed prefix, the action, the number and the trimmed short name, joined by
// full-width spaces and punctuation. For example, action 增加 with id 7 gives a line containing
// 单位编号：7.
QString logLine(const char* action, qint64 idbh, const QString& name)
{
    return QStringLiteral("单位信息　") + QString::fromUtf8(action) +
           QStringLiteral("　单位编号：") + QString::number(idbh) + QStringLiteral("；单位简称：") +
           name.trimmed();
}
} // namespace

// The list is built once, on the first call. edit passes the same list to RowAudit, so the columns
// here are the ones audited. The first column carries the footer label and the name column a
// count.
const QList<GridColumn>& UnitService::columns()
{
    static const QList<GridColumn> list{
        GridColumn::integer("idbh", "编号", 60).withFooterText("合计："),
        GridColumn::text("dwmc", "单位名称", 160).withCount(),
        GridColumn::text("dwjc", "单位简称", 100),
        GridColumn::text("dwdz", "单位地址", 160),
        GridColumn::text("khyhmc", "开户银行名称", 120),
        GridColumn::text("khyhzh", "开户银行帐号", 120),
        GridColumn::text("fddbr", "法定代表人", 80),
        GridColumn::text("frsfzhm", "法人身份证号", 130),
        GridColumn::text("lxr", "联系人", 80),
        GridColumn::text("lxdz", "联系地址", 160),
        GridColumn::text("lxdh", "联系电话", 100),
        GridColumn::text("bzxx", "备注信息", 160)};
    return list;
}

// Only the heading, its point size and the operator footer are set; every other ListPrintJob field
// keeps its default.
ListPrintJob UnitService::printJob(const QString& organizationName, const QString& operatorName,
                                   const QDate& today)
{
    ListPrintJob job;
    job.heading = organizationName + QStringLiteral("单位信息");
    job.headingPointSize = 14;
    job.operatorLine = ListPrint::footerLine(operatorName, today);
    return job;
}

UnitService::ListQuery UnitService::all()
{
    return {Select, {}};
}

// Blanks around the text are dropped before parsing. Text such as "12a", or an empty box, fails
// toLongLong and yields nothing, so a caller can tell "not a number" apart from "no match".
std::optional<UnitService::ListQuery> UnitService::byNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ListQuery{Select + QStringLiteral(" where idbh = ?"), {n}};
}

// Both the like clause and its value come from SqlLike, so the trimmed text is matched as a part
// of dwmc.
UnitService::ListQuery UnitService::byName(const QString& text)
{
    return {Select + QStringLiteral(" where ") + SqlLike::containsClause(QStringLiteral("dwmc")),
            {SqlLike::containsValue(text.trimmed())}};
}

void UnitService::logOpened()
{
    WriteOperationLog(QStringLiteral("单位信息打开单位信息"));
}

// Returns nothing when no row has that number. Otherwise column 0 goes to idbh and columns 1 to 11
// go into the fields through the pointer table f, whose order must match Select.
std::optional<Unit> UnitService::load(qint64 idbh)
{
    QSqlQuery q = OpenQuerySql(Select + QStringLiteral(" where idbh = ?"), {idbh});
    if (!q.next())
        return std::nullopt;
    Unit u;
    u.idbh = q.value(0).toLongLong();
    QString* f[] = {&u.dwmc,    &u.dwjc, &u.dwdz, &u.khyhmc, &u.khyhzh, &u.fddbr,
                    &u.frsfzhm, &u.lxr,  &u.lxdz, &u.lxdh,   &u.bzxx};
    for (int i = 0; i < 11; ++i)
        *f[i] = q.value(i + 1).toString();
    return u;
}

// The database assigns idbh and InsertReturningId returns it. The log line uses that new number
// together with the short name dwjc.
qint64 UnitService::add(const Unit& unit)
{
    const qint64 id = InsertReturningId(
        QStringLiteral("insert into dwxx (dwmc, dwjc, dwdz, khyhmc, khyhzh, fddbr, frsfzhm, lxr, "
                       "lxdz, lxdh, bzxx) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        fields(unit), QStringLiteral("idbh"));
    WriteOperationLog(logLine("增加", id, unit.dwjc));
    return id;
}

void UnitService::edit(const Unit& unit)
{
    QVariantList v = fields(unit);
    v << unit.idbh;
    // the change and its line, with every changed field's old and new value, commit together
    Transaction t;
    // The audit is constructed before the update runs, so it is built while the row still holds
    // its old values. Its line() then wraps the log text.
    const RowAudit audit(QStringLiteral("dwxx"), QStringLiteral("idbh"), unit.idbh, columns());
    RunScratchSql(QStringLiteral("update dwxx set dwmc = ?, dwjc = ?, dwdz = ?, khyhmc = ?, "
                                 "khyhzh = ?, fddbr = ?, frsfzhm = ?, lxr = ?, lxdz = ?, lxdh = ?, "
                                 "bzxx = ? where idbh = ?"),
                  v);
    WriteOperationLogInTransaction(audit.line(logLine("修改", unit.idbh, unit.dwjc)));
    // Reached only when neither the update nor the log write threw.
    t.commit();
}

// The checks run in order: persons, then general and outpatient vouchers, then archived person
// years. The first count above zero decides the result, so a unit with both persons and vouchers
// reports HasPersons.
UnitService::DeleteResult UnitService::remove(qint64 idbh)
{
    if (QueryScalar(QStringLiteral("select count(*) from grxx where dwid = ?"), {idbh})
            .toLongLong() > 0)
        return DeleteResult::HasPersons;
    for (const char* table : {"zyzz", "mzzz"})
        if (QueryScalar(QStringLiteral("select count(*) from %1 where dwbh = ?")
                            .arg(QString::fromLatin1(table)),
                        {idbh})
                .toLongLong() > 0)
            return DeleteResult::HasVouchers;
    if (QueryScalar(QStringLiteral("select count(*) from grxx_bak where dwid = ?"), {idbh})
            .toLongLong() > 0)
        return DeleteResult::HasArchivedYears;
    // The name must be read before the delete, because the row is gone afterwards. Note that this
    // log line carries the full name dwmc, while add and edit log the short name dwjc.
    const QString name =
        QueryScalar(QStringLiteral("select dwmc from dwxx where idbh = ?"), {idbh}).toString();
    RunScratchSql(QStringLiteral("delete from dwxx where idbh = ?"), {idbh});
    WriteOperationLog(logLine("删除", idbh, name));
    return DeleteResult::Deleted;
}

// Deleted is the only result that is not a refusal, and it gives an empty string.
QString UnitService::refusalText(DeleteResult result)
{
    switch (result) {
    case DeleteResult::HasPersons:
        return QStringLiteral(
            "该单位有人员信息，不能进行删除。请删除该单位所有人员后再重新进行操作！");
    case DeleteResult::HasVouchers:
        return QStringLiteral("该单位有报销单据，不能进行删除！");
    case DeleteResult::HasArchivedYears:
        return QStringLiteral("该单位有历年人员帐户信息，不能进行删除！");
    case DeleteResult::Deleted:
        break;
    }
    return QString();
}
