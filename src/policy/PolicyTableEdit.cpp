/*
 * Parses the numbers the policy edits accept, and runs one table change with its operation-log
 * line in a single transaction.
 */
#include "policy/PolicyTableEdit.h"

#include "db/Database.h"
#include "db/OperationLog.h"

std::optional<int> PolicyTableEdit::wholeNumber(const QString& text, int maxLength)
{
    static const QRegularExpression re(QStringLiteral("^\\d+$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > maxLength || !re.match(t).hasMatch())
        return std::nullopt;
    // With maxLength 8, as RatioBandService passes, the largest value, 99999999, fits an int.
    return t.toInt();
}

std::optional<double> PolicyTableEdit::ratio(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    // "1.00" passes and gives 1.0; "0.855" is too long; "1.5" matches but the check below refuses
    // it; an empty text never matches.
    if (t.size() > 4 || !re.match(t).hasMatch())
        return std::nullopt;
    const double v = t.toDouble();
    if (v > 1.0)
        return std::nullopt;
    return v;
}

ServiceOutcome PolicyTableEdit::runChange(const QString& sql, const QVariantList& values,
                                          const QString& failurePrefix,
                                          const std::function<QString()>& logLine)
{
    try {
        Transaction t;
        const QString line = logLine();
        RunScratchSql(sql, values);
        WriteOperationLogInTransaction(line);
        t.commit();
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(failurePrefix + e.text());
    }
    return ServiceOutcome::done();
}
