#pragma once

#include "grid/ListPrint.h"
#include "grid/SqlListModel.h"
#include "refdata/ImportTypes.h"

#include <QString>
#include <QVariantList>
#include <optional>

// One person of table grxx as the editor shows it; dates as yyyy-MM-dd, empty when none.
struct Person
{
    qint64 idbh = 0;
    qint64 dwid = 0;
    QString xm, xb, gmsfhm, rylb, zgsf, cssj, gzsj, txsj, sfzf, zfyy, bzxx;
};

// The persons of a unit (table grxx): the list, its export and the spreadsheet import.
namespace PersonService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// The list's columns in their designed order.
const QList<GridColumn>& columns();
// The persons of a unit.
ListQuery byUnit(qint64 unit);
// How a unit's list prints and keeps its layout, for the screen and quenloctl alike: its
// frozen columns, its section of Grid.ini, and the footer style with the unit's name as the
// title.
inline constexpr int FrozenColumns = 2;
inline const QString LayoutSection = QStringLiteral("grxx");
ListPrintJob printJob(const QString& unitName, const QString& operatorName, const QDate& today);
bool unitExists(qint64 unit);
// The person with that number; nothing when the text is not a number.
std::optional<ListQuery> byPersonNumber(const QString& text);
// Persons whose name contains the text (matched literally), in the unit or, for 0, in all.
ListQuery byName(const QString& text, qint64 unit);
// The unit of a person; nothing when there is no such person.
std::optional<qint64> unitOf(qint64 idbh);

// The units for the selector: number and name, by number.
QList<QPair<qint64, QString>> units();
// The person categories for the editor's list.
QStringList categories();

// Writes the log line of opening the screen.
void logOpened();
std::optional<Person> load(qint64 idbh);
// The editor's refusals, in its order (name, birth date, category, work date; a date that is
// not a date; a birth date after today; a work date before the birth), with the field that
// gets the focus.
ServiceOutcome check(const Person& p);
// What an ID number of 15 or 18 characters has wrong: 身份证号 "…" 校验位不正确 (or its birth
// date, or a character that is no digit); empty for a valid one, an empty one and one of
// another length, which is not an ID number of the register's kind and is kept unchecked.
QString idNumberProblem(const QString& gmsfhm);
// The 18-character form of a valid 15-digit ID number, which the editor offers to store instead.
std::optional<QString> upgradedIdNumber(const QString& gmsfhm);
// What a valid ID number says of the person: the birth date (yyyy-MM-dd) and the sex for the
// fields the person leaves empty, and the message naming a filled one that disagrees with it,
// which is never changed.
struct IdNumberFacts
{
    QString cssj, xb;
    QString disagreement;
};
IdNumberFacts idNumberFacts(const Person& p);
// Whether another person than `idbh` already has this (trimmed, non-empty) ID number.
bool idNumberTaken(const QString& gmsfhm, qint64 idbh);
// Inserts the person, writes the log line with the number the insert gave and returns it.
// Failures throw DatabaseError.
qint64 add(const Person& p);
// Stores the person's fields under its number and writes the log line.
void modify(const Person& p);

// The sheet's headers the import needs, in the order of the columns they fill.
QStringList importHeaders();
// Imports the persons of a sheet into the unit: headers 姓名, 性别, 人员类别, 身份证号,
// 出生时间, 工作时间, 退休时间, 是否止付, 止付原因 in any order (others ignored); a row whose
// trimmed ID number a stored person (or an earlier row) already has is a duplicate; an empty
// ID number never is. Updating a duplicate moves the person into the unit. As in the editor, a
// row is refused for a category not in table rylb, a birth date after today or a work date
// before the birth.
ImportReport importSheet(const QString& path, qint64 unit, const ImportOptions& options);
// The messages of the screen: "导入个人信息完成" when done, the failure of a write, the
// file that cannot be read, the sheet without rows.
ServiceOutcome importOutcome(const ImportReport& report);
} // namespace PersonService
