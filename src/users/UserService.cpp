/*
 * Validates and carries out the changes to operator accounts in table yh (number idbh, name xm,
 * pinyin code pybm, password mm) and in the grant table yhgn. Each public function returns a
 * ServiceOutcome holding the message, caption and icon, plus, for refusals, the field that should
 * take focus. Validation runs before any database access, and a log line is written only after the
 * change is stored. Names are limited to the width that the schema declares for column xm.
 */
#include "users/UserService.h"

#include "base/PasswordCipher.h"
#include "base/TextRoutines.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"

namespace {
const QString Caption = QStringLiteral("提示信息");
const QString Select = QStringLiteral("select idbh, xm, pybm from yh");

// Builds an informational outcome with no focus field; ok decides whether the caller treats it as
// a success.
ServiceOutcome info(const QString& text, bool ok)
{
    return {ok, text, Caption, PromptIcon::Information, {}};
}

// A refusal whose focus names the field the screen should select, such as "name" or "password".
ServiceOutcome refusal(const QString& text, const char* focus)
{
    return {false, text, Caption, PromptIcon::Information, QString::fromLatin1(focus)};
}

int nameWidth()
{
    return Schema::table(QStringLiteral("yh"))->column(QStringLiteral("xm"))->width;
}

QString pinyinOf(const QString& name)
{
    // The initials are cut to the declared width of xm, the same limit that is applied to names.
    return GetPinyinInitials(name).trimmed().left(nameWidth());
}

std::optional<QString> storedPassword(qint64 number)
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select mm from yh where idbh = ?"), {number});
    // No row means there is no such operator, and callers treat this the same as a wrong old
    // password.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}
} // namespace

const QList<GridColumn>& UserService::columns()
{
    static const QList<GridColumn> c{GridColumn::integer("idbh", "用户编号").withCentredCells(),
                                     GridColumn::text("xm", "姓名").withCentredCells(),
                                     GridColumn::text("pybm", "拼音编码").withCentredCells()};
    return c;
}

UserService::ListQuery UserService::everyone()
{
    return {Select, {}};
}

UserService::ListQuery UserService::byPinyin(const QString& text)
{
    // The typed text is trimmed and matched anywhere in pybm; operator 1 is left out by number,
    // not by name.
    return {Select + QStringLiteral(" where idbh <> 1 and ") + SqlLike::containsClause("pybm"),
            {SqlLike::containsValue(text.trimmed())}};
}

UserService::ListQuery UserService::byName(const QString& text)
{
    return {Select + QStringLiteral(" where idbh <> 1 and ") + SqlLike::containsClause("xm"),
            {SqlLike::containsValue(text.trimmed())}};
}

UserService::ListQuery UserService::allButAdministrator()
{
    return {Select + QStringLiteral(" where idbh <> 1"), {}};
}

void UserService::logOpened()
{
    WriteOperationLog(QStringLiteral("用户信息"));
}

ServiceOutcome UserService::add(const QString& nameText, const QString& password,
                                const QString& confirmation, qint64* newNumber)
{
    const QString name = nameText.trimmed();
    // The checks run in this order, so a mismatch is reported before an empty password, and both
    // before any problem with the name.
    if (password.trimmed() != confirmation.trimmed())
        return refusal(QStringLiteral("新密码与确认密码不一致，请重新输入！"), "password");
    if (password.trimmed().isEmpty())
        return refusal(QStringLiteral("密码不能为空，请输入用户密码！"), "password");
    // An operator without a name could not be told apart in the log or on vouchers.
    if (name.isEmpty())
        return refusal(QStringLiteral("用户姓名不能为空，请输入用户姓名！"), "name");
    if (name.size() > nameWidth())
        return refusal(QStringLiteral("用户姓名不能超过%1个字符！").arg(nameWidth()), "name");
    qint64 id = 0;
    try {
        // The hash is made from the confirmation; after the equality check, its trimmed form
        // equals the trimmed password.
        id = InsertReturningId(QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
                               {name, pinyinOf(name), EncryptPassword(confirmation.trimmed())},
                               QStringLiteral("idbh"));
    } catch (const DatabaseError&) {
        // Any database error gives the same fixed message and no log line, and newNumber is left
        // as it was.
        return info(QStringLiteral("添加用户失败！"), false);
    }
    if (newNumber)
        *newNumber = id;
    WriteOperationLog(
        QStringLiteral("用户管理　添加　用户编号：%1；用户姓名：%2").arg(id).arg(name));
    return info(QStringLiteral("添加用户成功！"), true);
}

