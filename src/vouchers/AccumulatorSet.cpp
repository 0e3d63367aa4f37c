/*
 * Maps a voucher's header amounts to a person's accumulator columns in grxx and writes them in a
 * single update. The constructor pairs the header column names with either the zy set or the mz
 * set by position. apply reads each pair's amount through amountOf and adds or subtracts it.
 */
#include "vouchers/AccumulatorSet.h"

#include "db/Database.h"

#include <QStringList>

AccumulatorSet::AccumulatorSet(bool general, bool outpatientVoucher) : m_general(general)
{
    const char* const headers[] = {"bxfy", "ylfy", "zffy", "ylzf", "zff", "zfje"};
    const char* const generalSet[] = {"zylj",     "zyylfylj", "zyzffylj",
                                      "zyylzflj", "zyzffy",   "zyzfje"};
    const char* const outpatientSet[] = {"mzlj",     "mzylfylj", "mzzffylj",
                                         "mzylzflj", "mzzffy",   "mzzfje"};
    // Outpatient vouchers stop at five pairs, leaving out zfje and its accumulator;
    // forOutpatientVoucher pairs bxfy with mzlj and so on through zff with mzzffy.
    const int count = outpatientVoucher ? 5 : 6;
    for (int i = 0; i < count; ++i)
        m_pairs.append({QString::fromLatin1(headers[i]),
                        QString::fromLatin1(general ? generalSet[i] : outpatientSet[i])});
}

AccumulatorSet AccumulatorSet::forExpenseType(const QString& expenseType)
{
    // Never gives the outpatient set: a type containing 住院 takes the six zy columns, and every
    // other type takes the six mz columns.
    return AccumulatorSet(expenseType.contains(QStringLiteral("住院")), false);
}

AccumulatorSet AccumulatorSet::forOutpatientVoucher()
{
    return AccumulatorSet(false, true);
}

const QStringList& AccumulatorSet::allAccumulators()
{
    // Built once, from the six zy accumulators followed by the six mz ones.
    static const QStringList all = [] {
        QStringList out;
        for (const AccumulatorSet& s :
             {forExpenseType(QStringLiteral("住院")), forExpenseType(QStringLiteral("门诊"))})
            for (const Pair& p : s.pairs())
                out << p.accumulator;
        return out;
    }();
    return all;
}

Money AccumulatorSet::amountOf(const VoucherAmounts& a, const QString& column)
{
    if (column == QLatin1String("bxfy"))
        return a.reimbursed;
    if (column == QLatin1String("ylfy"))
        return a.medical;
    if (column == QLatin1String("zffy"))
        return a.selfPaidCost;
    if (column == QLatin1String("ylzf"))
        return a.categoryB;
    if (column == QLatin1String("zff"))
        return a.ratioSelfPay;
    // Any other column name, zfje included, yields selfPaid.
    return a.selfPaid;
}

int AccumulatorSet::apply(qint64 person, const VoucherAmounts& amounts, int sign) const
{
    // Only the fixed column names of the pairs are joined into the statement.
    QStringList sets;
    QVariantList values;
    for (const Pair& p : m_pairs) {
        // For zylj this gives "zylj = coalesce(zylj, 0) + ?", so a null accumulator counts as
        // zero.
        sets << QStringLiteral("%1 = coalesce(%1, 0) + ?").arg(p.accumulator);
        const Money m = amountOf(amounts, p.headerColumn);
        // Only a negative sign subtracts; 0 or any positive sign adds.
        values << (sign < 0 ? (-m).toStored() : m.toStored());
    }
    // The person id binds the final placeholder, after one value per pair.
    values << QVariant::fromValue<qlonglong>(person);
    return RunScratchSql(
        QStringLiteral("update grxx set %1 where idbh = ?").arg(sets.join(QStringLiteral(", "))),
        values);
}
