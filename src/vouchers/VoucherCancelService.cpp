/*
 * Cancels and restores vouchers of the general and outpatient kinds, and builds the lists their
 * screens show. sfycx holds 否 before a cancel and 是 after it, and the reverse for a restore.
 * search and all list only vouchers in the "before" state. inspect rereads one voucher and
 * requires it to belong to the current year. run makes the change inside a retried transaction,
 * moving a settled voucher's amounts out of or back into its accumulators and writing the
 * operation log.
 */
#include "vouchers/VoucherCancelService.h"

#include "base/Clock.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "vouchers/AccumulatorSet.h"
#include "vouchers/VoucherSession.h"

#include <QSqlQuery>

namespace VoucherCancelService {
namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

QString headerTable(Kind kind)
{
    return Traits(kind).headerTable;
}

// The flag a voucher has before the action and the one it gets.
QString flagBefore(Action action)
{
    // For example, Cancel reads vouchers flagged 否 and flagAfter writes 是 to them; Restore does
    // the opposite.
    return action == Action::Cancel ? No : Yes;
}
QString flagAfter(Action action)
{
    return action == Action::Cancel ? Yes : No;
}

// An empty text passes, so callers test emptiness separately; only ASCII 0 to 9 count, so a sign,
// a space inside the text or a full-width digit fails.
bool digitsOnly(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString selectFrom(Kind kind)
{
    // a voucher whose unit is gone still shows, with an empty unit name
    return QStringLiteral("select a.*, b.dwmc from %1 a left join dwxx b on a.dwbh = b.idbh "
                          "where a.sfycx = ?")
        .arg(headerTable(kind));
}
} // namespace

const Member& member(Kind kind, Action action)
{
    // One entry for each of the four kind and action pairs, holding its captions, messages and log
    // text.
    static const Member members[] = {
        {Kind::General, Action::Cancel, QStringLiteral("报销单据撤销"),
         QStringLiteral("报销单据撤销"), QStringLiteral("是否确定撤销报销单据："),
         QStringLiteral("单据撤销成功"), QStringLiteral("单据撤销，姓名："),
         QStringLiteral("单据撤销失败，具体原因为："), QStringLiteral("zydjcx"), 6, true},
        {Kind::Outpatient, Action::Cancel, QStringLiteral("门诊单据撤销"),
         QStringLiteral("门诊报销单据撤销"), QStringLiteral("是否确定撤销门诊单据："),
         QStringLiteral("门诊单据撤销成功"), QStringLiteral("门诊撤销，职工姓名："),
         QStringLiteral("门诊单据撤销失败，具体原因为："), QStringLiteral("mzdjcx"), 4, true},
        {Kind::Outpatient, Action::Restore, QStringLiteral("门诊单据撤销还原"),
         QStringLiteral("门诊报销单据还原"), QStringLiteral("是否确定恢复已撤销门诊单据："),
         QStringLiteral("门诊单据恢复成功"), QStringLiteral("门诊撤销恢复，职工姓名："),
         QStringLiteral("门诊单据恢复失败，具体原因为："), QStringLiteral("mzdjcxhy"), 4, true},
        {Kind::General, Action::Restore, QStringLiteral("住院单据撤销还原"),
         QStringLiteral("住院报销单据还原"), QStringLiteral("是否确定恢复已撤销住院单据："),
         QStringLiteral("住院单据恢复成功"), QStringLiteral("住院撤销恢复，职工姓名："),
         QStringLiteral("住院单据恢复失败，具体原因为："), QStringLiteral("zydjcxhy"), 4, false},
    };
    for (const Member& m : members)
        if (m.kind == kind && m.action == action)
            return m;
    // A pair not found falls back to the first entry, the general cancel.
    return members[0];
}

namespace {
// The header columns the lists show, each with its one caption and width.
GridColumn headerColumn(const QString& field)
{
    static const QList<GridColumn> all = {
        GridColumn::integer("lsh", "流水号"),        GridColumn::integer("ybnd", "结算年度"),
        GridColumn::integer("grbh", "个人编号"),     GridColumn::text("fylx", "费用类型", 70),
        GridColumn::text("dwmc", "单位名称", 140),   GridColumn::text("xm", "姓名", 70),
        GridColumn::text("gmsfzh", "身份证号", 150), GridColumn::integer("gl", "工龄"),
        GridColumn::money("ywzf", "以往自付"),       GridColumn::money("ywbx", "以往报销"),
        GridColumn::text("rylb", "人员类别"),        GridColumn::text("zgxm", "职位"),
        GridColumn::text("yylx", "医院类型"),        GridColumn::text("yymc", "医院名称", 140),
        GridColumn::text("ryzd", "病情诊断", 120),   GridColumn::text("ks", "科室", 70),
        GridColumn::text("ys", "医生", 70),          GridColumn::date("rysj", "费用时间"),
        GridColumn::money("ylfy", "医疗费用"),       GridColumn::money("bxfy", "报销费用"),
        GridColumn::money("zffy", "自费费用"),       GridColumn::money("ylzf", "乙类自付"),
        GridColumn::money("zff", "比例自付"),        GridColumn::money("zfje", "自付金额"),
        GridColumn::text("czy", "操作员", 70),       GridColumn::date("sj", "结算时间"),
        GridColumn::text("sfyjs", "是否已结算", 80), GridColumn::text("sfycx", "是否已撤销", 80),
    };
    for (const GridColumn& c : all)
        if (c.field == field)
            return c;
    // An unknown field gives an empty text column instead of failing.
    return GridColumn::text("", "");
}

// A list's columns by name; with footers, the total line counts the persons and sums
// `summed`.
QList<GridColumn> listColumns(const char* names, const char* summed, bool footers)
{
    // An empty summed string splits into one empty entry, which matches no column name, so nothing
    // is summed.
    const QStringList sums = QString::fromLatin1(summed).split(QLatin1Char(' '));
    QList<GridColumn> out;
    for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(' '))) {
        GridColumn c = headerColumn(name);
        // The else-if chain gives each column at most one footer: a caption on lsh, a count on
        // grbh, and a sum on the listed money columns.
        if (footers && name == QLatin1String("lsh"))
            c = c.withFooterText("合计：");
        else if (footers && name == QLatin1String("grbh"))
            c = c.withCount();
        else if (footers && sums.contains(name))
            c = c.withSum();
        out << c;
    }
    return out;
}
} // namespace

