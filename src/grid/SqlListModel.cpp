#include "grid/SqlListModel.h"

#include "base/Money.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <limits>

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

GridColumn GridColumn::withSortIndex() const
{
    GridColumn c = *this;
    c.sortIndexed = true;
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
                            const QList<GridColumn>& columns, const QString& keyOrder,
                            const ListTotals& totals)
{
    m_totals = totals;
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
    clearWindows();
    m_sums.clear();
    m_total = 0;
    if (!m_sql.isEmpty()) {
        try {
            // The figures kept for the list when they cover every sum of its footer, else the
            // count and sums over the whole result, in one statement.
            const bool kept =
                !m_totals.isEmpty() &&
                std::all_of(m_columns.begin(), m_columns.end(), [this](const GridColumn& c) {
                    return c.footer != GridColumn::Footer::Sum ||
                           m_totals.fields.contains(c.field, Qt::CaseInsensitive);
                });
            if (kept) {
                QSqlQuery q = OpenQuerySql(m_totals.sql, m_totals.values);
                if (q.next()) {
                    m_total = q.value(0).toInt();
                    for (const auto& c : m_columns)
                        m_sums << (c.footer == GridColumn::Footer::Sum
                                       ? q.value(1 + int(m_totals.fields.indexOf(c.field)))
                                       : QVariant());
                }
            } else {
                QStringList aggregates{QStringLiteral("count(*)")};
                for (const auto& c : m_columns)
                    aggregates << (c.footer == GridColumn::Footer::Sum
                                       ? QStringLiteral("sum(%1)").arg(c.field)
                                       : QStringLiteral("null"));
                QSqlQuery q = OpenQuerySql(QStringLiteral("select ") +
                                               aggregates.join(QStringLiteral(", ")) +
                                               QStringLiteral(" from (") + m_sql +
                                               QStringLiteral(") list_all"),
                                           m_values);
                if (q.next()) {
                    m_total = q.value(0).toInt();
                    for (int i = 0; i < m_columns.size(); ++i)
                        m_sums << q.value(i + 1);
                }
            }
        } catch (...) {
            endResetModel();
            throw;
        }
    }
    endResetModel();
}

void SqlListModel::clearWindows()
{
    m_windows.clear();
    m_recent.clear();
    m_sortedKeys.reset();
    m_keysUnusable = false;
    m_nullRows.reset();
}

