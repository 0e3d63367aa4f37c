#include "vouchers/VoucherSession.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"
#include "policy/ClaimPolicyLoader.h"
#include "policy/Eligibility.h"

#include <tuple>

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

ServiceOutcome databaseFailure(const DatabaseError& e, const QString& prefix)
{
    return ServiceOutcome::failed(prefix + e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
}

ServiceOutcome wrongState()
{
    return ServiceOutcome::refused(QStringLiteral("当前报销单不能进行此操作"));
}

ServiceOutcome changedElsewhere()
{
    return ServiceOutcome::refused(
        QStringLiteral("此报销单已在别处被修改（已结算、已撤销或已删除），本次操作未完成"));
}

int currentYear()
{
    return OperatorContext::current().currentYear.trimmed().toInt();
}

// A typed text longer than its column of zyzz is refused with the field's name.
std::optional<ServiceOutcome> tooLong(const QString& column, const QString& label,
                                      const QString& value)
{
    const int width = Schema::table(QStringLiteral("zyzz"))->column(column)->width;
    if (value.size() <= width)
        return std::nullopt;
    return ServiceOutcome::refused(QStringLiteral("%1不能超过%2个字符！").arg(label).arg(width),
                                   column);
}

bool lockOpenHeader(qint64 lsh)
{
    return LockOpenVoucherHeader(QStringLiteral("zyzz"), lsh);
}

// The first statement of every transaction that writes a voucher: locks the current year and
// refuses when it is no longer the voucher's (a year-end ran since the person was loaded).
std::optional<ServiceOutcome> refuseOtherYear(int voucherYear)
{
    const int current = LockCurrentYear(YearLock::Shared);
    if (current == voucherYear)
        return std::nullopt;
    return ServiceOutcome::refused(
        QStringLiteral("此报销单属于 %1 年度，当前年度已是 %2 年度（年度结算已完成），"
                       "本次操作未完成，请重新登录后再办理")
            .arg(voucherYear)
            .arg(current));
}

// A0: the self-paid amounts of the person's vouchers of the year and type that are in force.
Money previousAmount(qint64 person, int year, const QString& type)
{
    return Money::fromStored(
        QueryScalar(QStringLiteral("select sum(zfje) from zyzz where sfycx = ? and grbh = ? and "
                                   "ybnd = ? and fylx = ?"),
                    {No, person, year, type}));
}
} // namespace

bool LockOpenVoucherHeader(const QString& headerTable, qint64 lsh)
{
    // an update takes the row lock on PostgreSQL and the write lock on SQLite alike
    return RunScratchSql(QStringLiteral("update %1 set sfyjs = sfyjs where lsh = ? and "
                                        "sfyjs = ? and sfycx = ?")
                             .arg(headerTable),
                         {lsh, No, No}) == 1;
}

bool LockPersonRow(qint64 person)
{
    return RunScratchSql(QStringLiteral("update grxx set zylj = zylj where idbh = ?"), {person}) ==
           1;
}

qint64 LockPersonForNewHeader(const QString& headerTable, qint64 person, const QString& openWhere,
                              const QVariantList& values)
{
    if (!LockPersonRow(person))
        return -1;
    return QueryScalar(QStringLiteral("select min(lsh) from %1 where grbh = ? and sfyjs = ? and "
                                      "sfycx = ?%2")
                           .arg(headerTable, openWhere.isEmpty()
                                                 ? QString()
                                                 : QStringLiteral(" and ") + openWhere),
                       QVariantList{person, No, No} + values)
        .toLongLong();
}

ServiceOutcome RefuseNewHeader(const QString& kind, qint64 openOrGone)
{
    if (openOrGone < 0)
        return ServiceOutcome::refused(QStringLiteral("没有找到相应的人员，请检查输入是否正确"));
    return ServiceOutcome::refused(
        QStringLiteral("此人已有未结算的%1，流水号为 %2（已在别处录入），请重新查询此人")
            .arg(kind)
            .arg(openOrGone));
}

