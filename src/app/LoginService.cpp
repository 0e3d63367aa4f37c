/*
 * Checks a typed operator number and password against the yh table and turns each result into an
 * Outcome or ServiceOutcome that the screen shows, never prompting itself. attempt fills the
 * shared OperatorContext, which failed, loggedIn, deniedItems and CheckUser then read, so they
 * depend on an earlier attempt having set the operator. Refusals and completions go to the
 * operation log. Database errors in attempt end in the failed() outcome, while CheckUser and
 * deniedItems let them reach the caller. RebuildMenu runs the rebuild inside one Transaction.
 */
#include "app/LoginService.h"

#include "base/OperatorContext.h"
#include "base/PasswordCipher.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "policy/YearParameterService.h"
#include "users/MenuCatalog.h"
#include "users/MenuFunctions.h"

#include <QRegularExpression>

namespace {
const QString InfoCaption = QStringLiteral("提示信息");
const QString ErrorCaption = QStringLiteral("错误信息");

ServiceOutcome info(const QString& text)
{
    return {true, text, InfoCaption, PromptIcon::Information, {}};
}

ServiceOutcome error(const QString& text)
{
    return ServiceOutcome::failed(text, ErrorCaption, PromptIcon::Error);
}

// A refusal before the database is asked: the message only, the fields as they are.
LoginService::Outcome missing(const QString& text)
{
    LoginService::Outcome o;
    // The clear and focus flags stay false, so the dialog keeps whatever was typed.
    o.message = ServiceOutcome::failed(text, InfoCaption, PromptIcon::Information);
    return o;
}

// The number as the log shows it: only what the number box accepts, digits, and never more
// than it holds, whatever was pasted or passed.
QString loggedNumber(const QString& typed)
{
    // Non-digits are skipped, not cut at: "12a34" logs as "1234". At most NumberWidth (10) digits
    // are kept, so a pasted 15-digit string logs its first 10.
    QString digits;
    for (const QChar c : typed) {
        if (digits.size() == LoginService::NumberWidth)
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

LoginService::Outcome unknownNumber()
{
    // The logged number is the one attempt stored in the context, filtered through loggedNumber
    // rather than written raw.
    auto& ctx = OperatorContext::current();
    WriteOperationLog(loggedNumber(ctx.operatorNo) + QStringLiteral("用户编号不正确！"));
    LoginService::Outcome o;
    o.message = error(QStringLiteral("用户编号不正确，请重新输入！"));
    o.clearUser = true;
    o.clearPassword = true;
    o.focusUser = true;
    return o;
}

} // namespace

LoginService::Outcome LoginService::attempt(const QString& userText, const QString& passwordText)
{
    const QString user = userText.trimmed();
    const QString password = passwordText.trimmed();
    // The fields are trimmed, so a field of blanks counts as empty. Both being empty is checked
    // first, so one message covers that case.
    if (user.isEmpty() && password.isEmpty())
        return missing(QStringLiteral("请输入您的用户编号和密码！"));
    if (user.isEmpty())
        return missing(QStringLiteral("用户编号不能为空，请输入您的用户编号"));
    if (password.isEmpty())
        return missing(QStringLiteral("用户密码不能为空，请输入您的用户密码"));
    auto& ctx = OperatorContext::current();
    // The context gets the number before it is validated, so unknownNumber can log even a
    // non-numeric entry in its filtered form.
    ctx.operatorNo = user;
    // Only a number reaches the database; anything else is an unknown number.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,%1}$").arg(NumberWidth));
    bool isNumber = digits.match(user).hasMatch();
    const qlonglong id = isNumber ? user.toLongLong() : 0;
    // Ten digits can exceed an int. "9999999999" matches the pattern but is above 2147483647, so
    // it is treated as an unknown number instead of being bound as idbh. Leading zeros pass, so
    // "007" looks up 7.
    isNumber = isNumber && id <= 2147483647;
    try {
        if (!isNumber) {
            // A non-number with no open database is handled as a database failure and returns
            // failed(), not the unknown-number message.
            if (!Database::isOpen())
                throw DatabaseError(QStringLiteral("数据库未连接"));
            return unknownNumber();
        }
        QSqlQuery q =
            OpenQuerySql(QStringLiteral("select mm, xm, idbh from yh where idbh = ?"), {id});
        if (!q.next())
            return unknownNumber();
        const QString stored = q.value(0).toString().trimmed();
        const QString name = q.value(1).toString().trimmed();
        const int operatorId = q.value(2).toInt();
        // A second row with the same idbh is refused like an unknown number, so an ambiguous
        // account never logs in.
        if (q.next())
            return unknownNumber();
        // The context is filled before the password check, so the wrong-password log line carries
        // the operator's name. A database error from readIntoContext also ends in failed().
        ctx.operatorPassword = stored;
        ctx.operatorName = name;
        ctx.operatorId = operatorId;
        YearParameterService::readIntoContext();
        Outcome o;
        if (PasswordMatches(stored, password)) {
            // an older database gets the menu's newer functions before its rights are applied
            AddNewMenuFunctions();
            o.accepted = true;
            return o;
        }
        WriteOperationLog(ctx.operatorName + QStringLiteral("用户密码不正确"));
        o.message = error(QStringLiteral("用户密码不正确，请重新输入！"));
        o.clearPassword = true;
        o.focusUser = true;
        return o;
    } catch (const DatabaseError&) {
        // failed() logs the operatorName currently in the context: the one just read, or an
        // earlier one if the lookup did not get that far.
        return failed();
    }
}

LoginService::Outcome LoginService::failed()
{
    WriteOperationLog(OperatorContext::current().operatorName + QStringLiteral("登陆失败"));
    Outcome o;
    o.message = error(QStringLiteral("登录失败，请重新登录！"));
    o.focusUser = true;
    return o;
}

void LoginService::loggedIn()
{
    WriteOperationLog(OperatorContext::current().operatorName + QStringLiteral("登陆系统"));
}

QStringList LoginService::deniedItems()
{
    const int id = OperatorContext::current().operatorId;
    // Every gn row whose bh is not among the operator's yhgn grants, ordered by bh. An operator
    // with no grants is denied every listed function.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select cd from gn where bh not in "
                                              "(select gnbh from yhgn where yhbh = ?) order by bh"),
                               {id});
    QStringList names;
    while (q.next())
        names << q.value(0).toString().trimmed();
    // The built-in administrator always keeps what he needs to manage the others.
    if (id == 1)
        for (const QString& name : MenuCatalog::administratorItems())
            names.removeAll(name);
    return names;
}

