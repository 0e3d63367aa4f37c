#include "policy/OutpatientLineRule.h"

#include <cmath>

std::optional<LineRule::Amounts> OutpatientLineRule::price(const LineRule::Input& input,
                                                           double ratioK, QString* error)
{
    if (!std::isfinite(ratioK) || ratioK < 0 || ratioK > 1) {
        if (error)
            *error = QStringLiteral("门诊报销比例应在 0 到 1 之间，当前为 %1").arg(ratioK);
        return std::nullopt;
    }
    // the self-paid and category-B parts are those of the general rule
    auto a = LineRule::price(input, error);
    if (!a)
        return a;
    // P, exactly: M less M × self-pay ratio, in ten-thousandths of a cent
    const double rest = double(a->medicalCost.cents()) * 10'000.0 -
                        double(a->medicalCost.cents()) * double(input.selfPayRatio);
    const auto cents = [](double scaled) {
        return Money::fromCents(std::int64_t(std::llround(scaled / 10'000.0)));
    };
    a->reimbursableCost = cents(rest * ratioK);
    a->ratioSelfPay = cents(rest * (1.0 - ratioK));
    return a;
}
