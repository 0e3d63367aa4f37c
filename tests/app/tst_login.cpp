/*
 * Checks the login dialog against an installed test database. A table of attempts compares, after
 * each attempt, the prompts shown, the text and focus left in the fields, the operator context,
 * the operation log and the menu items enabled. Each attempts row adds two operators, sets the
 * year's limits and applies its own setup before a TLogin is made over a TMain. keys drives the
 * dialog with the keyboard. pastedLettersNeverReachTheDatabase feeds non-digit text through both
 * the dialog and LoginService::attempt. reloginCancelledKeepsTheMenu shows that a failed and
 * cancelled second login leaves the menu and status bar as the first login set them.
 */
#include "app/LoginService.h"
#include "app/ui/TLogin.h"
#include "app/ui/TMain.h"
#include "base/OperatorContext.h"
#include "base/PasswordCipher.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

class TestLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void attempts_data();
    void attempts();
    void keys();
    void pastedLettersNeverReachTheDatabase();
    void reloginCancelledKeepsTheMenu();
};

namespace {
// Operator 2 "张会计" (password "pw2", granted N12 only) and operator 3 "王五" (no grants).
void addOperators()
{
    RunScratchSql(
        QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
        {QStringLiteral("张会计"), QStringLiteral("zkj"), EncryptPassword(QStringLiteral("pw2"))});
    RunScratchSql(
        QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
        {QStringLiteral("王五"), QStringLiteral("ww"), EncryptPassword(QStringLiteral("pw3"))});
    // Grants go to yh number 2 for each gn row whose cd is N12.
    RunScratchSql(QStringLiteral("insert into yhgn (yhbh, gnbh) select 2, bh from gn where cd = ?"),
                  {QStringLiteral("N12")});
}

QStringList logLines()
{
    QStringList out;
    // A closed database gives an empty list, which the closed-database row expects.
    if (!Database::isOpen())
        return out;
    // Lines come out as czy|cz in bh order; an attempt with no operator name starts with "|".
    QSqlQuery q = OpenQuerySql(QStringLiteral("select czy, cz from czrz order by bh"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

// Sorted so lists can be compared however the actions were created; separators, unnamed actions
// and submenu openers are left out.
QStringList enabledItems(const TMain& main)
{
    QStringList out;
    // hidden items are never usable, whatever their grants
    for (QAction* a : main.findChildren<QAction*>())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled() && !a->objectName().isEmpty() &&
            !a->menu())
            out << a->objectName();
    out.sort();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}
} // namespace

void TestLogin::attempts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("userAfter");
    QTest::addColumn<QString>("passwordAfter");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("enabled"); // "*" for all

    const QString wrongNumber = QStringLiteral("用户编号不正确，请重新输入！");
    // The items an administrator keeps enabled with no grants at all, as the 01 row expects.
    const QStringList kept{QStringLiteral("M_XtcsYhdl"),   QStringLiteral("N4"),
                           QStringLiteral("M_XtcsExit"),   QStringLiteral("M_XtcsMmxg"),
                           QStringLiteral("M_XtcsNdxtcs"), QStringLiteral("N32"),
                           QStringLiteral("N58")};
    // A password of one space counts as empty: both fields stay as typed, focus is not checked and
    // nothing is logged.
    QTest::newRow("both empty") << ""
                                << " "
                                << "" << false << QStringList{"请输入您的用户编号和密码！"} << ""
                                << ""
                                << " "
                                << "" << QStringList{} << QStringList{};
    QTest::newRow("number empty") << ""
                                  << "admin"
                                  << "" << false
                                  << QStringList{"用户编号不能为空，请输入您的用户编号"} << ""
                                  << ""
                                  << "admin"
                                  << "" << QStringList{} << QStringList{};
    QTest::newRow("password empty")
        << "1"
        << ""
        << "" << false << QStringList{"用户密码不能为空，请输入您的用户密码"} << ""
        << "1"
        << ""
        << "" << QStringList{} << QStringList{};
    // An unknown number clears both fields, moves focus to the number box and logs with an empty
    // operator name.
    QTest::newRow("unknown number") << "42"
                                    << "admin"
                                    << "" << false << QStringList{wrongNumber} << "EdtUser"
                                    << ""
                                    << ""
                                    << "" << QStringList{"|42用户编号不正确！"} << QStringList{};
    // A wrong password keeps the number, clears the password and still leaves the named operator
    // in the context.
    QTest::newRow("wrong password")
        << "2"
        << "PW2"
        << "" << false << QStringList{"用户密码不正确，请重新输入！"} << "EdtUser"
        << "2"
        << ""
        << "张会计" << QStringList{"张会计|张会计用户密码不正确"} << QStringList{};
    QTest::newRow("administrator")
        << "1"
        << "admin"
        << "" << true << QStringList{} << ""
        << "1"
        << "admin"
        << "系统管理员" << QStringList{"系统管理员|系统管理员登陆系统"} << QStringList{"*"};
    // 01 reaches operator 1 as 1 does; with yhgn emptied the login still succeeds, warns of no
    // grants and enables only the kept items.
    QTest::newRow("administrator as 01 without grants")
        << "01"
        << "admin"
        << "no grants" << true << QStringList{"该用户没有分配任何权限！"} << ""
        << "01"
        << "admin"
        << "系统管理员" << QStringList{"系统管理员|系统管理员登陆系统"} << kept;
    // Surrounding spaces are accepted and left in the box as typed.
    QTest::newRow("operator with one grant")
        << " 2 "
        << "pw2"
        << "" << true << QStringList{} << ""
        << " 2 "
        << "pw2"
        << "张会计" << QStringList{"张会计|张会计登陆系统"} << QStringList{"N12"};
    QTest::newRow("operator without grants")
        << "3"
        << "pw3"
        << "" << true << QStringList{"该用户没有分配任何权限！"} << ""
        << "3"
        << "pw3"
        << "王五" << QStringList{"王五|王五登陆系统"} << QStringList{};
    // An extra gn row naming M_Gone, which no menu action has, draws a warning but does not stop
    // the login.
    QTest::newRow("gn row naming no menu item")
        << "2"
        << "pw2"
        << "stale gn" << true << QStringList{"数据库资源与菜单不符，建议管理员运行功能初始化！"}
        << ""
        << "2"
        << "pw2"
        << "张会计" << QStringList{"张会计|张会计登陆系统"} << QStringList{"N12"};
    // a database made before the menu had 恢复数据库: the item is added to gn, granted to nobody
    QTest::newRow("older database lacking a function")
        << " 2 "
        << "pw2"
        << "older gn" << true << QStringList{} << ""
        << " 2 "
        << "pw2"
        << "张会计" << QStringList{"张会计|张会计登陆系统"} << QStringList{"N12"};
    // With the database closed the attempt fails before any operator is found, so the context name
    // stays empty.
    QTest::newRow("database closed")
        << "1"
        << "admin"
        << "closed" << false << QStringList{"登录失败，请重新登录！"} << "EdtUser"
        << "1"
        << "admin"
        << "" << QStringList{} << QStringList{};
}

void TestLogin::attempts()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    QFETCH(QString, userAfter);
    QFETCH(QString, passwordAfter);
    QFETCH(QString, operatorName);
    QFETCH(QStringList, log);
    QFETCH(QStringList, enabled);

