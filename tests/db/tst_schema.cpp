/*
 * Checks the database schema against the Schema description on whichever engine the test database
 * uses, SQLite or PostgreSQL, through the shared helpers that set up a database and run SQL. Each
 * slot sets up its own database. The installed one is queried directly. A fresh one is followed by
 * Database::createSchema before use. The slots cover structure, column defaults, text and decimal
 * limits, identity keys, case-insensitive names, and the upgrade from older schema versions, which
 * must rebuild dropped summaries, triggers and indexes and be safe to repeat.
 */
#include "db/Schema.h"
#include "db/NameIndex.h"
#include "db/Summary.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTableAndColumnExists();
    void defaultsHold();
    void textOneTooLongIsRefused_data();
    void textOneTooLongIsRefused();
    void decimalOutOfRangeIsRefused();
    void identityKeysAreNeverReused();
    void namesResolveWithoutCase();
    void earlierVersionIsUpgraded_data();
    void earlierVersionIsUpgraded();
};

void TestSchema::everyTableAndColumnExists()
{
    QUENLO_INSTALLED_DB(db);
    // The description lists exactly 20 tables, and each must exist with the same number of
    // columns, so a column present in the database but missing from Schema also fails.
    QCOMPARE(Schema::tables().size(), 20);
    for (const auto& table : Schema::tables()) {
        const QSqlRecord rec = Database::connection().record(table.name);
        QVERIFY2(!rec.isEmpty(), qPrintable(table.name));
        QCOMPARE(rec.count(), table.columns.size());
        // Either spelling is accepted because PostgreSQL folds unquoted names to lower case while
        // SQLite keeps them as declared.
        for (const auto& c : table.columns)
            QVERIFY2(rec.indexOf(c.name.toLower()) >= 0 || rec.indexOf(c.name) >= 0,
                     qPrintable(table.name + QLatin1Char('.') + c.name));
    }
    // A stored version behind Schema::Version would mean the installed database was left at an
    // older schema.
    QCOMPARE(Database::schemaVersion(), Schema::Version);
}

void TestSchema::defaultsHold()
{
    QUENLO_INSTALLED_DB(db);
    // Only the unit and name are given, so every total selected below must come from the column
    // defaults; the key comes back from the idbh identity column.
    const qint64 person =
        InsertReturningId(QStringLiteral("insert into grxx (dwid, xm) values (?, ?)"),
                          {1, QStringLiteral("张三")}, QStringLiteral("idbh"));
    QSqlQuery q = OpenQuerySql(QStringLiteral("select mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, "
                                              "mzzfje, zylj, zyylfylj, zyzffylj, zyylzflj, "
                                              "zyzffy, zyzfje from grxx where idbh = ?"),
                               {person});
    QVERIFY(q.next());
    // Each of the twelve selected totals must be a stored 0 rather than NULL; the isNull check
    // tells the two apart, since a NULL would also convert to 0.
    for (int i = 0; i < 12; ++i) {
        QVERIFY2(!q.value(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(q.value(i).toLongLong(), 0LL);
    }
    // The two flag columns of both voucher tables, zyzz and mzzz, must default to 否.
    const qint64 voucher = InsertReturningId(QStringLiteral("insert into zyzz (grbh) values (?)"),
                                             {person}, QStringLiteral("lsh"));
    q = OpenQuerySql(QStringLiteral("select sfyjs, sfycx from zyzz where lsh = ?"), {voucher});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("否"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("否"));
    const qint64 outpatient = InsertReturningId(
        QStringLiteral("insert into mzzz (grbh) values (?)"), {person}, QStringLiteral("lsh"));
    q = OpenQuerySql(QStringLiteral("select sfyjs, sfycx from mzzz where lsh = ?"), {outpatient});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("否"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("否"));
}

void TestSchema::textOneTooLongIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("width");
    QTest::newRow("person name") << "grxx"
                                 << "xm" << 8;
    QTest::newRow("person category") << "grxx"
                                     << "rylb" << 40;
    QTest::newRow("voucher category") << "zyzz"
                                      << "rylb" << 40;
    QTest::newRow("outpatient category") << "mzzz"
                                         << "rylb" << 40;
    QTest::newRow("unit name") << "dwxx"
                               << "dwmc" << 60;
    QTest::newRow("log text") << "czrz"
                              << "cz" << 100;
}

void TestSchema::textOneTooLongIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, width);
    QUENLO_FRESH_DB(db);
    Database::createSchema();
    // The expected width is first compared with the Schema description, so a data row cannot pass
    // against a column whose declared width has changed.
    QCOMPARE(Schema::table(table)->column(column)->width, width);
    // Chinese characters count as one character each on both engines.
    const QString fits(width, QChar(0x4E2D));
    const QString sql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + column +
                        QStringLiteral(") values (?)");
    // Exactly width characters are accepted and one more is refused; for grxx.xm, 8 characters fit
    // and 9 fail.
    QVERIFY(ExecQuerySql(sql, {fits}));
    QVERIFY(!ExecQuerySql(sql, {fits + QChar(0x4E2D)}));
}

