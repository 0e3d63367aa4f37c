#pragma once

#include <QStringList>

// The invariants of the stored vouchers and accumulators.
namespace VoucherCheck {
// One line per violation, none when the database is consistent:
// - each of a person's twelve accumulators equals the sum of the matching amounts of the
//   person's settled, not cancelled vouchers of the current year (general vouchers into the set
//   their expense type chooses, outpatient vouchers into the outpatient set);
// - each archived person year (grxx_bak) holds the same sums of that year's vouchers, every
//   year with vouchers in force before the current one has its archive, and no voucher in
//   force belongs to a year after the current one;
// - every line has its header;
// - a settled general voucher's ylfy, zffy, ylzf and zff are the sums of its lines;
// - a settled outpatient voucher's ylfy, zffy and ylzf are the sums of its lines, and its bxfy
//   and zff together are their bxfy and zff together (the cap moves one into the other).
// - no voucher is cancelled without being settled (only a settled voucher is cancelled);
// - the summaries kept by the database hold exactly the counts and sums of their vouchers.
// Reads one snapshot of the database. Database failures throw DatabaseError.
QStringList violations();
// Rebuilds the summaries and the name index from their rows in one transaction and logs it;
// the number of differences found before. Failures throw DatabaseError and change nothing.
int repairTotals();
} // namespace VoucherCheck
