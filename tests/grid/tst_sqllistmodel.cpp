#include "grid/SqlListModel.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

class TestSqlListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void largeResultIsReadByWindowsWithSumsOverAll();
    void windowsFollowTheSortedOrderEverywhere();
    void indexedSortWindowsFollowTheWholeOrder_data();
    void indexedSortWindowsFollowTheWholeOrder();
    void sortingKeepsTheFooter();
    void sortingRunsInTheDatabase_data();
    void sortingRunsInTheDatabase();
    void boundValuesFilter();
    void designedOrderIsKept_data();
    void designedOrderIsKept();
    void rowOfKeyInTheShownOrder_data();
    void rowOfKeyInTheShownOrder();
};

namespace {
// n persons with mzlj = i cents and names cycling through three values
void fillPersons(int n)
{
    Transaction t;
    QSqlQuery q(Database::connection());
    q.prepare(QStringLiteral("insert into grxx (dwid, xm, mzlj) values (?, ?, ?)"));
    const QStringList names{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙")};
    for (int i = 1; i <= n; ++i) {
        q.addBindValue(i % 7);
        q.addBindValue(names.at(i % 3));
        q.addBindValue(qlonglong(i));
        QVERIFY(q.exec());
    }
    t.commit();
}

const QList<GridColumn> Columns{GridColumn::integer("idbh", "编号"), GridColumn::text("xm", "姓名"),
                                GridColumn::money("mzlj", "门诊报销累计", true)};
// The same columns, each ordered by an index ending in the key (grxx_mzlj made by the test).
const QList<GridColumn> IndexedColumns{
    GridColumn::integer("idbh", "编号").withSortIndex(),
    GridColumn::text("xm", "姓名").withSortIndex(),
    GridColumn::money("mzlj", "门诊报销累计", true).withSortIndex()};

// The list model with another bound for a result read off the index that orders it.
class WalkingModel : public SqlListModel
{
public:
    explicit WalkingModel(int walkRows) { setWalkRows(walkRows); }
};
} // namespace

void TestSqlListModel::largeResultIsReadByWindowsWithSumsOverAll()
{
    QUENLO_INSTALLED_DB(db);
    const int n = 100000;
    fillPersons(n);
    SqlListModel model;
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx"), {}, Columns,
                   QStringLiteral("idbh"));
    QCOMPARE(model.totalRows(), n);
    // every row is there for the view; nothing is read before it is asked for
    QCOMPARE(model.rowCount(), n);
    QCOMPARE(model.rowsHeld(), 0);
    // sum of 1..n cents, exact
    QCOMPARE(model.footerSum(2).toLongLong(), qlonglong(n) * (n + 1) / 2);
    QCOMPARE(model.displayText(2, model.footerSum(2)), QStringLiteral("50000500.00"));
    QCOMPARE(model.data(model.index(SqlListModel::PageSize, 2), Qt::DisplayRole).toString(),
             QStringLiteral("2.57"));
    // Ctrl+End and Ctrl+Home: only the windows shown are read
    QCOMPARE(model.data(model.index(n - 1, 2), Qt::DisplayRole).toString(),
             QStringLiteral("1000.00"));
    QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("0.01"));
    QVERIFY(model.rowsHeld() <= 3 * SqlListModel::PageSize);
    // scrolling through the whole list keeps memory flat
    for (int r = 0; r < n; r += 97)
        QCOMPARE(model.value(r, QStringLiteral("mzlj")).toLongLong(), qlonglong(r + 1));
    QVERIFY(model.rowsHeld() <= SqlListModel::CachedWindows * SqlListModel::PageSize);
}

void TestSqlListModel::windowsFollowTheSortedOrderEverywhere()
{
    // Rows read by windows from either end, sorted by a column with ties and NULLs, come in
    // exactly the order of the whole sorted query (what export and print read).
    QUENLO_INSTALLED_DB(db);
    const int n = 3 * SqlListModel::PageSize + 17;
    fillPersons(n);
    RunScratchSql(QStringLiteral("update grxx set mzlj = null where idbh % 11 = 0"));
    RunScratchSql(QStringLiteral("update grxx set mzlj = 5 where idbh % 13 = 0"));
    SqlListModel model;
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx"), {}, Columns,
                   QStringLiteral("idbh"));
    for (int column : {1, 2})
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.sort(column, order);
            QList<qlonglong> whole;
            model.forEachRow([&whole](const QVariantList& row) {
                whole << row.at(0).toLongLong();
                return true;
            });
            QCOMPARE(whole.size(), n);
            // from the end backwards (Ctrl+End, then PageUp), then forwards
            for (int r = n - 1; r >= 0; --r)
                QCOMPARE(model.value(r, QStringLiteral("idbh")).toLongLong(), whole.at(r));
            model.sort(column, order);
            for (int r = 0; r < n; ++r)
                QCOMPARE(model.value(r, QStringLiteral("idbh")).toLongLong(), whole.at(r));
        }
}

