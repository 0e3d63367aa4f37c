/*
 * Drives UserService, RightsService, LoginService and OperationLogService against an installed
 * database, then checks both their returned outcomes and the rows and czrz lines they leave. Each
 * slot opens its own database through QUENLO_INSTALLED_DB and seeds what it needs, most through
 * seedClerk, so log comparisons see only the lines of the action under test. accountChanges is
 * data-driven: each row gives an action with its arguments, the expected ok flag and message, and
 * the one log line expected or none. Two slots set OperatorContext's operator name before acting.
 */
#include "app/LoginService.h"
#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/PasswordCipher.h"
#include "db/Database.h"
#include "support/TestDatabase.h"
#include "users/MenuCatalog.h"
#include "users/OperationLogService.h"
#include "users/RightsService.h"
#include "users/UserService.h"

#include <QTest>

// Operator accounts, rights and the log viewer's queries, on a real database.
class TestUserService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void accountChanges_data();
    void accountChanges();
    void searchesLeaveOutTheAdministratorAndMatchLiterally();
    void rightsAreStoredByNumberInOneTransaction();
    void grantedOperatorSeesExactlyHisFunctions();
    void logViewerDatesCoverWholeDays();
    void logDeleteAndClearLeaveTheirOwnLines();
};

namespace {
// Operator 2 "李会计" with password "old" and two grants; the log emptied.
qint64 seedClerk()
{
    // accountChanges asserts that this id is 2, the number its data rows use; the password goes in
    // only in its encrypted form.
    const qint64 id = InsertReturningId(
        QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
        {QStringLiteral("李会计"), QStringLiteral("lkj"), EncryptPassword(QStringLiteral("old"))},
        QStringLiteral("idbh"));
    // Grants 1 and 2 let delete show the grants going from 2 to 0, and let the rights test grant
    // {2, 5, 7} as a change from {1, 2}.
    for (int f : {1, 2})
        RunScratchSql(QStringLiteral("insert into yhgn (yhbh, gnbh) values (?, ?)"), {id, f});
    // Emptying czrz last means OperationLogLines later holds only what the tested call wrote.
    RunScratchSql(QStringLiteral("delete from czrz"));
    return id;
}

// Read before and after a change, so a refused change can be shown to leave the stored text
// exactly as it was.
QString storedPassword(qint64 id)
{
    return QueryScalar(QStringLiteral("select mm from yh where idbh = ?"), {id}).toString();
}

// The menu as the login sees it: which items end up enabled.
class RecordingMenu : public MenuHost
{
public:
    // Registers every item of every top menu as enabled; only these names can later be toggled.
    void enableAllItems() override
    {
        for (const auto& top : MenuCatalog::mainMenu())
            for (const auto& item : top.items)
                enabled.insert(item.name, true);
    }
    bool setItemEnabled(const QString& name, bool on) override
    {
        // Unknown names are refused and never inserted, so enabledItems can report only catalog
        // items.
        if (!enabled.contains(name))
            return false;
        enabled[name] = on;
        return true;
    }
    // Returned sorted so it compares directly with a sorted expected list such as wanted below.
    QStringList enabledItems() const
    {
        QStringList out;
        for (auto it = enabled.begin(); it != enabled.end(); ++it)
            if (it.value())
                out << it.key();
        out.sort();
        return out;
    }
    QMap<QString, bool> enabled;
};
} // namespace