void TestSchema::decimalOutOfRangeIsRefused()
{
    QUENLO_FRESH_DB(db);
    Database::createSchema();
    // decimal(12,2) leaves ten digits before the point, so its top is 9999999999.99; the test
    // binds that as the integer 999999999999 and expects the next integer up to fail.
    const QString sql = QStringLiteral("insert into grxx (mzlj) values (?)");
    QVERIFY(ExecQuerySql(sql, {999999999999LL}));   // 9999999999.99
    QVERIFY(!ExecQuerySql(sql, {1000000000000LL})); // one cent too much for decimal(12,2)
}

void TestSchema::identityKeysAreNeverReused()
{
    QUENLO_FRESH_DB(db);
    Database::createSchema();
    const QString ins = QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)");
    const qint64 a = InsertReturningId(ins, {QStringLiteral("甲"), QStringLiteral("甲")},
                                       QStringLiteral("idbh"));
    const qint64 b = InsertReturningId(ins, {QStringLiteral("乙"), QStringLiteral("乙")},
                                       QStringLiteral("idbh"));
    // Consecutive inserts take consecutive keys, for example 5 then 6; after 6 is deleted the next
    // insert must get 7, so a deleted key is never handed out again.
    QCOMPARE(b, a + 1);
    RunScratchSql(QStringLiteral("delete from dwxx where idbh = ?"), {b});
    const qint64 c = InsertReturningId(ins, {QStringLiteral("丙"), QStringLiteral("丙")},
                                       QStringLiteral("idbh"));
    QCOMPARE(c, b + 1);
}

void TestSchema::namesResolveWithoutCase()
{
    QUENLO_INSTALLED_DB(db);
    // Mixed-case table and column names must resolve to the stored ones; the installed database
    // holds no persons and a Gdxtcs row whose ZCMC is 测试单位.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from GRxx")).toInt(), 0);
    QCOMPARE(QueryScalar(QStringLiteral("select ZCMC from Gdxtcs")).toString(),
             QStringLiteral("测试单位"));
}

void TestSchema::earlierVersionIsUpgraded_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("triggers"); // a like pattern of what that version lacks
    QTest::addColumn<QStringList>("tables");
    // Version 1 is rebuilt by dropping every trigger, as % matches any name, together with all
    // five later tables.
    QTest::newRow("version 1: no summaries, no name index")
        << 1 << QStringLiteral("%")
        << QStringList{Summary::ByCriteria, Summary::ByUnit, Summary::Persons, Summary::ByItemClass,
                       NameIndex::Table};
    // Version 2 lacks only the item-class summary and the triggers whose names contain zzlb.
    QTest::newRow("version 2: no item classes")
        << 2 << QStringLiteral("%zzlb%") << QStringList{Summary::ByItemClass};
}

