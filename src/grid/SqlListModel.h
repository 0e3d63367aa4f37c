#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class QSqlQuery;

// One column of a list: the field it shows (a fixed identifier from code), its title and how
// its values are shown.
struct GridColumn
{
    enum class Kind
    {
        Text,
        Integer,
        Money,
        Ratio,
        Float,
        Date // stored as text "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss"
    };
    // What the footer row shows under the column, computed over the whole result.
    enum class Footer
    {
        None,
        Sum,
        Count,
        Static
    };
    QString field;
    QString title;
    Kind kind = Kind::Text;
    int width = 90;
    Footer footer = Footer::None;
    QString footerText; // the static footer text
    int scale = 0;      // Ratio: the stored value is the ratio times 10^scale
    bool centred = false;
    // The database has an index that orders the list's rows by this column with the key
    // breaking ties ((column, key) on the table): a list sorted by it reads its windows off
    // that index instead of sorting.
    bool sortIndexed = false;

    // The value as the list shows it: money "0.00", ratios as fractions, NULL as nothing.
    QString displayText(const QVariant& value) const;
    // A ratio as the fraction it stands for.
    double ratioValue(const QVariant& stored) const;
    bool isNumeric() const { return kind != Kind::Text && kind != Kind::Date; }

    static GridColumn text(const char* field, const char* title, int width = 90);
    static GridColumn integer(const char* field, const char* title, int width = 80);
    static GridColumn money(const char* field, const char* title, bool sum = false);
    static GridColumn number(const char* field, const char* title, int width = 90);
    static GridColumn date(const char* field, const char* title, int width = 90);
    // A ratio stored as a scaled decimal; the scale is the schema's for table.field.
    static GridColumn ratio(const char* table, const char* field, const char* title,
                            int width = 90);
    // The same column with a footer: a sum, the row count, or a static text.
    GridColumn withSum() const;
    GridColumn withCount() const;
    GridColumn withFooterText(const char* text) const;
    // The same column with its cells centred (numbers are right-aligned, texts left otherwise).
    GridColumn withCentredCells() const;
    // The same column marked as ordered by an index (sortIndexed).
    GridColumn withSortIndex() const;
    // A title of two levels: "门诊费用|医疗费用累计" → {"门诊费用", "医疗费用累计"}; a title
    // without a bar has no group.
    static QPair<QString, QString> splitTitle(const QString& title);
};

// A list's footer read from figures the database keeps instead of from the whole result: a
// statement returning the row count and then the sum of each of `fields`, in that order. A
// footer that sums a column not among the fields reads the result as usual.
struct ListTotals
{
    QString sql;
    QVariantList values;
    QStringList fields;
    bool isEmpty() const { return sql.isEmpty(); }
};

// A list bound to a query. The model has as many rows as the result; a row is read when the
// view asks for it, with the window of PageSize rows around it: scrolling on from a window held
// reads the rows beyond its boundary row by their sort values (keyset), a jump reads by
// LIMIT/OFFSET (the back half in reverse order from the end, so that the end of a list is as
// quick as its start), and only the last CachedWindows windows are kept, so memory stays flat
// however far the list is scrolled. A list sorted by a column that an index orders
// (GridColumn::sortIndexed) is ordered by that column and then the key in the same direction,
// so that the index walked forwards or backwards gives every window without a sort; a list
// sorted by another column and ordered by a key reads its keys once in the sorted order and
// then each window by its keys, so that no window makes the database sort the whole result
// again. A result of more than WalkRows rows in an order an index gives is read off that index
// rather than sorted for each window: the rows whose sorted column is NULL apart from the
// others, a jump into the middle by reading only the sort values of the rows it passes, and
// every statement tells SQLite, which cannot estimate a range without STAT4 statistics, that
// walking the index is cheap. The footer's count and sums are computed by the database over the
// whole result; sorting keeps them, as they do not depend on the order.
class SqlListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PageSize = 256;
    static constexpr int CachedWindows = 8;
    // Results of more rows than this are read off the index that gives their order (see above):
    // sorting them again for each window would cost more than walking the index, whose walk
    // passes at most half the table.
    static constexpr int WalkRows = 20000;
    // The raw value of a cell, for sorting and for screens reading the current row.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit SqlListModel(QObject* parent = nullptr);

    // `sql` selects at least the columns' fields. An order clause at its end ("… order by bh
    // desc", plain columns each with an optional direction) is the list's designed order: the
    // unsorted list is shown in it, and it breaks ties of a sorted one before the key does.
    // `keyOrder` (fixed identifiers from code, e.g. the key column) orders what is left and
    // breaks the remaining ties; without it every column does. Failures throw DatabaseError
    // and leave the model empty.
    // `totals`, when given, yields the footer (see ListTotals).
    void setQuery(const QString& sql, const QVariantList& values, const QList<GridColumn>& columns,
                  const QString& keyOrder = QString(), const ListTotals& totals = {});
    void refresh();

    const QList<GridColumn>& columns() const { return m_columns; }
    // The query shown, without its designed order (orderClause() holds it), for export of the
    // whole result.
    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }
    // The order clause the rows are shown in (without "order by").
    QString orderClause() const;
    // An order clause with every direction turned round ("ylfy desc, lsh" → "ylfy asc, lsh
    // desc"): the order that reads a list from its end.
    static QString reversedOrder(const QString& clause);
    // Reads the whole result in the shown order, row by row, without keeping it; the callback
    // returns false to stop. Failures throw DatabaseError.
    void forEachRow(const std::function<bool(const QVariantList& row)>& f) const;
    // Re-titles a column (operator's layout).
    void setColumnTitle(int column, const QString& title)
    {
        m_columns[column].title = title;
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }
    // Changes a column's footer (operator's layout); the sums follow at the next refresh.
    void setColumnFooter(int column, GridColumn::Footer footer, const QString& text)
    {
        m_columns[column].footer = footer;
        m_columns[column].footerText = text;
    }
    int columnOf(const QString& field) const;
    // The position of the row whose key (a single key column given as `keyOrder`) has this
    // value, in the order shown; -1 when the result holds no such row. Failures throw
    // DatabaseError.
    int rowOfKey(const QVariant& key) const;
    QVariant value(int row, const QString& field) const;
    // Rows in the whole result, and the footer sum of a column (0 when it has none).
    int totalRows() const { return m_total; }
    // Rows held in memory now (at most CachedWindows * PageSize).
    int rowsHeld() const;
    QVariant footerSum(int column) const { return m_sums.value(column); }
    QString displayText(int column, const QVariant& value) const;

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    // Back to the designed order.
    void clearSort();