// Every row starts from a fresh seed: operator 1 plus clerk 2 李会计 with password old. The trailing
// spaces show where input is trimmed: in add, "pw " confirms "pw", but in password the
// confirmation "new " does not match "new".
void TestUserService::accountChanges_data()
{
    // action: add NAME PW CONFIRM | delete NUMBER ROWS | rename NUMBER NAME |
    //         password NUMBER OLD NEW CONFIRM | own NUMBER OLD NEW CONFIRM
    QTest::addColumn<QStringList>("action");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log"); // the line written, empty for none
    QTest::newRow("add") << QStringList{"add", "张三", "pw", "pw "} << true << "添加用户成功！"
                         << "用户管理　添加　用户编号：3；用户姓名：张三";
    QTest::newRow("add, confirmation differs")
        << QStringList{"add", "张三", "pw", "px"} << false << "新密码与确认密码不一致，请重新输入！"
        << "";
    QTest::newRow("add, empty password")
        << QStringList{"add", "张三", " ", ""} << false << "密码不能为空，请输入用户密码！"
        << "";
    QTest::newRow("add, empty name refused")
        << QStringList{"add", " ", "pw", "pw"} << false << "用户姓名不能为空，请输入用户姓名！"
        << "";
    // Nine characters against the eight in the message's limit.
    QTest::newRow("add, name longer than its column")
        << QStringList{"add", "一二三四五六七八九", "pw", "pw"} << false
        << "用户姓名不能超过8个字符！"
        << "";
    QTest::newRow("delete") << QStringList{"delete", "2", "2"} << true << "删除用户成功！"
                            << "用户管理　删除　用户编号2用户名称：李会计";
    // The third field is the number of rows listed; with one listed, deletion is refused though
    // the database holds two operators.
    QTest::newRow("delete, one row listed")
        << QStringList{"delete", "2", "1"} << false << "当前用户数为1，必须最少保留一位用户！"
        << "";
    QTest::newRow("delete operator 1 refused")
        << QStringList{"delete", "1", "2"} << false << "系统管理员不能删除！"
        << "";
    // Operator 99 does not exist, so the delete removes nothing and fails.
    QTest::newRow("delete, gone meanwhile")
        << QStringList{"delete", "99", "2"} << false << "删除用户失败，本次操作无效！"
        << "";
    // A successful rename returns no message yet still writes its log line.
    QTest::newRow("rename") << QStringList{"rename", "2", "王会计"} << true << ""
                            << "用户管理　修改　用户编号：2；用户姓名：王会计";
    QTest::newRow("rename, empty name")
        << QStringList{"rename", "2", " "} << false << "编号，姓名都不能为空，请重新填写！"
        << "";
    QTest::newRow("password") << QStringList{"password", "2", "old", "new", "new"} << true
                              << "用户新密码设置成功！"
                              << "修改用户密码　用户编号：2;用户名称李会计";
    QTest::newRow("password, wrong old") << QStringList{"password", "2", "bad", "new", "new"}
                                         << false << "旧密码不正确，请重新输入！"
                                         << "";
    QTest::newRow("password, confirmation not trimmed")
        << QStringList{"password", "2", "old", "new", "new "} << false
        << "新密码与确认密码不一致，请重新输入！"
        << "";
    QTest::newRow("password, empty new refused")
        << QStringList{"password", "2", "old", "", ""} << false << "新密码不能为空，请输入新密码！"
        << "";
    // Changing one's own password succeeds without writing any log line, unlike password.
    QTest::newRow("own") << QStringList{"own", "2", "old", "new", "new"} << true
                         << "用户密码修改成功！"
                         << "";
    QTest::newRow("own, empty old") << QStringList{"own", "2", "", "new", "new"} << false
                                    << "原始密码不能为空，请输入原始密码！"
                                    << "";
    QTest::newRow("own, entries differ") << QStringList{"own", "2", "old", "new", "neW"} << false
                                         << "两次输入密码不一致，请重新输入！"
                                         << "";
    QTest::newRow("own, wrong old") << QStringList{"own", "2", "bad", "new", "new"} << false
                                    << "原始密码不正确，请重新输入原始密码！"
                                    << "";
    QTest::newRow("own, empty new refused")
        << QStringList{"own", "2", "old", " ", " "} << false << "新密码不能为空，请输入新密码！"
        << "";
}

