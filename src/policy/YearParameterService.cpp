/*
 * Keeps the policy year state: gdxtcs holds the current year and organisation name, and ndxtcs one
 * row of limits and outpatient ratio per year. readIntoContext copies the current year's values
 * into the operator context. Add and modify validate the typed Entry, then store one ndxtcs row
 * with an audited log line in one transaction.
 */
#include "policy/YearParameterService.h"

#include "base/OperatorContext.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "grid/RowAudit.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {
// Rounds to the nearest whole number, an exact half to the even neighbour.
int wholeLimit(const QVariant& v)
{
    // A null column counts as 0; for example 2.5 gives 2 and 3.5 gives 4.
    if (v.isNull())
        return 0;
    return int(std::nearbyint(v.toDouble()));
}

ServiceOutcome saveError()
{
    return ServiceOutcome::failed(QStringLiteral("保存失败，请检查输入的参数"),
                                  QStringLiteral("错误信息"), PromptIcon::Error);
}

std::optional<ServiceOutcome> refuseEmpty(const YearParameterService::Entry& e, bool checkYear)
{
    using namespace YearParameterService;
    // The year is checked only when adding; on modify an empty year still fails yearValue and
    // gives the saving error.
    if (checkYear && e.year.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("年度不能为空，请重新输入"), YearField);
    if (e.outpatient.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("门诊支付限额不能为空，请重新输入"),
                                       OutpatientField);
    if (e.general.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("住院支付限额不能为空，请重新输入"),
                                       GeneralField);
    // The ratio is never refused as empty, since an empty ratio is taken as 0.
    return std::nullopt;
}

// An amount as the dialog lets it be typed: digits and a decimal point, at most six characters.
std::optional<double> amountValue(const QString& text)
{
    // "1234.5" passes, but "1234.56" is seven characters and is refused, so the largest value
    // accepted is 999999.
    static const QRegularExpression re(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (t.size() > 6 || !re.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

std::optional<double> ratioValue(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    // "0.85" gives 0.85; "1.2" passes as an amount but is refused below.
    const auto v = amountValue(text);
    if (!v || *v > 1.0)
        return std::nullopt;
    return v;
}

std::optional<int> yearValue(const QString& text)
{
    // One to four digits only, so "2024.0" and "20245" are refused.
    static const QRegularExpression re(QStringLiteral("^\\d{1,4}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

struct Values
{
    int year;
    double outpatient;
    double general;
    double ratio;
};

std::optional<Values> parse(const YearParameterService::Entry& e)
{
    const auto year = yearValue(e.year);
    const auto outpatient = amountValue(e.outpatient);
    const auto general = amountValue(e.general);
    const auto ratio = ratioValue(e.ratio);
    // Any field that fails makes the whole entry fail with no field named, and the caller shows
    // the generic saving error.
    if (!year || !outpatient || !general || !ratio)
        return std::nullopt;
    return Values{*year, *outpatient, *general, *ratio};
}
} // namespace

void YearParameterService::readIntoContext()
{
    auto& ctx = OperatorContext::current();
    QSqlQuery q = OpenQuerySql(QStringLiteral("select xtnd, zcmc from gdxtcs"));
    if (q.next()) {
        ctx.currentYear = q.value(0).toString();
        ctx.organizationName = q.value(1).toString();
    } else {
        // With no gdxtcs row the year is cleared, but organizationName keeps whatever it held.
        ctx.currentYear.clear();
    }
    // The limits and ratio are reset first, so a missing or non-numeric year leaves them at 0.
    ctx.outpatientLimit = 0;
    ctx.generalLimit = 0;
    ctx.outpatientRatio = 0.0;
    bool isYear = false;
    const int year = ctx.currentYear.toInt(&isYear);
    if (!isYear)
        return;
    q = OpenQuerySql(QStringLiteral("select mzzfxe, zyzfxe, mzbl from ndxtcs where xtnd = ?"),
                     {year});
    if (q.next()) {
        ctx.outpatientLimit = wholeLimit(q.value(0));
        ctx.generalLimit = wholeLimit(q.value(1));
        // The ratio is taken as stored, not rounded like the limits; with no ndxtcs row for the
        // year all three stay 0.
        ctx.outpatientRatio = q.value(2).toDouble();
    }
}

QString YearParameterService::currentYear()
{
    // Unlike readIntoContext, a database error here gives an empty year instead of throwing.
    try {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select xtnd from gdxtcs"));
        return q.next() ? q.value(0).toString() : QString();
    } catch (const DatabaseError&) {
        return {};
    }
}

QString YearParameterService::listSql()
{
    return QStringLiteral("select xtnd, mzzfxe, zyzfxe, mzbl from ndxtcs");
}

const QList<GridColumn>& YearParameterService::columns()
{
    // Built on first call and then shared by the grid and the row audits.
    static const QList<GridColumn> list{GridColumn::integer("xtnd", "系统年度"),
                                        GridColumn::number("mzzfxe", "门诊支付限额", 110),
                                        GridColumn::number("zyzfxe", "住院支付限额", 110),
                                        GridColumn::number("mzbl", "门诊报销比例", 110)};
    return list;
}

namespace {
// Validates, stores one row change in a transaction (exactly one row must change) and logs.
ServiceOutcome store(const YearParameterService::Entry& e, bool adding)
{
    // Empty fields are refused before parsing, so each gets its own message and focus rather than
    // the saving error.
    if (auto refusal = refuseEmpty(e, adding))
        return *refusal;
    const auto v = parse(e);
    if (!v)
        return saveError();
    try {
        Transaction t;
        // Taken before the statement runs, so modify's log line is built from the row as it was.
        const RowAudit audit(QStringLiteral("ndxtcs"), QStringLiteral("xtnd"), v->year,
                             YearParameterService::columns());
        const int changed =
            adding ? RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe, mzbl) "
                                                  "values (?, ?, ?, ?)"),
                                   {v->year, v->outpatient, v->general, v->ratio})
                   : RunScratchSql(QStringLiteral("update ndxtcs set mzzfxe = ?, zyzfxe = ?, "
                                                  "mzbl = ? where xtnd = ?"),
                                   {v->outpatient, v->general, v->ratio, v->year});
        // Modifying a year that has no row changes 0 rows and gives the saving error; the
        // transaction is left uncommitted.
        if (changed != 1)
            return saveError();
        // the change and its line, with the old and new limits and ratio, commit together
        const QString sentence =
            (adding ? QStringLiteral("添加年度系统：") : QStringLiteral("修改年度系统：")) +
            QString::number(v->year);
        // Adding logs the fields of a fresh audit of the row just inserted; modifying logs the
        // earlier audit's line.
        WriteOperationLogInTransaction(adding ? sentence + QStringLiteral("：") +
                                                    RowAudit(QStringLiteral("ndxtcs"),
                                                             QStringLiteral("xtnd"), v->year,
                                                             YearParameterService::columns())
                                                        .fields()
                                              : audit.line(sentence));
        t.commit();
    } catch (const DatabaseError&) {
        return saveError();
    }
    return ServiceOutcome::done();
}
} // namespace

ServiceOutcome YearParameterService::add(const Entry& e)
{
    return store(e, true);
}

ServiceOutcome YearParameterService::modify(const Entry& e)
{
    return store(e, false);
}
