/*
 * Runs one clerk's work on a person's outpatient voucher (the mzzz header and its mzmx lines) as a
 * state machine held in m_state, m_person, m_lsh and m_preview. loadPerson picks a person and
 * either reopens the oldest open voucher or allows a new one. saveHeader, addLine and deleteLine
 * each write in a transaction that takes the current-year lock, and the line calls also check that
 * the header is still open. runPreview computes the amounts under the yearly limit, and settle
 * writes them only if a fresh computation under locks equals the preview. Any sign that the
 * voucher was settled or cancelled elsewhere goes through lostVoucher, which returns to the person
 * search.
 */
#include "vouchers/OutpatientVoucherSession.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "policy/Eligibility.h"
#include "policy/OutpatientLineRule.h"

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// Wraps a DatabaseError as a failed outcome with an error icon, with its text after the given
// prefix.
ServiceOutcome databaseFailure(const DatabaseError& e, const QString& prefix)
{
    return ServiceOutcome::failed(prefix + e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
}

ServiceOutcome wrongState()
{
    // The refusal for a call made in a state that does not allow it.
    return ServiceOutcome::refused(QStringLiteral("当前门诊单据不能进行此操作"));
}

// The year's outpatient parameters as the database holds them now.
struct YearParameters
{
    int year = 0;
    Money limit;      // mzzfxe
    double ratio = 0; // mzbl, K
};

YearParameters yearParameters()
{
    YearParameters p;
    // The current year comes from gdxtcs, and its limit and ratio come from ndxtcs for that year.
    p.year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select mzzfxe, mzbl from ndxtcs where xtnd = ?"), {p.year});
    // With no row for the year, the limit stays zero and the ratio 0; a limit that
    // Money::fromDouble rejects also becomes zero.
    if (q.next()) {
        p.limit = Money::fromDouble(q.value(0).toDouble()).value_or(Money());
        p.ratio = q.value(1).toDouble();
    }
    return p;
}

bool lockOpenHeader(qint64 lsh)
{
    // False means the header is no longer open, and every caller treats that as a lost voucher.
    return LockOpenVoucherHeader(QStringLiteral("mzzz"), lsh);
}

bool digitsOnly(const QString& text)
{
    // Only ASCII 0 to 9 pass. The empty string passes too, but findPersons never sends it.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

VoucherSession::PersonSearch OutpatientVoucherSession::findPersons(SearchBy by, const QString& text)
{
    const QString t = text.trimmed();
    VoucherSession::PersonSearch s;
    QString where;
    // Blank text adds no condition, so the search covers every person.
    if (!t.isEmpty()) {
        if (by == SearchBy::PersonNo) {
            // Text that is not all digits, or longer than 18 digits, returns the empty search with
            // count 0; 18 digits always fit in a qint64.
            if (!digitsOnly(t) || t.size() > 18)
                return s;
            where = QStringLiteral(" where idbh = ?");
            s.query.values << t.toLongLong();
        } else {
            where = QStringLiteral(" where xm = ?");
            s.query.values << t;
        }
    }
    // The listing statement with the same where clause and values, for the caller to show.
    s.query.sql =
        QStringLiteral("select idbh, dwid, xm, gmsfhm, xb, rylb, zgsf, cssj from grxx") + where;
    // At most two ids are read: one row means a single match, two mean there are more.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh from grxx") + where +
                                   QStringLiteral(" order by idbh limit 2"),
                               s.query.values);
    while (q.next()) {
        ++s.count;
        s.onlyPerson = q.value(0).toLongLong();
    }
    // Past one match no single person is chosen and the full count is read; for example, a name
    // shared by three people gives count 3 and onlyPerson 0.
    if (s.count > 1) {
        s.onlyPerson = 0;
        s.count = QueryScalar(QStringLiteral("select count(*) from grxx") + where, s.query.values)
                      .toInt();
    }
    return s;
}

QString OutpatientVoucherSession::amountText(Money m)
{
    // Whole amounts drop the fraction, so 1200 cents gives 12.
    if (m.cents() % 100 == 0)
        return QString::number(m.cents() / 100);
    QString text = m.toText();
    // Otherwise trailing zeros are chopped from toText, so a text such as 12.50 becomes 12.5.
    // Since cents % 100 is nonzero, a nonzero digit after the point stops the loop.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

const QList<GridColumn>& OutpatientVoucherSession::lineColumns()
{
    // Built once; the columns follow the order of the select in linesOf.
    static const QList<GridColumn> c = {
        GridColumn::integer("lsh", "流水号").withFooterText("合计："),
        GridColumn::integer("mzmxbh", "门诊明细编号"),
        GridColumn::text("xmmc", "项目名称", 160),
        GridColumn::text("xmlb", "项目类别"),
        GridColumn::ratio("mzmx", "zfbl", "报销比例"),
        GridColumn::money("dj", "单价"),
        GridColumn::integer("sl", "数量").withSum(),
        GridColumn::money("ylfy", "医疗费用", true),
        GridColumn::money("zffy", "自费费用", true),
        GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自付", true),
        GridColumn::money("bxfy", "核销费用", true),
        GridColumn::text("jx", "剂型 "),
        GridColumn::text("gg", "规格"),
    };
    return c;
}

OutpatientVoucherSession::Query OutpatientVoucherSession::linesOf(qint64 lsh)
{
    return {QStringLiteral("select lsh, mzmxbh, xmmc, xmlb, zfbl, dj, sl, ylfy, zffy, ylzf, zff, "
                           "bxfy, jx, gg from mzmx where lsh = ?"),
            {QVariant::fromValue<qlonglong>(lsh)}};
}

ServiceOutcome OutpatientVoucherSession::checkHeader(const QString& hospital, const QDate& visit)
{
    VoucherHeaderInput in;
    in.hospital = hospital;
    in.expenseDate = visit;
    const ServiceOutcome checked = VoucherSession::checkHeader(in);
    // Only the general rule's date refusal, focused on rysj, is reworded for the outpatient visit
    // date and refocused on mzsj. Every other outcome passes through unchanged.
    if (!checked.ok && checked.focus == QLatin1String("rysj"))
        return ServiceOutcome::refused(QStringLiteral("门诊时间不是有效的日期"),
                                       QStringLiteral("mzsj"));
    return checked;
}

ServiceOutcome OutpatientVoucherSession::priceLine(const PickedItem& item, const QString& priceText,
                                                   const QString& quantityText,
                                                   LineRule::Amounts* amounts)
{
    // the general rule's checks of the typed price and quantity hold here too
    const ServiceOutcome typed = VoucherSession::priceLine(item, priceText, quantityText, nullptr);
    if (!typed.ok)
        return typed;
    try {
        QString why;
        // Priced with the current year's ratio K. yearParameters reads the database, which is why
        // the DatabaseError handler is here.
        const auto a = OutpatientLineRule::price({item.xmlb, item.zfbl, priceText, quantityText},
                                                 yearParameters().ratio, &why);
        // The rule's reason is shown with the focus on the price field.
        if (!a)
            return ServiceOutcome::refused(why, QStringLiteral("dj"));
        // amounts may be null, and it is written only when pricing succeeds.
        if (amounts)
            *amounts = *a;
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QString());
    }
    return ServiceOutcome::done();
}

bool OutpatientVoucherSession::canAddLine() const
{
    // a new voucher offers the button too; it then asks for the header first
    return m_state == State::New || m_state == State::HeaderSaved || m_state == State::Lines ||
           m_state == State::Previewed;
}

void OutpatientVoucherSession::clearVoucher()
{
    // Forgets the voucher but keeps the person and the state; callers set the state themselves.
    m_lsh = 0;
    m_reopened = false;
    m_hospital.clear();
    m_visit = QDate();
    m_preview.reset();
}

ServiceOutcome OutpatientVoucherSession::lostVoucher()
{
    // Drops the person too, so the clerk starts again from the search.
    startSearch();
    return ServiceOutcome::refused(
        QStringLiteral("此门诊单据已在别处被修改（已结算或已撤销），本次操作未完成"));
}

void OutpatientVoucherSession::startSearch()
{
    clearVoucher();
    m_person = {};
    m_state = State::NoVoucher;
}

ServiceOutcome OutpatientVoucherSession::loadPerson(qint64 idbh)
{
    // Reset first, so that a refused or failed load leaves no person behind.
    startSearch();
    try {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, xm, xl, gmsfhm, rylb, dwid, mzlj, "
                                                  "zylj, zgsf, cssj from grxx where idbh = ?"),
                                   {QVariant::fromValue<qlonglong>(idbh)});
        if (!q.next())
            return ServiceOutcome::refused(QStringLiteral("没有找到相应的人员，请检查输入是否正确"),
                                           QStringLiteral("search"));
        VoucherPerson p;
        p.idbh = q.value(0).toLongLong();
        p.xm = q.value(1).toString();
        p.xl = q.value(2).toString();
        p.gmsfhm = q.value(3).toString();
        p.rylb = q.value(4).toString();
        p.dwid = q.value(5).toLongLong();
        p.mzlj = Money::fromStored(q.value(6));
        p.zylj = Money::fromStored(q.value(7));
        p.zgsf = q.value(8).toString();
        p.cssj = q.value(9).toString();
        // The result set is released before the eligibility check and the next query.
        q.finish();
        if (!IsBxfw(p.idbh))
            return ServiceOutcome::refused(QStringLiteral("此人不在报销范围之内或已经止付"),
                                           QStringLiteral("search"));
        // The person becomes current only after passing the eligibility check.
        m_person = p;
        // the person's open outpatient voucher, of whatever year
        QSqlQuery open = OpenQuerySql(QStringLiteral("select lsh, yymc, mzsj from mzzz where "
                                                     "sfyjs = ? and sfycx = ? and grbh = ? "
                                                     "order by lsh limit 1"),
                                      {No, No, p.idbh});
        // Reopening the lowest-numbered open voucher puts the session past the header step, with
        // m_reopened set.
        if (open.next()) {
            m_lsh = open.value(0).toLongLong();
            m_hospital = open.value(1).toString();
            m_visit = QDate::fromString(open.value(2).toString().left(10),
                                        QString::fromLatin1(DateText::DateFormat));
            m_reopened = true;
            m_state = State::HeaderSaved;
        } else {
            m_state = State::New;
        }
        return ServiceOutcome::done();
    } catch (const DatabaseError& e) {
        // Reset again, because m_person may already have been set when the error came.
        startSearch();
        return databaseFailure(e, QString());
    }
}