void TestSchema::earlierVersionIsUpgraded()
{
    QFETCH(int, version);
    QFETCH(QString, triggers);
    QFETCH(QStringList, tables);
    QUENLO_INSTALLED_DB(db);
    // One person with an outpatient total of 150 and one settled voucher with 900 medical and 700
    // reimbursed cost, split over two lines of the same item class, give the rebuilt summaries
    // known values.
    RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, rylb, mzlj) values (1, ?, ?, 150)"),
                  {QStringLiteral("张三"), QStringLiteral("在职")});
    const qint64 lsh = InsertReturningId(
        QStringLiteral("insert into zyzz (ybnd, fylx, dwbh, grbh, xm, sj, sfyjs, ylfy, bxfy) "
                       "values (2026, ?, 1, 1, ?, '2026-03-01 10:00:00', ?, 900, 700)"),
        {QStringLiteral("住院"), QStringLiteral("张三"), QStringLiteral("是")},
        QStringLiteral("lsh"));
    const QString line = QStringLiteral("insert into zymx (lsh, zymxbh, xmlb, ylfy, bxfy) "
                                        "values (?, ?, ?, ?, ?)");
    RunScratchSql(line, {lsh, 1, QStringLiteral("甲类药品"), 500, 400});
    RunScratchSql(line, {lsh, 2, QStringLiteral("甲类药品"), 400, 300});
    // the database as that version left it: without what came later (tables, their
    // triggers, the later indexes)
    QStringList drops;
    // SQLite lists triggers by name; on PostgreSQL the non-internal triggers are found through
    // their functions, and dropping a function with cascade also drops the triggers that call it.
    if (Database::backend() == Backend::Sqlite) {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select name from sqlite_master where type = "
                                                  "'trigger' and name like ?"),
                                   {triggers});
        while (q.next())
            drops << QStringLiteral("drop trigger ") + q.value(0).toString();
    } else {
        QSqlQuery q =
            OpenQuerySql(QStringLiteral("select distinct p.proname from pg_trigger t join pg_proc "
                                        "p on p.oid = t.tgfoid where not t.tgisinternal and "
                                        "p.proname like ?"),
                         {triggers});
        while (q.next())
            drops << QStringLiteral("drop function ") + q.value(0).toString() +
                         QStringLiteral("() cascade");
    }
    // An empty list would mean the pattern matched nothing, and the older database would never
    // really have been made.
    QVERIFY(!drops.isEmpty());
    for (const QString& sql : drops)
        RunScratchSql(sql);
    for (const QString& table : tables)
        RunScratchSql(QStringLiteral("drop table ") + table);
    // The index postdates both versions, so every row drops it.
    RunScratchSql(QStringLiteral("drop index zyzz_grbh_rysj"));
    // The stored version is what upgradeSchema starts from; the check below is skipped for version
    // 1, which has no summaries.
    RunScratchSql(QStringLiteral("update schema_version set version = ?"), {version});
    // a backup of that version is checked before it is restored: its own summaries only
    if (version >= 2)
        QCOMPARE(Summary::check(version), QStringList{});

    Database::upgradeSchema();
    QCOMPARE(Database::schemaVersion(), Schema::Version);
    // After the upgrade every summary must agree with its source rows: zzhz gets the voucher's
    // 700, grhz the person's 150, and zzlb one 甲类药品 row with a count of 2 lines and 500 + 400 =
    // 900 medical cost.
    QCOMPARE(Summary::check(), QStringList{});
    QCOMPARE(QueryScalar(QStringLiteral("select bxfy from zzhz where zl = 1")).toLongLong(), 700);
    QCOMPARE(QueryScalar(QStringLiteral("select mzlj from grhz")).toLongLong(), 150);
    const QString itemClass = QStringLiteral("select bs, ylfy from zzlb where zl = 1 and xmlb = ?");
    QSqlQuery filled = OpenQuerySql(itemClass, {QStringLiteral("甲类药品")});
    QVERIFY(filled.next());
    QCOMPARE(filled.value(0).toLongLong(), 2);
    QCOMPARE(filled.value(1).toLongLong(), 900);
    // the triggers are back, and a second upgrade does nothing
    RunScratchSql(QStringLiteral("update grxx set mzlj = 20"));
    QCOMPARE(QueryScalar(QStringLiteral("select mzlj from grhz")).toLongLong(), 20);
    RunScratchSql(QStringLiteral("update zymx set xmlb = ? where zymxbh = 2"),
                  {QStringLiteral("检查费")});
    QCOMPARE(QueryScalar(itemClass, {QStringLiteral("检查费")}).toLongLong(), 1);
    // A second upgrade on a current database must keep the summaries consistent and leave exactly
    // one zyzz_grbh_rysj index, not a duplicate.
    Database::upgradeSchema();
    QCOMPARE(Summary::check(), QStringList{});
    QCOMPARE(
        QueryScalar(Database::backend() == Backend::Sqlite
                        ? QStringLiteral("select count(*) from sqlite_master where name = ?")
                        : QStringLiteral("select count(*) from pg_indexes where indexname = ?"),
                    {QStringLiteral("zyzz_grbh_rysj")})
            .toInt(),
        1);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
