/*
 * Edits the deductible table qfbz, one amount per expense type: the list statement, adding a type,
 * removing a type and changing an amount by row number. Each write goes through
 * PolicyTableEdit::runChange with a failure prefix and a lambda that builds the log text. Amounts
 * pass through wholeNumber with at most 8 digits, so the column only receives whole numbers.
 */
#include "policy/DeductibleService.h"

#include "db/Database.h"
#include "policy/PolicyTableEdit.h"

namespace {
const QString InsertFailed = QStringLiteral("插入数据出现错误，具体错误代码为：");
const QString DeleteFailed = QStringLiteral("删除出现错误，具体错误代码为：");
// The deductible edit takes digits and a point; the column holds whole amounts.
const QString NotWhole = QStringLiteral("起付标准必须是不超过8位的整数");
} // namespace

QStringList DeductibleService::expenseTypes()
{
    return {QStringLiteral("门诊"), QStringLiteral("住院")};
}

QString DeductibleService::listSql()
{
    return QStringLiteral("select bh, fylx, qfbz from qfbz");
}

ServiceOutcome DeductibleService::add(const QString& expenseType, const QString& amount)
{
    // An empty amount is refused before the database is touched, with the focus on the amount
    // field.
    if (amount.isEmpty())
        return ServiceOutcome::refused(QStringLiteral("起付标准不能为空，请输入"), AmountField);
    const QString type = expenseType.trimmed();
    try {
        // A second row for the same type is refused; a failing count is reported as an insert
        // failure.
        if (QueryScalar(QStringLiteral("select count(*) from qfbz where fylx = ?"), {type})
                .toInt() > 0)
            return ServiceOutcome::refused(QStringLiteral("已存在此种起付标准类型，请检查"));
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(InsertFailed + e.text());
    }
    const auto value = PolicyTableEdit::wholeNumber(amount, 8);
    // A fractional, non-numeric or too long amount fails with the insert prefix.
    if (!value)
        return ServiceOutcome::failed(InsertFailed + NotWhole);
    return PolicyTableEdit::runChange(
        QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"), {type, *value}, InsertFailed,
        [&] { return QStringLiteral("增加起付标准：%1：%2").arg(type).arg(*value); });
}

ServiceOutcome DeductibleService::remove(const QString& expenseType)
{
    const QString type = expenseType.trimmed();
    // The log text looks up the amount stored for the type.
    auto outcome = PolicyTableEdit::runChange(
        QStringLiteral("delete from qfbz where fylx = ?"), {type}, DeleteFailed, [&] {
            return QStringLiteral("删除起付标准：%1：%2")
                .arg(type,
                     QueryScalar(QStringLiteral("select qfbz from qfbz where fylx = ?"), {type})
                         .toString());
        });
    // A successful delete is reported with its own message in place of the outcome of runChange.
    if (outcome.ok)
        outcome = ServiceOutcome::doneWithInfo(QStringLiteral("起付标准类型删除成功"));
    return outcome;
}

ServiceOutcome DeductibleService::update(int bh, const QString& amount)
{
    // as many digits as a new deductible may have: the row dialog limits typing, not the value
    const auto value = PolicyTableEdit::wholeNumber(amount, 8);
    // A bad amount fails with an error title and icon, before the database is touched.
    if (!value)
        return ServiceOutcome::failed(QStringLiteral("保存失败，请检查输入的参数"),
                                      QStringLiteral("错误信息"), PromptIcon::Error);
    return PolicyTableEdit::runChange(
        QStringLiteral("update qfbz set qfbz = ? where bh = ?"), {*value, bh},
        QStringLiteral("保存失败："), [&] {
            QSqlQuery q =
                OpenQuerySql(QStringLiteral("select fylx, qfbz from qfbz where bh = ?"), {bh});
            // When the row is not found, the log names it by bh and shows "（空）" as the old amount.
            const bool found = q.next();
            return QStringLiteral("修改起付标准：%1：起付标准：%2 → %3")
                .arg(found ? q.value(0).toString().trimmed() : QString::number(bh),
                     found ? q.value(1).toString() : QStringLiteral("（空）"))
                .arg(*value);
        });
}
