/*
 * Exercises PersonnelService on an installed scratch database: stopping and resuming payment, the
 * searches behind the stop list and the category list, moving a person between units, and changing
 * a category. Fixtures add units to dwxx and persons to grxx directly, each person with mzlj 12345
 * and the same ID number. Each test makes one service call and then reads back the stored row and
 * the operation log, counting log lines beforehand so lastLogLine shows only a line the call
 * wrote. Refusals are checked through the message, caption and focus field name in the returned
 * outcome or search.
 */
#include "base/OperatorContext.h"
#include "personnel/PersonnelService.h"
#include "support/TestDatabase.h"

#include <QSqlRecord>
#include <QTest>

using PersonnelService::SearchMode;

// Stopping and resuming, transfers and category changes, on both backends.
class TestPersonnel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void stopAndResume_data();
    void stopAndResume();
    void stopSearch_data();
    void stopSearch();
    void transfer_data();
    void transfer();
    void categoryChange_data();
    void categoryChange();
};

namespace {
// Adds a unit whose full name is the short name plus 公司 and returns its idbh.
qint64 addUnit(const QString& shortName)
{
    return InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                             {shortName + QStringLiteral("公司"), shortName},
                             QStringLiteral("idbh"));
}

// Adds an on-duty person to a unit and returns its idbh; mzlj is set to 12345 so tests can see
// that accumulators stay unchanged. Every person shares one ID number, which the ID-number search
// relies on.
qint64 addPerson(qint64 unit, const QString& name, const QVariant& sfzf = QStringLiteral("否"),
                 const QString& reason = QString())
{
    return InsertReturningId(
        QStringLiteral("insert into grxx (dwid, xm, gmsfhm, rylb, sfzf, zfyy, mzlj) values (?, ?, "
                       "?, ?, ?, ?, ?)"),
        {unit, name, QStringLiteral("110101198001010011"), QStringLiteral("在职"), sfzf, reason,
         12345},
        QStringLiteral("idbh"));
}

// Reads the listed columns of one person as strings; the list is empty when the person is missing,
// so value(0) then yields an empty string.
QStringList personRow(qint64 person, const char* columns)
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select ") + QString::fromLatin1(columns) +
                                   QStringLiteral(" from grxx where idbh = ?"),
                               {person});
    QStringList out;
    if (q.next())
        for (int c = 0; c < q.record().count(); ++c)
            out << q.value(c).toString();
    return out;
}

// Runs a search as built and collects the second column of each row, taken as the name.
QStringList found(const PersonnelService::Search& s)
{
    QStringList names;
    QSqlQuery q = OpenQuerySql(s.sql, s.values);
    while (q.next())
        names << q.value(1).toString();
    return names;
}

// The newest log line, but only when lines were added since the count before; otherwise empty,
// meaning the call logged nothing.
QString lastLogLine(int before)
{
    const QStringList lines = OperationLogLines();
    return lines.size() > before ? lines.last() : QString();
}
} // namespace

// Runs before each test function, so every log line is written under the same operator.
void TestPersonnel::init()
{
    OperatorContext::current().operatorName = QStringLiteral("甲");
}

