#pragma once

#include "queries/VoucherQueryService.h"

#include <QString>
#include <QStringList>

// The voucher query's criteria as `export vouchers` and `print list vouchers` take them:
// --from/--to YYYY-MM-DD, --type T, --unit N, --cancelled, --unsettled.
namespace VoucherCriteriaArgs {
// Takes `opt` (and, for one with a value, its value from the front of `args`) into `c`. False
// with the reason when it is one of these options and its value is wrong; `taken` says whether
// it was one of them.
bool take(VoucherCriteria& c, const QString& opt, QStringList& args, bool* taken, QString* why);
} // namespace VoucherCriteriaArgs
