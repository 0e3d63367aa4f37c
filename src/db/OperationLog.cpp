#include "db/OperationLog.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"

#include <QDebug>

namespace {
const QString InsertLine = QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)");

// The rows of one log line: a text longer than the column goes on in further rows, each
// marked as a continuation, so that nothing of it is lost.
QList<QVariantList> lineRows(const QString& text)
{
    const auto* table = Schema::table(QStringLiteral("czrz"));
    const int nameWidth = table->column(QStringLiteral("czy"))->width;
    const int textWidth = table->column(QStringLiteral("cz"))->width;
    const OperatorContext& ctx = OperatorContext::current();
    // the text gives way to the origin (only a very long host name is cut)
    const QString origin = ctx.origin.isEmpty()
                               ? QString()
                               : QStringLiteral("（%1）").arg(ctx.origin).left(textWidth / 2);
    const QString more = QStringLiteral("（续）");
    const QString name = ctx.operatorName.left(nameWidth);
    const QString now = Clock::nowText();
    QList<QVariantList> rows;
    QString rest = text;
    do {
        const QString mark = rows.isEmpty() ? QString() : more;
        const int room = textWidth - origin.size() - mark.size();
        rows << QVariantList{name, now, mark + rest.left(room) + origin};
        rest = rest.mid(room);
    } while (!rest.isEmpty());
    return rows;
}
} // namespace

void WriteOperationLog(const QString& text)
{
    for (const QVariantList& row : lineRows(text))
        if (!ExecQuerySql(InsertLine, row))
            qWarning("operation log line not written: %s", qPrintable(text));
}

void WriteOperationLogInTransaction(const QString& text)
{
    if (!Database::inTransaction())
        throw DatabaseError(QStringLiteral("操作日志只能在事务中随操作一起写入"));
    for (const QVariantList& row : lineRows(text))
        RunScratchSql(InsertLine, row);
}
