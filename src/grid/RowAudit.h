#pragma once

#include "grid/SqlListModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A record's fields as its list shows them, read before a change and compared after it, for
// the change's operation-log line: the old and the new value of every field that changed.
class RowAudit
{
public:
    // Reads the row of `table` whose `keyColumn` is `key` now (inside the caller's
    // transaction), over those of the list's columns that are columns of the table itself.
    // Table, key and column names are fixed identifiers from code.
    RowAudit(const QString& table, const QString& keyColumn, const QVariant& key,
             const QList<GridColumn>& columns);

    // "标题：旧 → 新；…" for every field that differs from the row as it reads now; empty when
    // nothing changed.
    QString changes() const;
    // The log line of the change: the sentence, then "：" and the changes when there are any.
    QString line(const QString& sentence) const;
    // "标题：值；…" of the fields as first read, empty ones left out (for a deletion).
    QString fields() const;

private:
    QStringList read() const;

    QString m_table;
    QString m_keyColumn;
    QVariant m_key;
    QList<GridColumn> m_columns;
    QStringList m_before;
};
