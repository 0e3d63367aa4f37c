#pragma once

#include "grid/SqlListModel.h"
#include "refdata/ImportTypes.h"

#include <QString>
#include <QVariantList>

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
bool unitExists(qint64 unit);

// The sheet's headers the import needs, in the order of the columns they fill.
QStringList importHeaders();
// Imports the persons of a sheet into the unit: headers 姓名, 性别, 人员类别, 身份证号,
// 出生时间, 工作时间, 退休时间, 是否止付, 止付原因 in any order (others ignored); a row whose
// trimmed ID number a stored person (or an earlier row) already has is a duplicate; an empty
// ID number never is. Updating a duplicate moves the person into the unit.
ImportReport importSheet(const QString& path, qint64 unit, const ImportOptions& options);
// The messages of the screen: "导入个人信息完成" when done, the failure of a write, the
// file that cannot be read, the sheet without rows.
ServiceOutcome importOutcome(const ImportReport& report);
} // namespace PersonService
