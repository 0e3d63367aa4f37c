/*
 * Person records in grxx: searches for finding a person, stopping and resuming payment, moving a
 * person to another unit and changing their category. Each change runs one update inside a
 * Transaction, treats any count of changed rows other than 1 as failure and writes its operation
 * log line in the same transaction before commit, so a change and its log line are committed
 * together. Searches return the SQL and its values without running them. The lists of units, of a
 * unit's persons and of categories are read directly.
 */
#include "personnel/PersonnelService.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "grid/RowAudit.h"

namespace {
// The stop flag and reason of a person as they stand, for the log line of their change.
RowAudit stopAudit(qint64 person)
{
    return RowAudit(QStringLiteral("grxx"), QStringLiteral("idbh"), person,
                    {GridColumn::text("sfzf", "是否止付"), GridColumn::text("zfyy", "止付原因")});
}
const QString InfoCaption = QStringLiteral("提示信息");
const QString Stopped = QStringLiteral("是");
const QString NotStopped = QStringLiteral("否");

// Builds an outcome with the information caption and icon; focus is passed on as given.
ServiceOutcome infoCaption(bool ok, const QString& text, const QString& focus = {})
{
    return {ok, text, InfoCaption, PromptIcon::Information, focus};
}

// A number typed into a digits-only box; -1 (nobody) for anything else.
qint64 personNumber(const QString& text)
{
    bool ok = false;
    // Example: " 42 " gives 42, while "4a" or an empty text gives -1.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

QList<PersonnelService::Choice> choices(const QString& sql, const QVariantList& values)
{
    QList<PersonnelService::Choice> out;
    QSqlQuery q = OpenQuerySql(sql, values);
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                    q.value(2).toString().trimmed()});
    return out;
}
} // namespace

PersonnelService::Search PersonnelService::stopSearch(SearchMode mode, const QString& text)
{
    const QString t = text.trimmed();
    const QString select =
        QStringLiteral("select idbh, xm, dwid, xb, gmsfhm, rylb, sfzf, zfyy from grxx where ");
    // Empty text is refused with the focus on that mode's field; otherwise the select gets one
    // condition and one value. IdCard leaves the switch and is handled below it, as is any other
    // mode value.
    switch (mode) {
    case SearchMode::Number:
        if (t.isEmpty())
            return {infoCaption(false, QStringLiteral("个人编号不能为空！"), NumberField), {}, {}};
        return {{}, select + QStringLiteral("idbh = ?"), {personNumber(t)}};
    case SearchMode::Name:
        if (t.isEmpty())
            return {infoCaption(false, QStringLiteral("姓名不能为空！"), NameField), {}, {}};
        return {{}, select + QStringLiteral("xm = ?"), {t}};
    case SearchMode::IdCard:
        break;
    }
    if (t.isEmpty())
        return {infoCaption(false, QStringLiteral("身份证号码不能为空！"), IdCardField), {}, {}};
    return {{}, select + QStringLiteral("gmsfhm = ?"), {t}};
}

bool PersonnelService::isStopped(const QString& sfzf)
{
    // Trimmed, so a padded "是 " still counts as stopped.
    return sfzf.trimmed() == Stopped;
}

ServiceOutcome PersonnelService::stop(qint64 person, const QString& reason)
{
    if (person <= 0)
        return ServiceOutcome::refused(QStringLiteral("请确定需要止付的人员！"));
    const QString why = reason.trimmed();
    if (why.isEmpty())
        return infoCaption(false, QStringLiteral("止付原因不能为空，请录入！"), ReasonField);
    // The same failure is returned when the update changes no row (no such person, or one already
    // stopped) and on any database error. A null sfzf is tested separately because sfzf <> ? is
    // not true for null.
    const ServiceOutcome failed = infoCaption(false, QStringLiteral("止付失败！"));
    try {
        Transaction t;
        const RowAudit audit = stopAudit(person);
        // only a person who is not stopped yet: the reason of a stopped one stays as it is
        if (RunScratchSql(QStringLiteral("update grxx set sfzf = ?, zfyy = ? where idbh = ? and "
                                         "(sfzf is null or sfzf <> ?)"),
                          {Stopped, why, person, Stopped}) != 1)
            return failed;
        WriteOperationLogInTransaction(
            audit.line(QStringLiteral("人员止付　个人编号：%1").arg(person)));
        t.commit();
    } catch (const DatabaseError&) {
        return failed;
    }
    return infoCaption(true, QStringLiteral("止付成功！"));
}

