/*
 * Exercises CodeTableService on an installed database for the three code tables, and
 * HospitalService for designated hospitals. Each data row picks its table by short name through
 * member, and names reads the table back through the service's own list query, so the checks
 * compare stored text. Tests that compare OperationLogLines first empty czrz, so the expected
 * lines are exactly the ones the test produced. inUseRefusals adds a code, writes a row that
 * refers to it, and expects checkUnused and remove to refuse with the same text.
 */
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "refdata/CodeTableService.h"
#include "refdata/HospitalService.h"
#include "support/TestDatabase.h"

#include <QTest>

// The three code tables as one family, and the designated hospitals, on a real database.
class TestCodeTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void family_data();
    void family();
    void inUseRefusals_data();
    void inUseRefusals();
    void hospitals();
};

namespace {
// Any name other than rylb or yylx falls through to the expense types, so a mistyped row name
// still runs, against fylx.
const CodeTable& member(const QString& table)
{
    if (table == QLatin1String("rylb"))
        return CodeTable::personCategories();
    if (table == QLatin1String("yylx"))
        return CodeTable::hospitalTypes();
    return CodeTable::expenseTypes();
}

// Appends an ordering on the first column to the service's list query and collects column 1 of
// each row. Before and after snapshots therefore compare in a fixed order, and appending a new
// name to before assumes the new row sorts after the existing ones.
QStringList names(const CodeTable& t)
{
    QStringList out;
    const auto q = CodeTableService::list(t);
    QSqlQuery r = OpenQuerySql(q.sql + QStringLiteral(" order by 1"), q.values);
    while (r.next())
        out << r.value(1).toString();
    return out;
}
} // namespace

// word is the table's display name, which the service puts into every message and log line, so one
// test body serves all three tables.
void TestCodeTables::family_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("word");
    QTest::newRow("person categories") << "rylb"
                                       << "人员类别";
    QTest::newRow("hospital types") << "yylx"
                                    << "医院类型";
    QTest::newRow("expense types") << "fylx"
                                   << "费用类型";
}

void TestCodeTables::family()
{
    QFETCH(QString, table);
    QFETCH(QString, word);
    QUENLO_INSTALLED_DB(db);
    const CodeTable& t = member(table);
    // With the log empty, OperationLogLines below holds only the three lines this test makes.
    RunScratchSql(QStringLiteral("delete from czrz"));
    const QStringList before = names(t);
    // blanks only, and longer than the column: refused, nothing stored
    ServiceOutcome o = CodeTableService::add(t, QStringLiteral("  "), {});
    QCOMPARE(o.message, word + QStringLiteral("不能为空，请重新填写！"));
    QCOMPARE(o.caption, QStringLiteral("提示信息"));
    // The width comes from the schema, so the refused value is exactly one character over the
    // limit; a width of 20 gives 21 x's.
    const int width = Schema::table(table)->column(table)->width;
    o = CodeTableService::add(t, QString(width + 1, QLatin1Char('x')), {});
    QCOMPARE(o.message, QStringLiteral("%1不能超过%2个字符！").arg(word).arg(width));
    QCOMPARE(names(t), before);
    // add, modify, delete by key with their log lines; a quote is stored as typed
    qint64 key = 0;
    // The outer blanks are trimmed before storing, as the next comparison shows; the new row's key
    // comes back through the last argument for modify and remove.
    QVERIFY(CodeTableService::add(t, QStringLiteral(" 甲'乙 "), QStringLiteral("说明"), &key).ok);
    QCOMPARE(names(t), before + QStringList{"甲'乙"});
    // A percent sign is stored literally, and an empty description is accepted.
    QVERIFY(CodeTableService::modify(t, key, QStringLiteral("丙%"), QString()).ok);
    QCOMPARE(names(t), before + QStringList{"丙%"});
    QCOMPARE(CodeTableService::deleteQuestion(t, QStringLiteral("丙%")),
             QStringLiteral("您确认删除指定的") + word + QStringLiteral(": 丙% ？"));
    o = CodeTableService::remove(t, key);
    QVERIFY(o.ok);
    QCOMPARE(o.message, QStringLiteral("删除") + word + QStringLiteral("成功！"));
    QCOMPARE(names(t), before);
    // Lines appear in call order; the delete line carries the key and the name at deletion time,
    // not the name first added.
    QCOMPARE(OperationLogLines(),
             (QStringList{QStringLiteral("添加") + word + QStringLiteral("：甲'乙"),
                          QStringLiteral("修改") + word + QStringLiteral("成功"),
                          QStringLiteral("%1管理　删除　%1编号：%2；%1：丙%").arg(word).arg(key)}));
    // a key no longer there: the failure message, nothing else removed
    o = CodeTableService::remove(t, key);
    QCOMPARE(o.message, QStringLiteral("删除") + word + QStringLiteral("失败，本次操作无效！"));
    QCOMPARE(names(t), before);
}

