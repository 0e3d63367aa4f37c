/*
 * Tests UnitService against an installed test database: adding, loading and editing units and the
 * czrz log lines those calls write, the all, by-name and by-number list queries, and remove
 * refusing while other tables still point at a unit. The log helpers record the highest bh before
 * the actions and read back only newer rows, so each test checks just the lines its own calls
 * produced. rows() counts what a ListQuery returns without knowing its columns. Each test opens
 * the database with QUENLO_INSTALLED_DB before it touches any data.
 */
#include "refdata/UnitService.h"
#include "support/TestDatabase.h"

#include <QTest>

class TestUnitService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addEditAndLog();
    void searches_data();
    void searches();
    void deleteRefusedWithPersons();
    void deleteRefusedWithVouchersOrArchives_data();
    void deleteRefusedWithVouchersOrArchives();
};

namespace {
// Returns the cz text of every czrz row whose bh is above the mark, ordered by bh, so the list
// follows the order of the calls; take the mark with lastLog before acting.
QStringList logSince(qint64 bh)
{
    QStringList out;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select cz from czrz where bh > ? order by bh"), {bh});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

qint64 lastLog()
{
    // coalesce turns an empty log into 0, so logSince(lastLog()) still works on a fresh database.
    return QueryScalar(QStringLiteral("select coalesce(max(bh), 0) from czrz")).toLongLong();
}

// Sets only dwmc, dwjc and a fixed lxdh; every other field keeps its default, which is why the
// edit log shows khyhzh changing from its empty marker.
Unit unit(const QString& name, const QString& shortName)
{
    Unit u;
    u.dwmc = name;
    u.dwjc = shortName;
    u.lxdh = QStringLiteral("0571-1");
    return u;
}

int rows(const UnitService::ListQuery& q)
{
    // Wraps the query's SQL as a subquery aliased x and binds its values unchanged, so the count
    // is exactly what the service's filter selects.
    return QueryScalar(QStringLiteral("select count(*) from (") + q.sql + QStringLiteral(") x"),
                       q.values)
        .toInt();
}
} // namespace

void TestUnitService::addEditAndLog()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 before = lastLog();
    QList<qint64> ids;
    for (const char* n : {"甲厂", "乙厂", "丙厂"})
        ids << UnitService::add(
            unit(QString::fromUtf8(n), QString::fromUtf8(n) + QStringLiteral("简")));
    // Three distinct ids prove each add got its own key.
    QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 3);
    Unit u = *UnitService::load(ids.at(1));
    QCOMPARE(u.dwmc, QStringLiteral("乙厂"));
    // The padding is absent from the expected log line, so edit stores and logs the short name
    // trimmed.
    u.dwjc = QStringLiteral(" 新简 ");
    u.khyhzh = QStringLiteral("6222");
    UnitService::edit(u);
    QCOMPARE(UnitService::load(ids.at(1))->khyhzh, QStringLiteral("6222"));
    const QStringList log = logSince(before);
    // Three adds plus one edit; the line for the second add follows the same pattern as the two
    // checked ones.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.at(0),
             QStringLiteral("单位信息　增加　单位编号：%1；单位简称：甲厂简").arg(ids.at(0)));
    QCOMPARE(log.at(2),
             QStringLiteral("单位信息　增加　单位编号：%1；单位简称：丙厂简").arg(ids.at(2)));
    // the edit names each changed field with its old and new value
    QCOMPARE(log.at(3),
             QStringLiteral("单位信息　修改　单位编号：%1；单位简称：新简：单位简称：乙厂简 "
                            "→ 新简；开户银行帐号：（空） → 6222")
                 .arg(ids.at(1)));
}

void TestUnitService::searches_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // The four names added in searches are 第一机械厂, O'Neil 公司, 第二机械厂 and 五折50%店!.
    QTest::addColumn<int>("expected"); // -1: refused as not a number
    QTest::newRow("all") << "all"
                         << "" << 4;
    // searches swaps this text for the real id of the second unit, since ids depend on the
    // database's sequence.
    QTest::newRow("number") << "number"
                            << " 2 " << 1;
    QTest::newRow("number absent") << "number"
                                   << "99" << 0;
    // Must be refused outright rather than run as part of the SQL.
    QTest::newRow("number not numeric") << "number"
                                        << "1 or 1=1" << -1;
    // Matches both 机械 names.
    QTest::newRow("name part") << "name"
                               << "机械" << 2;
    // Only O'Neil 公司; the quote has to be bound, not pasted into the SQL.
    QTest::newRow("name with quote") << "name"
                                     << "O'" << 1;
    // the operator's % and _ are characters, not patterns; so is the escape character
    QTest::newRow("name with percent") << "name"
                                       << "%" << 1;
    // No name holds an underscore; as a wildcard it would match every name.
    QTest::newRow("name with underscore") << "name"
                                          << "_" << 0;
    // The fourth name contains both % and !, and both are matched as plain characters.
    QTest::newRow("name with escape character") << "name"
                                                << "%店!" << 1;
    QTest::newRow("name with backslash") << "name"
                                         << "\\" << 0;
}

