#include "db/OperationLog.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"

#include <QDebug>

namespace {
const QString InsertLine = QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)");

QVariantList lineValues(const QString& text)
{
    const auto* table = Schema::table(QStringLiteral("czrz"));
    const int nameWidth = table->column(QStringLiteral("czy"))->width;
    const int textWidth = table->column(QStringLiteral("cz"))->width;
    const OperatorContext& ctx = OperatorContext::current();
    if (ctx.origin.isEmpty())
        return {ctx.operatorName.left(nameWidth), Clock::nowText(), text.left(textWidth)};
    // the text gives way to the origin (only a very long host name is cut)
    const QString origin = QStringLiteral("（%1）").arg(ctx.origin).left(textWidth / 2);
    return {ctx.operatorName.left(nameWidth), Clock::nowText(),
            text.left(textWidth - origin.size()) + origin};
}
} // namespace

void WriteOperationLog(const QString& text)
{
    if (!ExecQuerySql(InsertLine, lineValues(text)))
        qWarning("operation log line not written: %s", qPrintable(text));
}

void WriteOperationLogInTransaction(const QString& text)
{
    if (!Database::inTransaction())
        throw DatabaseError(QStringLiteral("操作日志只能在事务中随操作一起写入"));
    RunScratchSql(InsertLine, lineValues(text));
}