    QUENLO_INSTALLED_DB(db);
    addOperators();
    // The halves are chosen so that rounding goes down for 2500.5 and up for 2501.5, checked later
    // as 2500 and 2502.
    RunScratchSql(QStringLiteral("update ndxtcs set mzzfxe = ?, zyzfxe = ?, mzbl = ?"),
                  {2500.5, 2501.5, 0.3});
    if (setup == QLatin1String("no grants"))
        RunScratchSql(QStringLiteral("delete from yhgn"));
    if (setup == QLatin1String("stale gn"))
        RunScratchSql(
            QStringLiteral("insert into gn (bh, mk, cd, mkms, cdms) values (?, ?, ?, ?, ?)"),
            {900, QStringLiteral("N1"), QStringLiteral("M_Gone"), QStringLiteral("系统参数"),
             QStringLiteral("旧功能")});
    // N58 is the menu's last item: an older database gets it under the same number
    const int lastFunction = QueryScalar(QStringLiteral("select max(bh) from gn")).toInt();
    if (setup == QLatin1String("closed"))
        Database::close();
    if (setup == QLatin1String("older gn"))
        RunScratchSql(QStringLiteral("delete from gn where cd = ?"), {QStringLiteral("N58")});

    ScriptedPrompter prompter;
    TMain main;
    TLogin login(&main);
    login.show();
    login.userEdit()->setText(user);
    login.passwordEdit()->setText(password);
    // Every check below reads the outcome of this one click.
    login.okButton()->click();