ServiceOutcome OutpatientVoucherSession::saveHeader(const QString& hospitalText, const QDate& visit)
{
    // Only a loaded person with no open voucher can save a header.
    if (m_state != State::New)
        return wrongState();
    const ServiceOutcome checked = checkHeader(hospitalText, visit);
    if (!checked.ok)
        return checked;
    const QString hospital = hospitalText.trimmed();
    try {
        Transaction t;
        // the voucher's year is the current one, read under the lock a year-end takes
        LockCurrentYear(YearLock::Shared);
        // another clerk may have opened the person's outpatient voucher since the search
        const qint64 open = LockPersonForNewHeader(QStringLiteral("mzzz"), m_person.idbh, {}, {});
        // A nonzero number is an open voucher that another clerk created, and no insert is made.
        if (open != 0)
            return RefuseNewHeader(QStringLiteral("门诊报销单"), open);
        // All amounts start at zero. ywbx records the person's mzlj at this moment and ybnd the
        // year read under the shared year lock; lsh comes back from the insert.
        const qint64 lsh = InsertReturningId(
            QStringLiteral("insert into mzzz (gmsfzh, ybnd, grbh, xm, ywbx, zgxm, rylb, dwbh, "
                           "yymc, ylfy, bxfy, zffy, ylzf, zff, mzsj, czy) values (?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?)"),
            {m_person.gmsfhm, yearParameters().year, m_person.idbh, m_person.xm,
             m_person.mzlj.toStored(), m_person.zgsf, m_person.rylb, m_person.dwid, hospital,
             DateText::fromDate(visit), OperatorContext::current().operatorName},
            QStringLiteral("lsh"));
        t.commit();
        // The session moves on only after the commit, so a failure leaves it in New.
        m_lsh = lsh;
        m_hospital = hospital;
        m_visit = visit;
        m_state = State::HeaderSaved;
        return ServiceOutcome::doneWithInfo(QStringLiteral("门诊总帐录入成功，继续录入门诊明细"));
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("操作失败，具体信息为："));
    }
}

