#pragma once

#include "db/Schema.h"

#include <QString>
#include <QStringList>

// Counts and sums kept by the database itself: triggers add each row of a source table to its
// group (and take it out again when it changes or goes) in the transaction that writes it, so
// that a footer over a million vouchers reads a few thousand group rows instead. The tables:
//   zzhz — vouchers by kind, policy year, month, expense type, person category, hospital
//          type, hospital, settled, cancelled;
//   zzdw — vouchers by kind, policy year, month, unit, settled, cancelled;
//   grhz — persons by unit, category and position, with their accumulators;
//   zzlb — voucher lines by kind, and their voucher's policy year, expense type (outpatient
//          vouchers have none: ''), settled and cancelled, and the line's item class (xmlb),
//          summing the lines' amounts. A line counts under its voucher: lines whose voucher
//          does not exist are not counted, and a voucher that changes one of those columns
//          (settled, cancelled) takes its lines along. The screens read the item classes of
//          a year from here, e.g. `select xmlb, sum(bs), sum(ylfy) from zzlb where ybnd = ?
//          and sfyjs = '是' and sfycx = '否' group by xmlb`.
// A voucher's month (yf, "yyyy-MM") is that of its settlement time when settled and of its
// expense date when not, as the queries' date range finds them; a missing value is '' (texts)
// or -1 (numbers) so that every group has a key. Each table counts its rows in bs. The voucher
// groups also keep bounds of their vouchers' serial numbers (minl, maxl): they only widen, so
// every voucher of the group lies within them, which lets a list of a date range walk the
// vouchers in serial order over that stretch alone.
namespace Summary {
// The kinds (zl) of the voucher tables: 1 the general vouchers (zyzz), 2 the outpatient ones
// (mzzz).
constexpr int GeneralKind = 1;
constexpr int OutpatientKind = 2;

inline const QString ByCriteria = QStringLiteral("zzhz");
inline const QString ByUnit = QStringLiteral("zzdw");
inline const QString Persons = QStringLiteral("grhz");
inline const QString ByItemClass = QStringLiteral("zzlb");

// The columns a table groups by that a query can test (for the voucher tables those after zl,
// ybnd and yf).
const QStringList& criteriaColumns(const QString& table);
// The summed columns a source table has in `table` (a voucher kind: GeneralKind or
// OutpatientKind; persons: 0).
QStringList sumColumnsOf(const QString& table, int kind = 0);

// A list's footer from parts (selects joined by union all, each naming its columns n — the
// rows it counts — and s0, s1, … — its sums): the count, then each of the `sums` sums, NULL
// when nothing is counted, as the sums over the rows themselves give.
QString footerSql(const QStringList& parts, int sums);
// A part's select list as footerSql expects it: `count` as n, then alias.sum as s0, s1, ….
QString partColumns(const QString& count, const QString& alias, const QStringList& sums);
// A part over a summary's groups matching `where` (conditions on its columns, aliased h; empty
// for every group).
QString groupsPart(const QString& table, const QStringList& sums, const QString& where);

// The tables, their keys and the triggers, for a new database (fromVersion 0) and for one of
// an earlier schema version (those it lacks).
QStringList createStatements(Backend backend, int fromVersion = 0);
// Empties every summary (with fromVersion: those a database of that version lacked) and fills
// it again from its rows, in the current transaction (a write transaction must be open).
// Failures throw DatabaseError.
void rebuild(int fromVersion = 0);
// Every group whose row differs from what its rows give (or is missing, or has no rows but
// nonzero figures, or bounds that leave one out), described for the verify report; empty when
// they agree. A database of an earlier schema version (a backup checked before it is restored)
// has its version's summaries checked. Failures throw DatabaseError.
QStringList check(int version = Schema::Version);
} // namespace Summary
