#pragma once

#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// The operation log viewer's queries and changes. The log is an audit record: deleting an
// entry or clearing the log writes a line of its own.
namespace OperationLogService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

struct Criteria
{
    bool useDates = false;
    QDate start;
    QDate end;
    QString name;   // part of the operator's name
    QString action; // part of the action text
};

const QList<GridColumn>& columns();
void logOpened();
// The search, or the refusal to show (an end before the start; no criterion at all). Dates
// cover whole days: from the start at 00:00 up to, not including, the day after the end.
std::optional<ListQuery> search(const Criteria& c, ServiceOutcome* refusal);
ListQuery all();
ListQuery newestFirst();
// Deletes one entry and logs which.
ServiceOutcome remove(qint64 entry);
// Deletes every entry; the one line left says who cleared the log and how many went.
ServiceOutcome clear();
} // namespace OperationLogService
