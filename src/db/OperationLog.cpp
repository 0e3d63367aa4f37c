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
    return {OperatorContext::current().operatorName.left(nameWidth), Clock::nowText(),
            text.left(textWidth)};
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
