#pragma once

#include "base/ServiceOutcome.h"

#include <QStringList>

// Ratio bands (bxbl). A band is the row (expense type, upper bound, ratio) the list shows: two
// bands of a type may share a bound (the row dialog allows it), so a change or a deletion
// touches exactly one such row and never its twin.
namespace RatioBandService {
// Every expense type of fylx, in table order.
QStringList expenseTypes();
QString listSql();
inline const QString BoundField = QStringLiteral("zfje");
inline const QString RatioField = QStringLiteral("zfbl");

// Refuses an empty bound or ratio and an existing (type, bound); "报销比例设置成功" when done.
ServiceOutcome add(const QString& expenseType, const QString& bound, const QString& ratio);
// Deletes the band; "报销比例删除成功" when done.
ServiceOutcome remove(const QString& expenseType, int bound, double ratio);
// The row dialog: new bound and ratio for the band (type, oldBound, oldRatio). Nothing stops a
// bound another band of the type already has.
ServiceOutcome update(const QString& expenseType, int oldBound, double oldRatio,
                      const QString& bound, const QString& ratio);
} // namespace RatioBandService