ServiceOutcome UserService::remove(qint64 number, const QString& nameText, int listedRows)
{
    const QString name = nameText.trimmed();
    // listedRows is the screen's count, not the table's: if the list shows one row, the delete is
    // refused even when yh holds more.
    if (listedRows == 1)
        return ServiceOutcome::refused(QStringLiteral("当前用户数为1，必须最少保留一位用户！"));
    if (number == 1)
        return info(QStringLiteral("系统管理员不能删除！"), false);
    try {
        // The operator row and his grants go together. If the delete finds no row, the thrown
        // error rolls back before yhgn is touched, and the caller gets the generic failure.
        Transaction t;
        // the update checks the state it expects: the operator is there and is not number 1
        if (RunScratchSql(QStringLiteral("delete from yh where idbh <> 1 and idbh = ?"),
                          {number}) != 1)
            throw DatabaseError(QStringLiteral("没有编号为 %1 的用户").arg(number));
        RunScratchSql(QStringLiteral("delete from yhgn where yhbh = ?"), {number});
        t.commit();
    } catch (const DatabaseError&) {
        return ServiceOutcome::refused(QStringLiteral("删除用户失败，本次操作无效！"));
    }
    WriteOperationLog(
        QStringLiteral("用户管理　删除　用户编号%1用户名称：%2").arg(number).arg(name));
    return {true,
            QStringLiteral("删除用户成功！"),
            QStringLiteral("提示"),
            PromptIcon::Information,
            {}};
}

ServiceOutcome UserService::checkRename(const QString& number, const QString& name)
{
    if (number.trimmed().isEmpty() || name.trimmed().isEmpty())
        return refusal(QStringLiteral("编号，姓名都不能为空，请重新填写！"), "name");
    if (name.trimmed().size() > nameWidth())
        return refusal(QStringLiteral("用户姓名不能超过%1个字符！").arg(nameWidth()), "name");
    return ServiceOutcome::done();
}