VoucherSession::PersonSearch VoucherSession::findPersons(SearchBy by, const QString& text)
{
    const QString t = text.trimmed();
    PersonSearch s;
    QString where;
    if (!t.isEmpty()) {
        if (by == SearchBy::IdNumber) {
            where = QStringLiteral(" where ") + SqlLike::containsClause(QStringLiteral("gmsfhm"));
            s.query.values << SqlLike::containsValue(t);
        } else {
            where = QStringLiteral(" where xm = ?");
            s.query.values << t;
        }
    }
    s.query.sql =
        QStringLiteral("select idbh, dwid, xm, gmsfhm, xb, rylb, zgsf, cssj from grxx") + where;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh from grxx") + where +
                                   QStringLiteral(" order by idbh limit 2"),
                               s.query.values);
    while (q.next()) {
        ++s.count;
        s.onlyPerson = q.value(0).toLongLong();
    }
    if (s.count > 1) {
        s.onlyPerson = 0;
        s.count = QueryScalar(QStringLiteral("select count(*) from grxx") + where, s.query.values)
                      .toInt();
    }
    return s;
}

QStringList VoucherSession::expenseTypes()
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select fylx from fylx order by bh"));
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

QList<VoucherSession::Hospital> VoucherSession::hospitals()
{
    QList<Hospital> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select bh, mc, yylx from ddyljg order by bh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                    q.value(2).toString().trimmed()});
    return out;
}

std::optional<PickedItem> VoucherSession::loadItem(qint64 bh)
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select bh, mc, xmlb, jx, pybh, gg, zfbl, dj from ylxm where bh = ?"),
        {QVariant::fromValue<qlonglong>(bh)});
    if (!q.next())
        return std::nullopt;
    PickedItem i;
    i.bh = q.value(0).toLongLong();
    i.mc = q.value(1).toString();
    i.xmlb = q.value(2).toString();
    i.jx = q.value(3).toString();
    i.pybh = q.value(4).toString();
    i.gg = q.value(5).toString();
    i.zfbl = q.value(6).toLongLong();
    i.dj = Money::fromStored(q.value(7));
    return i;
}

const QList<GridColumn>& VoucherSession::lineColumns()
{
    static const QList<GridColumn> c = {
        GridColumn::integer("lsh", "流水号").withFooterText("合计："),
        GridColumn::integer("zymxbh", "明细编号"),
        GridColumn::text("xmmc", "项目名称", 160),
        GridColumn::text("xmlb", "项目类别"),
        GridColumn::ratio("zymx", "zfbl", "报销比例"),
        GridColumn::money("dj", "单价"),
        GridColumn::integer("sl", "数量 ").withSum(),
        GridColumn::money("ylfy", "医疗费用", true),
        GridColumn::money("zffy", "自费费用", true),
        GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("bxfy", "进入报销费用", true),
    };
    return c;
}

VoucherSession::Query VoucherSession::linesOf(qint64 lsh)
{
    return {QStringLiteral("select lsh, zymxbh, xmmc, xmlb, zfbl, dj, sl, ylfy, zffy, ylzf, bxfy "
                           "from zymx where lsh = ?"),
            {QVariant::fromValue<qlonglong>(lsh)}};
}

QList<qint64> VoucherSession::personsWithIdNumber(const QString& idNumber)
{
    QList<qint64> out;
    QSqlQuery q =
        OpenQuerySql(QStringLiteral("select idbh from grxx where gmsfhm = ? order by idbh"),
                     {idNumber.trimmed()});
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

ServiceOutcome VoucherSession::checkHeader(const VoucherHeaderInput& in, QString* hospitalType)
{
    const QString hospital = in.hospital.trimmed();
    if (hospital.isEmpty())
        return ServiceOutcome::refused(QStringLiteral("请选择医院名称"), QStringLiteral("yymc"));
    for (const auto& [column, label, value] :
         {std::tuple{QStringLiteral("yymc"), QStringLiteral("医院名称"), hospital},
          std::tuple{QStringLiteral("ks"), QStringLiteral("科室"), in.department},
          std::tuple{QStringLiteral("ys"), QStringLiteral("医师"), in.doctor},
          std::tuple{QStringLiteral("ryzd"), QStringLiteral("病情诊断"), in.diagnosis}})
        if (auto refusal = tooLong(column, label, value))
            return *refusal;
    if (!in.expenseDate.isValid())
        return ServiceOutcome::refused(QStringLiteral("费用时间不是有效的日期"),
                                       QStringLiteral("rysj"));
    try {
        const QVariant type = QueryScalar(
            QStringLiteral("select yylx from ddyljg where mc = ? order by bh limit 1"), {hospital});
        if (!type.isValid())
            return ServiceOutcome::refused(QStringLiteral("没有找到此定点医院：%1").arg(hospital),
                                           QStringLiteral("yymc"));
        if (hospitalType)
            *hospitalType = type.toString().trimmed();
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QString());
    }
    return ServiceOutcome::done();
}

