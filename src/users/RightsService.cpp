/*
 * Reads the function list from gn and one operator's grants from yhgn, and rewrites those grants.
 * functionTree groups the rows by module caption in first-seen order, and granted returns a set of
 * gn numbers. grant replaces the operator's rows wholesale, then compares the old and new sets
 * against gn to write one log line listing the captions added and taken.
 */
#include "users/RightsService.h"

#include "db/Database.h"
#include "db/OperationLog.h"

#include <algorithm>

QList<RightsService::Module> RightsService::functionTree()
{
    QList<Module> modules;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select bh, mkms, cdms from gn where cdms <> ? order by bh"),
                     {QStringLiteral("-")});
    while (q.next()) {
        const QString module = q.value(1).toString().trimmed();
        // This is a linear search over the modules found so far. Rows come sorted by bh, not by
        // module, so a module whose numbers are interleaved with another's still gathers all its
        // functions under one entry, placed where it first appeared.
        auto it = std::find_if(modules.begin(), modules.end(),
                               [&module](const Module& m) { return m.caption == module; });
        if (it == modules.end()) {
            modules.append({module, {}});
            it = modules.end() - 1;
        }
        it->functions.append({q.value(0).toInt(), q.value(2).toString().trimmed()});
    }
    return modules;
}

QSet<int> RightsService::granted(qint64 operatorNumber)
{
    QSet<int> numbers;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select gnbh from yhgn where yhbh = ?"), {operatorNumber});
    while (q.next())
        numbers.insert(q.value(0).toInt());
    return numbers;
}

ServiceOutcome RightsService::grant(qint64 operatorNumber, const QSet<int>& functions)
{
    QList<int> sorted(functions.begin(), functions.end());
    std::sort(sorted.begin(), sorted.end());
    try {
        Transaction t;
        // The old grants are read inside the transaction and before the delete, because the log
        // line is the difference between them and the new set.
        const QSet<int> before = granted(operatorNumber);
        RunScratchSql(QStringLiteral("delete from yhgn where yhbh = ?"), {operatorNumber});
        for (int number : sorted)
            RunScratchSql(QStringLiteral("insert into yhgn (yhbh, gnbh) values (?, ?)"),
                          {operatorNumber, number});
        // the grants and their line, naming each function granted or taken, commit together
        QStringList added, taken;
        QSqlQuery q = OpenQuerySql(QStringLiteral("select bh, cdms from gn order by bh"));
        while (q.next()) {
            const int number = q.value(0).toInt();
            const QString caption = q.value(1).toString().trimmed();
            // A number in the set that gn does not hold yields no caption, so it is missing from
            // the line even though its yhgn row was inserted.
            if (functions.contains(number) && !before.contains(number))
                added << caption;
            else if (!functions.contains(number) && before.contains(number))
                taken << caption;
        }
        q.finish();
        const QString name =
            QueryScalar(QStringLiteral("select xm from yh where idbh = ?"), {operatorNumber})
                .toString()
                .trimmed();
        WriteOperationLogInTransaction(
            QStringLiteral("用户权限分配　用户编号：%1;用户名称%2：增加：%3；取消：%4")
                .arg(operatorNumber)
                .arg(name, added.isEmpty() ? QStringLiteral("无") : added.join(u'、'),
                     taken.isEmpty() ? QStringLiteral("无") : taken.join(u'、')));
        t.commit();
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(QStringLiteral("权限分配出现问题，具体错误代码为：") +
                                          e.text(),
                                      QStringLiteral("提示"));
    }
    return ServiceOutcome::done();
}