const QList<GridColumn>& columns(Kind kind, Action action)
{
    // Each list is built once; outpatient cancel and restore share one list, and only general
    // restore has no footers.
    static const QList<GridColumn> generalCancel =
        listColumns("lsh ybnd grbh fylx dwmc xm gl ywzf rylb yylx yymc ryzd ks ys rysj ylfy ylzf "
                    "zff bxfy zfje czy sj sfyjs sfycx",
                    "ylfy ylzf zff bxfy zfje", true);
    static const QList<GridColumn> outpatient =
        listColumns("lsh ybnd grbh xm gmsfzh dwmc rylb zgxm ywbx yymc ylfy bxfy zffy ylzf zff czy "
                    "sj sfyjs",
                    "ylfy bxfy zffy zff", true);
    static const QList<GridColumn> generalRestore =
        listColumns("lsh ybnd grbh xm gmsfzh rylb zgxm dwmc ywzf yymc ryzd ks ys rysj ylfy bxfy "
                    "zffy ylzf zff czy sj sfyjs",
                    "", false);
    if (kind == Kind::Outpatient)
        return outpatient;
    return action == Action::Cancel ? generalCancel : generalRestore;
}

std::optional<ListQuery> search(Kind kind, Action action, const Criteria& c,
                                ServiceOutcome* refusal)
{
    const QString personNo = c.personNo.trimmed();
    const QString unitNo = c.unitNo.trimmed();
    // Both numbers are checked before any SQL is built, and the refusal names the offending field.
    if (!digitsOnly(personNo)) {
        *refusal =
            ServiceOutcome::refused(QStringLiteral("编号只能是数字"), QStringLiteral("grbh"));
        return std::nullopt;
    }
    if (!digitsOnly(unitNo)) {
        *refusal =
            ServiceOutcome::refused(QStringLiteral("单位编号只能是数字"), QStringLiteral("dwbh"));
        return std::nullopt;
    }
    // The first bound value answers the sfycx = ? in selectFrom; add keeps the later values in the
    // same order as their ? marks.
    ListQuery q{selectFrom(kind), {flagBefore(action)}};
    auto add = [&q](const char* clause, const QVariant& value) {
        q.sql += QLatin1String(clause);
        q.values << value;
    };
    // The general cancel screen ignores position, filters on hospital type and expense type, and
    // always applies its dates.
    const bool generalCancel = kind == Kind::General && action == Action::Cancel;
    if (!personNo.isEmpty())
        add(" and a.grbh = ?", personNo.toLongLong());
    if (!c.name.trimmed().isEmpty())
        add(" and a.xm = ?", c.name.trimmed());
    if (!generalCancel && !c.position.trimmed().isEmpty())
        add(" and a.zgxm = ?", c.position.trimmed());
    if (!unitNo.isEmpty())
        add(" and a.dwbh = ?", unitNo.toLongLong());
    // The unitKey clause is added even when unitNo also added one, so both conditions must hold.
    if (c.unitKey != 0)
        add(" and a.dwbh = ?", c.unitKey);
    if (!c.hospital.trimmed().isEmpty())
        add(" and a.yymc = ?", c.hospital.trimmed());
    // A category or type of 全部, or a blank one, adds no condition.
    const QString all = QStringLiteral("全部");
    auto chosen = [&all](const QString& text) {
        return !text.trimmed().isEmpty() && text.trimmed() != all;
    };
    if (chosen(c.category))
        add(" and a.rylb = ?", c.category.trimmed());
    if (generalCancel && chosen(c.hospitalType))
        add(" and a.yylx = ?", c.hospitalType.trimmed());
    if (generalCancel && chosen(c.expenseType))
        add(" and a.fylx = ?", c.expenseType.trimmed());
    // the general cancel screen always applies its dates
    if (generalCancel || c.useDates) {
        const QString from = DateText::fromDate(c.start);
        // The end date gets one day added and is compared with <, so an end on day D gives sj <
        // D+1 and the whole of day D is included.
        const QString upTo = DateText::fromDate(c.end.addDays(1));
        // Settled vouchers are dated by sj, the others by the kind's visit column; the six values
        // bind in that order.
        if (c.includeUnsettled) {
            const QString visit = Traits(kind).visitColumn;
            q.sql += QStringLiteral(" and ((a.sfyjs = ? and a.sj >= ? and a.sj < ?) or "
                                    "(a.sfyjs <> ? and a.%1 >= ? and a.%1 < ?))")
                         .arg(visit);
            q.values << Yes << from << upTo << Yes << from << upTo;
        } else {
            add(" and a.sj >= ?", from);
            add(" and a.sj < ?", upTo);
        }
    }
    // Without includeUnsettled, only vouchers with sfyjs = 是 are listed.
    if (!c.includeUnsettled)
        add(" and a.sfyjs = ?", Yes);
    return q;
}

