#pragma once

#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The person query: persons with their accumulators of the current year, listed by unit, all
// of them, or by the criteria of the locate group. It only reads.
namespace PersonQueryService {
struct ListQuery
{
    QString sql;
    QVariantList values;
    // The unit the list was made for, 0 when it spans every unit; it names the printout.
    qint64 unit = 0;
    // the footer from the persons' summary, when the criteria allow it (see SqlListModel)
    ListTotals totals;
};

// The criteria as typed. Empty boxes are left out; the two number boxes must hold whole
// numbers, the name matches anywhere (its % and _ literally), position and category exactly.
struct Criteria
{
    QString number;     // person number (idbh)
    QString name;       // contains
    QString position;   // zgsf, exact
    QString category;   // rylb, exact
    QString unitNumber; // dwid
};

// The list's columns in their designed order, with the two-level titles and the footers.
const QList<GridColumn>& columns();

// No rows: the list before any query.
ListQuery none();
ListQuery all();
ListQuery byUnit(qint64 unit);
// The query for the criteria, or the refusal to show when a number box holds anything but a
// whole number ("编号只能是数字！", "单位编号只能是数字！", focus on that box).
std::optional<ListQuery> byCriteria(const Criteria& c, ServiceOutcome* refusal);

// The units for the lookup: number and short name, by number.
QList<QPair<qint64, QString>> units();
// The person categories for the category lookup.
QStringList categories();

// The printout's page heading and its title line for the unit's shown name (blank: every unit).
QString printHeading(const QString& organizationName);
QString printTitle(const QString& unitName);
} // namespace PersonQueryService
