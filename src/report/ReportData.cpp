/*
 * Builds named in-memory tables for reports and the registry that holds them. fromQuery copies a
 * query's rows and converts schema decimal columns from their stored form. ReportData keys
 * datasets and master–detail links by lower-case name and keeps each name as it was bound, for
 * display.
 */
#include "report/ReportData.h"

#include "base/Money.h"
#include "db/Schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

ReportDataset::ReportDataset(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

ReportDataset ReportDataset::fromQuery(QSqlQuery& query, const QStringList& tables)
{
    const QSqlRecord rec = query.record();
    QStringList columns;
    QList<const ColumnDef*> defs;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i).toLower();
        columns << name;
        const ColumnDef* def = nullptr;
        // The first listed table whose schema has a column of this name decides its conversion; a
        // column found in none stays as the query returned it.
        for (const auto& t : tables) {
            const TableDef* table = Schema::table(t);
            if (table && (def = table->column(name)))
                break;
        }
        defs << def;
    }
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            QVariant v = query.value(i);
            const ColumnDef* def = defs.at(i);
            // Null decimals stay null, and a decimal that is not money is its stored value divided
            // by the column's scale factor.
            if (def && def->type == ColumnType::Decimal && !v.isNull()) {
                if (def->isMoney())
                    v = QVariant::fromValue(Money::fromStored(v));
                else
                    v = v.toDouble() / double(Schema::scaleFactor(*def));
            }
            row << v;
        }
        rows << row;
    }
    return ReportDataset(columns, rows);
}

int ReportDataset::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportDataset::value(int row, int column) const
{
    // A row or column outside the data, including -1 from columnIndex, reads as an invalid
    // QVariant, which the layout prints as empty.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return {};
    return m_rows.at(row).at(column);
}

void ReportData::bind(const QString& name, ReportDataset dataset)
{
    // Binding a name that is already bound, in any case, replaces the dataset, and names() then
    // shows the latest spelling.
    m_sets.insert(name.toLower(), std::move(dataset));
    m_names.insert(name.toLower(), name);
}

void ReportData::link(const QString& detail, const QString& master, const QString& masterKey,
                      const QString& detailKey)
{
    // There is one link per detail, so a second link replaces the first; the master name is stored
    // as given and is resolved later through dataset(), which lower-cases it.
    m_links.insert(detail.toLower(), {master, masterKey, detailKey});
}

void ReportData::clear()
{
    m_sets.clear();
    m_names.clear();
    m_links.clear();
}

const ReportDataset* ReportData::dataset(const QString& name) const
{
    const auto it = m_sets.constFind(name.toLower());
    // The pointer points into the hash, so a later bind or clear can invalidate it.
    return it == m_sets.constEnd() ? nullptr : &*it;
}

QStringList ReportData::names() const
{
    QStringList n = m_names.values();
    n.sort();
    return n;
}

const ReportData::Link* ReportData::linkOf(const QString& detail) const
{
    const auto it = m_links.constFind(detail.toLower());
    return it == m_links.constEnd() ? nullptr : &*it;
}