bool VoucherSession::canAddLine() const
{
    // A new voucher offers the button too; it then asks for the header first.
    return m_state == State::New || m_state == State::HeaderSaved || m_state == State::Lines ||
           m_state == State::Previewed;
}

bool VoucherSession::canPrint() const
{
    return m_lastSettled > 0 && (m_state == State::NoVoucher || m_state == State::Settled);
}

bool VoucherSession::expenseTypeLocked() const
{
    return m_state != State::NoVoucher && m_state != State::Settled;
}

void VoucherSession::clearVoucher()
{
    m_lsh = 0;
    m_reopened = false;
    m_header = {};
    m_preview.reset();
}

ServiceOutcome VoucherSession::lostVoucher()
{
    // settled, cancelled or deleted meanwhile: this voucher can no longer be worked on
    startSearch();
    return changedElsewhere();
}

void VoucherSession::startSearch()
{
    clearVoucher();
    m_person = {};
    m_type.clear();
    m_state = State::NoVoucher;
}

ServiceOutcome VoucherSession::loadPerson(qint64 idbh, const QString& expenseType)
{
    startSearch();
    const QString type = expenseType.trimmed();
    const int year = currentYear();
    try {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, xm, xl, gmsfhm, rylb, dwid, mzlj, "
                                                  "zylj, zgsf, gzsj, txsj, cssj from grxx "
                                                  "where idbh = ?"),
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
        p.gzsj = q.value(9).toString();
        p.txsj = q.value(10).toString();
        p.cssj = q.value(11).toString();
        q.finish();
        p.previous = previousAmount(p.idbh, year, type);
        // The start year is the working start date's year; a date without one cannot be used.
        bool digits = false;
        p.startYear = p.gzsj.trimmed().left(4).toInt(&digits);
        if (!digits || p.gzsj.trimmed().size() < 4)
            return ServiceOutcome::refused(
                QStringLiteral("姓名：%1 的工作时间设置有误，请重新设置").arg(p.xm),
                QStringLiteral("search"));
        if (!IsBxfw(p.idbh))
            return ServiceOutcome::refused(QStringLiteral("此人不在报销范围之内或已经止付"),
                                           QStringLiteral("search"));

        m_person = p;
        m_type = type;
        m_year = year;
        QSqlQuery open = OpenQuerySql(
            QStringLiteral("select lsh, fylx, ks, ys, ryzd, rysj, yymc, gl, ywzf from zyzz "
                           "where sfycx = ? and sfyjs = ? and grbh = ? and ybnd = ? and fylx = ? "
                           "order by lsh limit 1"),
            {No, No, p.idbh, year, type});
        if (open.next()) {
            m_lsh = open.value(0).toLongLong();
            m_type = open.value(1).toString().trimmed();
            m_header.department = open.value(2).toString();
            m_header.doctor = open.value(3).toString();
            m_header.diagnosis = open.value(4).toString();
            m_header.expenseDate = QDate::fromString(open.value(5).toString().left(10),
                                                     QString::fromLatin1(DateText::DateFormat));
            m_header.hospital = open.value(6).toString();
            m_person.startYear = open.value(7).toInt();
            m_person.previous = Money::fromStored(open.value(8));
            m_reopened = true;
            m_state = State::HeaderSaved;
        } else {
            m_state = State::New;
        }
        return ServiceOutcome::done();
    } catch (const DatabaseError& e) {
        startSearch();
        return databaseFailure(e, QString());
    }
}

