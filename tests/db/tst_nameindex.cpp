/*
 * Checks NameIndex, which fills table xmsy with entries made from the xm column of three source
 * tables, keyed by ly for the source and bh for the row. One database serves the whole suite:
 * initTestCase creates the schema, creates the index only if the schema lacks it, and inserts
 * every sample name into every source. The search cases compare NameIndex::containsClause with the
 * plain SqlLike contains clause. The trigger cases insert or change one row and count its entries.
 * The damage cases break xmsy and expect check() to name each damaged source until rebuild()
 * repairs it. Because the database is shared, every case must leave check() reporting nothing.
 */
#include "db/NameIndex.h"
#include "db/SqlLike.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {
// Pairs a source's enum with its table and key column, so the same query text serves all three
// sources.
struct Source
{
    NameIndex::Source source;
    QString table;
    QString key;
};

const QList<Source> Sources{
    {NameIndex::Source::GeneralVouchers, QStringLiteral("zyzz"), QStringLiteral("lsh")},
    {NameIndex::Source::OutpatientVouchers, QStringLiteral("mzzz"), QStringLiteral("lsh")},
    {NameIndex::Source::Persons, QStringLiteral("grxx"), QStringLiteral("idbh")}};

// A null QVariant of type QString, so binding it stores SQL null and not an empty string.
const QVariant NoName = QVariant(QMetaType::fromType<QString>());

// The names every source holds: Chinese and Latin, spaces, the like's own characters, a
// character outside the BMP, repeated characters and pairs, the longest, empty and missing.
const QVariantList Names{QStringLiteral("王丽"),
                         QStringLiteral("王丽华"),
                         QStringLiteral("李王丽"),
                         QStringLiteral("丽"),
                         QStringLiteral("丽丽丽"),
                         QStringLiteral("王丽丽华"),
                         QStringLiteral("王 丽"),
                         QStringLiteral(" 王丽 "),
                         QStringLiteral("欧阳王丽华明月天"),
                         QStringLiteral("Anna Li"),
                         QStringLiteral("anna"),
                         QStringLiteral("ANNA"),
                         QStringLiteral("a%b"),
                         QStringLiteral("a_b"),
                         QStringLiteral("a\\b"),
                         QStringLiteral("x!y"),
                         QStringLiteral("100%"),
                         QStringLiteral("𠀀王丽"),
                         QString(QLatin1String("")),
                         NoName};

// Inserts a row with only xm set and returns the new value of the key column. The index entries
// come from this insert alone.
qint64 insertRow(const Source& s, const QVariant& name)
{
    return InsertReturningId(QStringLiteral("insert into %1 (xm) values (?)").arg(s.table), {name},
                             s.key);
}

QSet<qint64> keys(const QString& sql, const QVariantList& values)
{
    QSet<qint64> out;
    QSqlQuery q = OpenQuerySql(sql, values);
    while (q.next())
        out.insert(q.value(0).toLongLong());
    return out;
}

// Counts one row's index entries; ly is compared with the source enum cast to int.
int entriesOf(const Source& s, qint64 key)
{
    return QueryScalar(QStringLiteral("select count(*) from xmsy where ly = ? and bh = ?"),
                       {int(s.source), key})
        .toInt();
}
} // namespace

class TestNameIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void containsFindsWhatLikeFinds_data();
    void containsFindsWhatLikeFinds();
    void triggersKeepTheIndex_data();
    void triggersKeepTheIndex();
    void checkFindsDifferencesAndRebuildRepairs_data();
    void checkFindsDifferencesAndRebuildRepairs();

private:
    // one database for the whole suite: every case leaves the index as check() wants it
    TestDatabase m_db;
};

void TestNameIndex::initTestCase()
{
    QString reason;
    // A missing PostgreSQL test server skips the suite; any other failure to start fails it.
    if (!m_db.start(&reason)) {
        if (reason.startsWith(QLatin1String("no PostgreSQL test server")))
            QSKIP(qPrintable(reason));
        QFAIL(qPrintable(reason));
    }
    Database::createSchema();
    // as long as the schema does not make the index itself
    if (!Database::connection().tables().contains(NameIndex::Table))
        for (const QString& sql : NameIndex::createStatements(m_db.backend()))
            RunScratchSql(sql);
    // Every name goes into every source, so each search case expects the same outcome in all
    // three.
    for (const Source& s : Sources)
        for (const QVariant& name : Names)
            insertRow(s, name);
}

