/*
 * Builds, once per kind, the table of names, texts, grid columns and rule functions that tells
 * general vouchers from outpatient ones. describe() fills each field by picking the general or the
 * outpatient choice, and Traits() keeps both results in function-local statics. The rule functions
 * read the database when called: the general ones the person's self-paid sums and the type's claim
 * calculation, the outpatient ones the current year's limit and ratio and the person's mzlj.
 */
#include "vouchers/VoucherKind.h"

#include "db/Database.h"
#include "policy/ClaimPolicyLoader.h"
#include "policy/OutpatientLineRule.h"

namespace {
// The general kind: A0 is the self-paid amounts of the person's vouchers of the year and type
// that are in force.
Money generalPrevious(qint64 person, int year, const QString& expenseType)
{
    // Filters on the cancel flag only, so vouchers not yet settled count too as long as they are
    // not cancelled.
    return Money::fromStored(
        QueryScalar(QStringLiteral("select sum(zfje) from zyzz where sfycx = ? and grbh = ? and "
                                   "ybnd = ? and fylx = ?"),
                    {QStringLiteral("否"), person, year, expenseType}));
}

void generalClaim(VoucherAmounts& a, const QString& expenseType, Money previous,
                  std::optional<QString>* message)
{
    // The calculation works in doubles; if fromDouble cannot represent either result, the claim
    // throws before any amount is changed.
    const ClaimResult r = calcBxje(expenseType, a.reimbursed.toDouble(), previous.toDouble());
    const auto reimbursed = Money::fromDouble(r.reimbursed);
    const auto selfPaid = Money::fromDouble(r.selfPaid);
    if (!reimbursed || !selfPaid)
        throw DatabaseError(QStringLiteral("报销金额超出可以保存的范围"));
    a.reimbursed = *reimbursed;
    a.selfPaid = *selfPaid;
    *message = r.message;
}

// The outpatient kind: the current year's limit (mzzfxe) and ratio K (mzbl), read now.
struct OutpatientYear
{
    Money limit;
    double ratio = 0;
};

OutpatientYear outpatientYear()
{
    OutpatientYear y;
    // Joins the per-year parameters to the current year; with no matching row the limit stays zero
    // and the ratio 0, and a limit fromDouble cannot hold also becomes zero, which leaves no room
    // under the cap.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select n.mzzfxe, n.mzbl from ndxtcs n, gdxtcs g "
                                              "where n.xtnd = g.xtnd"));
    if (q.next()) {
        y.limit = Money::fromDouble(q.value(0).toDouble()).value_or(Money());
        y.ratio = q.value(1).toDouble();
    }
    return y;
}

std::optional<LineRule::Amounts> outpatientLine(const LineRule::Input& line, QString* why)
{
    // The ratio is read anew for each priced line.
    return OutpatientLineRule::price(line, outpatientYear().ratio, why);
}

Money outpatientPrevious(qint64 person, int, const QString&)
{
    // Year and expense type are ignored: the claim is measured against the person's running mzlj.
    return Money::fromStored(
        QueryScalar(QStringLiteral("select mzlj from grxx where idbh = ?"), {person}));
}