void TestPersonnel::stopAndResume_data()
{
    // Columns: whether to stop or resume, sfzf before the call, the reason typed, the expected
    // message and focus field, sfzf and zfyy afterwards, and the log line with %1 for the person
    // number, empty when none may be written.
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QVariant>("sfzf"); // before
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("after"); // sfzf, zfyy
    QTest::addColumn<QString>("log");       // with %1 for the number

    const QString s = QStringLiteral("是");
    const QString n = QStringLiteral("否");
    // The reason is stored trimmed, so ' 调离 ' becomes 调离, and an empty old reason is logged as
    // （空）.
    QTest::newRow("stop") << true << QVariant(n) << " 调离 "
                          << "止付成功！"
                          << "" << QStringList{s, "调离"}
                          << "人员止付　个人编号：%1：是否止付：否 → 是；止付原因：（空） → 调离";
    // A person stored without an sfzf value: the log shows （空） as the old value.
    QTest::newRow("stop, never set")
        << true << QVariant(QString()) << "退休"
        << "止付成功！"
        << "" << QStringList{s, "退休"}
        << "人员止付　个人编号：%1：是否止付：（空） → 是；止付原因：（空） → 退休";
    // A reason of spaces counts as empty: refused with focus on zfyy and the row left as it was.
    QTest::newRow("stop without a reason") << true << QVariant(n) << "   "
                                           << "止付原因不能为空，请录入！"
                                           << "zfyy" << QStringList{n, ""} << "";
    // an already stopped person keeps the reason stored
    QTest::newRow("stop a stopped person") << true << QVariant(s) << "新原因"
                                           << "止付失败！"
                                           << "" << QStringList{s, "旧原因"} << "";
    // Resuming sets sfzf to 否 and clears the reason to an empty string, logged as 旧原因 → （空）.
    QTest::newRow("resume")
        << false << QVariant(s) << ""
        << "止付取消成功！"
        << "" << QStringList{n, ""}
        << "人员取消止付　个人编号：%1：是否止付：是 → 否；止付原因：旧原因 → （空）";
    QTest::newRow("resume a person not stopped") << false << QVariant(n) << ""
                                                 << "取消失败！"
                                                 << "" << QStringList{n, ""} << "";
}

void TestPersonnel::stopAndResume()
{
    QFETCH(bool, stop);
    QFETCH(QVariant, sfzf);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, after);
    QFETCH(QString, log);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit(QStringLiteral("一厂"));
    // An already stopped person is created with 旧原因, which the resume log and the refused stop
    // expect.
    const qint64 person =
        addPerson(unit, QStringLiteral("张三"), sfzf,
                  sfzf.toString() == QStringLiteral("是") ? QStringLiteral("旧原因") : QString());
    const int logLines = OperationLogLines().size();

    const ServiceOutcome o =
        stop ? PersonnelService::stop(person, reason) : PersonnelService::resume(person);
    QCOMPARE(o.message, message);
    // Success is expected exactly when a log line is.
    QCOMPARE(o.ok, !log.isEmpty());
    QCOMPARE(o.focus, focus);
    QCOMPARE(personRow(person, "sfzf, zfyy"), after);
    QCOMPARE(lastLogLine(logLines), log.isEmpty() ? QString() : log.arg(person));
    // the accumulators are not touched
    QCOMPARE(personRow(person, "mzlj"), QStringList{QStringLiteral("12345")});
    // isStopped is checked on the stored sfzf: only 是 counts as stopped.
    QCOMPARE(PersonnelService::isStopped(after.first()), after.first() == QStringLiteral("是"));

    // without a person in the list
    const ServiceOutcome none =
        stop ? PersonnelService::stop(0, reason) : PersonnelService::resume(0);
    QCOMPARE(none.message, stop ? QStringLiteral("请确定需要止付的人员！")
                                : QStringLiteral("请确定需要取消止付的人员！"));
}

void TestPersonnel::stopSearch_data()
{
    // mode is cast to SearchMode: 1 number, 2 name, 3 ID number, as the focus fields idbh, xm and
    // gmsfhm show.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("names");
    // Text that is empty after trimming is refused, with the focus on that search field.
    QTest::newRow("number empty") << 1 << "  "
                                  << "个人编号不能为空！"
                                  << "idbh" << QStringList{};
    QTest::newRow("name empty") << 2 << ""
                                << "姓名不能为空！"
                                << "xm" << QStringList{};
    QTest::newRow("ID number empty") << 3 << " "
                                     << "身份证号码不能为空！"
                                     << "gmsfhm" << QStringList{};
    // FIRST is replaced by the first person's number; the spaces around it and after 李四 are
    // trimmed, and the quote in O'Neil is matched as typed.
    QTest::newRow("number") << 1 << " FIRST "
                            << ""
                            << "" << QStringList{"张三"};
    QTest::newRow("number of nobody") << 1 << "999999"
                                      << ""
                                      << "" << QStringList{};
    QTest::newRow("name, several") << 2 << "李四 "
                                   << ""
                                   << "" << QStringList{"李四", "李四"};
    QTest::newRow("name with a quote") << 2 << "O'Neil"
                                       << ""
                                       << "" << QStringList{"O'Neil"};
    // All four persons share this ID number, so all are found, in insertion order.
    QTest::newRow("ID number") << 3 << "110101198001010011"
                               << ""
                               << "" << QStringList{"张三", "李四", "李四", "O'Neil"};
}

