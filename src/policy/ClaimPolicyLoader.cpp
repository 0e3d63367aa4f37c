/*
 * Reads the claim policy of an expense type and year: the payment limit from ndxtcs by year, the
 * deductible from qfbz and the bands from bxbl. A missing row leaves the limit 0, the deductible
 * unset or the bands empty. The second calcBxje loads the policy for the operator's current year
 * and passes it to the calculation.
 */
#include "policy/ClaimPolicyLoader.h"

#include "base/OperatorContext.h"
#include "db/Database.h"

namespace {
double limitOf(const QString& type, const QString& year)
{
    QString column;
    // Only these two types have a limit column; any other type, or a year that is not an integer,
    // gives 0.
    if (type == QStringLiteral("门诊"))
        column = QStringLiteral("mzzfxe");
    else if (type == QStringLiteral("住院"))
        column = QStringLiteral("zyzfxe");
    else
        return 0;
    bool ok = false;
    const int y = year.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    // The column name is one of the two fixed identifiers above.
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select %1 from ndxtcs where xtnd = ?").arg(column), {y});
    // No row for the year gives 0.
    return q.next() ? q.value(0).toDouble() : 0;
}
} // namespace

ClaimPolicy LoadClaimPolicy(const QString& expenseType, const QString& year)
{
    const QString type = expenseType.trimmed();
    ClaimPolicy p;
    p.limit = limitOf(type, year);
    {
        QSqlQuery q = OpenQuerySql(
            QStringLiteral("select qfbz from qfbz where fylx = ? order by bh"), {type});
        // With several rows for a type, the one of lowest bh is used.
        if (q.next())
            p.deductible = q.value(0).toDouble();
    }
    // Bands come in ascending bound, a null bound counting as 0, then by ratio.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select zfje, zfbl from bxbl where fylx = ? "
                                              "order by coalesce(zfje, 0), zfbl"),
                               {type});
    while (q.next())
        p.bands.append({q.value(0).toDouble(), q.value(1).toDouble()});
    return p;
}

ClaimResult calcBxje(const QString& expenseType, double claim, double previous)
{
    ClaimInput in;
    in.expenseType = expenseType.trimmed();
    in.claim = claim;
    in.previous = previous;
    // The year is read from the operator context at each call.
    in.policy = LoadClaimPolicy(in.expenseType, OperatorContext::current().currentYear);
    return calcBxje(in);
}
