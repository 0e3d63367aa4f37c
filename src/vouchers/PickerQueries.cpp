/*
 * Builds the SQL text, bound values and grid columns for the person and item pickers. Every query
 * starts from a fixed select over grxx or ylxm. A blank box returns that select unchanged with no
 * values; otherwise a where clause is appended and the search text is bound as a parameter, never
 * spliced into the SQL. Contains matches come from SqlLike; the number search is an exact match on
 * idbh.
 */
#include "vouchers/PickerQueries.h"

#include "db/SqlLike.h"

namespace {
const QString PersonSelect =
    QStringLiteral("select idbh, dwid, xm, gmsfhm, xb, rylb, zgsf, cssj from grxx");
const QString ItemSelect =
    QStringLiteral("select bh, mc, xmlb, zfbl, jx, gg, dj, pybh, sfsy from ylxm");

// A contains match on one column; an empty text lists every row.
PickerQueries::Query containing(const QString& select, const QString& column, const QString& text)
{
    // Trimming first means a box holding only spaces lists every row, the same as an empty one.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {select, {}};
    // SqlLike supplies the clause and its matching value as a pair; only the column name goes into
    // the SQL text.
    return {select + QStringLiteral(" where ") + SqlLike::containsClause(column),
            {SqlLike::containsValue(t)}};
}
} // namespace

const QList<GridColumn>& PickerQueries::personColumns()
{
    // Static, so the list is built on the first call and the returned reference stays valid
    // afterwards; the fields follow the order of PersonSelect's columns.
    static const QList<GridColumn> c = {
        GridColumn::integer("idbh", "编号"), GridColumn::integer("dwid", "单位编号"),
        GridColumn::text("xm", "姓名", 80),  GridColumn::text("gmsfhm", "身份证号", 150),
        GridColumn::text("xb", "性别", 40),  GridColumn::text("rylb", "人员类别"),
        GridColumn::text("zgsf", "职位"),    GridColumn::date("cssj", "出生时间"),
    };
    return c;
}

PickerQueries::Query PickerQueries::personsByName(const QString& text)
{
    return containing(PersonSelect, QStringLiteral("xm"), text);
}

PickerQueries::Query PickerQueries::personsByNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {PersonSelect, {}};
    bool ok = false;
    const qlonglong number = t.toLongLong(&ok);
    // A text that toLongLong cannot read, such as "12a", binds -1 instead, so the where clause
    // stays and the search does not fall back to listing every row.
    return {PersonSelect + QStringLiteral(" where idbh = ?"), {ok ? number : -1}};
}

const QList<GridColumn>& PickerQueries::itemColumns()
{
    // Built once like personColumns, with the fields in the order of ItemSelect's columns.
    static const QList<GridColumn> c = {
        GridColumn::integer("bh", "编号", 60),    GridColumn::text("mc", "药品名称", 160),
        GridColumn::text("xmlb", "项目类别"),     GridColumn::ratio("ylxm", "zfbl", "自付比例", 70),
        GridColumn::text("jx", "剂型", 70),       GridColumn::text("gg", "规格"),
        GridColumn::money("dj", "单价"),          GridColumn::text("pybh", "拼音编号"),
        GridColumn::text("sfsy", "是否使用", 60),
    };
    return c;
}

PickerQueries::Query PickerQueries::itemsByPinyin(const QString& text)
{
    // There is no condition on sfsy, so items are listed whatever that column holds.
    return containing(ItemSelect, QStringLiteral("pybh"), text);
}

PickerQueries::Query PickerQueries::itemsByName(const QString& text)
{
    return containing(ItemSelect, QStringLiteral("mc"), text);
}