void TestUserService::accountChanges()
{
    QFETCH(QStringList, action);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QString, log);
    QUENLO_INSTALLED_DB(db);
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    const qint64 clerk = seedClerk();
    QCOMPARE(clerk, 2);
    const QString before = storedPassword(clerk);
    const QString verb = action.at(0);
    // For add the second field is a name, so toLongLong yields 0; only the other verbs use number.
    const qint64 number = action.value(1).toLongLong();
    ServiceOutcome o;
    // Any verb other than the four named falls through to changeOwnPassword, which is how the own
    // rows reach it.
    if (verb == QLatin1String("add"))
        o = UserService::add(action.at(1), action.at(2), action.at(3));
    else if (verb == QLatin1String("delete"))
        o = UserService::remove(number, QStringLiteral("李会计"), action.at(2).toInt());
    else if (verb == QLatin1String("rename"))
        o = UserService::rename(number, action.at(2));
    else if (verb == QLatin1String("password"))
        o = UserService::changePassword(number, QStringLiteral("李会计"), action.at(2),
                                        action.at(3), action.at(4));
    else
        o = UserService::changeOwnPassword(number, action.at(2), action.at(3), action.at(4));
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.message, message);
    // An empty expected log means no line at all, not one empty line.
    QCOMPARE(OperationLogLines(), log.isEmpty() ? QStringList{} : QStringList{log});

    const int operators = QueryScalar(QStringLiteral("select count(*) from yh")).toInt();
    const int grants =
        QueryScalar(QStringLiteral("select count(*) from yhgn where yhbh = ?"), {clerk}).toInt();
    if (verb == QLatin1String("add")) {
        // A successful add leaves 3 operators (1, the clerk, the new one); a refused one leaves 2.
        QCOMPARE(operators, ok ? 3 : 2);
        if (ok) // the pinyin code of the name, the password only as its hash
            QVERIFY(PasswordMatches(storedPassword(3), QStringLiteral("pw")));
    } else if (verb == QLatin1String("delete")) {
        // the grants go with the operator, in the same transaction
        QCOMPARE(operators, ok ? 1 : 2);
        // The refused deletes of operator 1 and of 99 leave the clerk with his 2 grants.
        QCOMPARE(grants, ok ? 0 : 2);
    } else if (verb == QLatin1String("rename")) {
        QCOMPARE(QueryScalar(QStringLiteral("select xm from yh where idbh = 2")).toString(),
                 ok ? QStringLiteral("王会计") : QStringLiteral("李会计"));
    } else {
        // Both password verbs target the clerk, so "new" matches exactly when the change
        // succeeded.
        QCOMPARE(PasswordMatches(storedPassword(clerk), QStringLiteral("new")), ok);
        if (!ok)
            QCOMPARE(storedPassword(clerk), before);
    }
}

void TestUserService::searchesLeaveOutTheAdministratorAndMatchLiterally()
{
    QUENLO_INSTALLED_DB(db);
    seedClerk();
    // A name holding % shows that searches treat it as a plain character, not a LIKE wildcard.
    QVERIFY(UserService::add(QStringLiteral("张%三"), QStringLiteral("p"), QStringLiteral("p")).ok);
    auto names = [](const UserService::ListQuery& q) {
        QStringList out;
        // Ordering by idbh gives insertion order; column 1 is read as the name.
        QSqlQuery r = OpenQuerySql(q.sql + QStringLiteral(" order by idbh"), q.values);
        while (r.next())
            out << r.value(1).toString();
        return out;
    };
    // Only everyone includes operator 1; allButAdministrator and the name searches leave it out.
    QCOMPARE(names(UserService::everyone()), (QStringList{"系统管理员", "李会计", "张%三"}));
    QCOMPARE(names(UserService::allButAdministrator()), (QStringList{"李会计", "张%三"}));
    QCOMPARE(names(UserService::byName(QStringLiteral("会计"))), QStringList{"李会计"});
    // A lone % finds just the name that contains it, not every row.
    QCOMPARE(names(UserService::byName(QStringLiteral("%"))), QStringList{"张%三"});
    // 系统 occurs in operator 1's name, yet nothing is found because the searches exclude operator
    // 1.
    QCOMPARE(names(UserService::byName(QStringLiteral("系统"))), QStringList{});
    // The pinyin search trims its input: " lk " matches the clerk's code lkj.
    QCOMPARE(names(UserService::byPinyin(QStringLiteral(" lk "))), QStringList{"李会计"});
    // A single quote finds nothing and the query still runs.
    QCOMPARE(names(UserService::byName(QStringLiteral("'"))), QStringList{});
}