void TestCodeTables::inUseRefusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert"); // a row of the referring table naming "某"
    QTest::addColumn<QString>("refusal");
    QTest::newRow("category in a ratio band")
        << "rylb"
        << "insert into bxbl (fylx, zfje, zfbl, rylb) values ('住院', 1, 0.5, '某')"
        << "存在此人员类别的报销比例，不能删除";
    QTest::newRow("category of a person")
        << "rylb"
        << "insert into grxx (dwid, xm, rylb) values (1, '张三', '某')"
        << "存在此人员类别的人员信息，不能删除";
    QTest::newRow("hospital type in a ratio band")
        << "yylx"
        << "insert into bxbl (fylx, zfje, zfbl, yylx) values ('住院', 1, 0.5, '某')"
        << "存在此医院的报销比例，不能删除";
    QTest::newRow("hospital type of a hospital")
        << "yylx"
        << "insert into ddyljg (mc, yylx) values ('市一院', '某')"
        << "存在此医院类型的定点医院，不能删除";
    QTest::newRow("expense type in a ratio band")
        << "fylx"
        << "insert into bxbl (fylx, zfje, zfbl) values ('某', 1, 0.5)"
        << "存在此费用类型的报销比例，不能删除";
    QTest::newRow("expense type with a deductible")
        << "fylx"
        << "insert into qfbz (fylx, qfbz) values ('某', 100)"
        << "存在此费用类型的起付标准，不能删除";
}

void TestCodeTables::inUseRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, refusal);
    QUENLO_INSTALLED_DB(db);
    const CodeTable& t = member(table);
    qint64 key = 0;
    QVERIFY(CodeTableService::add(t, QStringLiteral("某"), {}, &key).ok);
    // The referring row is written straight to its table, outside the services, so only the
    // reference check stands between it and the delete.
    RunScratchSql(insert);
    QCOMPARE(CodeTableService::checkUnused(t, QStringLiteral("某")).message, refusal);
    const ServiceOutcome o = CodeTableService::remove(t, key);
    // remove repeats the check itself, so a caller that skips checkUnused still gets the refusal
    // and the code stays.
    QVERIFY(!o.ok);
    QCOMPARE(o.message, refusal);
    QVERIFY(names(t).contains(QStringLiteral("某")));
}

void TestCodeTables::hospitals()
{
    QUENLO_INSTALLED_DB(db);
    RunScratchSql(QStringLiteral("delete from czrz"));
    Hospital h;
    h.mc = QStringLiteral("市第一人民医院");
    // Without a type the add stops at the first check and nothing is stored, so the log below has
    // no line for it.
    QCOMPARE(HospitalService::add(h).message, QStringLiteral("医院类型不能为空，请输入！"));
    h.yylx = QStringLiteral("综合");
    h.tel = QStringLiteral("0571-86100000-1234"); // 18 characters, the column holds 15
    ServiceOutcome o = HospitalService::add(h);
    QCOMPARE(o.message, QStringLiteral("联系电话不能超过15个字符！"));
    // focus names the field the screen should put the cursor in after the refusal.
    QCOMPARE(o.focus, QStringLiteral("tel"));
    h.tel = QStringLiteral("0571-86100000");
    h.bxdj = QStringLiteral("3");
    qint64 bh = 0;
    // bh receives the new key, which modify, load and remove use below.
    QCOMPARE(HospitalService::add(h, &bh).message, QStringLiteral("定点医院新增成功！"));
    Hospital other = h;
    other.mc = QStringLiteral("50%折扣诊所");
    // A second hospital that differs only in name is accepted, which gives byName a name with a
    // literal percent sign.
    QVERIFY(HospitalService::add(other).ok);
    auto found = [](const HospitalService::ListQuery& q) {
        QStringList out;
        QSqlQuery r = OpenQuerySql(q.sql + QStringLiteral(" order by bh"), q.values);
        while (r.next())
            out << r.value(1).toString();
        return out;
    };
    // A search for % matches only the name containing it, so the wildcard is taken literally; an
    // empty search returns both hospitals.
    QCOMPARE(found(HospitalService::byName(QStringLiteral("%"))), QStringList{"50%折扣诊所"});
    QCOMPARE(found(HospitalService::byName(QString())).size(), 2);
    h.bh = bh;
    h.lxr = QStringLiteral("王");
    // Only the changed contact is logged, with its empty old value written as （空）.
    QCOMPARE(HospitalService::modify(h).message, QStringLiteral("定点医院修改成功！"));
    QCOMPARE(HospitalService::load(bh)->lxr, QStringLiteral("王"));
    // The bxdj value is unchanged by the modify.
    QCOMPARE(HospitalService::load(bh)->bxdj, QStringLiteral("3"));
    QCOMPARE(HospitalService::remove(bh).message, QStringLiteral("定点医院删除成功！"));
    // A second remove of the same key fails and adds no log line, as the comparison below shows.
    QCOMPARE(HospitalService::remove(bh).message, QStringLiteral("定点医院删除失败！"));
    QCOMPARE(OperationLogLines(),
             (QStringList{"新增定点医院：市第一人民医院", "新增定点医院：50%折扣诊所",
                          "修改定点医院：市第一人民医院：联系人：（空） → 王",
                          "删除定点医院：市第一人民医院"}));
}

QTEST_GUILESS_MAIN(TestCodeTables)
#include "tst_codetables.moc"