void TestSqlListModel::indexedSortWindowsFollowTheWholeOrder_data()
{
    QTest::addColumn<int>("column"); // sorted by this column, -1 not sorted (the key order)
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("walkRows"); // results of more rows are read off the index
    const int asc = Qt::AscendingOrder;
    const int desc = Qt::DescendingOrder;
    const int small = SqlListModel::WalkRows;
    QTest::newRow("amount ascending") << 2 << asc << small;
    QTest::newRow("amount descending") << 2 << desc << small;
    QTest::newRow("amount ascending, off the index") << 2 << asc << 0;
    QTest::newRow("amount descending, off the index") << 2 << desc << 0;
    QTest::newRow("name ascending, off the index") << 1 << asc << 0;
    QTest::newRow("name descending, off the index") << 1 << desc << 0;
    QTest::newRow("number descending, off the index") << 0 << desc << 0;
    QTest::newRow("key order, off the index") << -1 << asc << 0;
}

void TestSqlListModel::indexedSortWindowsFollowTheWholeOrder()
{
    // Sorted by a column an index orders, every window (from either end, from a jump into the
    // middle, and scrolling on from those both ways) holds exactly the rows the whole sorted
    // query gives there: ties by the key in the sort's direction, NULLs where the database
    // puts them.
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(int, walkRows);
    QUENLO_INSTALLED_DB(db);
    const int n = 3 * SqlListModel::PageSize + 17;
    fillPersons(n);
    RunScratchSql(QStringLiteral("update grxx set mzlj = null where idbh % 11 = 0"));
    RunScratchSql(QStringLiteral("update grxx set mzlj = 5 where idbh % 13 = 0"));
    RunScratchSql(QStringLiteral("create index grxx_mzlj on grxx (mzlj, idbh)"));
    const QString direction =
        order == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
    const QString field = IndexedColumns.at(std::max(column, 0)).field;
    QList<qlonglong> whole;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh from grxx order by ") + field +
                               direction + QStringLiteral(", idbh") + direction);
    while (q.next())
        whole << q.value(0).toLongLong();
    QCOMPARE(whole.size(), n);

    WalkingModel model(walkRows);
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx"), {}, IndexedColumns,
                   QStringLiteral("idbh"));
    const auto fresh = [&] { // the same order again, no window held
        if (column >= 0)
            model.sort(column, Qt::SortOrder(order));
        else
            model.clearSort();
    };
    const auto idbh = [&model](int row) {
        return model.value(row, QStringLiteral("idbh")).toLongLong();
    };
    fresh();
    for (int r = 0; r < n; ++r)
        QCOMPARE(idbh(r), whole.at(r));
    fresh();
    for (int r = n - 1; r >= 0; --r)
        QCOMPARE(idbh(r), whole.at(r));
    fresh();
    const int middle = n / 2;
    for (int r = middle; r < n; ++r)
        QCOMPARE(idbh(r), whole.at(r));
    for (int r = middle; r >= 0; --r)
        QCOMPARE(idbh(r), whole.at(r));
}

void TestSqlListModel::sortingKeepsTheFooter()
{
    // The count and sums do not depend on the order: sorting keeps them and does not count
    // again (a row added behind the list's back shows in them only after a refresh).
    QUENLO_INSTALLED_DB(db);
    fillPersons(30);
    SqlListModel model;
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx"), {}, IndexedColumns,
                   QStringLiteral("idbh"));
    QCOMPARE(model.totalRows(), 30);
    QCOMPARE(model.footerSum(2).toLongLong(), 465);
    RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, mzlj) values (1, '丁', 1000)"));
    for (int column : {0, 1, 2})
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            model.sort(column, order);
            QCOMPARE(model.totalRows(), 30);
            QCOMPARE(model.footerSum(2).toLongLong(), 465);
        }
    model.clearSort();
    QCOMPARE(model.totalRows(), 30);
    model.refresh();
    QCOMPARE(model.totalRows(), 31);
    QCOMPARE(model.footerSum(2).toLongLong(), 1465);
}

void TestSqlListModel::sortingRunsInTheDatabase_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("amount descending") << 2 << int(Qt::DescendingOrder) << "6.00"
                                       << "0.01";
    QTest::newRow("number ascending") << 0 << int(Qt::AscendingOrder) << "1"
                                      << "600";
}