ServiceOutcome OutpatientVoucherSession::addLine(const PickedItem& item, const QString& priceText,
                                                 const QString& quantityText,
                                                 LineRule::Amounts* amounts)
{
    // a line needs a saved header to belong to
    if (m_state == State::New || (m_state != State::Settled && m_lsh <= 0))
        return ServiceOutcome::refused(
            QStringLiteral("尚未录入总帐，请点击\"门诊总帐录入\"按钮录入总帐信息"));
    // A settled voucher gets its own refusal before the general state check.
    if (m_state == State::Settled)
        return ServiceOutcome::refused(QStringLiteral("此门诊单据已结算，不能再添加明细"));
    if (!canAddLine())
        return wrongState();
    LineRule::Amounts a;
    try {
        Transaction t;
        // the line is priced with the ratio K of the year that is current while it is written
        LockCurrentYear(YearLock::Shared);
        // Pricing happens inside the transaction after the year lock, so K cannot change between
        // pricing and insert.
        const ServiceOutcome priced = priceLine(item, priceText, quantityText, &a);
        if (!priced.ok)
            return priced;
        // refused when the voucher was settled or cancelled elsewhere meanwhile
        if (!lockOpenHeader(m_lsh))
            return lostVoucher();
        const qint64 lineNo =
            QueryScalar(QStringLiteral("select max(mzmxbh) from mzmx where lsh = ?"), {m_lsh})
                .toLongLong() +
            1;
        RunScratchSql(QStringLiteral("insert into mzmx (lsh, mzmxbh, xmmc, xmlb, zfbl, jx, gg, dj, "
                                     "sl, ylfy, bxfy, zffy, ylzf, zff) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {m_lsh, lineNo, item.mc, item.xmlb, item.zfbl, item.jx, item.gg,
                       a.unitPrice.toStored(), a.quantity, a.medicalCost.toStored(),
                       a.reimbursableCost.toStored(), a.selfPaidCost.toStored(),
                       a.categoryBSelfPay.toStored(), a.ratioSelfPay.toStored()});
        t.commit();
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("操作失败，具体信息为："));
    }
    // Any preview is dropped and the state returns to HeaderSaved, even from Lines or Previewed,
    // so a new preview is needed before settling.
    m_preview.reset();
    m_state = State::HeaderSaved;
    if (amounts)
        *amounts = a;
    return ServiceOutcome::done();
}