void TestUserService::rightsAreStoredByNumberInOneTransaction()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 clerk = seedClerk();
    const auto tree = RightsService::functionTree();
    QStringList modules;
    QStringList captions;
    for (const auto& m : tree) {
        modules << m.caption;
        for (const auto& f : m.functions)
            captions << f.caption;
    }
    // The tree starts with 系统参数 and has one module per top-level entry of the main menu.
    QCOMPARE(modules.first(), QStringLiteral("系统参数"));
    QCOMPARE(modules.size(), MenuCatalog::mainMenu().size());
    QVERIFY(!captions.contains(QStringLiteral("-")));       // separators are not functions
    QVERIFY(captions.contains(QStringLiteral("门诊报销"))); // hidden items are
    QCOMPARE(RightsService::granted(clerk), (QSet<int>{1, 2}));

    // Granting {2, 5, 7} over {1, 2} adds 5 and 7 and takes 1, which the log line names by their
    // trimmed gn.cdms captions.
    QVERIFY(RightsService::grant(clerk, {2, 5, 7}).ok);
    QCOMPARE(RightsService::granted(clerk), (QSet<int>{2, 5, 7}));
    // the line names each function granted and taken
    auto caption = [](int bh) {
        return QueryScalar(QStringLiteral("select cdms from gn where bh = ?"), {bh})
            .toString()
            .trimmed();
    };
    // Ordering by bh descending makes the newest line the row QueryScalar reads.
    QCOMPARE(QueryScalar(QStringLiteral("select cz from czrz order by bh desc")).toString(),
             QStringLiteral("用户权限分配　用户编号：2;用户名称李会计：增加：%1、%2；取消：%3")
                 .arg(caption(5), caption(7), caption(1)));
    // a failure half-way leaves the grants as they were
    RunScratchSql(QStringLiteral("delete from yhgn where yhbh = ? and gnbh <> 2"), {clerk});
    RunScratchSql(QStringLiteral("create unique index yhgn_once on yhgn (yhbh) where yhbh = 2"));
    const ServiceOutcome failed = RightsService::grant(clerk, {1, 2});
    QVERIFY(!failed.ok);
    QVERIFY(failed.message.startsWith(QStringLiteral("权限分配出现问题，具体错误代码为：")));
    // The failed grant is undone as a whole, leaving exactly the {2} set up above.
    QCOMPARE(RightsService::granted(clerk), QSet<int>{2});
}

void TestUserService::grantedOperatorSeesExactlyHisFunctions()
{
    QUENLO_INSTALLED_DB(db);
    RunScratchSql(QStringLiteral("delete from czrz"));
    qint64 id = 0;
    // add writes the new operator's number into id, used below as the login name.
    QVERIFY(
        UserService::add(QStringLiteral("赵出纳"), QStringLiteral("pw"), QStringLiteral("pw"), &id)
            .ok);
    // Two menu item names; their function numbers are looked up in gn by cd rather than written
    // in.
    const QStringList wanted{QStringLiteral("M_XtcsMmxg"), QStringLiteral("N4")};
    QSet<int> numbers;
    for (const QString& name : wanted)
        numbers.insert(
            QueryScalar(QStringLiteral("select bh from gn where cd = ?"), {name}).toInt());
    QVERIFY(RightsService::grant(id, numbers).ok);

    // The login takes the operator number as text.
    const auto login = LoginService::attempt(QString::number(id), QStringLiteral("pw"));
    QVERIFY(login.accepted);
    RecordingMenu menu;
    // CheckUser must return an empty result and leave exactly the two granted items enabled.
    QVERIFY(LoginService::CheckUser(menu).isEmpty());
    QCOMPARE(menu.enabledItems(), wanted);
}

