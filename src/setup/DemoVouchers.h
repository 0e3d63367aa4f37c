#pragma once

// The settled general vouchers of a demo data folder.
namespace DemoVouchers {
// vouchers of the current year
constexpr int Count = 50;
// vouchers of the year before, spread over its twelve months
constexpr int PreviousYearCount = 40;

// Adds PreviousYearCount settled vouchers of the year before the current one and Count of the
// current year (expense dates up to today), of both expense types, for persons who may claim:
// each line priced by the line rule, each claim calculated under the policy stored for its
// year with the person's previous amount of that year, the amounts written into the header
// and added to the person's accumulators as settlement does. Between the two years every
// person is archived into grxx_bak and the accumulators are reset, as the year-end does, so
// that grxx holds the current year alone. Needs the persons, items, hospitals and the policy
// rows of both years; runs inside the caller's transaction. Failures throw DatabaseError.
void fill();
} // namespace DemoVouchers
