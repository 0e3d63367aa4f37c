#include "grid/SqlListModel.h"
#include "queries/PersonQueryService.h"
#include "queries/VoucherQueryService.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The plans of the statements the list model runs for the big lists' windows, on a database
// made by the program's own schema. SQLite has no STAT4 statistics here (nor in Debian's
// build), so it plans without knowing how many rows a range holds: the lists must still walk
// the index that orders them where they are large, and use the filter's index where it finds
// few rows. PostgreSQL plans by the statistics of the real table, which a test table cannot
// stand for; there the test checks only that the indexes give the sorted order (with the other
// ways to read and sort turned off).
class TestListPlans : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowsUseTheIndexes_data();
    void windowsUseTheIndexes();
};

namespace {
// The list model with its window statements open to the test.
class PlannedList : public SqlListModel
{
public:
    explicit PlannedList(int walkRows) { setWalkRows(walkRows); }
    using SqlListModel::WindowRead;
    using SqlListModel::windowReads;
};

enum class List
{
    AllVouchers,     // 查询全部 of the general vouchers
    AllOutpatient,   // 查询全部 of the outpatient vouchers
    TenYears,        // the general query over ten years
    TenYearsOfAType, // the same, one expense type
    MonthOfAType,    // the general query over a month, one expense type
    OnePerson,       // the general query over ten years, one person's number
    Persons          // the person query, every person
};

enum class Window
{
    First,
    Last,
    Next // the one after the first, scrolling on
};
} // namespace

Q_DECLARE_METATYPE(List)
Q_DECLARE_METATYPE(Window)