void TestUserService::logViewerDatesCoverWholeDays()
{
    QUENLO_INSTALLED_DB(db);
    RunScratchSql(QStringLiteral("delete from czrz"));
    // The rows sit one second on each side of 2026-12-10, so a one-day filter must take both
    // 00:00:00 and 23:59:59 of that day and neither neighbour.
    const char* rows[][3] = {{"张三", "2026-12-09 23:59:59", "单位信息　增加"},
                             {"张三", "2026-12-10 00:00:00", "用户信息"},
                             {"李四", "2026-12-10 23:59:59", "日志管理"},
                             {"张三", "2026-12-11 00:00:00", "单位信息　删除"}};
    for (const auto& r : rows)
        RunScratchSql(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"),
                      {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
    // Dereferences the optional without a check, so it is called only on searches expected to
    // succeed; collects column 0, sorted.
    auto entries = [](const std::optional<OperationLogService::ListQuery>& q) {
        QList<int> out;
        QSqlQuery r = OpenQuerySql(q->sql, q->values);
        while (r.next())
            out << r.value(0).toInt();
        std::sort(out.begin(), out.end());
        return out;
    };
    ServiceOutcome refusal;
    OperationLogService::Criteria c;
    c.useDates = true;
    c.start = c.end = QDate(2026, 12, 10);
    const auto day = OperationLogService::search(c, &refusal);
    QVERIFY(day);
    const QList<int> first = entries(day);
    QCOMPARE(first.size(), 2); // 00:00:00 and 23:59:59 of that day, not the next midnight
    // Adding the name 张 to the same day keeps only 张三's midnight row.
    c.name = QStringLiteral("张");
    QCOMPARE(entries(OperationLogService::search(c, &refusal)).size(), 1);
    c.useDates = false;
    c.name.clear();
    // Without dates, 单位 matches the two 单位信息 rows on the 9th and the 11th.
    c.action = QStringLiteral("单位");
    QCOMPARE(entries(OperationLogService::search(c, &refusal)).size(), 2);
    // the refusals
    c.action.clear();
    // With no dates, name or action, search returns nothing and writes its message into refusal.
    QVERIFY(!OperationLogService::search(c, &refusal));
    QCOMPARE(refusal.message, QStringLiteral("请输入查询条件！"));
    c.useDates = true;
    // An end date before the start is refused.
    c.end = QDate(2026, 12, 9);
    QVERIFY(!OperationLogService::search(c, &refusal));
    QCOMPARE(refusal.message, QStringLiteral("开始时间不能大于结束时间！"));
    // newest first
    QSqlQuery newest = OpenQuerySql(OperationLogService::newestFirst().sql);
    QVERIFY(newest.next());
    // Column 3 holds the action text; the newest row is the one of 12-11.
    QCOMPARE(newest.value(3).toString(), QStringLiteral("单位信息　删除"));
}

void TestUserService::logDeleteAndClearLeaveTheirOwnLines()
{
    QUENLO_INSTALLED_DB(db);
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    RunScratchSql(QStringLiteral("delete from czrz"));
    // Three lines 操作0 to 操作2 by 张三, stamped with the clock's current text.
    for (int i = 0; i < 3; ++i)
        RunScratchSql(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"),
                      {QStringLiteral("张三"), Clock::nowText(), QStringLiteral("操作%1").arg(i)});
    // min(bh) is the first line inserted, 操作0.
    const qint64 first = QueryScalar(QStringLiteral("select min(bh) from czrz")).toLongLong();
    QVERIFY(OperationLogService::remove(first).ok);
    // Deleting writes its own line naming the number removed, after the two lines left.
    QCOMPARE(
        OperationLogLines(),
        (QStringList{"操作1", "操作2", QStringLiteral("日志管理　删除日志　编号：%1").arg(first)}));
    QVERIFY(!OperationLogService::remove(first).ok); // gone already
    // Clearing removes 3 lines (操作1, 操作2 and the delete line) and then writes the one line that
    // counts them.
    const ServiceOutcome cleared = OperationLogService::clear();
    QCOMPARE(cleared.message, QStringLiteral("已经清空日志记录！"));
    QCOMPARE(OperationLogLines(), QStringList{"日志管理　清空日志　共3条"});
    // That line carries the operator name set at the start of the slot.
    QCOMPARE(QueryScalar(QStringLiteral("select czy from czrz")).toString(),
             QStringLiteral("系统管理员"));
}

QTEST_GUILESS_MAIN(TestUserService)
#include "tst_userservice.moc"
