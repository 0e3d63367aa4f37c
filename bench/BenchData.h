#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// The generators the benchmarks share: the register of a large office written by bulk
// statements on the open connection (SQLite or PostgreSQL), and the person sheet an import
// reads.
namespace BenchData {
struct Scale
{
    int units = 500;
    int persons = 100000;
    int items = 20000;
    int vouchers = 1000000;
    int linesEach = 5;
    int firstYear = 2017;        // vouchers are dated from 1 January of this year...
    QDate lastDay{2026, 12, 11}; // ...to this day, in entry order
    int cancelledEvery = 47;     // every 47th voucher is settled and then cancelled
};

using Progress = std::function<void(const QString& step)>;

// The units, persons, items, hospitals and year parameters of the scale, each person named and
// numbered as the vouchers name them. The current year (gdxtcs) is the year of lastDay.
void fillRegister(const Scale& scale, const Progress& progress = {});
// The settled vouchers with their lines: header sums equal their lines' sums; persons and units
// are computed from the voucher number, so this needs no persons (a query benchmark fills only
// the vouchers).
void fillVouchers(const Scale& scale, const Progress& progress = {});
// What the year-end settlements of the years before the current one left (grxx_bak), and the
// current year's accumulators of every person: the sums of their settled vouchers in force,
// as settling them one by one gives.
void fillAccumulators(const Scale& scale, const Progress& progress = {});

// Person i of an import sheet, as the sheet holds it and as a raw insert binds it: name, sex,
// category, identity number, birth, work start, retirement, stopped, why stopped.
QStringList sheetPerson(int i);
const QStringList& sheetHeaders();
// Writes `rows` persons to an .xlsx (inline strings unless sharedStrings); false on failure.
bool writePersonSheet(const QString& path, int rows, bool sharedStrings = false);
} // namespace BenchData
