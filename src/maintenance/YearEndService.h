#pragma once

#include "base/ServiceOutcome.h"

#include <QString>
#include <functional>

// Closing a policy year: every person's row with its accumulators is copied into grxx_bak under
// the year being closed, the twelve accumulators are set to 0 and the current year moves on to
// the next one. The three changes are one transaction.
namespace YearEndService {
// The steps as they are done, in this order.
enum class Step
{
    Archived,
    Reset,
    NewYearSet,
    Finished
};

inline const QString Notice =
    QStringLiteral("注意事项：请确保已经设置新年度系统参数再执行此操作。");
inline const QString Question =
    QStringLiteral("确认进入年度结算吗？执行过后所有数据将清零并执行新的年度参数，请确认!");

// What a settlement would do now: the year stored as current, the year that follows it and the
// number of persons to archive; `refusal` is set (not ok) when it cannot run.
struct Plan
{
    int closingYear = 0;
    int newYear = 0;
    int persons = 0;
    ServiceOutcome refusal;
};
// Database failures throw.
Plan plan();

// The settlement's first two writes, in the caller's transaction, for data that is built as a
// closed year would have left it (the demo data). `archive` copies every person's row with its
// accumulators into grxx_bak under `year` and returns the rows copied; `resetAccumulators`
// sets the twelve accumulators of every person to 0. Failures throw DatabaseError.
int archive(int year);
void resetAccumulators();

// Runs the settlement. The year closed is the one stored in gdxtcs when the transaction starts;
// the next year must have its yearly parameters. `onStep` is called after each step (the
// transaction is still open for the first three). On success the operator context holds the
// new year and its limits, and one log line names the year closed and the persons archived;
// on any failure everything is rolled back and the outcome carries the reason.
ServiceOutcome run(const std::function<void(Step)>& onStep = {});
} // namespace YearEndService