void OutpatientVoucherSession::finishLines()
{
    // Moves on only from HeaderSaved; any other state is left alone.
    if (m_state == State::HeaderSaved)
        m_state = State::Lines;
}

ServiceOutcome OutpatientVoucherSession::deleteLine(qint64 lineNo)
{
    // Allowed only in the three editing states, and only with a saved header.
    if (m_lsh <= 0 ||
        (m_state != State::HeaderSaved && m_state != State::Lines && m_state != State::Previewed))
        return wrongState();
    try {
        Transaction t;
        if (!lockOpenHeader(m_lsh))
            return lostVoucher();
        // A line number with no row deletes nothing, and the call still reports done.
        RunScratchSql(QStringLiteral("delete from mzmx where lsh = ? and mzmxbh = ?"),
                      {m_lsh, QVariant::fromValue<qlonglong>(lineNo)});
        t.commit();
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("操作失败，具体信息为："));
    }
    m_preview.reset();
    // A previewed voucher goes back to Lines, since its preview no longer holds.
    if (m_state == State::Previewed)
        m_state = State::Lines;
    return ServiceOutcome::done();
}

VoucherAmounts OutpatientVoucherSession::currentAmounts(std::optional<QString>* message,
                                                        VoucherLinesSeen* seen, Money* soFar) const
{
    // One aggregate row: the five sums plus the line count and highest line number. settle
    // compares the last two to notice lines changed since the preview; for example, one line
    // deleted and one added keeps the count but raises the maximum.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select sum(ylfy), sum(bxfy), sum(zffy), sum(ylzf), "
                                              "sum(zff), count(*), max(mzmxbh) from mzmx "
                                              "where lsh = ?"),
                               {m_lsh});
    // selfPaid stays zero, because outpatient vouchers carry none.
    VoucherAmounts a;
    if (q.next()) {
        a.medical = Money::fromStored(q.value(0));
        a.reimbursed = Money::fromStored(q.value(1));
        a.selfPaidCost = Money::fromStored(q.value(2));
        a.categoryB = Money::fromStored(q.value(3));
        a.ratioSelfPay = Money::fromStored(q.value(4));
        *seen = {q.value(5).toLongLong(), q.value(6).toLongLong()};
    }
    q.finish();
    // mzlj is the person's reimbursed total so far, which the yearly limit is measured against.
    const Money reimbursedSoFar = Money::fromStored(
        QueryScalar(QStringLiteral("select mzlj from grxx where idbh = ?"), {m_person.idbh}));
    if (soFar)
        *soFar = reimbursedSoFar;
    // what is left under the limit; never less than nothing
    const Money room = std::max(Money(), yearParameters().limit - reimbursedSoFar);
    // message and seen must not be null; soFar may be.
    message->reset();
    // The part of the claim above the room moves to ratio self-pay. With a limit of 1000, 800 so
    // far and 350 reimbursable, room is 200, so reimbursed becomes 200 and ratio self-pay rises by
    // 150.
    if (room < a.reimbursed) {
        a.ratioSelfPay += a.reimbursed - room;
        a.reimbursed = room;
        *message =
            QStringLiteral("此人门诊报销已超过门诊支付限额，最多能报销：") + amountText(room);
    }
    return a;
}