void SqlListModel::reorder()
{
    beginResetModel();
    clearWindows();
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

const QVariantList* SqlListModel::heldRow(int row) const
{
    const auto it = m_windows.constFind(row / PageSize);
    if (it == m_windows.cend())
        return nullptr;
    const int at = row % PageSize;
    return at < it->size() ? &it->at(at) : nullptr;
}

const QList<qint64>* SqlListModel::sortedKeys() const
{
    if (m_sortColumn < 0 || m_columns.at(m_sortColumn).sortIndexed || m_keysUnusable ||
        !isIdentifier(m_keyOrder))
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
    QList<QVariantList> rows;
    rows.reserve(count);
    for (const WindowRead& read : windowReads(first, count)) {
        QSqlQuery q = OpenQuerySql(read.sql, read.values);
        QList<QVariantList> part;
        readRows(q, [&part](const QVariantList& row) {
            part << row;
            return true;
        });
        if (read.backwards)
            std::reverse(part.begin(), part.end());
        rows << part;
    }
    return rows;
}

QString SqlListModel::indexedOrderField() const
{
    const QString key = termField(m_keyOrder.section(QLatin1Char(','), 0, 0));
    if (key.isEmpty())
        return {};
    if (m_sortColumn >= 0)
        return m_columns.at(m_sortColumn).sortIndexed ? m_columns.at(m_sortColumn).field
                                                      : QString();
    // not sorted: the key's index (the table's own key) orders it when nothing comes before it
    return termField(orderTerms().value(0)).compare(key, Qt::CaseInsensitive) == 0 ? key
                                                                                   : QString();
}

bool SqlListModel::walksIndex() const
{
    return m_total > m_walkRows && !indexedOrderField().isEmpty();
}

int SqlListModel::nullRows() const
{
    if (!m_nullRows)
        m_nullRows = QueryScalar(QStringLiteral("select count(*) from (") + m_sql +
                                     QStringLiteral(") list_nulls where ") +
                                     m_columns.at(m_sortColumn).field + QStringLiteral(" is null"),
                                 m_values)
                         .toInt();
    return *m_nullRows;
}

QList<SqlListModel::Run> SqlListModel::runs() const
{
    // A key is never NULL; the sorted column's NULLs are read apart, off the same index by
    // equality, so that a range on the column may lead the walk over the others.
    if (!walksIndex() || m_sortColumn < 0)
        return {{QString(), m_total, false}};
    const QString field = m_columns.at(m_sortColumn).field;
    const int nulls = std::min(nullRows(), m_total);
    const Run values{field + QStringLiteral(" is not null"), m_total - nulls, false};
    const Run empty{field + QStringLiteral(" is null"), nulls, true};
    // NULLs sort as the smallest values on SQLite and as the largest on PostgreSQL
    const bool nullsFirst =
        (m_sortOrder == Qt::AscendingOrder) != (Database::backend() == Backend::Postgres);
    return nullsFirst ? QList<Run>{empty, values} : QList<Run>{values, empty};
}

QList<SqlListModel::WindowRead> SqlListModel::windowReads(int first, int count) const
{
    QList<WindowRead> reads;
    int start = 0;
    for (const Run& run : runs()) {
        const int from = std::max(first, start);
        const int to = std::min(first + count, start + run.size);
        if (from < to)
            reads << runRead(run, start, from, to);
        start += run.size;
    }
    return reads;
}

namespace {
// A range on an index's leading field. SQLite without STAT4 statistics guesses the rows of a
// range on any column alike, and so sorts the rows a filter's index finds rather than walk the
// order's index past rows the filter drops, however many rows the filter keeps; the list knows
// better (its result is large), and says so by the range's likelihood. PostgreSQL plans by its
// own statistics.
QString indexRange(const QString& field, const char* comparison)
{
    const QString range =
        field + QLatin1Char(' ') + QLatin1String(comparison) + QStringLiteral(" ?");
    return Database::backend() == Backend::Sqlite
               ? QStringLiteral("likelihood(") + range + QStringLiteral(", 0.01)")
               : range;
}

// The smallest value a column of the kind holds, for a range that keeps every value.
QVariant lowest(GridColumn::Kind kind)
{
    switch (kind) {
    case GridColumn::Kind::Text:
    case GridColumn::Kind::Date:
        return QStringLiteral("");
    case GridColumn::Kind::Float:
        return -std::numeric_limits<double>::infinity();
    case GridColumn::Kind::Integer:
    case GridColumn::Kind::Money:
    case GridColumn::Kind::Ratio:
        break;
    }
    return std::numeric_limits<qint64>::min();
}
} // namespace

QString SqlListModel::walkHint(QVariantList& values) const
{
    if (Database::backend() != Backend::Sqlite)
        return {};
    const QString field = indexedOrderField();
    const int column = columnOf(field);
    values << lowest(column >= 0 ? m_columns.at(column).kind : GridColumn::Kind::Integer);
    return indexRange(field, ">=");
}

std::optional<QVariantList> SqlListModel::orderValuesAt(const Run& run, int offset,
                                                        bool backwards) const
{
    QStringList fields;
    for (const QString& term : orderTerms())
        fields << termField(term);
    QStringList where;
    if (!run.where.isEmpty())
        where << run.where;
    QVariantList values = m_values;
    const QString hint = walkHint(values);
    if (!hint.isEmpty())
        where << hint;
    values << offset;
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" from (") +
            m_sql + QStringLiteral(") list_page") +
            (where.isEmpty() ? QString()
                             : QStringLiteral(" where ") + where.join(QStringLiteral(" and "))) +
            QStringLiteral(" order by ") + (backwards ? reversedOrderClause() : orderClause()) +
            QStringLiteral(" limit 1 offset ?"),
        values);
    if (!q.next())
        return std::nullopt;
    QVariantList row(m_columns.size());
    for (int i = 0; i < fields.size(); ++i)
        row[columnOf(fields.at(i))] = q.value(i);
    return row;
}