ServiceOutcome VoucherSession::saveHeader(const VoucherHeaderInput& in)
{
    if (m_state != State::New)
        return wrongState();
    QString hospitalType;
    const ServiceOutcome checked = checkHeader(in, &hospitalType);
    if (!checked.ok)
        return checked;
    const QString hospital = in.hospital.trimmed();
    try {
        const OperatorContext& ctx = OperatorContext::current();
        Transaction t;
        if (auto refusal = refuseOtherYear(m_year))
            return *refusal;
        // another clerk may have opened the person's voucher of the type since the search
        const qint64 open =
            LockPersonForNewHeader(QStringLiteral("zyzz"), m_person.idbh,
                                   QStringLiteral("ybnd = ? and fylx = ?"), {m_year, m_type});
        if (open != 0)
            return RefuseNewHeader(m_type + QStringLiteral("报销单"), open);
        const qint64 lsh = InsertReturningId(
            QStringLiteral("insert into zyzz (fylx, gmsfzh, ybnd, grbh, xm, gl, ywzf, zgxm, rylb, "
                           "dwbh, yymc, yylx, ks, ys, ryzd, ylfy, bxfy, zffy, ylzf, zff, rysj, "
                           "czy, zfje) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, "
                           "0, 0, 0, ?, ?, 0)"),
            {m_type, m_person.gmsfhm, m_year, m_person.idbh, m_person.xm, m_person.startYear,
             m_person.previous.toStored(), m_person.zgsf, m_person.rylb, m_person.dwid, hospital,
             hospitalType, in.department, in.doctor, in.diagnosis,
             DateText::fromDate(in.expenseDate), ctx.operatorName},
            QStringLiteral("lsh"));
        t.commit();
        m_lsh = lsh;
        m_header = in;
        m_header.hospital = hospital;
        m_state = State::HeaderSaved;
        return ServiceOutcome::doneWithInfo(QStringLiteral("报销总帐录入成功，继续录入费用明细"));
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("操作失败，具体信息为："));
    }
}

ServiceOutcome VoucherSession::priceLine(const PickedItem& item, const QString& priceText,
                                         const QString& quantityText, LineRule::Amounts* amounts)
{
    if (priceText.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("请输入单价"), QStringLiteral("dj"));
    if (quantityText.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("请输入数量"), QStringLiteral("sl"));
    QString why;
    const auto a = LineRule::price({item.xmlb, item.zfbl, priceText, quantityText}, &why);
    if (!a)
        return ServiceOutcome::refused(why, why.startsWith(QStringLiteral("数量"))
                                                ? QStringLiteral("sl")
                                                : QStringLiteral("dj"));
    if (a->unitPrice < Money() || a->quantity < 0)
        return ServiceOutcome::refused(QStringLiteral("单价和数量不能为负数"),
                                       QStringLiteral("dj"));
    if (amounts)
        *amounts = *a;
    return ServiceOutcome::done();
}

ServiceOutcome VoucherSession::addLine(const PickedItem& item, const QString& priceText,
                                       const QString& quantityText, LineRule::Amounts* amounts)
{
    if (m_state == State::New)
        return ServiceOutcome::refused(
            QStringLiteral("尚未录入总帐，请点击\"报销总帐录入\"按钮录入总帐信息"));
    if (!canAddLine() || m_lsh <= 0)
        return wrongState();
    LineRule::Amounts a;
    const ServiceOutcome priced = priceLine(item, priceText, quantityText, &a);
    if (!priced.ok)
        return priced;
    try {
        Transaction t;
        if (auto refusal = refuseOtherYear(m_year))
            return *refusal;
        if (!lockOpenHeader(m_lsh))
            return lostVoucher();
        const qint64 lineNo =
            QueryScalar(QStringLiteral("select max(zymxbh) from zymx where lsh = ?"), {m_lsh})
                .toLongLong() +
            1;
        RunScratchSql(QStringLiteral("insert into zymx (lsh, zymxbh, xmmc, xmlb, zfbl, jx, gg, dj, "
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
    // a shown preview no longer holds; the next one follows the lines
    m_preview.reset();
    m_state = State::HeaderSaved;
    if (amounts)
        *amounts = a;
    return ServiceOutcome::done();
}

void VoucherSession::finishLines()
{
    if (m_state == State::HeaderSaved)
        m_state = State::Lines;
}

ServiceOutcome VoucherSession::deleteLine(qint64 lineNo)
{
    if (m_lsh <= 0 ||
        (m_state != State::HeaderSaved && m_state != State::Lines && m_state != State::Previewed))
        return wrongState();
    try {
        Transaction t;
        if (!lockOpenHeader(m_lsh))
            return lostVoucher();
        RunScratchSql(QStringLiteral("delete from zymx where lsh = ? and zymxbh = ?"),
                      {m_lsh, QVariant::fromValue<qlonglong>(lineNo)});
        t.commit();
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("操作失败，具体信息为："));
    }
    m_preview.reset();
    if (m_state == State::Previewed)
        m_state = State::Lines;
    return ServiceOutcome::done();
}

VoucherAmounts VoucherSession::currentAmounts(Money* claim, std::optional<QString>* message,
                                              VoucherLinesSeen* seen) const
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select sum(ylfy), sum(bxfy), sum(zffy), sum(ylzf), "
                                              "sum(zff), count(*), max(zymxbh) from zymx "
                                              "where lsh = ?"),
                               {m_lsh});
    VoucherAmounts a;
    if (q.next()) {
        a.medical = Money::fromStored(q.value(0));
        *claim = Money::fromStored(q.value(1));
        a.selfPaidCost = Money::fromStored(q.value(2));
        a.categoryB = Money::fromStored(q.value(3));
        a.ratioSelfPay = Money::fromStored(q.value(4));
        *seen = {q.value(5).toLongLong(), q.value(6).toLongLong()};
    }
    q.finish();
    const ClaimResult r = calcBxje(m_type, claim->toDouble(), m_person.previous.toDouble());
    const auto reimbursed = Money::fromDouble(r.reimbursed);
    const auto selfPaid = Money::fromDouble(r.selfPaid);
    if (!reimbursed || !selfPaid)
        throw DatabaseError(QStringLiteral("报销金额超出可以保存的范围"));
    a.reimbursed = *reimbursed;
    a.selfPaid = *selfPaid;
    *message = r.message;
    return a;
}

