/*
 * Takes a snapshot of one row's display texts when constructed, and reads them again on demand to
 * describe what differs, column by column, for log lines. Only columns whose field the schema
 * knows for the table are kept. changes and line read the row again on each call, so they should
 * run after the write whose effect they report.
 */
#include "grid/RowAudit.h"

#include "db/Database.h"
#include "db/Schema.h"

#include <QSqlQuery>

namespace {
const QString Separator = QStringLiteral("；");

// An empty text prints as a placeholder, so a cleared value is still visible in the log.
QString shown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("（空）") : text;
}
} // namespace

RowAudit::RowAudit(const QString& table, const QString& keyColumn, const QVariant& key,
                   const QList<GridColumn>& columns)
    : m_table(table), m_keyColumn(keyColumn), m_key(key)
{
    // When the schema does not know the table, no column is kept and read returns nothing.
    const TableDef* def = Schema::table(table);
    for (const GridColumn& c : columns)
        if (def && def->column(c.field))
            m_columns << c;
    m_before = read();
}

QStringList RowAudit::read() const
{
    QStringList names;
    for (const GridColumn& c : m_columns)
        names << c.field;
    QStringList texts;
    if (names.isEmpty())
        return texts;
    // The key is passed as a bound value, while the names are inserted into the SQL text.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select %1 from %2 where %3 = ?")
                                   .arg(names.join(QStringLiteral(", ")), m_table, m_keyColumn),
                               {m_key});
    // When no row is found, the list is empty; changes then sees every field turn empty, as after
    // a deletion.
    if (!q.next())
        return texts;
    for (int i = 0; i < m_columns.size(); ++i)
        texts << m_columns.at(i).displayText(q.value(i)).trimmed();
    return texts;
}

QString RowAudit::changes() const
{
    const QStringList after = read();
    QStringList changed;
    for (int i = 0; i < m_columns.size(); ++i) {
        // value() gives an empty text past the end of either list.
        const QString before = m_before.value(i);
        const QString now = after.value(i);
        if (before != now)
            changed << QStringLiteral("%1：%2 → %3")
                           .arg(m_columns.at(i).title.trimmed(), shown(before), shown(now));
    }
    return changed.join(Separator);
}

QString RowAudit::line(const QString& sentence) const
{
    const QString changed = changes();
    return changed.isEmpty() ? sentence : sentence + QStringLiteral("：") + changed;
}

QString RowAudit::fields() const
{
    QStringList listed;
    for (int i = 0; i < m_columns.size(); ++i)
        if (!m_before.value(i).isEmpty())
            listed << QStringLiteral("%1：%2").arg(m_columns.at(i).title.trimmed(), m_before.at(i));
    return listed.join(Separator);
}