void TestSqlListModel::sortingRunsInTheDatabase()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QUENLO_INSTALLED_DB(db);
    fillPersons(600);
    SqlListModel model;
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx"), {}, Columns);
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(model.rowCount(), 600);
    QCOMPARE(model.data(model.index(0, column), Qt::DisplayRole).toString(), first);
    QCOMPARE(model.data(model.index(599, column), Qt::DisplayRole).toString(), last);
    // pages neither repeat nor skip rows
    QSet<qlonglong> seen;
    for (int r = 0; r < 600; ++r)
        seen.insert(model.value(r, QStringLiteral("idbh")).toLongLong());
    QCOMPARE(seen.size(), 600);
}

void TestSqlListModel::boundValuesFilter()
{
    QUENLO_INSTALLED_DB(db);
    fillPersons(30);
    SqlListModel model;
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx where xm = ?"),
                   {QStringLiteral("甲")}, Columns);
    QCOMPARE(model.totalRows(), 10);
    model.setQuery(QStringLiteral("select idbh, xm, mzlj from grxx where xm like ?"),
                   {QStringLiteral("%'%")}, Columns);
    QCOMPARE(model.totalRows(), 0);
    QCOMPARE(model.footerSum(2).isNull(), true);
}

void TestSqlListModel::designedOrderIsKept_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("column");       // sorted by the title of this column, -1 not sorted
    QTest::addColumn<QString>("expected"); // the same rows in the order the list must show
    const QString newest = QStringLiteral("select idbh, xm, mzlj from grxx order by idbh desc");
    QTest::newRow("newest first") << newest << -1
                                  << QStringLiteral("select idbh from grxx order by idbh desc");
    QTest::newRow("qualified columns, two terms")
        << QStringLiteral("select a.idbh, a.xm, a.mzlj from grxx a order by a.xm DESC, a.idbh")
        << -1 << QStringLiteral("select idbh from grxx order by xm desc, idbh");
    QTest::newRow("sorted: ties in the designed order")
        << newest << 1 << QStringLiteral("select idbh from grxx order by xm, idbh desc");
}

void TestSqlListModel::designedOrderIsKept()
{
    QFETCH(QString, sql);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QUENLO_INSTALLED_DB(db);
    const int n = 2 * SqlListModel::PageSize + 5;
    fillPersons(n);
    QList<qlonglong> wanted;
    QSqlQuery q = OpenQuerySql(expected);
    while (q.next())
        wanted << q.value(0).toLongLong();
    SqlListModel model;
    model.setQuery(sql, {}, Columns, QStringLiteral("idbh"));
    if (column >= 0)
        model.sort(column, Qt::AscendingOrder);
    QCOMPARE(model.totalRows(), n);
    // window by window from the start, then from the end backwards, then the whole result
    for (int r = 0; r < n; ++r)
        QCOMPARE(model.value(r, QStringLiteral("idbh")).toLongLong(), wanted.at(r));
    model.refresh();
    for (int r = n - 1; r >= 0; --r)
        QCOMPARE(model.value(r, QStringLiteral("idbh")).toLongLong(), wanted.at(r));
    QList<qlonglong> whole;
    model.forEachRow([&whole](const QVariantList& row) {
        whole << row.at(0).toLongLong();
        return true;
    });
    QCOMPARE(whole, wanted);
}

void TestSqlListModel::rowOfKeyInTheShownOrder_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("column"); // sorted by this column, -1 not sorted
    QTest::addColumn<int>("order");
    const QString plain = QStringLiteral("select idbh, xm, mzlj from grxx where dwid = ?");
    QTest::newRow("key order") << plain << -1 << int(Qt::AscendingOrder);
    QTest::newRow("sorted by name") << plain << 1 << int(Qt::AscendingOrder);
    QTest::newRow("sorted by amount, descending") << plain << 2 << int(Qt::DescendingOrder);
    QTest::newRow("designed order")
        << plain + QStringLiteral(" order by xm desc") << -1 << int(Qt::AscendingOrder);
}

void TestSqlListModel::rowOfKeyInTheShownOrder()
{
    QFETCH(QString, sql);
    QFETCH(int, column);
    QFETCH(int, order);
    QUENLO_INSTALLED_DB(db);
    fillPersons(3 * SqlListModel::PageSize);
    SqlListModel model;
    model.setQuery(sql, {3}, Columns, QStringLiteral("idbh"));
    if (column >= 0)
        model.sort(column, Qt::SortOrder(order));
    for (int r = 0; r < model.totalRows(); r += 7) {
        const QVariant key = model.value(r, QStringLiteral("idbh"));
        QCOMPARE(model.rowOfKey(key), r);
    }
    // a person of another unit, and no person at all
    QCOMPARE(model.rowOfKey(1), -1);
    QCOMPARE(model.rowOfKey(-5), -1);
}

QTEST_GUILESS_MAIN(TestSqlListModel)
#include "tst_sqllistmodel.moc"
