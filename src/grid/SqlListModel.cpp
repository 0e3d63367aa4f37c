#include "grid/SqlListModel.h"

#include "base/Money.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace {
GridColumn make(const char* f, const char* t, GridColumn::Kind kind, int w)
{
    GridColumn c;
    c.field = QString::fromLatin1(f);
    c.title = QString::fromUtf8(t);
    c.kind = kind;
    c.width = w;
    return c;
}

bool isIdentifier(const QString& text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(text).hasMatch();
}

// The field an order term sorts by ("a.bh desc" → "bh").
QString termField(const QString& term)
{
    const QString first = term.trimmed().section(QLatin1Char(' '), 0, 0);
    return first.section(QLatin1Char('.'), -1);
}

// Splits an order clause of plain columns off the end of a statement: the statement without it
// and its terms, each column without its table prefix (the list reads the statement as a
// subquery, where only the bare names are known).
QPair<QString, QStringList> splitDesignedOrder(const QString& sql)
{
    static const QRegularExpression trailingOrder(
        QStringLiteral("\\s+order\\s+by\\s+(%1(?:\\s*,\\s*%1)*)\\s*$")
            .arg(QStringLiteral("[A-Za-z_][A-Za-z0-9_.]*(?:\\s+(?:asc|desc))?")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = trailingOrder.match(sql);
    if (!m.hasMatch())
        return {sql, {}};
    QStringList terms;
    for (const QString& term : m.captured(1).split(QLatin1Char(','))) {
        const QStringList words = term.simplified().split(QLatin1Char(' '));
        terms << (termField(words.first()) +
                  (words.size() > 1 ? QLatin1Char(' ') + words.last().toLower() : QString()));
    }
    return {sql.left(m.capturedStart()), terms};
}
} // namespace

GridColumn GridColumn::text(const char* f, const char* t, int w)
{
    return make(f, t, Kind::Text, w);
}

GridColumn GridColumn::integer(const char* f, const char* t, int w)
{
    return make(f, t, Kind::Integer, w);
}

GridColumn GridColumn::money(const char* f, const char* t, bool sum)
{
    GridColumn c = make(f, t, Kind::Money, 100);
    return sum ? c.withSum() : c;
}

GridColumn GridColumn::number(const char* f, const char* t, int w)
{
    return make(f, t, Kind::Float, w);
}

GridColumn GridColumn::ratio(const char* table, const char* f, const char* t, int w)
{
    GridColumn c = make(f, t, Kind::Ratio, w);
    const TableDef* def = Schema::table(QString::fromLatin1(table));
    const ColumnDef* column = def ? def->column(c.field) : nullptr;
    Q_ASSERT_X(column && column->type == ColumnType::Decimal, "GridColumn::ratio",
               "a ratio column is a decimal column of the schema");
    c.scale = column ? column->scale : 0;
    return c;
}

double GridColumn::ratioValue(const QVariant& stored) const
{
    return stored.toDouble() / std::pow(10.0, scale);
}

GridColumn GridColumn::date(const char* f, const char* t, int w)
{
    return make(f, t, Kind::Date, w);
}

GridColumn GridColumn::withSum() const
{
    GridColumn c = *this;
    c.footer = Footer::Sum;
    return c;
}

GridColumn GridColumn::withCount() const
{
    GridColumn c = *this;
    c.footer = Footer::Count;
    return c;
}

QPair<QString, QString> GridColumn::splitTitle(const QString& title)
{
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {QString(), title};
    return {title.left(bar), title.mid(bar + 1)};
}

GridColumn GridColumn::withCentredCells() const
{
    GridColumn c = *this;
    c.centred = true;
    return c;
}

GridColumn GridColumn::withFooterText(const char* text) const
{
    GridColumn c = *this;
    c.footer = Footer::Static;
    c.footerText = QString::fromUtf8(text);
    return c;
}

QString GridColumn::displayText(const QVariant& v) const
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (kind) {
    case Kind::Money:
        return Money::fromStored(v).toText();
    case Kind::Ratio:
        return QString::number(ratioValue(v), 'f', scale);
    case Kind::Float:
        return QString::number(v.toDouble(), 'g', 15);
    case Kind::Integer:
    case Kind::Text:
    case Kind::Date:
        break;
    }
    return v.toString();
}

