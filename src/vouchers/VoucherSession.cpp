/*
 * Drives one clerk's work on a voucher of one kind: finding persons, loading a person together
 * with any open voucher, saving the header, adding and deleting priced lines, previewing the
 * totals and settling. The session's state (`m_state`, `m_lsh`, `m_person`, `m_header`,
 * `m_preview`) is shared by all these methods, and each write checks it first, so calls go search,
 * load, header, lines, preview, then settle. Every write runs in one `Transaction` that starts
 * with `lockYear`, then locks the voucher header row or the person's `grxx` row before it reads
 * anything it relies on. Settling recomputes the totals under those locks and refuses if they
 * differ from the shown preview. Tables, columns, messages and the sums rule come from the kind's
 * traits held in `m_kind`.
 */
#include "vouchers/VoucherSession.h"

#include "base/Clock.h"
#include "base/IdNumber.h"
#include "base/OperatorContext.h"
#include "base/TextRoutines.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"
#include "policy/Eligibility.h"
#include "refdata/ItemService.h"
#include "refdata/PersonService.h"

#include <tuple>

namespace {
// Stored flag values; the open-voucher queries bind `No` for both `sfyjs` and `sfycx`, and
// settling writes `Yes` into `sfyjs`.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");
// The expense dates a voucher takes; a date outside is a typing error (a lost digit or sign).
const QDate FirstExpenseDate(1900, 1, 1);
// Both bounds are inclusive, and `checkHeader` prints them through `DateText` in its refusal.
const QDate LastExpenseDate(2100, 12, 31);

// Failure outcome shown with the error icon; the prefix goes before the database's text, empty for
// reads and `WriteFailed` (or a settle-specific text) for writes.
ServiceOutcome databaseFailure(const DatabaseError& e, const QString& prefix)
{
    return ServiceOutcome::failed(prefix + e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
}

// Prefix for failed writes in `saveHeader`, `addLine` and `deleteLine`.
const QString WriteFailed = QStringLiteral("操作失败，具体信息为：");

// Refusal that sends focus to the search field; used when the person's row is gone at load time or
// cannot be locked.
ServiceOutcome notFound()
{
    return ServiceOutcome::refused(QStringLiteral("没有找到相应的人员，请检查输入是否正确"),
                                   QStringLiteral("search"));
}

// Accepts only ASCII 0-9, so other Unicode digits are refused; an empty text passes, but
// `findPersons` only calls this on trimmed, non-empty text.
bool digitsOnly(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Locks the rows of `table` meeting `where` for the rest of the transaction, as an update
// would, and tells how many there are. PostgreSQL locks them without writing (an update that
// changes nothing still writes a new version of the row and runs the table's statement
// triggers); SQLite, whose writer holds the whole database from its first statement, updates
// them in place with `noChange`.
int lockRows(const QString& table, const QString& noChange, const QString& where,
             const QVariantList& values)
{
    // On SQLite the return value is the count of rows the no-op update touched.
    if (Database::backend() != Backend::Postgres)
        return RunScratchSql(
            QStringLiteral("update %1 set %2 where %3").arg(table, noChange, where), values);
    // `for no key update` blocks other updates and locks of these rows but, unlike `for update`,
    // still lets foreign-key checks on them go through.
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select 1 from %1 where %2 for no key update").arg(table, where), values);
    // The rows are counted by stepping the cursor; callers compare the count with 1.
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// Locks a voucher header row for the rest of the transaction and tells whether the voucher is
// still open (neither settled nor cancelled).
bool lockOpenHeader(const VoucherKindTraits& kind, qint64 lsh)
{
    // The count is 1 only while the row exists with both flags `No`; a voucher settled, cancelled
    // or deleted by another clerk gives 0.
    return lockRows(kind.headerTable, QStringLiteral("sfyjs = sfyjs"),
                    QStringLiteral("lsh = ? and sfyjs = ? and sfycx = ?"), {lsh, No, No}) == 1;
}

// "insert into T (a, b) values (?, ?)" or "update T set a = ?, b = ?" for fixed column names.
QString insertSql(const QString& table, const QStringList& columns)
{
    // One placeholder per column, bound in the same order as the columns: {a, b, c} gives "insert
    // into T (a, b, c) values (?, ?, ?)".
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}
// No where clause is added here; `settle` appends its own after the set list.
QString updateSql(const QString& table, const QStringList& columns)
{
    return QStringLiteral("update %1 set %2")
        .arg(table, columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ?"));
}
} // namespace

// True only when exactly one `grxx` row matched and is now locked; `saveHeader` and `settle` take
// this lock so that two clerks working on one person run one after the other.
bool LockPersonRow(qint64 person)
{
    return lockRows(QStringLiteral("grxx"), QStringLiteral("zylj = zylj"),
                    QStringLiteral("idbh = ?"), {person}) == 1;
}

// The kind's traits fix the tables, columns and messages for the whole life of the session.
VoucherSession::VoucherSession(VoucherKind kind) : m_kind(Traits(kind)) {}

// Builds one where clause and its values, keeps them in `s.query` for the caller to run, and
// counts the matches. At most two ids are fetched first: with one match `onlyPerson` is set; with
// two, `count(*)` gives the real total. For three matches the loop stops at 2, `onlyPerson` goes
// back to 0 and the count query returns 3. Empty text means no where clause, so every person
// matches.
VoucherSession::PersonSearch VoucherSession::findPersons(SearchBy by, const QString& text)
{
    const QString t = text.trimmed();
    PersonSearch s;
    QString where;
    if (!t.isEmpty()) {
        if (by == SearchBy::IdNumber) {
            // A row matches when its `gmsfhm` contains the typed number or equals `id.upgraded()`;
            // the problem from `idNumberProblem` is only recorded for the caller, and the search
            // still runs.
            const IdNumber id = ParseIdNumber(t, Clock::today());
            where = QStringLiteral(" where (") + SqlLike::containsClause(QStringLiteral("gmsfhm")) +
                    QStringLiteral(" or gmsfhm = ?)");
            s.query.values << SqlLike::containsValue(id.number) << id.upgraded();
            s.idNumberProblem = PersonService::idNumberProblem(id.number);
        } else if (by == SearchBy::PersonNo) {
            // Anything but up to 18 digits returns an empty search (count 0, empty SQL) without
            // querying; the 18-digit cap keeps `toLongLong` inside qint64.
            if (!digitsOnly(t) || t.size() > 18)
                return s;
            where = QStringLiteral(" where idbh = ?");
            s.query.values << t.toLongLong();
        } else {
            where = QStringLiteral(" where xm = ?");
            s.query.values << t;
        }
    }
    // The returned query, the id probe and the count all use the same `where` and `values`, so
    // they must be changed together.
    s.query.sql =
        QStringLiteral("select idbh, dwid, xm, gmsfhm, xb, rylb, zgsf, cssj from grxx") + where;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh from grxx") + where +
                                   QStringLiteral(" order by idbh limit 2"),
                               s.query.values);
    while (q.next()) {
        ++s.count;
        s.onlyPerson = q.value(0).toLongLong();
    }
    // With a single match `onlyPerson` keeps its id; otherwise the last fetched id is cleared so
    // that the caller cannot take it as the only one.
    if (s.count > 1) {
        s.onlyPerson = 0;
        s.count = QueryScalar(QStringLiteral("select count(*) from grxx") + where, s.query.values)
                      .toInt();
    }
    return s;
}

// Expense types in `bh` order, trimmed.
QStringList VoucherSession::expenseTypes()
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select fylx from fylx order by bh"));
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

// Each hospital's number, trimmed name and trimmed type, in `bh` order.
QList<VoucherSession::Hospital> VoucherSession::hospitals()
{
    QList<Hospital> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select bh, mc, yylx from ddyljg order by bh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                    q.value(2).toString().trimmed()});
    return out;
}

// Returns nullopt when no `ylxm` row has this `bh`; the price `dj` is read as stored money.
std::optional<PickedItem> VoucherSession::loadItem(qint64 bh)
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select bh, zfbl, dj, mc, xmlb, jx, pybh, gg from ylxm where bh = ?"),
        {QVariant::fromValue<qlonglong>(bh)});
    if (!q.next())
        return std::nullopt;
    PickedItem i;
    i.bh = q.value(0).toLongLong();
    i.zfbl = q.value(1).toLongLong();
    i.dj = Money::fromStored(q.value(2));
    i.mc = q.value(3).toString();
    i.xmlb = q.value(4).toString();
    i.jx = q.value(5).toString();
    i.pybh = q.value(6).toString();
    i.gg = q.value(7).toString();
    return i;
}

