/*
 * Lists, loads, checks, adds, modifies and deletes the designated hospitals in ddyljg. Select
 * names the ten columns once, so load() reads them by position and all() and byName() share it.
 * values() turns a Hospital into the nine values bound by both the insert and the update, in the
 * order of their column lists. check() runs first in add() and modify(), and modify() writes its
 * audited log line in the same transaction as the update.
 */
#include "refdata/HospitalService.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"
#include "grid/RowAudit.h"

namespace {
const QString Caption = QStringLiteral("提示信息");
// load reads these columns by index 0 to 9, so reordering them shifts those indexes.
const QString Select =
    QStringLiteral("select bh, mc, yylx, bxdj, khyh, yhzh, tel, lxr, sfyy, sfzx from ddyljg");

ServiceOutcome info(const QString& text, bool ok, const QString& focus = QString())
{
    return {ok, text, Caption, PromptIcon::Information, focus};
}

// The order follows the insert and update column lists; modify appends bh for its where clause.
// The texts are trimmed, while sfyy and sfzx go in as given.
QVariantList values(const Hospital& h)
{
    return {h.mc.trimmed(),
            h.yylx.trimmed(),
            h.bxdj.trimmed().isEmpty() ? QVariant() : QVariant(h.bxdj.trimmed().toInt()),
            h.khyh.trimmed(),
            h.yhzh.trimmed(),
            h.tel.trimmed(),
            h.lxr.trimmed(),
            h.sfyy,
            h.sfzx};
}
} // namespace

const QList<GridColumn>& HospitalService::columns()
{
    // Built once. bh shows "合计" and mc a count in the footer; modify also hands these columns to
    // RowAudit.
    static const QList<GridColumn> c{GridColumn::integer("bh", "编号", 60).withFooterText("合计"),
                                     GridColumn::text("mc", "医院名称", 180).withCount(),
                                     GridColumn::text("yylx", "医院类型", 100),
                                     GridColumn::integer("bxdj", "医院等级", 70),
                                     GridColumn::text("khyh", "开户银行", 140),
                                     GridColumn::text("yhzh", "银行帐号", 150),
                                     GridColumn::text("tel", "联系电话", 110),
                                     GridColumn::text("lxr", "联系人", 80),
                                     GridColumn::text("sfyy", "是否医院", 70),
                                     GridColumn::text("sfzx", "是否注销", 70)};
    return c;
}

ListPrintJob HospitalService::printJob(const QString& organizationName, const QString& operatorName,
                                       const QDate& today)
{
    ListPrintJob job;
    job.style = ListPrintJob::Style::Title;
    job.heading = organizationName + QStringLiteral("定点医院信息");
    job.title = ListPrint::titleLine(operatorName, today.toString(QStringLiteral("yyyy-MM-dd")));
    return job;
}

HospitalService::ListQuery HospitalService::all()
{
    return {Select, {}};
}

HospitalService::ListQuery HospitalService::byName(const QString& text)
{
    // Only an empty text lists every hospital. Any other text, even spaces, goes through a
    // contains clause on mc with the text bound as a value.
    if (text.isEmpty())
        return all();
    return {Select + QStringLiteral(" where ") + SqlLike::containsClause(QStringLiteral("mc")),
            {SqlLike::containsValue(text)}};
}

std::optional<Hospital> HospitalService::load(qint64 bh)
{
    QSqlQuery q = OpenQuerySql(Select + QStringLiteral(" where bh = ?"), {bh});
    // No row for bh gives nullopt.
    if (!q.next())
        return std::nullopt;
    Hospital h;
    h.bh = q.value(0).toLongLong();
    h.mc = q.value(1).toString();
    h.yylx = q.value(2).toString();
    // A null grade becomes an empty text, the same form values() turns back into null.
    h.bxdj = q.value(3).isNull() ? QString() : q.value(3).toString();
    h.khyh = q.value(4).toString();
    h.yhzh = q.value(5).toString();
    h.tel = q.value(6).toString();
    h.lxr = q.value(7).toString();
    h.sfyy = q.value(8).toString();
    h.sfzx = q.value(9).toString();
    return h;
}

QList<QPair<qint64, QString>> HospitalService::hospitalTypes()
{
    QList<QPair<qint64, QString>> types;
    // Types come in bh order, with their names trimmed.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select bh, yylx from yylx order by bh"));
    while (q.next())
        types.append({q.value(0).toLongLong(), q.value(1).toString().trimmed()});
    return types;
}

