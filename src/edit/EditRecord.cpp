/*
 * Holds one table row for an editing dialog and tracks whether it is shown, being added or being
 * changed. load() and append() replace the whole row and emit rowChanged; setValue() moves a shown
 * row into Edit before storing a field. post() runs the screen's poster and only then makes the
 * current values the new baseline, while cancel() puts back m_before.
 */
#include "edit/EditRecord.h"

#include "db/Database.h"

namespace {
// An empty text and a missing value mean the same to the operator.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Only a string can be empty here: a numeric 0 is not, so 0 versus null differs while ""
    // versus null matches.
    const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a == b;
}
} // namespace

EditRecord::EditRecord(const QString& table, QObject* parent)
    : QObject(parent), m_table(Schema::table(table))
{
    if (!m_table)
        throw DatabaseError(QStringLiteral("no table %1").arg(table));
}

int EditRecord::width(const QString& field) const
{
    const ColumnDef* c = m_table->column(field);
    // Fields the table lacks also give 0.
    return c && c->type == ColumnType::Text ? c->width : 0;
}

bool EditRecord::hasField(const QString& field) const
{
    return m_table->column(field) != nullptr;
}

bool EditRecord::isModified() const
{
    if (m_state == State::Browse)
        return false;
    // Only the table's columns are compared, so keys outside the schema never count as a change.
    for (const ColumnDef& c : m_table->columns)
        if (!sameValue(m_values.value(c.name), m_start.value(c.name)))
            return true;
    return false;
}

bool EditRecord::setValue(const QString& field, const QVariant& value)
{
    if (!hasField(field))
        return false;
    // An unchanged value returns before edit(), so it never starts editing or emits fieldChanged.
    if (sameValue(m_values.value(field), value))
        return true;
    if (m_state == State::Browse)
        edit();
    m_values.insert(field, value);
    Q_EMIT fieldChanged(field);
    return true;
}

void EditRecord::load(const QVariantMap& values)
{
    QVariantMap row;
    // Columns absent from values are stored as invalid QVariants, which sameValue treats as empty.
    for (const ColumnDef& c : m_table->columns)
        row.insert(c.name, values.value(c.name));
    m_before = row;
    m_start = row;
    setState(State::Browse);
    replaceRow(row);
}

void EditRecord::append()
{
    // A row being changed is written first when it was changed, as a data-aware set does.
    if (isEditing()) {
        if (isModified())
            post();
        else
            cancel();
    }
    // After a post this is the written row, so cancelling the insert shows it again.
    m_before = m_values;
    m_start = {}; // a new row is unchanged until a field is set
    setState(State::Insert);
    replaceRow({});
}

void EditRecord::edit()
{
    if (m_state != State::Browse)
        return;
    m_before = m_values;
    m_start = m_values;
    setState(State::Edit);
}

void EditRecord::cancel()
{
    if (m_state == State::Browse)
        return;
    setState(State::Browse);
    replaceRow(m_before);
}

void EditRecord::post()
{
    if (m_state == State::Browse)
        return;
    if (m_poster)
        m_poster(*this);
    // Not reached when the poster throws, so the baseline and state stay unchanged.
    m_before = m_values;
    m_start = m_values;
    setState(State::Browse);
}

void EditRecord::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void EditRecord::replaceRow(const QVariantMap& values)
{
    m_values = values;
    Q_EMIT rowChanged();
}