QList<ServiceOutcome> LoginService::CheckUser(MenuHost& menu)
{
    QList<ServiceOutcome> notes;
    const int id = OperatorContext::current().operatorId;
    // Everything is enabled first, so items disabled for an earlier operator do not stay disabled.
    menu.enableAllItems();
    QSqlQuery q = OpenQuerySql(QStringLiteral("select gnbh from yhgn where yhbh = ?"), {id});
    // This only checks that at least one grant exists.
    if (!q.next())
        notes << info(QStringLiteral("该用户没有分配任何权限！"));
    for (const QString& name : deniedItems())
        if (!menu.setItemEnabled(name, false))
            notes << info(QStringLiteral("数据库资源与菜单不符，建议管理员运行功能初始化！"));
    return notes;
}

QList<ServiceOutcome> LoginService::menuInitialisationQuestions()
{
    return {info(QStringLiteral("在第一次使用软件或所有用户权限重新设置时启用，是否确认？")),
            {true,
             QStringLiteral("即将执行菜单初始化，是否确认？"),
             InfoCaption,
             PromptIcon::Question,
             {}}};
}

ServiceOutcome LoginService::RebuildMenu()
{
    // When RebuildMenuFunctions throws, t leaves scope without commit and the failure message is
    // returned; the log line is written only after a commit.
    try {
        Transaction t;
        RebuildMenuFunctions();
        t.commit();
    } catch (const DatabaseError&) {
        return ServiceOutcome::failed(QStringLiteral("菜单初始化失败！"), InfoCaption);
    }
    WriteOperationLog(QStringLiteral("菜单初始化完成"));
    return info(QStringLiteral("菜单初始化完成,请重新登录！"));
}