SqlListModel::WindowRead SqlListModel::runRead(const Run& run, int start, int from, int to) const
{
    const int count = to - from;
    WindowRead read;
    QStringList where;
    if (!run.where.isEmpty())
        where << run.where;
    QVariantList values = m_values;
    int offset = 0;
    const bool walk = walksIndex() && !run.nulls;
    // Scrolling on from a row held just before the rows (or just after them) in the same run:
    // the rows beyond it, found by their sort values, so that the database reads only as far
    // as the window. This needs a key that breaks every tie.
    const QVariantList* before = from > start ? heldRow(from - 1) : nullptr;
    const QVariantList* after = to < start + run.size ? heldRow(to) : nullptr;
    const QStringList terms = orderTerms();
    const bool keyset = !m_keyOrder.isEmpty() &&
                        std::all_of(terms.begin(), terms.end(), [this](const QString& term) {
                            return columnOf(termField(term)) >= 0;
                        });
    std::optional<QVariantList> boundary; // the row the window follows in the reading order
    if (keyset && (before || after)) {
        read.backwards = !before;
        boundary = before ? *before : *after;
    } else {
        // A jump: LIMIT/OFFSET, the back half of the run read in reverse order from its end,
        // so that the database never walks past more than half of the sorted rows.
        const int at = from - start;
        read.backwards = at + count / 2 > run.size / 2;
        offset = read.backwards ? run.size - at - count : at;
        // Off an index, the walk to the window reads only the sort values of the rows it
        // passes (the index alone when the filter needs nothing else) up to the row the window
        // follows; the window is then read from there.
        if (walk && keyset && offset > 0) {
            boundary = orderValuesAt(run, offset - 1, read.backwards);
            if (boundary)
                offset = 0;
        }
    }
    if (boundary) {
        where << keysetCondition(*boundary, values, read.backwards, walk);
    } else if (walk) {
        const QString hint = walkHint(values);
        if (!hint.isEmpty())
            where << hint;
    }
    read.sql = QStringLiteral("select * from (") + m_sql + QStringLiteral(") list_page") +
               (where.isEmpty() ? QString()
                                : QStringLiteral(" where ") + where.join(QStringLiteral(" and "))) +
               QStringLiteral(" order by ") +
               (read.backwards ? reversedOrderClause() : orderClause()) +
               QStringLiteral(" limit ? offset ?");
    values << count << offset;
    read.values = values;
    return read;
}

QString SqlListModel::keysetCondition(const QVariantList& boundary, QVariantList& values,
                                      bool beforeIt, bool seek) const
{
    // Rows after (or before) the boundary row in the shown order: for the order terms
    // t1..tn, (t1 beyond v1) or (t1 = v1 and t2 beyond v2) or ... NULLs sort as the smallest
    // values on SQLite and as the largest on PostgreSQL, and the condition follows that.
    const bool nullsLargest = Database::backend() == Backend::Postgres;
    QStringList alternatives;
    QStringList equalSoFar;
    QVariantList equalValues;
    QString start; // seek: the range on the first field that starts the walk at the boundary
    const qsizetype startAt = values.size();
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
        if (seek && equalSoFar.isEmpty() && !v.isNull()) {
            start = indexRange(field, ascending ? ">=" : "<=");
            values.insert(startAt, v);
        }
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
    if (alternatives.isEmpty())
        return QStringLiteral("1 = 0");
    return (start.isEmpty() ? QString() : start + QStringLiteral(" and ")) + QStringLiteral("(") +
           alternatives.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

QStringList SqlListModel::orderTerms() const
{
    // A total order, so that windows neither repeat nor skip rows: the sorted column first,
    // then the designed order, then the key (or every other column) to break ties; a column an
    // index orders is followed by the key alone. A field already ordered by is not repeated.
    QStringList order;
    QStringList fields;
    auto add = [&](const QString& term) {
        const QString field = termField(term);
        if (fields.contains(field, Qt::CaseInsensitive))
            return;
        fields << field;
        order << term.trimmed();
    };
    if (m_sortColumn >= 0) {
        const GridColumn& sorted = m_columns.at(m_sortColumn);
        const QString direction =
            m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
        add(sorted.field + direction);
        // The index (column, key) gives the column's ties in key order, in the column's
        // direction whichever way it is walked.
        if (sorted.sortIndexed && !m_keyOrder.isEmpty()) {
            for (const QString& term : m_keyOrder.split(QLatin1Char(',')))
                add(termField(term) + direction);
            return order;
        }
    }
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
    return reversedOrder(orderClause());
}

QString SqlListModel::reversedOrder(const QString& clause)
{
    // Each direction turned round; NULLs follow, as both databases place them by direction.
    QStringList reversed;
    for (const QString& term : clause.split(QLatin1Char(','))) {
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
    reorder();
}

void SqlListModel::clearSort()
{
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    reorder();
}