ServiceOutcome UserService::rename(qint64 number, const QString& nameText)
{
    const QString name = nameText.trimmed();
    // The number is always present here, so only an empty or over-long name can be refused.
    const ServiceOutcome checked = checkRename(QString::number(number), name);
    if (!checked.ok)
        return checked;
    try {
        // An update that matches no row, for example a number deleted in the meantime, is reported
        // as a warning rather than an error.
        if (RunScratchSql(QStringLiteral("update yh set xm = ?, pybm = ? where idbh = ?"),
                          {name, pinyinOf(name), number}) != 1)
            return ServiceOutcome::failed(QStringLiteral("没有选择记录！"), Caption,
                                          PromptIcon::Warning);
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    // logged once the change is stored, so a cancelled edit leaves no line
    WriteOperationLog(
        QStringLiteral("用户管理　修改　用户编号：%1；用户姓名：%2").arg(number).arg(name));
    return ServiceOutcome::done();
}

ServiceOutcome UserService::changePassword(qint64 number, const QString& name,
                                           const QString& oldPassword, const QString& newPassword,
                                           const QString& confirmation)
{
    if (newPassword.trimmed() != confirmation)
        return refusal(QStringLiteral("新密码与确认密码不一致，请重新输入！"), "new");
    // an empty password would lock the operator out: the login demands one
    if (newPassword.trimmed().isEmpty())
        return refusal(QStringLiteral("新密码不能为空，请输入新密码！"), "new");
    try {
        const auto stored = storedPassword(number);
        // The old password is checked against the stored hash before the new one is written. The
        // read and the update share one try, so any database error ends in the same failure
        // message.
        if (!stored || !PasswordMatches(*stored, oldPassword.trimmed()))
            return refusal(QStringLiteral("旧密码不正确，请重新输入！"), "old");
        if (RunScratchSql(QStringLiteral("update yh set mm = ? where idbh = ?"),
                          {EncryptPassword(newPassword.trimmed()), number}) != 1)
            return info(QStringLiteral("新密码设置失败！"), false);
    } catch (const DatabaseError&) {
        return info(QStringLiteral("新密码设置失败！"), false);
    }
    WriteOperationLog(
        QStringLiteral("修改用户密码　用户编号：%1;用户名称%2").arg(number).arg(name.trimmed()));
    return info(QStringLiteral("用户新密码设置成功！"), true);
}

ServiceOutcome UserService::changeOwnPassword(qint64 number, const QString& oldPassword,
                                              const QString& newPassword,
                                              const QString& confirmation)
{
    if (oldPassword.trimmed().isEmpty())
        return refusal(QStringLiteral("原始密码不能为空，请输入原始密码！"), "old");
    if (newPassword.trimmed() != confirmation.trimmed())
        return refusal(QStringLiteral("两次输入密码不一致，请重新输入！"), "new");
    if (newPassword.trimmed().isEmpty())
        return refusal(QStringLiteral("新密码不能为空，请输入新密码！"), "new");
    // Built once, because an update that changes no row and a database error both give this same
    // outcome.
    const ServiceOutcome failed =
        ServiceOutcome::failed(QStringLiteral("用户密码修改失败，请稍后重试！"),
                               QStringLiteral("错误信息"), PromptIcon::Error);
    try {
        const auto stored = storedPassword(number);
        if (!stored || !PasswordMatches(*stored, oldPassword.trimmed()))
            return refusal(QStringLiteral("原始密码不正确，请重新输入原始密码！"), "old");
        if (RunScratchSql(QStringLiteral("update yh set mm = ? where idbh = ?"),
                          {EncryptPassword(newPassword.trimmed()), number}) != 1)
            return failed;
    } catch (const DatabaseError&) {
        return failed;
    }
    // Unlike changePassword, a successful change of one's own password writes no log line.
    return info(QStringLiteral("用户密码修改成功！"), true);
}

ServiceOutcome UserService::setPassword(qint64 number, const QString& newPassword,
                                        const QString& recoveredBy)
{
    if (newPassword.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("新密码不能为空，请输入新密码！"));
    QString name;
    try {
        // Reading the name and updating the password in one transaction means the name in the log
        // belongs to the row that was actually changed.
        Transaction t;
        QSqlQuery q = OpenQuerySql(QStringLiteral("select xm from yh where idbh = ?"), {number});
        if (!q.next())
            return ServiceOutcome::refused(QStringLiteral("没有编号为 %1 的用户").arg(number));
        name = q.value(0).toString().trimmed();
        // The update's row count is not checked; the select above already found the row within
        // this transaction.
        RunScratchSql(QStringLiteral("update yh set mm = ? where idbh = ?"),
                      {EncryptPassword(newPassword.trimmed()), number});
        t.commit();
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(QStringLiteral("新密码设置失败！") + e.text());
    }
    if (recoveredBy.isEmpty())
        WriteOperationLog(
            QStringLiteral("修改用户密码　用户编号：%1;用户名称%2").arg(number).arg(name));
    else
        WriteOperationLog(QStringLiteral("恢复用户密码（未登录，凭%3）　用户编号：%1;用户名称%2")
                              .arg(number)
                              .arg(name, recoveredBy));
    return info(QStringLiteral("用户新密码设置成功！"), true);
}