ServiceOutcome VoucherSession::runPreview()
{
    if (!canPreview())
        return wrongState();
    try {
        VoucherPreview p;
        p.amounts = currentAmounts(&p.claim, &p.message, &p.lines);
        m_preview = p;
        m_state = State::Previewed;
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QString());
    }
    if (m_preview->message)
        return ServiceOutcome::doneWithInfo(*m_preview->message);
    return ServiceOutcome::done();
}

ServiceOutcome VoucherSession::settle()
{
    if (!canSettle() || !m_preview)
        return wrongState();
    const VoucherAmounts shown = m_preview->amounts;
    const VoucherLinesSeen shownLines = m_preview->lines;
    try {
        // a deadlock with another clerk's work undoes the whole transaction: it runs again
        const std::optional<ServiceOutcome> early =
            RetryOnConflict([&]() -> std::optional<ServiceOutcome> {
                Transaction t;
                if (auto refusal = refuseOtherYear(m_year))
                    return *refusal;
                if (!lockOpenHeader(m_lsh))
                    return lostVoucher();
                // The person's row is locked before A0 is read again: a voucher of the same
                // person and type settled meanwhile by another clerk changes it.
                if (!LockPersonRow(m_person.idbh))
                    return lostVoucher();
                const Money previous = previousAmount(m_person.idbh, m_year, m_type);
                Money claim;
                std::optional<QString> message;
                VoucherLinesSeen lines;
                const bool previousChanged = previous != m_person.previous;
                if (previousChanged || currentAmounts(&claim, &message, &lines) != shown ||
                    lines != shownLines) {
                    m_person.previous = previous;
                    m_preview.reset();
                    m_state = State::Lines;
                    return ServiceOutcome::refused(
                        QStringLiteral("报销明细或支付政策已经改变，请重新进行报销预览"));
                }
                const int settled = RunScratchSql(
                    QStringLiteral(
                        "update zyzz set bxfy = ?, ylfy = ?, zfje = ?, zffy = ?, ylzf = ?, "
                        "zff = ?, ywzf = ?, sfyjs = ?, sj = ? where lsh = ? and sfyjs = ? and "
                        "sfycx = ? and ybnd = ?"),
                    {shown.reimbursed.toStored(), shown.medical.toStored(),
                     shown.selfPaid.toStored(), shown.selfPaidCost.toStored(),
                     shown.categoryB.toStored(), shown.ratioSelfPay.toStored(), previous.toStored(),
                     Yes, Clock::todayText(), m_lsh, No, No, m_year});
                if (settled != 1)
                    return lostVoucher();
                if (AccumulatorSet::forExpenseType(m_type).apply(m_person.idbh, shown, +1) != 1)
                    return lostVoucher();
                WriteOperationLogInTransaction(QStringLiteral("报销结算，职工姓名：%1,流水号：%2")
                                                   .arg(m_person.xm)
                                                   .arg(m_lsh));
                t.commit();
                return std::nullopt;
            });
        if (early)
            return *early;
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("结算失败，具体原因为："));
    }
    m_lastSettled = m_lsh;
    clearVoucher();
    m_state = State::Settled;
    return ServiceOutcome::doneWithInfo(QStringLiteral("结算成功"));
}