void TestNameIndex::containsFindsWhatLikeFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found"); // some name contains it, also with the case as typed

    QTest::newRow("one Chinese character") << QStringLiteral("丽") << true;
    QTest::newRow("one letter") << QStringLiteral("a") << true;
    QTest::newRow("one capital") << QStringLiteral("A") << true;
    QTest::newRow("two characters") << QStringLiteral("王丽") << true;
    QTest::newRow("two at the end") << QStringLiteral("丽华") << true;
    QTest::newRow("three characters") << QStringLiteral("王丽华") << true;
    QTest::newRow("pairs present, not in a row") << QStringLiteral("王丽丽华") << true;
    QTest::newRow("repeated pair") << QStringLiteral("丽丽丽") << true;
    QTest::newRow("characters in another order") << QStringLiteral("丽王") << false;
    QTest::newRow("space inside") << QStringLiteral("王 丽") << true;
    QTest::newRow("space before") << QStringLiteral(" 王") << true;
    QTest::newRow("only a space") << QStringLiteral(" ") << true;
    QTest::newRow("Latin words") << QStringLiteral("na L") << true;
    QTest::newRow("mixed case") << QStringLiteral("aNN") << false;
    QTest::newRow("capitals") << QStringLiteral("ANN") << true;
    QTest::newRow("percent") << QStringLiteral("%") << true;
    QTest::newRow("percent after digits") << QStringLiteral("0%") << true;
    QTest::newRow("underscore") << QStringLiteral("_") << true;
    QTest::newRow("underscore between") << QStringLiteral("a_b") << true;
    QTest::newRow("backslash") << QStringLiteral("\\") << true;
    QTest::newRow("backslash between") << QStringLiteral("a\\b") << true;
    QTest::newRow("the escape character") << QStringLiteral("x!y") << true;
    QTest::newRow("outside the BMP") << QStringLiteral("𠀀") << true;
    QTest::newRow("outside the BMP and more") << QStringLiteral("𠀀王") << true;
    QTest::newRow("the longest name") << QStringLiteral("欧阳王丽华明月天") << true;
    QTest::newRow("longer than any name") << QStringLiteral("欧阳王丽华明月天地") << false;
    QTest::newRow("far longer") << QStringLiteral("王丽").repeated(600) << false;
    QTest::newRow("in no name") << QStringLiteral("赵") << false;
}

// The index path returns exactly the rows of the plain like, in every source.
void TestNameIndex::containsFindsWhatLikeFinds()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    for (const Source& s : Sources) {
        const QString select = QStringLiteral("select a.%1 from %2 a where ").arg(s.key, s.table);
        // The reference result: the keys that the plain like over a.xm matches, with the text made
        // into a contains value by SqlLike.
        const QSet<qint64> byLike = keys(select + SqlLike::containsClause(QStringLiteral("a.xm")),
                                         {SqlLike::containsValue(text)});
        QVariantList values;
        // containsClause appends its own parameters to values and returns the condition text that
        // uses them.
        const QString clause = NameIndex::containsClause(s.source, QStringLiteral("a.") + s.key,
                                                         QStringLiteral("a.xm"), text, values);
        // The two sets must be equal, so the index path neither misses a row nor adds one. This
        // holds even for texts longer than any name.
        QCOMPARE(keys(select + clause, values), byLike);
        // found keeps both paths from passing by agreeing on an empty result.
        if (found)
            QVERIFY(!byLike.isEmpty());
    }
}

void TestNameIndex::triggersKeepTheIndex_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QString>("change"); // "none", "delete", "other column" or "rename"
    QTest::addColumn<QVariant>("after");
    QTest::addColumn<int>("entries"); // the row's entries afterwards

    for (int i = 0; i < Sources.size(); ++i) {
        // Each row is named by the table and the case, and its first column is the source index i.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(
                       qPrintable(Sources.at(i).table + QStringLiteral(": ") + QLatin1String(name)))
                   << i;
        };
        // A name's entries are its distinct characters plus its distinct adjacent pairs. For this
        // name that is 3 + 2 = 5; for 丽丽丽 it is 1 + 1 = 2.
        const QVariant name = QStringLiteral("赵钱孙");
        // 3 characters, 2 pairs
        row("insert") << name << "none" << QVariant() << 5;
        // A null name and an empty name both give no entries.
        row("insert without name") << NoName << "none" << QVariant() << 0;
        row("insert empty name") << QVariant(QString(QLatin1String(""))) << "none" << QVariant()
                                 << 0;
        // 4 characters, 3 pairs
        row("rename") << name << "rename" << QVariant(QStringLiteral("钱孙李周")) << 7;
        // 1 character, 1 pair
        row("rename to repeated") << name << "rename" << QVariant(QStringLiteral("丽丽丽")) << 2;
        // 8 characters, 7 pairs
        row("rename to longest") << name << "rename" << QVariant(QStringLiteral("欧阳王丽华明月天"))
                                 << 15;
        // Renaming to null removes all of the row's entries, and naming a nameless row adds them.
        row("rename to no name") << name << "rename" << NoName << 0;
        row("name a nameless") << NoName << "rename" << name << 5;
        // Renaming to the same name leaves 5 entries, not 10: the old entries are replaced, not
        // added to.
        row("same name again") << name << "rename" << name << 5;
        // l, i, space, n, a; li, "i ", " n", na (SQLite folds the case, PostgreSQL keeps it:
        // the same count here)
        row("rename with space") << name << "rename" << QVariant(QStringLiteral("Li Na")) << 9;
        // An update that leaves xm alone keeps the entries as they were.
        row("other column") << name << "other column" << QVariant() << 5;
        // Deleting the row removes all of its entries.
        row("delete") << name << "delete" << QVariant() << 0;
    }
}