void TestPersonnel::stopSearch()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QStringList, names);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit(QStringLiteral("一厂"));
    const qint64 first = addPerson(unit, QStringLiteral("张三"));
    addPerson(unit, QStringLiteral("李四"));
    addPerson(unit, QStringLiteral("李四"));
    addPerson(unit, QStringLiteral("O'Neil"));
    text.replace(QStringLiteral("FIRST"), QString::number(first));

    const PersonnelService::Search s = PersonnelService::stopSearch(SearchMode(mode), text);
    QCOMPARE(s.refusal.message, message);
    QCOMPARE(s.refusal.focus, focus);
    if (message.isEmpty()) {
        // The search SQL must allow an order by clause to be appended, and its rows must carry an
        // xm column.
        QSqlQuery q = OpenQuerySql(s.sql + QStringLiteral(" order by idbh"), s.values);
        QStringList got;
        while (q.next())
            got << q.value(QStringLiteral("xm")).toString();
        QCOMPARE(got, names);
    } else {
        QCOMPARE(s.refusal.caption, QStringLiteral("提示信息"));
    }
}

void TestPersonnel::transfer_data()
{
    QTest::addColumn<QString>("choose"); // o: old unit, n: new unit, p: person, s: new = old
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each refusal points the focus at the first field not chosen; the same unit on both sides is
    // refused without a focus.
    QTest::newRow("nothing chosen") << ""
                                    << "老单位不能为空"
                                    << "olddw";
    QTest::newRow("old unit only") << "o"
                                   << "新单位不能为空"
                                   << "newdw";
    QTest::newRow("no person") << "on"
                               << "人员信息不能为空"
                               << "person";
    QTest::newRow("same unit") << "osp"
                               << "老单位与新单位不能相同"
                               << "";
    QTest::newRow("moved") << "onp"
                           << "人员单位调动成功！"
                           << "";
    // someone else moved the person meanwhile
    QTest::newRow("person no longer there") << "onpX"
                                            << "人员单位调动失败！"
                                            << "";
}

