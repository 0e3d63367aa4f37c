/*
 * Builds the parameterised SQL that the log viewer runs against table czrz, and carries out its
 * deletions. search turns the criteria into a where clause whose values match its question marks
 * one for one, or else fills the caller's refusal and returns nothing; all and newestFirst need no
 * values. remove and clear turn database errors into an error outcome. Only after a change
 * succeeds do they write their own log line, which lands in czrz itself.
 */
#include "users/OperationLogService.h"

#include "base/Clock.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"

namespace {
const QString Caption = QStringLiteral("提示信息");
const QString Select = QStringLiteral("select bh, czy, sj, cz from czrz");
} // namespace

const QList<GridColumn>& OperationLogService::columns()
{
    static const QList<GridColumn> c{GridColumn::integer("bh", "编号").withCentredCells(),
                                     GridColumn::text("czy", "操作员").withCentredCells(),
                                     GridColumn::date("sj", "时间", 140).withCentredCells(),
                                     GridColumn::text("cz", "操作", 400).withCentredCells()};
    return c;
}

void OperationLogService::logOpened()
{
    WriteOperationLog(QStringLiteral("日志管理"));
}

std::optional<OperationLogService::ListQuery> OperationLogService::search(const Criteria& c,
                                                                          ServiceOutcome* refusal)
{
    const QString name = c.name.trimmed();
    const QString action = c.action.trimmed();
    QStringList where;
    QVariantList values;
    if (c.useDates) {
        if (c.end < c.start) {
            *refusal = {false,
                        QStringLiteral("开始时间不能大于结束时间！"),
                        Caption,
                        PromptIcon::Information,
                        {}};
            return std::nullopt;
        }
        where << QStringLiteral("sj >= ?") << QStringLiteral("sj < ?");
        // Both bounds are whole days and the end is exclusive: start day D and end day E give sj
        // >= D and sj < E + 1, so entries made during day E are found.
        values << DateText::fromDate(c.start) << DateText::fromDate(c.end.addDays(1));
    } else if (name.isEmpty() && action.isEmpty()) {
        *refusal = {false, QStringLiteral("请输入查询条件！"), Caption, PromptIcon::Information,
                    QStringLiteral("name")};
        return std::nullopt;
    }
    if (!name.isEmpty()) {
        where << SqlLike::containsClause(QStringLiteral("czy"));
        values << SqlLike::containsValue(name);
    }
    if (!action.isEmpty()) {
        where << SqlLike::containsClause(QStringLiteral("cz"));
        values << SqlLike::containsValue(action);
    }
    return ListQuery{Select + QStringLiteral(" where ") + where.join(QStringLiteral(" and ")),
                     values};
}

OperationLogService::ListQuery OperationLogService::all()
{
    return {Select, {}};
}

OperationLogService::ListQuery OperationLogService::newestFirst()
{
    return {Select + QStringLiteral(" order by bh desc"), {}};
}

ServiceOutcome OperationLogService::remove(qint64 entry)
{
    try {
        // A count other than one means no row had that number, as when the entry is already gone
        // or 0 is passed; no log line is written then.
        if (RunScratchSql(QStringLiteral("delete from czrz where bh = ?"), {entry}) != 1)
            return {false,
                    QStringLiteral("请选择要删除的日志记录！"),
                    Caption,
                    PromptIcon::Information,
                    {}};
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    WriteOperationLog(QStringLiteral("日志管理　删除日志　编号：%1").arg(entry));
    return ServiceOutcome::done();
}

ServiceOutcome OperationLogService::clear()
{
    int removed = 0;
    try {
        removed = RunScratchSql(QStringLiteral("delete from czrz"));
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    WriteOperationLog(QStringLiteral("日志管理　清空日志　共%1条").arg(removed));
    return {true, QStringLiteral("已经清空日志记录！"), Caption, PromptIcon::Information, {}};
}