// An amount without decimals when whole, else without trailing zeros ("216", "100.5").
QString outpatientText(Money m)
{
    // Example: 21600 cents gives "216"; 10050 cents gives "100.50" chopped to "100.5". The cents
    // are not a multiple of 100 past this test, so a nonzero decimal stops the chopping before the
    // point.
    if (m.cents() % 100 == 0)
        return QString::number(m.cents() / 100);
    QString text = m.toText();
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

// The reimbursed sum is capped at what is left under the limit (never less than nothing);
// the part above it moves into the ratio self-pay.
void outpatientClaim(VoucherAmounts& a, const QString&, Money reimbursedSoFar,
                     std::optional<QString>* message)
{
    // Example: limit 500, mzlj 450, reimbursable 80: room is 50, 30 moves into ratioSelfPay,
    // reimbursed becomes 50. With mzlj 600 the room is 0 and all 80 move. Resetting first leaves
    // no message on an uncapped claim.
    const Money room = std::max(Money(), outpatientYear().limit - reimbursedSoFar);
    message->reset();
    if (room < a.reimbursed) {
        a.ratioSelfPay += a.reimbursed - room;
        a.reimbursed = room;
        *message =
            QStringLiteral("此人门诊报销已超过门诊支付限额，最多能报销：") + outpatientText(room);
    }
}

AccumulatorSet outpatientAccumulators(const QString&)
{
    return AccumulatorSet::forOutpatientVoucher();
}

QString plainText(Money m)
{
    return m.toText();
}

std::optional<LineRule::Amounts> generalLine(const LineRule::Input& line, QString* why)
{
    return LineRule::price(line, why);
}

// The lines grid: the general voucher's eleven columns, the outpatient one's fourteen.
QList<GridColumn> lineColumns(bool general)
{
    // Ten columns are shared; general adds bxfy, outpatient adds zff, bxfy under another caption,
    // jx and gg.
    QList<GridColumn> c = {
        GridColumn::integer("lsh", "流水号").withFooterText("合计："),
        general ? GridColumn::integer("zymxbh", "明细编号")
                : GridColumn::integer("mzmxbh", "门诊明细编号"),
        GridColumn::text("xmmc", "项目名称", 160),
        GridColumn::text("xmlb", "项目类别"),
        GridColumn::ratio(general ? "zymx" : "mzmx", "zfbl", "报销比例"),
        GridColumn::money("dj", "单价"),
        GridColumn::integer("sl", general ? "数量 " : "数量").withSum(),
        GridColumn::money("ylfy", "医疗费用", true),
        GridColumn::money("zffy", "自费费用", true),
        GridColumn::money("ylzf", "乙类自付", true),
    };
    if (general)
        return c << GridColumn::money("bxfy", "进入报销费用", true);
    return c << GridColumn::money("zff", "比例自付", true)
             << GridColumn::money("bxfy", "核销费用", true) << GridColumn::text("jx", "剂型 ")
             << GridColumn::text("gg", "规格");
}

VoucherKindTraits describe(VoucherKind kind)
{
    const bool general = kind == VoucherKind::General;
    // each line names what the general voucher has, then what the outpatient one has
    auto pick = [general](const char* g, const char* o) {
        return QString::fromUtf8(general ? g : o);
    };
    VoucherKindTraits k;
    k.kind = kind;
    k.headerTable = pick("zyzz", "mzzz");
    k.lineTable = pick("zymx", "mzmx");
    k.lineNo = pick("zymxbh", "mzmxbh");
    k.visitColumn = pick("rysj", "mzsj");
    k.previousColumn = pick("ywzf", "ywbx");
    k.lineColumns = lineColumns(general);
    k.settledStaysCurrent = !general;
    k.entryMenuItem = pick("N8", "N11");
    k.cancelMenuItem = pick("N28", "N27");
    k.restoreMenuItem = pick("N31", "N30");

    k.name = pick("报销单", "门诊单据");
    k.headerButton = pick("报销总帐录入", "门诊总帐录入");
    k.headerSaved =
        pick("报销总帐录入成功，继续录入费用明细", "门诊总帐录入成功，继续录入门诊明细");
    k.dateLabel = pick("费用时间", "门诊时间");
    k.changedElsewhere = pick("此报销单已在别处被修改（已结算、已撤销或已删除），本次操作未完成",
                              "此门诊单据已在别处被修改（已结算或已撤销），本次操作未完成");
    k.claimChanged = pick("报销明细或支付政策已经改变，请重新进行报销预览",
                          "门诊明细或支付限额已经改变，请重新进行报销预览");
    k.settleLog = pick("报销结算，职工姓名：", "门诊结算，职工姓名：");
    k.headerQuestion = pick("是否录入报销总帐？", "是否录入门诊总帐？");
    k.deleteQuestion = pick("是否删除此笔费用明细记录？", "是否删除此笔门诊明细记录？");
    k.settleQuestion = pick("是否结算此次报销？", "是否结算此次门诊报销？");
    k.presetQuantity = pick("1", "0");

    // Plain function pointers; the outpatient functions accept and ignore the expense type so both
    // kinds fit one signature.
    k.priceLine = general ? generalLine : outpatientLine;
    k.readPrevious = general ? generalPrevious : outpatientPrevious;
    k.calculate = general ? generalClaim : outpatientClaim;
    k.accumulators = general ? AccumulatorSet::forExpenseType : outpatientAccumulators;
    k.amountText = general ? plainText : outpatientText;
    return k;
}
} // namespace

const VoucherKindTraits& Traits(VoucherKind kind)
{
    // Built once on first use, with thread-safe initialization of function-local statics; the
    // reference stays valid for the program's life.
    static const VoucherKindTraits general = describe(VoucherKind::General);
    static const VoucherKindTraits outpatient = describe(VoucherKind::Outpatient);
    return kind == VoucherKind::General ? general : outpatient;
}

QString VoucherKindTraits::openVoucherName(const QString& expenseType) const
{
    return (general() ? expenseType : QStringLiteral("门诊")) + QStringLiteral("报销单");
}

QString VoucherKindTraits::openScope() const
{
    // The two placeholders must match the two values openScopeValues returns; outpatient adds
    // neither, so an open voucher of any year is found.
    return general() ? QStringLiteral(" and ybnd = ? and fylx = ?") : QString();
}

QVariantList VoucherKindTraits::openScopeValues(int year, const QString& expenseType) const
{
    return general() ? QVariantList{year, expenseType} : QVariantList{};
}

qint64 VoucherKindTraits::openVoucherOf(qint64 person, int year, const QString& expenseType) const
{
    const QString no = QStringLiteral("否");
    // Takes the lowest serial number among the person's vouchers neither settled nor cancelled;
    // with none, min() yields NULL, which converts to 0.
    return QueryScalar(QStringLiteral("select min(lsh) from %1 where grbh = ? and sfyjs = ? and "
                                      "sfycx = ?%2")
                           .arg(headerTable, openScope()),
                       QVariantList{person, no, no} + openScopeValues(year, expenseType))
        .toLongLong();
}

QString VoucherKindTraits::wrongState() const
{
    return QStringLiteral("当前%1不能进行此操作").arg(name);
}

QString VoucherKindTraits::noHeader() const
{
    return QStringLiteral("尚未录入总帐，请点击\"%1\"按钮录入总帐信息").arg(headerButton);
}

QString VoucherKindTraits::alreadySettled() const
{
    return QStringLiteral("此%1已结算，不能再添加明细").arg(name);
}