ListQuery all(Kind kind, Action action)
{
    // Filters on the flag only, so unsettled vouchers are listed too, unlike search's default.
    return {selectFrom(kind), {flagBefore(action)}};
}

std::optional<Movement> inspect(Kind kind, Action action, qint64 lsh, ServiceOutcome* refusal)
{
    const Member& m = member(kind, action);
    const bool general = kind == Kind::General;
    // Finds the voucher only in its before-action state; general vouchers also read zfje and fylx,
    // which become indexes 9 and 10.
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select grbh, xm, ybnd, sfyjs, ylfy, bxfy, zffy, ylzf, zff%1 from %2 "
                       "where lsh = ? and sfycx = ?")
            .arg(general ? QStringLiteral(", zfje, fylx") : QString(), headerTable(kind)),
        {lsh, flagBefore(action)});
    // A second count tells a voucher already moved from one that does not exist, so the refusal
    // text can differ.
    if (!q.next()) {
        const bool exists =
            QueryScalar(
                QStringLiteral("select count(*) from %1 where lsh = ?").arg(headerTable(kind)),
                {lsh})
                .toInt() > 0;
        *refusal = ServiceOutcome::refused(
            m.failurePrefix +
            (exists ? (action == Action::Cancel
                           ? QStringLiteral("流水号为 %1 的单据已被撤销，请重新查询")
                           : QStringLiteral("流水号为 %1 的单据已不在撤销状态，请重新查询"))
                    : QStringLiteral("没有流水号为 %1 的单据"))
                .arg(lsh));
        return std::nullopt;
    }
    Movement mv;
    mv.lsh = lsh;
    mv.person = q.value(0).toLongLong();
    mv.name = q.value(1).toString();
    mv.year = q.value(2).toInt();
    mv.settled = q.value(3).toString() == Yes;
    VoucherAmounts& amounts = mv.voucherAmounts;
    amounts.medical = Money::fromStored(q.value(4));
    amounts.reimbursed = Money::fromStored(q.value(5));
    amounts.selfPaidCost = Money::fromStored(q.value(6));
    amounts.categoryB = Money::fromStored(q.value(7));
    amounts.ratioSelfPay = Money::fromStored(q.value(8));
    if (general) {
        amounts.selfPaid = Money::fromStored(q.value(9));
        mv.expenseType = q.value(10).toString();
    }
    // Releases the result before the next query runs.
    q.finish();
    const int current = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    // A voucher from any year other than gdxtcs's xtnd is refused, whichever action is asked.
    if (mv.year != current) {
        *refusal = ServiceOutcome::refused(
            m.failurePrefix +
            QStringLiteral("流水号为 %1 的单据属于 %2 年度，当前年度为 %3 年度，"
                           "其金额已随 %2 年度的年终结算归档，不能%4")
                .arg(lsh)
                .arg(mv.year)
                .arg(current)
                .arg(action == Action::Cancel ? QStringLiteral("撤销") : QStringLiteral("还原")));
        return std::nullopt;
    }
    const AccumulatorSet set = Traits(kind).accumulators(mv.expenseType);
    // Only a settled voucher fills mv.amounts, pairing each accumulator with the voucher's amount
    // in that pair's header column.
    if (mv.settled)
        for (const AccumulatorSet::Pair& p : set.pairs())
            mv.amounts.append({p.accumulator, AccumulatorSet::amountOf(amounts, p.headerColumn)});
    return mv;
}

