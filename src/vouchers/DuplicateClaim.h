#pragma once

#include "base/Money.h"
#include "vouchers/VoucherKind.h"

#include <QDate>
#include <QString>
#include <optional>

// A voucher in force (settled or open, not cancelled) that a claim may repeat: a voucher of the
// same kind and person, other than the claim's own, with the same hospital and expense date
// (and, on a general voucher, the same expense type), or with the same lines (items, prices and
// quantities, in any order).
struct DuplicateClaim
{
    qint64 lsh = 0;
    QDate date;
    Money amount; // the medical cost of its lines
    bool settled = false;
    bool sameLines = false; // matched by its lines rather than by its header

    // "可能重复报销：流水号 12 的报销单（费用时间 2026-06-01，医疗费用 350.00，已结算）与本单的
    // 医院和费用时间相同"
    QString text(const VoucherKindTraits& kind) const;
};

namespace DuplicateClaims {
// What a claim is compared by.
struct Probe
{
    qint64 person = 0;
    QString expenseType; // general vouchers only
    QString hospital;
    QDate date;
    qint64 own = 0; // the claim's own voucher, 0 before its header is saved
};

// The statements the search runs, with ? for their values: the header comparison (person,
// date range, not cancelled, not the own voucher, hospital[, expense type]) and the candidates
// of the line comparison (person, not cancelled, not the own voucher, one line's item, price
// and quantity). Both go through the indexes on the person and date and on the lines' serial
// number, so that the search reads only the person's vouchers.
QString headerSql(const VoucherKindTraits& kind);
QString linesSql(const VoucherKindTraits& kind);

// The first voucher (lowest serial number) the claim may repeat: by header, and with
// `compareLines`, when the own voucher has lines, by lines. Throws DatabaseError.
std::optional<DuplicateClaim> find(const VoucherKindTraits& kind, const Probe& probe,
                                   bool compareLines);
} // namespace DuplicateClaims
