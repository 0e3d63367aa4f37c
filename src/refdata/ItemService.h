#pragma once

#include "grid/ListPrint.h"
#include "grid/SqlListModel.h"
#include "refdata/ImportTypes.h"

#include <QColor>
#include <QString>
#include <QVariantList>
#include <optional>

// One medical item as the editor shows it: the ratio and the price as typed.
struct Item
{
    qint64 bh = 0;
    QString mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg;
};

// The text colour of an item's row by its class, the same in every grid that lists items:
// 甲类药品 or 甲类 green, 乙类药品 or 乙类 lavender blue, 自费 red; other classes (and none)
// keep the default colour (an invalid colour).
QColor ItemClassColour(const QString& xmlb);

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
// How the list prints and keeps its layout, for the screen and quenloctl alike: its frozen
// columns, its section of Grid.ini, and the title style (the date in the system's short form).
inline constexpr int FrozenColumns = 2;
inline const QString LayoutSection = QStringLiteral("ylxm");
ListPrintJob printJob(const QString& organizationName, const QString& operatorName,
                      const QDate& today);
// Items whose name and pinyin code contain the texts (matched literally; an empty text does not
// restrict) and whose class is `cls` (empty or "全部": every class).
ListQuery search(const QString& name, const QString& pinyin, const QString& cls);

// The classes the editor offers, in order.
QStringList classes();
std::optional<Item> load(qint64 bh);
// The highest unit price the editor takes, in cents, and its refusal of a price that is not a
// number from 0 to it with at most 2 decimals (the voucher lines refuse the same prices).
inline constexpr qint64 MaxPriceCents = 999999;
QString priceRefusal();
// The editor's refusals in its order (name, class, ratio, price), then a ratio that is not a
// number from 0 to 1 with at most 4 decimals and a price that is not a number from 0 to
// 9999.99 with at most 2 decimals; the field named gets the focus.
ServiceOutcome check(const Item& item);
// Inserts the item (its pinyin code made from the name), then writes the log line; returns
// the new number. Failures throw DatabaseError and write no log line.
qint64 add(const Item& item);
void modify(const Item& item);
void remove(qint64 bh);

QStringList importHeaders();
// Imports the items of a sheet: headers 名称, 项目类别, 自付比例, 单价, 剂型, 拼音编码, 是否使用,
// 规格 in any order (others ignored). A row whose trimmed name a stored item (or an earlier
// row) already has is a duplicate. The self-pay ratio must be a number from 0 to 1 and the
// price a number the column holds; the pinyin code is taken from the sheet.
ImportReport importSheet(const QString& path, const ImportOptions& options);
ServiceOutcome importOutcome(const ImportReport& report);
} // namespace ItemService
