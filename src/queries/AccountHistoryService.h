#pragma once

#include "base/Money.h"
#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <optional>

class Report;

// A person's account: this year's accumulators with the amounts still available under the
// payment limits, and the years archived for the person by year-end. It only reads; the two
// account sheets are printed from the templates "人员帐户信息.rmf" and "历年帐户情况.rmf".
namespace AccountHistoryService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// One person as the account shows it; dates as yyyy-MM-dd.
struct AccountPerson
{
    qint64 idbh = 0;
    QString dwmc, xm, xb, zgsf, rylb, cssj, gzsj;
    Money mzlj, zylj;
};

// The units for the lookup: number and name, by number.
QList<QPair<qint64, QString>> units();
// The persons of a unit, by number, and the columns their list shows.
ListQuery personsOfUnit(qint64 unit);
const QList<GridColumn>& personColumns();
// The unit of a person; nothing when there is no such person.
std::optional<qint64> unitOf(qint64 idbh);
std::optional<AccountPerson> person(qint64 idbh);

// What is left of a yearly limit (whole yuan) after the reimbursed amount; negative when the
// limit is exceeded.
Money available(int limit, Money used);

// The archived years, each once, in ascending order.
QList<int> archivedYears();
// A number typed in a number box, or the refusal to show ("…只能是数字！").
std::optional<qint64> number(const QString& typed, const QString& label, ServiceOutcome* refusal);
// The year range chosen in the two lists; refused with "起始年月或截止年月不能为空" when either
// is blank.
std::optional<QPair<int, int>> yearRange(const QString& from, const QString& to,
                                         ServiceOutcome* refusal);
// The person's archived years within the range (both bounds included), by year. A year whose
// unit no longer exists is listed with an empty unit name.
ListQuery archive(qint64 idbh, int from, int to);
const QList<GridColumn>& archiveColumns();

// Fills the report for the person's account sheet: the person as "RMDBmaster", "memo20" and
// "memo22" set to the two available amounts as shown. False with a message when the person,
// the template or an object is missing; database failures throw DatabaseError.
bool prepareAccountSheet(Report& report, qint64 idbh, const QString& outpatientAvailable,
                         const QString& generalAvailable, QString* error);
// Fills the report for the archived years: the person as "RMDBmaster" and the years of the
// range as "RMzhqk" (its detail, by idbh).
bool prepareHistory(Report& report, qint64 idbh, int from, int to, QString* error);
} // namespace AccountHistoryService