void TestPersonnel::transfer()
{
    QFETCH(QString, choose);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QUENLO_INSTALLED_DB(db);
    const qint64 oldUnit = addUnit(QStringLiteral("一厂"));
    const qint64 newUnit = addUnit(QStringLiteral("二厂"));
    const qint64 third = addUnit(QStringLiteral("三厂"));
    const qint64 person = addPerson(oldUnit, QStringLiteral("张三"));
    addPerson(oldUnit, QStringLiteral("李四"));
    // units() lists the three units with 一厂 first and 二厂 second, the order the choices below rely
    // on, as the expected log line shows.
    const auto units = PersonnelService::units();
    QCOMPARE(units.size(), 3);
    const auto persons = PersonnelService::unitPersons(oldUnit);
    QCOMPARE(persons.size(), 2);
    QCOMPARE(persons.first().text, QStringLiteral("张三"));

    // Besides the letters described above, X moves the person to the third unit after the lists
    // were read, so the selection no longer matches the stored row.
    PersonnelService::Transfer t;
    if (choose.contains(QLatin1Char('o')))
        t.oldUnit = units.at(0);
    if (choose.contains(QLatin1Char('n')))
        t.newUnit = units.at(1);
    if (choose.contains(QLatin1Char('s')))
        t.newUnit = units.at(0);
    if (choose.contains(QLatin1Char('p')))
        t.person = persons.first();
    if (choose.contains(QLatin1Char('X')))
        RunScratchSql(QStringLiteral("update grxx set dwid = ? where idbh = ?"), {third, person});
    const int logLines = OperationLogLines().size();
    const qint64 unitBefore = personRow(person, "dwid").value(0).toLongLong();

    // checkTransfer only validates the selection, so it passes for onpX too; the transfer itself
    // then fails because the person is no longer in the old unit.
    const bool checks = PersonnelService::checkTransfer(t).ok;
    QCOMPARE(checks, choose.startsWith(QLatin1String("onp")));
    const ServiceOutcome o = PersonnelService::transfer(t);
    QCOMPARE(o.message, message);
    QCOMPARE(o.focus, focus);
    if (choose == QLatin1String("onp")) {
        QVERIFY(o.ok);
        QCOMPARE(o.caption, QStringLiteral("提示信息"));
        QCOMPARE(personRow(person, "dwid").value(0).toLongLong(), newUnit);
        QCOMPARE(lastLogLine(logLines),
                 QStringLiteral("人员：张三 人员调动：老单位：一厂  新单位：二厂"));
        // the person leaves the old unit's list and appears in the new one's
        QCOMPARE(PersonnelService::unitPersons(oldUnit).size(), 1);
        QCOMPARE(PersonnelService::unitPersons(newUnit).first().key, person);
    } else {
        QVERIFY(!o.ok);
        // On any failure dwid keeps its value from before the call, which for X is the third unit,
        // and no log line is written.
        QCOMPARE(personRow(person, "dwid").value(0).toLongLong(), unitBefore);
        QCOMPARE(lastLogLine(logLines), QString());
    }
}

void TestPersonnel::categoryChange_data()
{
    // stored is the rylb expected afterwards, empty when the row has been deleted.
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("known"); // the person exists
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::newRow("changed") << "退休" << true << "人员类别修改成功"
                             << "退休";
    // A category of spaces is refused and the person stays 在职.
    QTest::newRow("empty") << "  " << true << "人员类别不能为空，请重新选择"
                           << "在职";
    QTest::newRow("person deleted") << "退休" << false << "人员类别修改失败：没有这个人员"
                                    << "";
}

void TestPersonnel::categoryChange()
{
    QFETCH(QString, category);
    QFETCH(bool, known);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit(QStringLiteral("一厂"));
    const qint64 person = addPerson(unit, QStringLiteral("O'Neil"));
    addPerson(unit, QStringLiteral("李四"));
    // the list: exact number or exact name, a quote taken as typed; an empty text finds nobody
    QCOMPARE(found(PersonnelService::categorySearch(SearchMode::Number, QString::number(person))),
             QStringList{QStringLiteral("O'Neil")});
    QCOMPARE(found(PersonnelService::categorySearch(SearchMode::Name, QStringLiteral("O'Neil"))),
             QStringList{QStringLiteral("O'Neil")});
    // A prefix of the name finds nobody: the name must match in full.
    QCOMPARE(found(PersonnelService::categorySearch(SearchMode::Name, QStringLiteral("O'"))),
             QStringList{});
    QCOMPARE(found(PersonnelService::categorySearch(SearchMode::Number, QString())), QStringList{});
    // Deleting the person after the searches makes the change hit a missing row.
    if (!known)
        RunScratchSql(QStringLiteral("delete from grxx where idbh = ?"), {person});
    const int logLines = OperationLogLines().size();

    // The name is passed along with the number and appears in the log line beside the old and new
    // category.
    const ServiceOutcome o =
        PersonnelService::changeCategory(person, QStringLiteral("O'Neil"), category);
    QCOMPARE(o.message, message);
    QCOMPARE(personRow(person, "rylb").value(0), stored);
    QCOMPARE(lastLogLine(logLines),
             o.ok ? QStringLiteral("修改人员类别：人员编号：%1 姓名：O'Neil "
                                   "人员类别修改为：退休：人员类别：在职 → 退休")
                        .arg(person)
                  : QString());
}

QTEST_GUILESS_MAIN(TestPersonnel)
#include "tst_personnel.moc"