SqlListModel::SqlListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SqlListModel::setQuery(const QString& sql, const QVariantList& values,
                            const QList<GridColumn>& columns, const QString& keyOrder)
{
    const auto [statement, designed] = splitDesignedOrder(sql);
    m_sql = statement;
    m_designedOrder = designed;
    m_values = values;
    m_columns = columns;
    m_keyOrder = keyOrder;
    m_sortColumn = -1;
    reload();
}

void SqlListModel::refresh()
{
    reload();
}

void SqlListModel::reload()
{
    beginResetModel();
    m_windows.clear();
    m_recent.clear();
    m_sortedKeys.reset();
    m_keysUnusable = false;
    m_sums.clear();
    m_total = 0;
    if (!m_sql.isEmpty()) {
        try {
            // Count and sums over the whole result, in one statement.
            QStringList aggregates{QStringLiteral("count(*)")};
            for (const auto& c : m_columns)
                aggregates << (c.footer == GridColumn::Footer::Sum
                                   ? QStringLiteral("sum(%1)").arg(c.field)
                                   : QStringLiteral("null"));
            QSqlQuery q =
                OpenQuerySql(QStringLiteral("select ") + aggregates.join(QStringLiteral(", ")) +
                                 QStringLiteral(" from (") + m_sql + QStringLiteral(") list_all"),
                             m_values);
            if (q.next()) {
                m_total = q.value(0).toInt();
                for (int i = 0; i < m_columns.size(); ++i)
                    m_sums << q.value(i + 1);
            }
        } catch (...) {
            endResetModel();
            throw;
        }
    }
    endResetModel();
}

int SqlListModel::rowsHeld() const
{
    int n = 0;
    for (const auto& w : m_windows)
        n += int(w.size());
    return n;
}

const QVariantList* SqlListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_total)
        return nullptr;
    const int window = row / PageSize;
    auto it = m_windows.find(window);
    if (it == m_windows.end()) {
        QList<QVariantList> rows;
        try {
            rows = readWindow(window * PageSize, std::min(PageSize, m_total - window * PageSize));
        } catch (const DatabaseError&) {
            // shown empty; the next refresh reads again
        }
        if (m_recent.size() >= CachedWindows)
            m_windows.remove(m_recent.takeFirst());
        it = m_windows.insert(window, rows);
    } else {
        m_recent.removeOne(window);
    }
    m_recent << window;
    const int at = row - window * PageSize;
    return at < it->size() ? &it->at(at) : nullptr; // rows may have vanished meanwhile
}

const QList<qint64>* SqlListModel::sortedKeys() const
{
    if (m_sortColumn < 0 || m_keysUnusable || !isIdentifier(m_keyOrder))
        return nullptr;
    if (!m_sortedKeys) {
        QList<qint64> keys;
        keys.reserve(m_total);
        QSqlQuery q =
            OpenQuerySql(QStringLiteral("select ") + m_keyOrder + QStringLiteral(" from (") +
                             m_sql + QStringLiteral(") list_keys order by ") + orderClause(),
                         m_values);
        while (q.next()) {
            bool whole = false;
            keys << q.value(0).toLongLong(&whole);
            if (!whole) {
                m_keysUnusable = true;
                return nullptr;
            }
        }
        m_sortedKeys = std::move(keys);
    }
    // rows added or removed meanwhile: the positions no longer hold; read by position
    return m_sortedKeys->size() == m_total ? &*m_sortedKeys : nullptr;
}

QList<QVariantList> SqlListModel::readWindowByKeys(const QList<qint64>& keys) const
{
    QStringList marks;
    QVariantList values = m_values;
    for (qint64 k : keys) {
        marks << QStringLiteral("?");
        values << k;
    }
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select * from (") + m_sql + QStringLiteral(") list_page where ") +
            m_keyOrder + QStringLiteral(" in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
        values);
    const int keyAt = q.record().indexOf(m_keyOrder.toLower());
    QHash<qint64, QVariantList> byKey;
    QList<int> positions;
    for (const auto& c : m_columns)
        positions << q.record().indexOf(c.field.toLower());
    while (q.next()) {
        QVariantList row;
        for (int p : positions)
            row << (p >= 0 ? q.value(p) : QVariant());
        byKey.insert(q.value(keyAt).toLongLong(), row);
    }
    // in the sorted order; a row gone meanwhile ends the window there
    QList<QVariantList> rows;
    rows.reserve(keys.size());
    for (qint64 k : keys) {
        const auto it = byKey.constFind(k);
        if (it == byKey.cend())
            break;
        rows << *it;
    }
    return rows;
}

