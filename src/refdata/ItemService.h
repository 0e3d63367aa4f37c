#pragma once

#include "grid/SqlListModel.h"
#include "refdata/ImportTypes.h"

#include <QString>
#include <QVariantList>

// The medical item catalogue (table ylxm): the list, its export and the spreadsheet import.
namespace ItemService {
struct ListQuery
{
    QString sql;
    QVariantList values;
};

// The list's columns in their designed order.
const QList<GridColumn>& columns();
ListQuery all();

QStringList importHeaders();
// Imports the items of a sheet: headers 名称, 项目类别, 自付比例, 单价, 剂型, 拼音编码, 是否使用,
// 规格 in any order (others ignored). A row whose trimmed name a stored item (or an earlier
// row) already has is a duplicate. The self-pay ratio must be a number from 0 to 1 and the
// price a number the column holds; the pinyin code is taken from the sheet.
ImportReport importSheet(const QString& path, const ImportOptions& options);
ServiceOutcome importOutcome(const ImportReport& report);
} // namespace ItemService
