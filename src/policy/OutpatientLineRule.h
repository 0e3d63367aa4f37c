#pragma once

#include "policy/LineRule.h"

// The pricing of one line of an outpatient voucher. As on a general voucher line the item's
// self-pay ratio puts part of the medical cost M into the self-paid cost (class exactly
// "自费") or the category-B self-pay (any other class); what remains, P, is split by the
// outpatient ratio K of the year: reimbursable cost P × K, ratio self-pay P × (1 − K). Each
// amount is rounded to the cent once, from the exact values. Nothing, with the reason in
// `error`, for a price or quantity that is not a number, a cost too large to store or a ratio
// outside 0 to 1.
namespace OutpatientLineRule {
std::optional<LineRule::Amounts> price(const LineRule::Input& input, double ratioK,
                                       QString* error = nullptr);
} // namespace OutpatientLineRule