namespace {

const int Vouchers = 800; // about every fourth day from 2017 on
const int Persons = 300;

void fill()
{
    Transaction t;
    QSqlQuery p(Database::connection());
    p.prepare(QStringLiteral("insert into grxx (dwid, xm) values (?, ?)"));
    const QStringList names{QStringLiteral("王丽"), QStringLiteral("李强"), QStringLiteral("张敏")};
    for (int i = 0; i < Persons; ++i) {
        p.addBindValue(1 + i % 10);
        p.addBindValue(names.at(i % names.size()));
        QVERIFY(p.exec());
    }
    for (const QString& table : {QStringLiteral("zyzz"), QStringLiteral("mzzz")}) {
        QSqlQuery v(Database::connection());
        v.prepare(QStringLiteral("insert into %1 (ybnd, grbh, dwbh, xm, ylfy, bxfy, sj, sfyjs, "
                                 "sfycx) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(table));
        for (int i = 0; i < Vouchers; ++i) {
            const QDate day = QDate(2017, 1, 1).addDays(4 * i);
            v.addBindValue(day.year());
            v.addBindValue(1 + i % Persons);
            v.addBindValue(1 + i % 10);
            v.addBindValue(names.at(i % names.size()));
            v.addBindValue(qlonglong(i * 37 % 1000));
            v.addBindValue(qlonglong(i * 11 % 700));
            v.addBindValue(day.toString(QStringLiteral("yyyy-MM-dd 10:00:00")));
            v.addBindValue(QStringLiteral("是"));
            v.addBindValue(QStringLiteral("否"));
            QVERIFY(v.exec());
        }
    }
    RunScratchSql(QStringLiteral("update zyzz set fylx = case when lsh % 2 = 0 then ? else ? end"),
                  {QStringLiteral("住院"), QStringLiteral("门诊")});
    t.commit();
}

struct Query
{
    QString sql;
    QVariantList values;
    QList<GridColumn> columns;
    QString key;
};

Query query(List list)
{
    VoucherCriteria c = VoucherQueryService::defaults();
    c.from = QDate(2017, 1, 1);
    c.to = QDate(2026, 12, 31);
    switch (list) {
    case List::AllVouchers:
    case List::AllOutpatient: {
        const VoucherKind kind =
            list == List::AllVouchers ? VoucherKind::General : VoucherKind::Outpatient;
        const auto q = VoucherQueryService::all(kind);
        return {q.sql, q.values, VoucherQueryService::columns(kind), QStringLiteral("lsh")};
    }
    case List::Persons: {
        const auto q = PersonQueryService::all();
        return {q.sql, q.values, PersonQueryService::columns(), QStringLiteral("idbh")};
    }
    case List::TenYears:
        break;
    case List::TenYearsOfAType:
        c.expenseType = QStringLiteral("住院");
        break;
    case List::MonthOfAType:
        c.from = QDate(2024, 11, 1);
        c.to = QDate(2024, 11, 30);
        c.expenseType = QStringLiteral("住院");
        break;
    case List::OnePerson:
        c.personNumber = QStringLiteral("7");
        break;
    }
    const auto q = VoucherQueryService::search(VoucherKind::General, c, nullptr);
    return {q->sql, q->values, VoucherQueryService::columns(VoucherKind::General),
            QStringLiteral("lsh")};
}

// The plan of a statement as the database explains it, one line a step. PostgreSQL cannot
// prepare an EXPLAIN: there a function explains the statement with its values bound, as an
// array of whole numbers (all the values of the rows checked there are).
QString planOf(const PlannedList::WindowRead& read)
{
    QStringList lines;
    if (Database::backend() == Backend::Sqlite) {
        QSqlQuery q = OpenQuerySql(QStringLiteral("explain query plan ") + read.sql, read.values);
        while (q.next())
            lines << q.value(3).toString();
        return lines.join(QLatin1Char('\n'));
    }
    QSqlQuery make(Database::connection());
    if (!make.exec(QStringLiteral(
            "create or replace function pg_temp.plan_of(statement text, v bigint[]) returns "
            "setof text language plpgsql as $$ begin return query execute 'explain ' || "
            "statement using v; end $$")))
        return QStringLiteral("no plan: ") + make.lastError().text();
    QString statement;
    int mark = 0;
    for (const QChar c : read.sql)
        statement += c == QLatin1Char('?') ? QStringLiteral("$1[%1]").arg(++mark) : QString(c);
    QStringList numbers;
    for (const QVariant& v : read.values) {
        bool whole = false;
        numbers << QString::number(v.toLongLong(&whole));
        if (!whole)
            return QStringLiteral("no plan: a value is not a whole number");
    }
    QSqlQuery q = OpenQuerySql(QStringLiteral("select * from pg_temp.plan_of(?, ?)"),
                               {statement, QStringLiteral("{%1}").arg(numbers.join(','))});
    while (q.next())
        lines << q.value(0).toString();
    return lines.join(QLatin1Char('\n'));
}
} // namespace

void TestListPlans::windowsUseTheIndexes_data()
{
    QTest::addColumn<List>("list");
    QTest::addColumn<QString>("sortBy"); // a field, or empty for the list's own order
    QTest::addColumn<int>("order");
    QTest::addColumn<Window>("window");
    QTest::addColumn<int>("walkRows"); // a result of more rows counts as large
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("ordered");  // the index gives the order: nothing sorts the rows
    QTest::addColumn<bool>("onServer"); // checked on PostgreSQL too
    const int asc = Qt::AscendingOrder;
    const int desc = Qt::DescendingOrder;
    const int large = 100; // every list here but the month's and the person's is larger
    const QString ylfy = QStringLiteral("ylfy");
    const QString byYlfy = QStringLiteral("USING INDEX zyzz_ylfy");
    QTest::newRow("every voucher, by medical cost ascending, first window")
        << List::AllVouchers << ylfy << asc << Window::First << large << byYlfy << true << true;
    QTest::newRow("every voucher, by medical cost ascending, last window")
        << List::AllVouchers << ylfy << asc << Window::Last << large << byYlfy << true << true;
    QTest::newRow("every voucher, by medical cost descending, first window")
        << List::AllVouchers << ylfy << desc << Window::First << large << byYlfy << true << true;
    QTest::newRow("every voucher, by medical cost descending, last window")
        << List::AllVouchers << ylfy << desc << Window::Last << large << byYlfy << true << true;
    QTest::newRow("every voucher, by medical cost descending, scrolling on")
        << List::AllVouchers << ylfy << desc << Window::Next << large << byYlfy << true << true;
    QTest::newRow("every outpatient voucher, by reimbursement descending, last window")
        << List::AllOutpatient << QStringLiteral("bxfy") << desc << Window::Last << large
        << QStringLiteral("USING INDEX mzzz_bxfy") << true << true;
    QTest::newRow("ten years, by medical cost descending, last window")
        << List::TenYears << ylfy << desc << Window::Last << large << byYlfy << true << false;
    QTest::newRow("ten years, by settlement time ascending, last window")
        << List::TenYears << QStringLiteral("sj") << asc << Window::Last << large
        << QStringLiteral("USING INDEX zyzz_sj") << true << false;
    QTest::newRow("ten years, by name, scrolling on")
        << List::TenYears << QStringLiteral("xm") << asc << Window::Next << large
        << QStringLiteral("USING INDEX zyzz_xm") << true << false;
    // one of the indexes leading with the person's number
    const QString byPerson = QStringLiteral("(grbh=?)");
    QTest::newRow("one person, by medical cost descending")
        << List::OnePerson << ylfy << desc << Window::First << large << byPerson << false << false;
    QTest::newRow("one person, by medical cost descending, even counted as large")
        << List::OnePerson << ylfy << desc << Window::First << 0 << byPerson << false << false;
    QTest::newRow("every person, by name descending, last window")
        << List::Persons << QStringLiteral("xm") << desc << Window::Last << large
        << QStringLiteral("USING INDEX grxx_xm") << true << true;
    QTest::newRow("ten years, one expense type, not sorted")
        << List::TenYearsOfAType << QString() << asc << Window::First << large
        << QStringLiteral("USING INTEGER PRIMARY KEY") << true << false;
    // the month's stretch of serial numbers (bounded by the summary), in their order
    QTest::newRow("a month, one expense type, not sorted")
        << List::MonthOfAType << QString() << asc << Window::First << large
        << QStringLiteral("USING INTEGER PRIMARY KEY") << true << false;
}

void TestListPlans::windowsUseTheIndexes()
{
    QFETCH(List, list);
    QFETCH(QString, sortBy);
    QFETCH(int, order);
    QFETCH(Window, window);
    QFETCH(int, walkRows);
    QFETCH(QString, index);
    QFETCH(bool, ordered);
    QFETCH(bool, onServer);
    QUENLO_INSTALLED_DB(db);
    const bool sqlite = db.backend() == Backend::Sqlite;
    if (!sqlite && !onServer)
        QSKIP("PostgreSQL chooses between these plans by the statistics of the real table");
    fill();
    if (QTest::currentTestFailed())
        return;
    if (!sqlite) // on a table this small any plan is cheap: only an index order may do here
        for (const char* method : {"seqscan", "bitmapscan", "sort", "incremental_sort"})
            RunScratchSql(QStringLiteral("set enable_%1 = off").arg(QLatin1String(method)));

    const Query q = query(list);
    PlannedList model(walkRows);
    model.setQuery(q.sql, q.values, q.columns, q.key);
    QVERIFY(model.totalRows() > 0);
    if (!sortBy.isEmpty())
        model.sort(model.columnOf(sortBy), Qt::SortOrder(order));
    const int size = SqlListModel::PageSize;
    int first = 0;
    if (window == Window::Last) {
        first = (model.totalRows() - 1) / size * size;
        QVERIFY(first > 0);
    } else if (window == Window::Next) {
        model.value(0, q.key); // the first window is held
        first = size;
        QVERIFY(model.totalRows() > first);
    }
    const auto reads = model.windowReads(first, std::min(size, model.totalRows() - first));
    QVERIFY(!reads.isEmpty());
    for (const auto& read : reads) {
        const QString plan = planOf(read);
        const QString shown = read.sql + QLatin1Char('\n') + plan;
        if (sqlite) {
            QVERIFY2(plan.contains(index), qPrintable(shown));
            if (ordered)
                QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(shown));
        } else {
            QVERIFY2(plan.contains(index.section(QLatin1Char(' '), -1)), qPrintable(shown));
            QVERIFY2(!plan.contains(QLatin1String("Sort")), qPrintable(shown));
        }
    }
}

QTEST_GUILESS_MAIN(TestListPlans)
#include "tst_listplans.moc"