protected:
    // One statement reading rows of a window, with its values; `backwards`: the rows come in
    // reverse order.
    struct WindowRead
    {
        QString sql;
        QVariantList values;
        bool backwards = false;
    };
    // The statements that read the `count` rows from row `first` of a list read by position
    // (not one sorted by a column without an index, which reads its windows by their keys),
    // given the windows held now, in the order their rows are shown. Failures throw
    // DatabaseError.
    QList<WindowRead> windowReads(int first, int count) const;
    // Changes WalkRows for this model.
    void setWalkRows(int rows) { m_walkRows = rows; }

private:
    // The rows shown, in runs the database reads apart: where the run's rows are and how many.
    struct Run
    {
        QString where;
        int size = 0;
        bool nulls = false; // the rows whose sorted column is NULL
    };
    void reload();
    // The order changed: the windows go, the count and sums stay.
    void reorder();
    // Drops the windows held and what was read for the order shown.
    void clearWindows();
    // The field whose index gives the order shown: the sorted column's when an index orders it,
    // the key's when the list is shown in its key order; empty when there is none.
    QString indexedOrderField() const;
    bool walksIndex() const;
    QList<Run> runs() const;
    // Rows of the result whose sorted column is NULL, counted once per order.
    int nullRows() const;
    WindowRead runRead(const Run& run, int start, int from, int to) const;
    // SQLite, reading off an index: the condition (its value appended to `values`) that tells
    // it to walk the index; empty elsewhere.
    QString walkHint(QVariantList& values) const;
    // The order fields of the run's row at `offset` in the order shown (or the reverse order),
    // in a row of the columns; nothing when the run is shorter. Failures throw DatabaseError.
    std::optional<QVariantList> orderValuesAt(const Run& run, int offset, bool backwards) const;
    // The row at a position when its window is held, else nullptr.
    const QVariantList* heldRow(int row) const;
    // The row at a position, reading its window when it is not held; nullptr past the end.
    const QVariantList* rowAt(int row) const;
    QList<QVariantList> readWindow(int first, int count) const;
    // The keys of the whole result in the sorted order, read once per sort (nothing when the
    // list is not sorted, has no single key, or the key is not a whole number).
    const QList<qint64>* sortedKeys() const;
    QList<QVariantList> readWindowByKeys(const QList<qint64>& keys) const;
    // The condition (its values appended to `values`) for the rows after `boundary` in the
    // shown order, or before it. `seek`: the rows hold no NULL in the first order field, and a
    // range on it lets the database start its index walk at the boundary.
    QString keysetCondition(const QVariantList& boundary, QVariantList& values,
                            bool beforeIt = false, bool seek = false) const;
    // The order clause with every direction turned round.
    QString reversedOrderClause() const;
    QStringList orderTerms() const;
    // Each row of a result in the columns' order.
    void readRows(QSqlQuery& q, const std::function<bool(const QVariantList& row)>& f) const;

    QString m_sql;
    QVariantList m_values;
    QList<GridColumn> m_columns;
    QString m_keyOrder;
    ListTotals m_totals;
    QStringList m_designedOrder; // order terms the statement came with
    // windows held, by index, the most recently used last
    mutable QHash<int, QList<QVariantList>> m_windows;
    mutable QList<int> m_recent;
    mutable std::optional<QList<qint64>> m_sortedKeys;
    mutable bool m_keysUnusable = false;
    mutable std::optional<int> m_nullRows;
    int m_walkRows = WalkRows;
    QVariantList m_sums;
    int m_total = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
