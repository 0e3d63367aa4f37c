#pragma once

#include "grid/ListPrint.h"
#include "grid/SqlListModel.h"

#include <QString>
#include <QVariantList>
#include <optional>

// A unit (employer or department) of table dwxx.
struct Unit
{
    qint64 idbh = 0;
    QString dwmc, dwjc, dwdz, khyhmc, khyhzh, fddbr, frsfzhm, lxr, lxdz, lxdh, bzxx;
};

// The units list and its changes. Every change writes its operation log line.
namespace UnitService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// The list's columns in their designed order.
const QList<GridColumn>& columns();

ListQuery all();
// How the list prints and keeps its layout, for the screen and quenloctl alike: its frozen
// columns, its section of Grid.ini, and the footer style with the heading in the page header
// in 14 points.
inline constexpr int FrozenColumns = 3;
inline const QString LayoutSection = QStringLiteral("dwxx");
ListPrintJob printJob(const QString& organizationName, const QString& operatorName,
                      const QDate& today);
// Nothing when the text is not a unit number.
std::optional<ListQuery> byNumber(const QString& text);
// Units whose name contains the text.
ListQuery byName(const QString& text);

// Writes the log line of opening the screen.
void logOpened();
std::optional<Unit> load(qint64 idbh);
// Inserts the unit and returns its new number. Failures throw DatabaseError.
qint64 add(const Unit& unit);
// Stores the unit's fields under its number. Failures throw DatabaseError.
void edit(const Unit& unit);

enum class DeleteResult
{
    Deleted,
    HasPersons,
    HasVouchers,     // general or outpatient vouchers name it
    HasArchivedYears // archived person years name it
};
// Deletes the unit with that number unless a person, a voucher or an archived person year
// belongs to it (the vouchers and archives would lose their unit).
DeleteResult remove(qint64 idbh);
// The refusal to show for a result other than Deleted.
QString refusalText(DeleteResult result);
} // namespace UnitService