ServiceOutcome run(Kind kind, Action action, qint64 lsh)
{
    const Member& m = member(kind, action);
    Movement mv;
    try {
        // a deadlock with another clerk's work undoes the whole transaction: it runs again
        const std::optional<ServiceOutcome> refusal =
            RetryOnConflict([&]() -> std::optional<ServiceOutcome> {
                // Every return before t.commit() leaves this transaction uncommitted.
                Transaction t;
                // a year-end waits for this transaction, and this one for a year-end under
                // way: the year inspect() compares the voucher's with stays as read
                LockCurrentYear(YearLock::Shared);
                ServiceOutcome refused;
                const auto found = inspect(kind, action, lsh, &refused);
                if (!found)
                    return refused;
                mv = *found;
                // An unsettled voucher (cancelled as entered by mistake) moves nothing, but
                // restored it is the person's open voucher again: refused while the person has
                // another, which the screens would then never find.
                if (action == Action::Restore && !mv.settled) {
                    const VoucherKindTraits& k = Traits(kind);
                    LockPersonRow(mv.person);
                    // A nonzero result is the serial number of the person's open voucher; 0 means
                    // the person has none.
                    const qint64 open = k.openVoucherOf(mv.person, mv.year, mv.expenseType);
                    if (open != 0)
                        return ServiceOutcome::refused(
                            m.failurePrefix +
                            QStringLiteral("此人已有未结算的%1，流水号为 %2，此单据不能还原")
                                .arg(k.openVoucherName(mv.expenseType))
                                .arg(open));
                }
                // the flag changes only from the state read above, so a voucher changed
                // meanwhile by another operator moves nothing
                const int changed = RunScratchSql(
                    QStringLiteral(
                        "update %1 set sfycx = ? where lsh = ? and sfycx = ? and sfyjs = ?")
                        .arg(headerTable(kind)),
                    {flagAfter(action), lsh, flagBefore(action), mv.settled ? Yes : No});
                // Anything other than exactly one changed row means the voucher's flag or settled
                // state changed after it was read.
                if (changed != 1)
                    return ServiceOutcome::failed(
                        m.failurePrefix +
                        QStringLiteral("流水号为 %1 的单据已在别处被修改，请重新查询").arg(lsh));
                // a settled voucher's amounts leave or re-enter the set its settlement chose
                if (mv.settled && Traits(kind)
                                          .accumulators(mv.expenseType)
                                          .apply(mv.person, mv.voucherAmounts,
                                                 action == Action::Cancel ? -1 : 1) != 1)
                    return ServiceOutcome::failed(
                        m.failurePrefix + QStringLiteral("没有编号为 %1 的人员").arg(mv.person));
                // Written inside the transaction, so the log entry commits together with the flag
                // change.
                WriteOperationLogInTransaction(m.logText + mv.name + QStringLiteral(",流水号：") +
                                               QString::number(lsh));
                t.commit();
                return std::nullopt;
            });
        // A refusal or a failure returned from the lambda reaches the caller unchanged.
        if (refusal)
            return *refusal;
    } catch (const DatabaseError& e) {
        // A DatabaseError thrown by any step becomes a failure carrying the action's prefix.
        return ServiceOutcome::failed(m.failurePrefix + e.text());
    }
    // Reached only when the lambda returned nullopt, after the commit.
    return ServiceOutcome::doneWithInfo(m.success);
}

QString personName(const QString& personNo)
{
    const QString text = personNo.trimmed();
    // A blank text or one with non-digits returns an empty name without querying.
    if (text.isEmpty() || !digitsOnly(text))
        return QString();
    return QueryScalar(QStringLiteral("select xm from grxx where idbh = ?"), {text.toLongLong()})
        .toString();
}
} // namespace VoucherCancelService