void TestUnitService::searches()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QUENLO_INSTALLED_DB(db);
    // Emptying dwxx first leaves exactly the four names below, so the counts are fixed.
    RunScratchSql(QStringLiteral("delete from dwxx"));
    for (const char* n : {"第一机械厂", "O'Neil 公司", "第二机械厂", "五折50%店!"})
        UnitService::add(unit(QString::fromUtf8(n), QStringLiteral("简")));
    // Taken as the id of the second unit added: the lowest id plus one.
    const qint64 second =
        QueryScalar(QStringLiteral("select min(idbh) from dwxx")).toLongLong() + 1;
    if (kind == QLatin1String("number") && text.trimmed() == QLatin1String("2"))
        text = QString::number(second);
    if (kind == QLatin1String("all"))
        QCOMPARE(rows(UnitService::all()), expected);
    else if (kind == QLatin1String("name"))
        QCOMPARE(rows(UnitService::byName(text)), expected);
    else {
        // byNumber gives no query at all for text that is not a number, which the data marks with
        // -1.
        const auto q = UnitService::byNumber(text);
        QCOMPARE(q.has_value(), expected >= 0);
        if (q)
            QCOMPARE(rows(*q), expected);
    }
}

void TestUnitService::deleteRefusedWithPersons()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 kept = UnitService::add(unit(QStringLiteral("有人单位"), QStringLiteral("有")));
    const qint64 gone = UnitService::add(unit(QStringLiteral("空单位"), QStringLiteral("空")));
    // One grxx row whose dwid is kept is enough to block its removal.
    RunScratchSql(QStringLiteral("insert into grxx (dwid, xm) values (?, ?)"),
                  {kept, QStringLiteral("张三")});
    const qint64 before = lastLog();
    // A refused removal leaves the unit in place and writes no log line.
    QCOMPARE(UnitService::remove(kept), UnitService::DeleteResult::HasPersons);
    QVERIFY(UnitService::load(kept));
    QVERIFY(logSince(before).isEmpty());
    QCOMPARE(UnitService::remove(gone), UnitService::DeleteResult::Deleted);
    QVERIFY(!UnitService::load(gone));
    QCOMPARE(
        logSince(before),
        QStringList{QStringLiteral("单位信息　删除　单位编号：%1；单位简称：空单位").arg(gone)});
}

void TestUnitService::deleteRefusedWithVouchersOrArchives_data()
{
    // Each row's insert has one placeholder, bound to the new unit's id, and the result is stored
    // as an int.
    QTest::addColumn<QString>("insert");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("general voucher") << "insert into zyzz (dwbh, xm) values (?, 'x')"
                                     << int(UnitService::DeleteResult::HasVouchers)
                                     << QStringLiteral("该单位有报销单据，不能进行删除！");
    QTest::newRow("outpatient voucher") << "insert into mzzz (dwbh, xm) values (?, 'x')"
                                        << int(UnitService::DeleteResult::HasVouchers)
                                        << QStringLiteral("该单位有报销单据，不能进行删除！");
    // An archived grxx_bak row refuses with its own result and message, distinct from vouchers.
    QTest::newRow("archived year")
        << "insert into grxx_bak (xtnd, idbh, dwid, xm) values (2025, 7, ?, 'x')"
        << int(UnitService::DeleteResult::HasArchivedYears)
        << QStringLiteral("该单位有历年人员帐户信息，不能进行删除！");
}

void TestUnitService::deleteRefusedWithVouchersOrArchives()
{
    QFETCH(QString, insert);
    QFETCH(int, result);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    // The global qualifier is needed because the local variable named unit is already in scope
    // inside its own initializer and hides the helper.
    const qint64 unit = UnitService::add(::unit(QStringLiteral("旧单位"), QStringLiteral("旧")));
    RunScratchSql(insert, {unit});
    const qint64 before = lastLog();
    const auto refused = UnitService::remove(unit);
    QCOMPARE(int(refused), result);
    // refusalText gives the message shown for each refusal; it must match the row's text.
    QCOMPARE(UnitService::refusalText(refused), message);
    QVERIFY(UnitService::load(unit));
    QVERIFY(logSince(before).isEmpty());
}

QTEST_GUILESS_MAIN(TestUnitService)
#include "tst_unitservice.moc"
