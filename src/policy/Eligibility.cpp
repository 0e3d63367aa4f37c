/*
 * IsBxfw is false only when the person's grxx row has sfzf exactly "是"; no row, or any other
 * value, gives true.
 */
#include "policy/Eligibility.h"

#include "db/Database.h"

bool IsBxfw(qint64 personNo)
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select sfzf from grxx where idbh = ?"),
                               {QVariant::fromValue<qlonglong>(personNo)});
    return !(q.next() && q.value(0).toString() == QStringLiteral("是"));
}
