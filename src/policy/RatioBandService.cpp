/*
 * Keeps the bxbl ratio bands. Add inserts a new (type, bound, ratio) row. Remove and update both
 * go through changeOneBand, which works on one matching row inside a transaction and writes the
 * log line in it. Inputs are checked before any write, and database errors become failures with a
 * fixed prefix and the engine's text.
 */
#include "policy/RatioBandService.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "policy/PolicyTableEdit.h"

namespace {
const QString InsertFailed = QStringLiteral("插入数据出现错误，具体错误代码为：");
const QString DeleteFailed = QStringLiteral("删除出现错误，具体错误代码为：");
const QString BadRatio = QStringLiteral("报销比例必须是0到1之间的小数，例如0.85");
const QString BadBound = QStringLiteral("医疗费用必须是不超过8位的整数");

// A band as its log line names it: "住院 医疗费用10000 报销比例0.85".
QString bandText(const QString& type, int bound, double ratio)
{
    return QStringLiteral("%1 医疗费用%2 报销比例%3").arg(type).arg(bound).arg(ratio);
}
} // namespace

QStringList RatioBandService::expenseTypes()
{
    // A database error is swallowed and ends the list where reading stopped, possibly empty.
    QStringList types;
    try {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select fylx from fylx order by bh"));
        while (q.next())
            types << q.value(0).toString();
    } catch (const DatabaseError&) {
    }
    return types;
}

QString RatioBandService::listSql()
{
    return QStringLiteral("select fylx, zfje, zfbl from bxbl");
}

ServiceOutcome RatioBandService::add(const QString& expenseType, const QString& bound,
                                     const QString& ratio)
{
    if (bound.isEmpty())
        return ServiceOutcome::refused(QStringLiteral("医疗费用不能为空，请输入"), BoundField);
    if (ratio.isEmpty())
        return ServiceOutcome::refused(QStringLiteral("报销比例不能为空，请输入"), RatioField);
    // Only the bound's format is checked here; the ratio's comes after the duplicate check, so
    // "1.5" for an existing (type, bound) is refused as a duplicate first.
    const auto upper = PolicyTableEdit::wholeNumber(bound, 8);
    if (!upper)
        return ServiceOutcome::refused(BadBound, BoundField);
    const QString type = expenseType.trimmed();
    try {
        // This check runs before and outside the insert's transaction and looks at type and bound
        // only, so the same bound with another ratio is refused too.
        if (QueryScalar(QStringLiteral("select count(*) from bxbl where fylx = ? and zfje = ?"),
                        {type, *upper})
                .toInt() > 0)
            return ServiceOutcome::refused(QStringLiteral("已存在此种报销类型，请检查"));
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(InsertFailed + e.text());
    }
    const auto r = PolicyTableEdit::ratio(ratio);
    // A malformed ratio is a failure carrying the insert prefix, not a refusal, so no field gets
    // the focus.
    if (!r)
        return ServiceOutcome::failed(InsertFailed + BadRatio);
    auto outcome = PolicyTableEdit::runChange(
        QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"), {type, *upper, *r},
        InsertFailed,
        [&] { return QStringLiteral("增加报销比例：") + bandText(type, *upper, *r); });
    // The plain done from runChange is replaced by one that carries the success text.
    if (outcome.ok)
        outcome = ServiceOutcome::doneWithInfo(QStringLiteral("报销比例设置成功"));
    return outcome;
}

namespace {
// Takes one row (type, bound, ratio) out of the table, or puts `replacement` (bound, ratio) in
// its place, in one transaction: the matching rows are read, deleted and all but the one put
// back, so a twin of the band is left as it was. Refused when no such row is left.
ServiceOutcome changeOneBand(const QString& expenseType, int bound, double ratio,
                             const std::optional<std::pair<int, double>>& replacement,
                             const QString& failurePrefix)
{
    const QString type = expenseType.trimmed();
    const QVariantList band{type, bound, ratio};
    try {
        Transaction t;
        // Each entry holds one matching row's rylb and yylx; the first belongs to the row being
        // changed, and the rest to its twins.
        QList<QVariantList> others; // rylb, yylx of each matching row
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select rylb, yylx from bxbl where fylx = ? and zfje = ? and zfbl = ?"),
            band);
        while (q.next())
            others.append({q.value(0), q.value(1)});
        // Releases the select's result before the delete and the inserts run.
        q.finish();
        if (others.isEmpty())
            return ServiceOutcome::refused(
                QStringLiteral("此报销比例已在别处被修改或删除，请刷新后重试"));
        const QVariantList changed = others.takeFirst();
        // Every identical row goes, then the twins come back. With three equal rows, three are
        // deleted and two reinserted, plus one row with the new bound and ratio on update.
        RunScratchSql(QStringLiteral("delete from bxbl where fylx = ? and zfje = ? and zfbl = ?"),
                      band);
        const QString insert = QStringLiteral(
            "insert into bxbl (fylx, zfje, zfbl, rylb, yylx) values (?, ?, ?, ?, ?)");
        for (const QVariantList& twin : std::as_const(others))
            RunScratchSql(insert, band + twin);
        // The replacement keeps the removed row's rylb and yylx, so only the bound and ratio
        // change.
        if (replacement)
            RunScratchSql(insert,
                          QVariantList{type, replacement->first, replacement->second} + changed);
        const QString was = bandText(type, bound, ratio);
        // Written inside the same transaction, so the change and its log line commit together or
        // not at all.
        WriteOperationLogInTransaction(
            replacement ? QStringLiteral("修改报销比例：%1 → %2")
                              .arg(was, bandText(type, replacement->first, replacement->second))
                        : QStringLiteral("删除报销比例：") + was);
        t.commit();
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(failurePrefix + e.text());
    }
    return ServiceOutcome::done();
}
} // namespace

ServiceOutcome RatioBandService::remove(const QString& expenseType, int bound, double ratio)
{
    auto outcome = changeOneBand(expenseType, bound, ratio, std::nullopt, DeleteFailed);
    if (outcome.ok)
        outcome = ServiceOutcome::doneWithInfo(QStringLiteral("报销比例删除成功"));
    return outcome;
}

ServiceOutcome RatioBandService::update(const QString& expenseType, int oldBound, double oldRatio,
                                        const QString& bound, const QString& ratio)
{
    const auto upper = PolicyTableEdit::wholeNumber(bound, 8);
    const auto r = PolicyTableEdit::ratio(ratio);
    // There is no separate empty check: an empty bound or ratio fails parsing and gives the same
    // saving error as a malformed one.
    if (!upper || !r)
        return ServiceOutcome::failed(QStringLiteral("保存失败，请检查输入的参数"),
                                      QStringLiteral("错误信息"), PromptIcon::Error);
    // On success the plain done outcome comes back, with no info text, unlike add and remove.
    return changeOneBand(expenseType, oldBound, oldRatio, std::pair{*upper, *r},
                         QStringLiteral("保存失败："));
}
