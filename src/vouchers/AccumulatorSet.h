#pragma once

#include "base/Money.h"

#include <QList>
#include <QString>

// The amounts a settled voucher carries into its person's accumulators, by header column.
struct VoucherAmounts
{
    Money reimbursed;   // bxfy: the reimbursed amount of the claim
    Money medical;      // ylfy
    Money selfPaidCost; // zffy
    Money categoryB;    // ylzf
    Money ratioSelfPay; // zff
    Money selfPaid;     // zfje; outpatient vouchers have none

    bool operator==(const VoucherAmounts&) const = default;
};

// Which of the person's accumulators (grxx) a voucher's amounts go to. Settlement adds them,
// cancellation subtracts them, restoration adds them again and the database check sums them:
// all through this one mapping.
//   general vouchers whose expense type contains "住院": bxfy→zylj, ylfy→zyylfylj,
//     zffy→zyzffylj, ylzf→zyylzflj, zff→zyzffy, zfje→zyzfje;
//   general vouchers of any other type: the same into mzlj, mzylfylj, mzzffylj, mzylzflj,
//     mzzffy, mzzfje;
//   outpatient vouchers: the first five into the outpatient set; mzzfje is never touched.
class AccumulatorSet
{
public:
    struct Pair
    {
        QString headerColumn;
        QString accumulator;
    };

    static AccumulatorSet forExpenseType(const QString& expenseType);
    static AccumulatorSet forOutpatientVoucher();
    // The twelve accumulators of a person, general set first.
    static const QStringList& allAccumulators();

    bool isGeneral() const { return m_general; }
    const QList<Pair>& pairs() const { return m_pairs; }
    // The voucher's amount for one header column.
    static Money amountOf(const VoucherAmounts& amounts, const QString& headerColumn);

    // Adds (sign +1) or subtracts (sign -1) the amounts to the person's accumulators in one
    // statement; returns the rows changed (1, or 0 when the person is gone). Failures throw
    // DatabaseError.
    int apply(qint64 person, const VoucherAmounts& amounts, int sign) const;

private:
    AccumulatorSet(bool general, bool outpatientVoucher);
    bool m_general = true;
    QList<Pair> m_pairs;
};