QList<QVariantList> SqlListModel::readWindow(int first, int count) const
{
    if (const QList<qint64>* keys = sortedKeys())
        return readWindowByKeys(keys->mid(first, count));
    const int window = first / PageSize;
    QString where;
    QVariantList values = m_values;
    bool backwards = false;
    int offset = 0;
    // Scrolling on from a window held: the rows after its last row (or before the first row of
    // the window after it), found by their sort values, so that the database reads only as far
    // as the window. This needs a key that breaks every tie.
    const auto before = m_windows.constFind(window - 1);
    const auto after = m_windows.constFind(window + 1);
    const QStringList terms = orderTerms();
    const bool keyset = !m_keyOrder.isEmpty() &&
                        std::all_of(terms.begin(), terms.end(), [this](const QString& term) {
                            return columnOf(termField(term)) >= 0;
                        });
    if (keyset && before != m_windows.cend() && before->size() == PageSize) {
        where = keysetCondition(before->last(), values);
    } else if (keyset && after != m_windows.cend() && !after->isEmpty()) {
        where = keysetCondition(after->first(), values, true);
        backwards = true;
    } else {
        // A jump: LIMIT/OFFSET, the back half of the list read in reverse order from its end,
        // so that the database never walks past more than half of the sorted rows.
        backwards = first + count / 2 > m_total / 2;
        offset = backwards ? m_total - first - count : first;
    }
    const QString sql = QStringLiteral("select * from (") + m_sql + QStringLiteral(") list_page") +
                        (where.isEmpty() ? QString() : QStringLiteral(" where ") + where) +
                        QStringLiteral(" order by ") +
                        (backwards ? reversedOrderClause() : orderClause()) +
                        QStringLiteral(" limit ? offset ?");
    values << count << offset;
    QSqlQuery q = OpenQuerySql(sql, values);
    QList<QVariantList> rows;
    rows.reserve(count);
    readRows(q, [&rows](const QVariantList& row) {
        rows << row;
        return true;
    });
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

QString SqlListModel::keysetCondition(const QVariantList& boundary, QVariantList& values,
                                      bool beforeIt) const
{
    // Rows after (or before) the boundary row in the shown order: for the order terms
    // t1..tn, (t1 beyond v1) or (t1 = v1 and t2 beyond v2) or ... NULLs sort as the smallest
    // values on SQLite and as the largest on PostgreSQL, and the condition follows that.
    const bool nullsLargest = Database::backend() == Backend::Postgres;
    QStringList alternatives;
    QStringList equalSoFar;
    QVariantList equalValues;
    for (const QString& term : orderTerms()) {
        const QStringList words = term.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString field = words.value(0);
        const int column = columnOf(field);
        if (column < 0)
            return QStringLiteral("1 = 0"); // a key the columns do not hold: not used here
        const QVariant v = boundary.value(column);
        bool ascending = words.size() < 2 ||
                         words.last().compare(QLatin1String("desc"), Qt::CaseInsensitive) != 0;
        if (beforeIt)
            ascending = !ascending;
        const bool nullsLast = ascending == nullsLargest;
        QString beyond;
        QVariantList beyondValues;
        if (v.isNull()) {
            beyond = nullsLast ? QString() : field + QStringLiteral(" is not null");
        } else {
            beyond = field + (ascending ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
            beyondValues << v;
            if (nullsLast)
                beyond = QStringLiteral("(") + beyond + QStringLiteral(" or ") + field +
                         QStringLiteral(" is null)");
        }
        if (!beyond.isEmpty()) {
            QStringList parts = equalSoFar;
            parts << beyond;
            alternatives << QStringLiteral("(") + parts.join(QStringLiteral(" and ")) +
                                QStringLiteral(")");
            values << equalValues << beyondValues;
        }
        if (v.isNull()) {
            equalSoFar << field + QStringLiteral(" is null");
        } else {
            equalSoFar << field + QStringLiteral(" = ?");
            equalValues << v;
        }
    }
    return alternatives.isEmpty()
               ? QStringLiteral("1 = 0")
               : QStringLiteral("(") + alternatives.join(QStringLiteral(" or ")) +
                     QStringLiteral(")");
}

QStringList SqlListModel::orderTerms() const
{
    // A total order, so that windows neither repeat nor skip rows: the sorted column first,
    // then the designed order, then the key (or every other column) to break ties. A field
    // already ordered by is not repeated.
    QStringList order;
    QStringList fields;
    auto add = [&](const QString& term) {
        const QString field = termField(term);
        if (fields.contains(field, Qt::CaseInsensitive))
            return;
        fields << field;
        order << term.trimmed();
    };
    if (m_sortColumn >= 0)
        add(m_columns.at(m_sortColumn).field +
            (m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc")));
    for (const QString& term : m_designedOrder)
        add(term);
    if (!m_keyOrder.isEmpty()) {
        for (const QString& term : m_keyOrder.split(QLatin1Char(',')))
            add(term);
    } else {
        for (const GridColumn& c : m_columns)
            add(c.field);
    }
    return order;
}

QString SqlListModel::orderClause() const
{
    return orderTerms().join(QStringLiteral(", "));
}

QString SqlListModel::reversedOrderClause() const
{
    // Each direction turned round; NULLs follow, as both databases place them by direction.
    QStringList reversed;
    for (const QString& term : orderTerms()) {
        QStringList words = term.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString last = words.size() > 1 ? words.last().toLower() : QString();
        if (last == QLatin1String("desc") || last == QLatin1String("asc"))
            words.removeLast();
        words << (last == QLatin1String("desc") ? QStringLiteral("asc") : QStringLiteral("desc"));
        reversed << words.join(QLatin1Char(' '));
    }
    return reversed.join(QStringLiteral(", "));
}

void SqlListModel::forEachRow(const std::function<bool(const QVariantList& row)>& f) const
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select * from (") + m_sql +
                                   QStringLiteral(") list_all order by ") + orderClause(),
                               m_values);
    readRows(q, f);
}

void SqlListModel::readRows(QSqlQuery& q,
                            const std::function<bool(const QVariantList& row)>& f) const
{
    // the columns' fields, found once by name in the result
    QList<int> positions;
    for (const auto& c : m_columns)
        positions << q.record().indexOf(c.field.toLower());
    QVariantList row;
    while (q.next()) {
        row.clear();
        for (int p : positions)
            row << (p >= 0 ? q.value(p) : QVariant());
        if (!f(row))
            return;
    }
}

int SqlListModel::columnOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int SqlListModel::rowOfKey(const QVariant& key) const
{
    if (m_sql.isEmpty() || !isIdentifier(m_keyOrder))
        return -1;
    // its number in the shown order, counted by the database over the whole result
    QVariantList values = m_values;
    values << key;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select list_position from (select ") + m_keyOrder +
                                   QStringLiteral(", row_number() over (order by ") +
                                   orderClause() + QStringLiteral(") as list_position from (") +
                                   m_sql + QStringLiteral(") list_all) list_rows where ") +
                                   m_keyOrder + QStringLiteral(" = ?"),
                               values);
    return q.next() ? q.value(0).toInt() - 1 : -1;
}

QVariant SqlListModel::value(int row, const QString& field) const
{
    const int c = columnOf(field);
    const QVariantList* r = c < 0 ? nullptr : rowAt(row);
    return r ? r->value(c) : QVariant();
}

QString SqlListModel::displayText(int column, const QVariant& v) const
{
    return m_columns.at(column).displayText(v);
}

int SqlListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_total;
}

int SqlListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SqlListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_total)
        return {};
    if (role != Qt::DisplayRole && role != ValueRole && role != Qt::TextAlignmentRole)
        return {};
    const QVariantList* row = role == Qt::TextAlignmentRole ? nullptr : rowAt(index.row());
    const QVariant v = row ? row->value(index.column()) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.column(), v);
    case ValueRole:
        return v;
    case Qt::TextAlignmentRole:
        if (m_columns.at(index.column()).centred)
            return QVariant(Qt::AlignCenter);
        return !m_columns.at(index.column()).isNumeric()
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SqlListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).title;
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

void SqlListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    reload();
}

void SqlListModel::clearSort()
{
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    reload();
}