// After each change of a source the index holds exactly what the names give.
void TestNameIndex::triggersKeepTheIndex()
{
    QFETCH(int, source);
    QFETCH(QVariant, before);
    QFETCH(QString, change);
    QFETCH(QVariant, after);
    QFETCH(int, entries);
    const Source& s = Sources.at(source);
    // Each case adds a new row to the shared database and leaves it there, so check() below must
    // still find the index whole.
    const qint64 key = insertRow(s, before);
    const QString where = QStringLiteral(" where %1 = ?").arg(s.key);
    // rename sets xm. other column sets dwid in grxx or grbh in the two voucher tables. delete
    // removes the row. none changes nothing after the insert.
    if (change == QLatin1String("rename"))
        RunScratchSql(QStringLiteral("update %1 set xm = ?").arg(s.table) + where, {after, key});
    else if (change == QLatin1String("other column"))
        RunScratchSql(QStringLiteral("update %1 set %2 = ?")
                              .arg(s.table, s.table == QLatin1String("grxx")
                                                ? QStringLiteral("dwid")
                                                : QStringLiteral("grbh")) +
                          where,
                      {7, key});
    else if (change == QLatin1String("delete"))
        RunScratchSql(QStringLiteral("delete from ") + s.table + where, {key});
    QCOMPARE(entriesOf(s, key), entries);
    // No lines from check() means every source matches its index, which the later cases on this
    // database rely on.
    QCOMPARE(NameIndex::check().join(QLatin1Char('\n')), QString());
}

void TestNameIndex::checkFindsDifferencesAndRebuildRepairs_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("named"); // the sources check() names

    // Deleting the 丽 entries with ly 2 must make check() name only mzzz.
    QTest::newRow("entry missing") << QStringLiteral("delete from xmsy where ly = ? and zf = ?")
                                   << QVariantList{2, QStringLiteral("丽")} << QStringList{"mzzz"};
    // An entry with ly 3 for key 1 and a character that no grxx name contains is an extra entry,
    // which check() must report.
    QTest::newRow("entry no name gives")
        << QStringLiteral("insert into xmsy (ly, zf, bh) values (?, ?, ?)")
        << QVariantList{3, QStringLiteral("鬼"), 1} << QStringList{"grxx"};
    // With the whole index emptied, every source differs.
    QTest::newRow("index emptied") << QStringLiteral("delete from xmsy") << QVariantList()
                                   << QStringList{"zyzz", "mzzz", "grxx"};
}

// check() names every source that differs; rebuild() makes the index whole again, also for a
// database whose index was made after its rows.
void TestNameIndex::checkFindsDifferencesAndRebuildRepairs()
{
    QFETCH(QString, damage);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, named);
    RunScratchSql(damage, values);
    const QStringList found = NameIndex::check();
    QCOMPARE(found.size(), named.size());
    // Each expected table appears, in brackets, in exactly one line of check()'s output.
    for (const QString& table : named)
        QVERIFY2(found.filter(QStringLiteral("(%1)").arg(table)).size() == 1,
                 qPrintable(found.join(QLatin1Char('\n'))));
    // rebuild must restore the index fully, so the next case starts from a whole index again.
    NameIndex::rebuild();
    QCOMPARE(NameIndex::check().join(QLatin1Char('\n')), QString());
}

QTEST_GUILESS_MAIN(TestNameIndex)
#include "tst_nameindex.moc"