ServiceOutcome HospitalService::check(const Hospital& h)
{
    if (h.mc.isEmpty())
        return info(QStringLiteral("医院名称不能为空，请输入！"), false, QStringLiteral("mc"));
    if (h.yylx.trimmed().isEmpty())
        return info(QStringLiteral("医院类型不能为空，请输入！"), false, QStringLiteral("yylx"));
    // isNumber stays true for a blank grade, so only non-blank text that is not a number is
    // refused: "二级" is refused, while "" and "2" pass.
    bool isNumber = true;
    if (!h.bxdj.trimmed().isEmpty())
        h.bxdj.trimmed().toInt(&isNumber);
    if (!isNumber)
        return info(QStringLiteral("医院等级只能是数字！"), false, QStringLiteral("bxdj"));
    // a text longer than its column is refused, never cut
    const TableDef* t = Schema::table(QStringLiteral("ddyljg"));
    // The six text fields are tested in this order, and the first one that is too long gives its
    // label and width and focuses that field's name. With a width of 40, for example, 41 trimmed
    // characters are refused; sfyy and sfzx are not tested.
    const QList<std::pair<const char*, QString>> texts{{"mc", h.mc},     {"yylx", h.yylx},
                                                       {"khyh", h.khyh}, {"yhzh", h.yhzh},
                                                       {"tel", h.tel},   {"lxr", h.lxr}};
    static const QHash<QString, QString> labels{
        {QStringLiteral("mc"), QStringLiteral("医院名称")},
        {QStringLiteral("yylx"), QStringLiteral("医院类型")},
        {QStringLiteral("khyh"), QStringLiteral("开户银行")},
        {QStringLiteral("yhzh"), QStringLiteral("银行帐号")},
        {QStringLiteral("tel"), QStringLiteral("联系电话")},
        {QStringLiteral("lxr"), QStringLiteral("联系人")}};
    for (const auto& [field, text] : texts) {
        const QString name = QString::fromLatin1(field);
        const int width = t->column(name)->width;
        if (text.trimmed().size() > width)
            return info(QStringLiteral("%1不能超过%2个字符！").arg(labels.value(name)).arg(width),
                        false, name);
    }
    return ServiceOutcome::done();
}

ServiceOutcome HospitalService::add(const Hospital& h, qint64* newNumber)
{
    const ServiceOutcome checked = check(h);
    if (!checked.ok)
        return checked;
    try {
        // The key generated for bh is returned and handed to newNumber when given.
        const qint64 bh = InsertReturningId(
            QStringLiteral("insert into ddyljg (mc, yylx, bxdj, khyh, yhzh, tel, lxr, sfyy, sfzx) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values(h), QStringLiteral("bh"));
        if (newNumber)
            *newNumber = bh;
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    WriteOperationLog(QStringLiteral("新增定点医院：") + h.mc.trimmed());
    // Unlike CodeTableService::add, success here carries a message to show.
    return info(QStringLiteral("定点医院新增成功！"), true);
}

ServiceOutcome HospitalService::modify(const Hospital& h)
{
    const ServiceOutcome checked = check(h);
    if (!checked.ok)
        return checked;
    try {
        QVariantList v = values(h);
        v << h.bh;
        // the change and its line, with every changed field's old and new value, commit together
        Transaction t;
        // The audit is made before the update runs, while the row still holds its old values.
        const RowAudit audit(QStringLiteral("ddyljg"), QStringLiteral("bh"), h.bh, columns());
        // Anything but exactly one updated row returns a warning without reaching commit().
        if (RunScratchSql(QStringLiteral("update ddyljg set mc = ?, yylx = ?, bxdj = ?, khyh = ?, "
                                         "yhzh = ?, tel = ?, lxr = ?, sfyy = ?, sfzx = ? "
                                         "where bh = ?"),
                          v) != 1)
            return ServiceOutcome::failed(QStringLiteral("没有选择记录！"), Caption,
                                          PromptIcon::Warning);
        // The log line goes through the open transaction, so it commits or is dropped together
        // with the update; add and remove log only after their work is done.
        WriteOperationLogInTransaction(
            audit.line(QStringLiteral("修改定点医院：") + h.mc.trimmed()));
        t.commit();
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    return info(QStringLiteral("定点医院修改成功！"), true);
}

ServiceOutcome HospitalService::remove(qint64 bh)
{
    QString name;
    try {
        Transaction t;
        // The name is read first so the log line written after the commit can show it.
        const QVariant stored =
            QueryScalar(QStringLiteral("select mc from ddyljg where bh = ?"), {bh});
        // A missing row, a delete that does not remove exactly one row, and a database error all
        // give the same failure message.
        if (!stored.isValid())
            return info(QStringLiteral("定点医院删除失败！"), false);
        name = stored.toString().trimmed();
        if (RunScratchSql(QStringLiteral("delete from ddyljg where bh = ?"), {bh}) != 1)
            return info(QStringLiteral("定点医院删除失败！"), false);
        t.commit();
    } catch (const DatabaseError&) {
        return info(QStringLiteral("定点医院删除失败！"), false);
    }
    // The deletion is logged only after the transaction has committed.
    WriteOperationLog(QStringLiteral("删除定点医院：") + name);
    return info(QStringLiteral("定点医院删除成功！"), true);
}