ServiceOutcome OutpatientVoucherSession::runPreview()
{
    if (!canPreview())
        return wrongState();
    try {
        VoucherPreview p;
        p.amounts = currentAmounts(&p.message, &p.lines);
        // The claim shown is the reimbursed amount after the limit is applied.
        p.claim = p.amounts.reimbursed;
        m_preview = p;
        m_state = State::Previewed;
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QString());
    }
    // The limit message, when there is one, is returned as information.
    if (m_preview->message)
        return ServiceOutcome::doneWithInfo(*m_preview->message);
    return ServiceOutcome::done();
}

ServiceOutcome OutpatientVoucherSession::settle()
{
    // Needs a stored preview as well as a settling state, because its amounts and line figures are
    // what will be written.
    if (!canSettle() || !m_preview)
        return wrongState();
    const VoucherAmounts shown = m_preview->amounts;
    const VoucherLinesSeen shownLines = m_preview->lines;
    try {
        // a deadlock with another clerk's work undoes the whole transaction: it runs again
        const std::optional<ServiceOutcome> early =
            RetryOnConflict([&]() -> std::optional<ServiceOutcome> {
                Transaction t;
                // settles into the current year, which no year-end changes before the commit
                const int year = LockCurrentYear(YearLock::Shared);
                // The header must still be open; otherwise the session drops back to the search.
                if (!lockOpenHeader(m_lsh))
                    return lostVoucher();
                // the room under the limit is read with the person's row locked, so that two
                // clerks settling for the same person at once cannot both spend it
                if (!LockPersonRow(m_person.idbh))
                    return lostVoucher();
                std::optional<QString> message;
                VoucherLinesSeen lines;
                Money soFar;
                // Recomputed under the locks and compared whole, through VoucherAmounts equality
                // and the line count and maximum. Any difference sends the clerk back to preview.
                if (currentAmounts(&message, &lines, &soFar) != shown || lines != shownLines) {
                    m_preview.reset();
                    m_state = State::Lines;
                    return ServiceOutcome::refused(
                        QStringLiteral("门诊明细或支付限额已经改变，请重新进行报销预览"));
                }
                // a voucher of an earlier year settles into the current one: its amounts go into
                // the current accumulators; 以往报销 is what the limit was measured against, as
                // another voucher of the person may have settled since the header was saved
                const int settled = RunScratchSql(
                    QStringLiteral("update mzzz set bxfy = ?, ylfy = ?, zffy = ?, ylzf = ?, "
                                   "zff = ?, ywbx = ?, sfyjs = ?, sj = ?, ybnd = ? where lsh = ? "
                                   "and sfyjs = ? and sfycx = ?"),
                    {shown.reimbursed.toStored(), shown.medical.toStored(),
                     shown.selfPaidCost.toStored(), shown.categoryB.toStored(),
                     shown.ratioSelfPay.toStored(), soFar.toStored(), Yes, Clock::todayText(), year,
                     m_lsh, No, No});
                // The update also requires sfyjs and sfycx to be 否, so exactly one row changes
                // only if the voucher was still open.
                if (settled != 1)
                    return lostVoucher();
                // Adds the five shown amounts to the person's mz accumulators; 0 rows changed
                // means the person is gone.
                if (AccumulatorSet::forOutpatientVoucher().apply(m_person.idbh, shown, +1) != 1)
                    return lostVoucher();
                WriteOperationLogInTransaction(QStringLiteral("门诊结算，职工姓名：%1,流水号：%2")
                                                   .arg(m_person.xm)
                                                   .arg(m_lsh));
                t.commit();
                // nullopt tells the caller that the commit went through.
                return std::nullopt;
            });
        // A refusal or lost voucher from inside the transaction is returned as it is.
        if (early)
            return *early;
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("结算失败，具体原因为："));
    }
    // the voucher settled stays the current one, for printing
    m_preview.reset();
    // m_lsh is kept here, unlike after lostVoucher.
    m_state = State::Settled;
    return ServiceOutcome::doneWithInfo(QStringLiteral("结算成功"));
}