    QCOMPARE(prompter.texts(), messages);
    QCOMPARE(login.result() == QDialog::Accepted, accepted);
    QCOMPARE(login.userEdit()->text(), userAfter);
    QCOMPARE(login.passwordEdit()->text(), passwordAfter);
    // Focus is checked only for rows that name a widget.
    if (!focus.isEmpty())
        QCOMPARE(login.focusWidget() ? login.focusWidget()->objectName() : QString(), focus);
    const auto& ctx = OperatorContext::current();
    QCOMPARE(ctx.operatorName, operatorName);
    QCOMPARE(logLines(), log);
    // Rejected attempts stop here, so the year values, the status panel and the menu are checked
    // only after a login.
    if (!accepted)
        return;
    if (setup == QLatin1String("older gn")) {
        // The restored N58 row must carry the former highest number and sit under N25 with its
        // descriptions.
        QSqlQuery q = OpenQuerySql(QStringLiteral("select bh, mk, mkms, cdms from gn where cd = ?"),
                                   {QStringLiteral("N58")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), lastFunction);
        QCOMPARE(q.value(1).toString(), QStringLiteral("N25"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("帮助"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("恢复数据库"));
    }
    QCOMPARE(ctx.currentYear, QStringLiteral("2026"));
    QCOMPARE(ctx.organizationName, QStringLiteral("测试单位"));
    QCOMPARE(ctx.outpatientLimit, 2500); // halves go to the even neighbour
    QCOMPARE(ctx.generalLimit, 2502);
    QCOMPARE(ctx.outpatientRatio, 0.3);
    QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("当前用户: ") + operatorName);
    // Uses the enabledItems filter without isEnabled, so "*" means every usable item is enabled.
    QStringList all;
    for (QAction* a : main.findChildren<QAction*>())
        if (!a->isSeparator() && a->isVisible() && !a->objectName().isEmpty() && !a->menu())
            all << a->objectName();
    QCOMPARE(enabledItems(main),
             enabled == QStringList{QStringLiteral("*")} ? sorted(all) : sorted(enabled));
}

void TestLogin::keys()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TMain main;
    TLogin login(&main);
    login.show();
    login.activateWindow();
    login.userEdit()->setFocus();
    // Only the digits of "a1b-2 " stay in the box, giving "12".
    QTest::keyClicks(login.userEdit(), QStringLiteral("a1b-2 "));
    QCOMPARE(login.userEdit()->text(), QStringLiteral("12"));
    QTest::keyClick(login.userEdit(), Qt::Key_Backspace);
    QCOMPARE(login.userEdit()->text(), QStringLiteral("1"));
    // Enter in the number box moves focus to the password box instead of submitting.
    QTest::keyClick(login.userEdit(), Qt::Key_Return);
    QCOMPARE(login.focusWidget(), login.passwordEdit());
    QTest::keyClicks(login.passwordEdit(), QStringLiteral("admin"));
    QCOMPARE(login.passwordEdit()->echoMode(), QLineEdit::Password);
    // Enter in the password box submits, and operator 1 with admin is accepted.
    QTest::keyClick(login.passwordEdit(), Qt::Key_Return);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(login.userEdit()->maxLength(), 10);
    QCOMPARE(login.passwordEdit()->maxLength(), 20);
    QCOMPARE(login.windowTitle(), QStringLiteral("系统登录"));
}

void TestLogin::pastedLettersNeverReachTheDatabase()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TMain main;
    TLogin login(&main);
    login.show();
    // setText does not run a QLineEdit validator, so the letters reach the service, which keeps
    // only the digits 1, 1 and 1.
    login.userEdit()->setText(QStringLiteral("1 or 1=1"));
    login.passwordEdit()->setText(QStringLiteral("admin"));
    login.okButton()->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("用户编号不正确，请重新输入！")});
    QVERIFY(login.result() != QDialog::Accepted);
    // the log keeps only what the number box would have taken: digits, at most ten
    QCOMPARE(logLines(), QStringList{QStringLiteral("|111用户编号不正确！")});
    // The digits before and after the line break and the SQL text far exceed ten; only the first
    // ten, 9876543210, are logged and the attempt is refused.
    const QString flood =
        QStringLiteral("9876543210123\n'; drop table yh; --") + QString(5000, QLatin1Char('7'));
    QVERIFY(!LoginService::attempt(flood, QStringLiteral("admin")).accepted);
    QCOMPARE(logLines().last(), QStringLiteral("|9876543210用户编号不正确！"));
}

void TestLogin::reloginCancelledKeepsTheMenu()
{
    QUENLO_INSTALLED_DB(db);
    addOperators();
    ScriptedPrompter prompter;
    TMain main;
    {
        // The first dialog is scoped so it is destroyed before the second one opens.
        TLogin first(&main);
        first.show();
        first.userEdit()->setText(QStringLiteral("2"));
        first.passwordEdit()->setText(QStringLiteral("pw2"));
        first.okButton()->click();
        QCOMPARE(first.result(), int(QDialog::Accepted));
    }
    // The menu and status bar after the successful login are what the cancelled re-login must
    // leave.
    const QStringList before = enabledItems(main);
    const QString status = main.statusPanel(0)->text();
    // re-login: a wrong password, then cancel
    TLogin again(&main);
    again.show();
    QCOMPARE(OperatorContext::current().operatorName, QString()); // cleared on show
    again.userEdit()->setText(QStringLiteral("1"));
    again.passwordEdit()->setText(QStringLiteral("wrong"));
    again.okButton()->click();
    // Rejecting after the failed click closes the second dialog with no login.
    again.reject();
    QCOMPARE(enabledItems(main), before);
    QCOMPARE(main.statusPanel(0)->text(), status);
    // the context holds the typed operator until the next attempt
    QCOMPARE(OperatorContext::current().operatorName, QStringLiteral("系统管理员"));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
