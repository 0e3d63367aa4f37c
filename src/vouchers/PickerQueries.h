#pragma once

#include "grid/SqlListModel.h"

#include <QString>
#include <QVariantList>

// The lists of the person and item pickers. Each box of a picker replaces the list on every
// change of its text; an empty box lists every row.
namespace PickerQueries {
struct Query
{
    QString sql;
    QVariantList values;
};

const QList<GridColumn>& personColumns();
// Persons whose name contains the text (matched literally).
Query personsByName(const QString& text);
// The person with that number (a text that is not a number finds nobody).
Query personsByNumber(const QString& text);

const QList<GridColumn>& itemColumns();
// Items, in use or not, whose pinyin code or name contains the text.
Query itemsByPinyin(const QString& text);
Query itemsByName(const QString& text);
} // namespace PickerQueries