// The selected fields follow the kind's `lineColumns` in order, so a grid can map the result
// columns by position.
VoucherSession::Query VoucherSession::linesOf(VoucherKind kind, qint64 lsh)
{
    const VoucherKindTraits& k = Traits(kind);
    QStringList fields;
    for (const GridColumn& c : k.lineColumns)
        fields << c.field;
    return {QStringLiteral("select %1 from %2 where lsh = ?")
                .arg(fields.join(QStringLiteral(", ")), k.lineTable),
            {QVariant::fromValue<qlonglong>(lsh)}};
}

// Exact match on the trimmed number; the list can hold several persons sharing one number, or
// none.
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

// Checks run cheapest first: hospital given, text widths, date valid, date in range, and only then
// the database lookup. Only the hospital name is trimmed; the other texts are measured as typed.
// `hospitalType` is written only on success and only when a pointer is given.
ServiceOutcome VoucherSession::checkHeader(VoucherKind kind, const VoucherHeaderInput& in,
                                           QString* hospitalType)
{
    const VoucherKindTraits& k = Traits(kind);
    const QString hospital = in.hospital.trimmed();
    if (hospital.isEmpty())
        return ServiceOutcome::refused(QStringLiteral("请选择医院名称"), QStringLiteral("yymc"));
    // a typed text longer than its column is refused with the field's name
    for (const auto& [column, label, value] :
         {std::tuple{QStringLiteral("yymc"), QStringLiteral("医院名称"), hospital},
          std::tuple{QStringLiteral("ks"), QStringLiteral("科室"), in.department},
          std::tuple{QStringLiteral("ys"), QStringLiteral("医师"), in.doctor},
          std::tuple{QStringLiteral("ryzd"), QStringLiteral("病情诊断"), in.diagnosis}}) {
        // Empty fields are not measured. A column missing from the schema gets width 0, so any
        // text for it is refused: with width 20, a 21-character department is refused on `ks`.
        if (value.isEmpty())
            continue;
        const ColumnDef* def = Schema::table(k.headerTable)->column(column);
        const int width = def ? def->width : 0;
        if (value.size() > width)
            return ServiceOutcome::refused(
                QStringLiteral("%1不能超过%2个字符！").arg(label).arg(width), column);
    }
    if (!in.expenseDate.isValid())
        return ServiceOutcome::refused(QStringLiteral("%1不是有效的日期").arg(k.dateLabel),
                                       k.visitColumn);
    if (in.expenseDate < FirstExpenseDate || in.expenseDate > LastExpenseDate)
        return ServiceOutcome::refused(QStringLiteral("%1须在%2到%3之间")
                                           .arg(k.dateLabel, DateText::fromDate(FirstExpenseDate),
                                                DateText::fromDate(LastExpenseDate)),
                                       k.visitColumn);
    try {
        // Hospitals are matched by name; if the name occurs twice, the lowest `bh` gives the type.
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

// Empty price or quantity is refused first, then a price out of the item editor's range, then the
// general rule, then a negative quantity, and last the kind's own pricing, which may read the
// database (hence the catch). `amounts` is written only when every check passes.
ServiceOutcome VoucherSession::priceLine(VoucherKind kind, const PickedItem& item,
                                         const QString& priceText, const QString& quantityText,
                                         LineRule::Amounts* amounts)
{
    if (priceText.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("请输入单价"), QStringLiteral("dj"));
    if (quantityText.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("请输入数量"), QStringLiteral("sl"));
    // a price the item editor would not take is refused with its message, before any sum
    if (const auto price = RoundMoneyText(priceText);
        price && (*price < Money() || price->cents() > ItemService::MaxPriceCents))
        return ServiceOutcome::refused(ItemService::priceRefusal(), QStringLiteral("dj"));
    const LineRule::Input line{item.xmlb, item.zfbl, priceText, quantityText};
    QString why;
    // the general rule's checks of the typed price and quantity hold for both kinds
    const auto typed = LineRule::price(line, &why);
    // Focus goes to the quantity field `sl` when the rule's message starts with 数量, and to the
    // price field `dj` otherwise.
    if (!typed)
        return ServiceOutcome::refused(why, why.startsWith(QStringLiteral("数量"))
                                                ? QStringLiteral("sl")
                                                : QStringLiteral("dj"));
    if (typed->quantity < 0)
        return ServiceOutcome::refused(QStringLiteral("单价和数量不能为负数"),
                                       QStringLiteral("dj"));
    try {
        const auto a = Traits(kind).priceLine(line, &why);
        if (!a)
            return ServiceOutcome::refused(why, QStringLiteral("dj"));
        if (amounts)
            *amounts = *a;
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

// Printing needs a voucher settled earlier in this session and no other voucher under way.
bool VoucherSession::canPrint() const
{
    return m_lastSettled > 0 && (m_state == State::NoVoucher || m_state == State::Settled);
}

bool VoucherSession::expenseTypeLocked() const
{
    // The expense type can be changed only when no voucher is in progress or right after a
    // settlement.
    return m_state != State::NoVoucher && m_state != State::Settled;
}

ServiceOutcome VoucherSession::wrongState() const
{
    return ServiceOutcome::refused(m_kind.wrongState());
}

// Drops only the voucher; the person, type, state and `m_lastSettled` stay.
void VoucherSession::clearVoucher()
{
    m_lsh = 0;
    m_reopened = false;
    m_header = {};
    m_preview.reset();
}

// Returned from inside transactions before their commit, so nothing of the current write is
// committed.
ServiceOutcome VoucherSession::lostVoucher()
{
    // settled, cancelled or deleted meanwhile: this voucher can no longer be worked on
    startSearch();
    return ServiceOutcome::refused(m_kind.changedElsewhere);
}

// Returns the session to its empty state; `m_lastSettled` is kept, so a voucher settled earlier
// can still be printed.
void VoucherSession::startSearch()
{
    clearVoucher();
    m_person = {};
    m_type.clear();
    m_state = State::NoVoucher;
}

// The first statement of every transaction that writes a voucher: locks the current year, so
// that no year-end runs before the commit. A general voucher whose year is no longer the
// current one (a year-end ran since its person was loaded) is refused; an outpatient voucher
// takes the current year.
std::optional<ServiceOutcome> VoucherSession::lockYear(int* year) const
{
    *year = LockCurrentYear(YearLock::Shared);
    // `*year` is set even when the voucher is refused. For example, a general voucher loaded in
    // year N with the current year now N+1 is refused, while an outpatient one goes on with N+1.
    if (!m_kind.general() || *year == m_year)
        return std::nullopt;
    return ServiceOutcome::refused(
        QStringLiteral("此报销单属于 %1 年度，当前年度已是 %2 年度（年度结算已完成），"
                       "本次操作未完成，请重新登录后再办理")
            .arg(m_year)
            .arg(*year));
}

// `startSearch` runs first, so any refusal or error leaves no person loaded. Members are set only
// after every check passes. If the later open-voucher query throws, the catch clears them again.
ServiceOutcome VoucherSession::loadPerson(qint64 idbh, const QString& expenseType)
{
    startSearch();
    const QString type = expenseType.trimmed();
    // A current-year text that is not a number gives 0.
    const int year = OperatorContext::current().currentYear.trimmed().toInt();
    try {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, xm, xl, gmsfhm, rylb, dwid, mzlj, "
                                                  "zylj, zgsf, gzsj, txsj, cssj from grxx "
                                                  "where idbh = ?"),
                                   {QVariant::fromValue<qlonglong>(idbh)});
        if (!q.next())
            return notFound();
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
        // The person query is closed before `readPrevious` runs its own query.
        q.finish();
        p.previous = m_kind.readPrevious(p.idbh, year, type);
        if (m_kind.general()) {
            // The start year is the working start date's year; a date without one cannot be used.
            bool digits = false;
            // Needs four leading digits: a `gzsj` shorter than four characters, or one starting
            // with anything else, is refused.
            p.startYear = p.gzsj.trimmed().left(4).toInt(&digits);
            if (!digits || p.gzsj.trimmed().size() < 4)
                return ServiceOutcome::refused(
                    QStringLiteral("姓名：%1 的工作时间设置有误，请重新设置").arg(p.xm),
                    QStringLiteral("search"));
        }
        if (!IsBxfw(p.idbh))
            return ServiceOutcome::refused(QStringLiteral("此人不在报销范围之内或已经止付"),
                                           QStringLiteral("search"));

        m_person = p;
        m_type = type;
        m_year = year;
        // Finds the person's lowest-numbered voucher that is neither settled nor cancelled, inside
        // the kind's `openScope` for this year and type; the general kind also brings back its
        // stored header fields.
        QSqlQuery open = OpenQuerySql(
            QStringLiteral("select lsh, yymc, %1, %2%3 from %4 where sfycx = ? and sfyjs = ? and "
                           "grbh = ?%5 order by lsh limit 1")
                .arg(m_kind.visitColumn, m_kind.previousColumn,
                     m_kind.general() ? QStringLiteral(", fylx, ks, ys, ryzd, gl") : QString(),
                     m_kind.headerTable, m_kind.openScope()),
            QVariantList{No, No, p.idbh} + m_kind.openScopeValues(year, type));
        if (open.next()) {
            m_lsh = open.value(0).toLongLong();
            m_header.hospital = open.value(1).toString();
            // The date is read from the first 10 characters of the stored text in
            // `DateText::DateFormat`; text that does not parse gives an invalid `QDate`.
            m_header.expenseDate = QDate::fromString(open.value(2).toString().left(10),
                                                     QString::fromLatin1(DateText::DateFormat));
            // A reopened voucher keeps the previous total stored with its header rather than the
            // one just read; for the general kind, the stored type and start year also replace the
            // loaded ones.
            m_person.previous = Money::fromStored(open.value(3));
            if (m_kind.general()) {
                m_type = open.value(4).toString().trimmed();
                m_header.department = open.value(5).toString();
                m_header.doctor = open.value(6).toString();
                m_header.diagnosis = open.value(7).toString();
                m_person.startYear = open.value(8).toInt();
            }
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

// Allowed only in state `New`. The header is checked before the transaction; inside it come the
// year lock, the person lock and a fresh look for an open voucher. Session members change only
// after the commit, so a refusal or a failure leaves the state `New`.
ServiceOutcome VoucherSession::saveHeader(const VoucherHeaderInput& in)
{
    if (m_state != State::New)
        return wrongState();
    QString hospitalType;
    const ServiceOutcome checked = checkHeader(m_kind.kind, in, &hospitalType);
    if (!checked.ok)
        return checked;
    const QString hospital = in.hospital.trimmed();
    try {
        Transaction t;
        int year = 0;
        if (auto refusal = lockYear(&year))
            return *refusal;
        // Another clerk may have opened the person's voucher since the search: the person's
        // row is locked, so two clerks saving a header for one person never both open one.
        if (!LockPersonRow(m_person.idbh))
            return notFound();
        const qint64 open = m_kind.openVoucherOf(m_person.idbh, year, m_type);
        if (open != 0)
            return ServiceOutcome::refused(
                QStringLiteral("此人已有未结算的%1，流水号为 %2（已在别处录入），请重新查询此人")
                    .arg(m_kind.openVoucherName(m_type))
                    .arg(open));
        // Columns and values pair by position: 16 for every kind, plus 7 for the general kind. The
        // amount columns start at 0, and `settle` fills them.
        QStringList columns = {
            QStringLiteral("gmsfzh"), QStringLiteral("ybnd"), QStringLiteral("grbh"),
            QStringLiteral("xm"),     QStringLiteral("zgxm"), QStringLiteral("rylb"),
            QStringLiteral("dwbh"),   QStringLiteral("yymc"), QStringLiteral("czy"),
            m_kind.visitColumn,       m_kind.previousColumn,  QStringLiteral("ylfy"),
            QStringLiteral("bxfy"),   QStringLiteral("zffy"), QStringLiteral("ylzf"),
            QStringLiteral("zff")};
        QVariantList values = {m_person.gmsfhm,
                               year,
                               m_person.idbh,
                               m_person.xm,
                               m_person.zgsf,
                               m_person.rylb,
                               m_person.dwid,
                               hospital,
                               OperatorContext::current().operatorName,
                               DateText::fromDate(in.expenseDate),
                               m_person.previous.toStored(),
                               0,
                               0,
                               0,
                               0,
                               0};
        if (m_kind.general()) {
            columns << QStringLiteral("fylx") << QStringLiteral("gl") << QStringLiteral("yylx")
                    << QStringLiteral("ks") << QStringLiteral("ys") << QStringLiteral("ryzd")
                    << QStringLiteral("zfje");
            values << m_type << m_person.startYear << hospitalType << in.department << in.doctor
                   << in.diagnosis << 0;
        }
        const qint64 lsh = InsertReturningId(insertSql(m_kind.headerTable, columns), values,
                                             QStringLiteral("lsh"));
        t.commit();
        m_lsh = lsh;
        m_header = in;
        m_header.hospital = hospital;
        m_state = State::HeaderSaved;
        return ServiceOutcome::doneWithInfo(m_kind.headerSaved);
    } catch (const DatabaseError& e) {
        return databaseFailure(e, WriteFailed);
    }
}

// `Settled` and `New` get their own messages, and any other state outside `canAddLine`, or a
// voucher without a number, gets the generic refusal. The line is priced, numbered and written in
// one transaction.
ServiceOutcome VoucherSession::addLine(const PickedItem& item, const QString& priceText,
                                       const QString& quantityText, LineRule::Amounts* amounts)
{
    if (m_state == State::Settled)
        return ServiceOutcome::refused(m_kind.alreadySettled());
    if (m_state == State::New)
        return ServiceOutcome::refused(m_kind.noHeader());
    if (!canAddLine() || m_lsh <= 0)
        return wrongState();
    LineRule::Amounts a;
    try {
        Transaction t;
        int year = 0;
        if (auto refusal = lockYear(&year))
            return *refusal;
        // priced under the year's lock: an outpatient line takes the ratio K of the year that
        // is current while it is written
        const ServiceOutcome priced = priceLine(m_kind.kind, item, priceText, quantityText, &a);
        if (!priced.ok)
            return priced;
        // Locking the header makes two clerks adding lines to one voucher run one after the other,
        // so they cannot both take the same next line number.
        if (!lockOpenHeader(m_kind, m_lsh))
            return lostVoucher();
        const qint64 lineNo = QueryScalar(QStringLiteral("select max(%1) from %2 where lsh = ?")
                                              .arg(m_kind.lineNo, m_kind.lineTable),
                                          {m_lsh})
                                  .toLongLong() +
                              1;
        RunScratchSql(
            insertSql(m_kind.lineTable,
                      {QStringLiteral("lsh"), m_kind.lineNo, QStringLiteral("xmmc"),
                       QStringLiteral("xmlb"), QStringLiteral("zfbl"), QStringLiteral("jx"),
                       QStringLiteral("gg"), QStringLiteral("dj"), QStringLiteral("sl"),
                       QStringLiteral("ylfy"), QStringLiteral("bxfy"), QStringLiteral("zffy"),
                       QStringLiteral("ylzf"), QStringLiteral("zff")}),
            {m_lsh, lineNo, item.mc, item.xmlb, item.zfbl, item.jx, item.gg, a.unitPrice.toStored(),
             a.quantity, a.medicalCost.toStored(), a.reimbursableCost.toStored(),
             a.selfPaidCost.toStored(), a.categoryBSelfPay.toStored(), a.ratioSelfPay.toStored()});
        t.commit();
    } catch (const DatabaseError& e) {
        return databaseFailure(e, WriteFailed);
    }
    // a shown preview no longer holds; the next one follows the lines
    m_preview.reset();
    // Any line added sends the state back to `HeaderSaved`, even from `Lines` or `Previewed`.
    m_state = State::HeaderSaved;
    if (amounts)
        *amounts = a;
    return ServiceOutcome::done();
}

void VoucherSession::finishLines()
{
    // Only `HeaderSaved` moves on; every other state is left as it is.
    if (m_state == State::HeaderSaved)
        m_state = State::Lines;
}

// Allowed while the voucher is being edited or previewed. A line number that does not exist still
// runs the delete, writes no log and reports success.
ServiceOutcome VoucherSession::deleteLine(qint64 lineNo)
{
    if (m_lsh <= 0 ||
        (m_state != State::HeaderSaved && m_state != State::Lines && m_state != State::Previewed))
        return wrongState();
    try {
        Transaction t;
        // The header lock also refuses a voucher settled or cancelled elsewhere, so its lines
        // cannot be removed afterwards.
        if (!lockOpenHeader(m_kind, m_lsh))
            return lostVoucher();
        const QVariantList line{m_lsh, QVariant::fromValue<qlonglong>(lineNo)};
        QSqlQuery q = OpenQuerySql(QStringLiteral("select xmmc, sl, dj, ylfy from %1 where lsh = ? "
                                                  "and %2 = ?")
                                       .arg(m_kind.lineTable, m_kind.lineNo),
                                   line);
        const bool found = q.next();
        // the deletion and its line, naming what went, commit together
        const QString logged =
            found ? QStringLiteral("删除%1明细：流水号%2 明细编号%3 项目：%4 数量：%5 单价：%6 "
                                   "医疗费用：%7")
                        .arg(m_kind.name)
                        .arg(m_lsh)
                        .arg(lineNo)
                        .arg(q.value(0).toString().trimmed(), q.value(1).toString(),
                             Money::fromStored(q.value(2)).toText(),
                             Money::fromStored(q.value(3)).toText())
                  : QString();
        // The read is closed before the delete runs on the same rows.
        q.finish();
        RunScratchSql(QStringLiteral("delete from %1 where lsh = ? and %2 = ?")
                          .arg(m_kind.lineTable, m_kind.lineNo),
                      line);
        if (found)
            WriteOperationLogInTransaction(logged);
        t.commit();
    } catch (const DatabaseError& e) {
        return databaseFailure(e, WriteFailed);
    }
    m_preview.reset();
    // `Previewed` drops back to `Lines` so that a new preview is needed; `HeaderSaved` and `Lines`
    // stay.
    if (m_state == State::Previewed)
        m_state = State::Lines;
    return ServiceOutcome::done();
}

// Looks up a duplicate claim from the header as typed; before a header is saved `m_lsh` is 0. The
// search differs from `duplicateBeforeSettlement` only in its source fields and its last flag.
std::optional<DuplicateClaim> VoucherSession::duplicateOf(const VoucherHeaderInput& header) const
{
    if (m_state == State::NoVoucher)
        return std::nullopt;
    return DuplicateClaims::find(
        m_kind, {m_person.idbh, m_type, header.hospital, header.expenseDate, m_lsh}, false);
}

std::optional<DuplicateClaim> VoucherSession::duplicateBeforeSettlement() const
{
    // Without a saved voucher there is nothing to compare, and the stored header is used instead
    // of typed input.
    if (m_lsh <= 0)
        return std::nullopt;
    return DuplicateClaims::find(
        m_kind, {m_person.idbh, m_type, m_header.hospital, m_header.expenseDate, m_lsh}, true);
}

// A general voucher's claim is measured against the A0 read when its person was loaded (a
// change since refuses the settlement); an outpatient one against mzlj as it is now.
Money VoucherSession::previousAtPreview() const
{
    // An outpatient voucher reads the total again, so a preview reflects settlements made by
    // others since the load.
    return m_kind.general() ? m_person.previous
                            : m_kind.readPrevious(m_person.idbh, m_year, m_type);
}

VoucherAmounts VoucherSession::currentAmounts(Money previous, std::optional<QString>* message,
                                              VoucherLinesSeen* seen) const
{
    QSqlQuery q = OpenQuerySql(QStringLiteral("select sum(ylfy), sum(bxfy), sum(zffy), sum(ylzf), "
                                              "sum(zff), count(*), max(%1) from %2 where lsh = ?")
                                   .arg(m_kind.lineNo, m_kind.lineTable),
                               {m_lsh});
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
    m_kind.calculate(a, m_type, previous, message);
    return a;
}

// The preview and the `Previewed` state are stored only after both reads succeed; a database error
// leaves the previous preview and state untouched.
ServiceOutcome VoucherSession::runPreview()
{
    if (!canPreview())
        return wrongState();
    try {
        VoucherPreview p;
        p.previous = previousAtPreview();
        p.amounts = currentAmounts(p.previous, &p.message, &p.lines);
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
    // Copied because the retried body may reset `m_preview` while it still compares against it.
    const VoucherPreview shown = *m_preview;
    try {
        // a deadlock with another clerk's work undoes the whole transaction: it runs again
        const std::optional<ServiceOutcome> early =
            RetryOnConflict([&]() -> std::optional<ServiceOutcome> {
                Transaction t;
                int year = 0;
                if (auto refusal = lockYear(&year))
                    return *refusal;
                if (!lockOpenHeader(m_kind, m_lsh))
                    return lostVoucher();
                // The person's row is locked before what the claim is measured against is read
                // again: a voucher of the same person settled meanwhile by another clerk
                // changes it, and two clerks cannot both spend the same room.
                if (!LockPersonRow(m_person.idbh))
                    return lostVoucher();
                const Money previous = m_kind.readPrevious(m_person.idbh, year, m_type);
                std::optional<QString> message;
                VoucherLinesSeen lines;
                // Any change to the previous total, the computed amounts or the lines seen refuses
                // the settlement, drops the preview and returns to `Lines`, so the clerk must
                // preview again before settling.
                if (previous != shown.previous ||
                    currentAmounts(previous, &message, &lines) != shown.amounts ||
                    lines != shown.lines) {
                    m_person.previous = previous;
                    m_preview.reset();
                    m_state = State::Lines;
                    return ServiceOutcome::refused(m_kind.claimChanged);
                }
                // An outpatient voucher of an earlier year settles into the current one.
                const VoucherAmounts& a = shown.amounts;
                QStringList set = {
                    QStringLiteral("bxfy"),  QStringLiteral("ylfy"), QStringLiteral("zffy"),
                    QStringLiteral("ylzf"),  QStringLiteral("zff"),  m_kind.previousColumn,
                    QStringLiteral("sfyjs"), QStringLiteral("sj"),   QStringLiteral("ybnd")};
                QVariantList values = {a.reimbursed.toStored(),
                                       a.medical.toStored(),
                                       a.selfPaidCost.toStored(),
                                       a.categoryB.toStored(),
                                       a.ratioSelfPay.toStored(),
                                       previous.toStored(),
                                       Yes,
                                       Clock::todayText(),
                                       year};
                if (m_kind.general()) {
                    set << QStringLiteral("zfje");
                    values << a.selfPaid.toStored();
                }
                // The flags in the where clause make a voucher settled or cancelled in between
                // give 0 rows instead of being settled twice.
                const int settled =
                    RunScratchSql(updateSql(m_kind.headerTable, set) +
                                      QStringLiteral(" where lsh = ? and sfyjs = ? and sfycx = ?"),
                                  values + QVariantList{m_lsh, No, No});
                if (settled != 1)
                    return lostVoucher();
                // The accumulators must change exactly one row; otherwise the voucher counts as
                // lost and nothing is committed.
                if (m_kind.accumulators(m_type).apply(m_person.idbh, a, +1) != 1)
                    return lostVoucher();
                WriteOperationLogInTransaction(
                    m_kind.settleLog + QStringLiteral("%1,流水号：%2").arg(m_person.xm).arg(m_lsh));
                t.commit();
                return std::nullopt;
            });
        if (early)
            return *early;
    } catch (const DatabaseError& e) {
        return databaseFailure(e, QStringLiteral("结算失败，具体原因为："));
    }
    // Set only after a successful commit, which enables `canPrint`.
    m_lastSettled = m_lsh;
    // The kind decides whether the settled voucher stays shown (only its preview dropped) or is
    // cleared; either way the state becomes `Settled`.
    if (m_kind.settledStaysCurrent)
        m_preview.reset();
    else
        clearVoucher();
    m_state = State::Settled;
    return ServiceOutcome::doneWithInfo(QStringLiteral("结算成功"));
}