ServiceOutcome PersonnelService::resume(qint64 person)
{
    if (person <= 0)
        return ServiceOutcome::refused(QStringLiteral("请确定需要取消止付的人员！"), NumberField);
    // Only a row whose sfzf is exactly 是 is changed, to 否 with an empty reason; any other count of
    // changed rows returns the failure.
    const ServiceOutcome failed = infoCaption(false, QStringLiteral("取消失败！"));
    try {
        Transaction t;
        const RowAudit audit = stopAudit(person);
        if (RunScratchSql(QStringLiteral("update grxx set sfzf = ?, zfyy = ? where idbh = ? and "
                                         "sfzf = ?"),
                          {NotStopped, QStringLiteral(""), person, Stopped}) != 1)
            return failed;
        WriteOperationLogInTransaction(
            audit.line(QStringLiteral("人员取消止付　个人编号：%1").arg(person)));
        t.commit();
    } catch (const DatabaseError&) {
        return failed;
    }
    return infoCaption(true, QStringLiteral("止付取消成功！"));
}

QList<PersonnelService::Choice> PersonnelService::units()
{
    return choices(QStringLiteral("select idbh, dwjc, dwmc from dwxx order by idbh"), {});
}

QList<PersonnelService::Choice> PersonnelService::unitPersons(qint64 unit)
{
    // The number is selected twice, so the third field of each choice is the person's number.
    return choices(QStringLiteral("select idbh, xm, idbh from grxx where dwid = ? order by idbh"),
                   {unit});
}

ServiceOutcome PersonnelService::checkTransfer(const Transfer& t)
{
    // The checks run in this order, and the first missing choice is refused with its field as
    // focus; units count as the same when their keys match.
    if (!t.oldUnit)
        return ServiceOutcome::refused(QStringLiteral("老单位不能为空"), OldUnitField);
    if (!t.newUnit)
        return ServiceOutcome::refused(QStringLiteral("新单位不能为空"), NewUnitField);
    if (!t.person)
        return ServiceOutcome::refused(QStringLiteral("人员信息不能为空"), PersonField);
    if (t.oldUnit->key == t.newUnit->key)
        return ServiceOutcome::refused(QStringLiteral("老单位与新单位不能相同"));
    return ServiceOutcome::done();
}

ServiceOutcome PersonnelService::transfer(const Transfer& t)
{
    const ServiceOutcome checked = checkTransfer(t);
    if (!checked.ok)
        return checked;
    // The update matches only while the person is still in the old unit. If they were moved after
    // the lists were read, no row changes and this failure is returned.
    const ServiceOutcome failed = infoCaption(false, QStringLiteral("人员单位调动失败！"));
    try {
        Transaction tx;
        // the person must still be in the old unit
        if (RunScratchSql(QStringLiteral("update grxx set dwid = ? where idbh = ? and dwid = ?"),
                          {t.newUnit->key, t.person->key, t.oldUnit->key}) != 1)
            return failed;
        // The log line uses the texts of the choices, not values read again from the database.
        WriteOperationLogInTransaction(QStringLiteral("人员：") + t.person->text +
                                       QStringLiteral(" 人员调动：老单位：") + t.oldUnit->text +
                                       QStringLiteral("  新单位：") + t.newUnit->text);
        tx.commit();
    } catch (const DatabaseError&) {
        return failed;
    }
    return infoCaption(true, QStringLiteral("人员单位调动成功！"));
}

PersonnelService::Search PersonnelService::categorySearch(SearchMode mode, const QString& text)
{
    const QString select =
        QStringLiteral("select a.idbh, a.xm, b.dwmc, a.rylb from grxx a join dwxx b on a.dwid = "
                       "b.idbh where ");
    // Only Number mode searches by number, with -1 for empty text instead of a refusal. Every
    // other mode searches by the name exactly as given, untrimmed. The join leaves out persons
    // whose unit is not in dwxx.
    if (mode == SearchMode::Number)
        return {
            {}, select + QStringLiteral("a.idbh = ?"), {text.isEmpty() ? -1 : personNumber(text)}};
    return {{}, select + QStringLiteral("a.xm = ?"), {text}};
}

QStringList PersonnelService::categories()
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select rylb from rylb order by idbh"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

ServiceOutcome PersonnelService::changeCategory(qint64 person, const QString& name,
                                                const QString& category)
{
    // The check trims, but the category is stored as given.
    if (category.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("人员类别不能为空，请重新选择"));
    try {
        Transaction t;
        const RowAudit audit(QStringLiteral("grxx"), QStringLiteral("idbh"), person,
                             {GridColumn::text("rylb", "人员类别")});
        // No changed row means no person with this number. A database error's text is appended to
        // the message below.
        if (RunScratchSql(QStringLiteral("update grxx set rylb = ? where idbh = ?"),
                          {category, person}) != 1)
            return infoCaption(false, QStringLiteral("人员类别修改失败：没有这个人员"));
        WriteOperationLogInTransaction(
            audit.line(QStringLiteral("修改人员类别：人员编号：%1 姓名：").arg(person) + name +
                       QStringLiteral(" 人员类别修改为：") + category));
        t.commit();
    } catch (const DatabaseError& e) {
        return infoCaption(false, QStringLiteral("人员类别修改失败：") + e.text());
    }
    return ServiceOutcome::doneWithInfo(QStringLiteral("人员类别修改成功"));
}
