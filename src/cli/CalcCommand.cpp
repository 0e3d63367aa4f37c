/*
 * Implements the "calc" command. It parses options into a claim and its overrides, loads the
 * current year's policy for the expense type from a database opened read-only, closes the
 * database, applies the overrides and prints the calculation as a one-line JSON object. Amounts
 * are checked the way the screens check them, and a result that Money cannot hold is refused.
 */
#include "base/Money.h"
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "policy/ClaimPolicyLoader.h"
#include "policy/YearParameterService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
const char* const Usage =
    "calc --type T --claim B0 [--previous A0] [--limit L] [--deductible D] [--band U:r ...]   "
    "calculate a claim under the current year's policy; each option replaces the stored value";

// What the screens accept: an amount that is a finite number, not negative, and within what
// Money can hold.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A failing Money::fromDouble marks an amount too large to store; text such as "nan" or "inf"
    // parses but is not finite.
    if (!ok || !std::isfinite(v) || v < 0 || !Money::fromDouble(v))
        return std::nullopt;
    return v;
}

// A ratio of a band: from 0 to 1.
std::optional<double> ratio(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 1)
        return std::nullopt;
    return v;
}

// Full precision, so the result can be compared with the rounded amounts of a voucher.
QString jsonNumber(double v)
{
    // Zero is written as 0, so a negative zero never appears as -0.
    return v == 0.0 ? QStringLiteral("0") : QString::number(v, 'g', 17);
}

QString jsonString(const QString& text)
{
    // Wraps the text in a one-element array so that the JSON writer quotes and escapes it, then
    // strips the surrounding brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

struct Options
{
    QString type;
    std::optional<double> claim;
    // Zero unless --previous is given; the other amounts stay empty, so the stored policy value is
    // kept.
    double previous = 0;
    std::optional<double> limit;
    std::optional<double> deductible;
    QList<RatioBand> bands;
};

// Parses the arguments; a message for the first bad one.
std::optional<Options> parse(const QStringList& args, QString* why)
{
    Options o;
    auto fail = [&](const QString& text) {
        *why = text;
        return std::nullopt;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& opt = args.at(i);
        // Every option takes a value, so a trailing option with nothing after it fails before its
        // name is even checked.
        if (i + 1 >= args.size())
            return fail(QStringLiteral("calc: %1 needs a value").arg(opt));
        const QString value = args.at(++i);
        if (opt == QLatin1String("--type")) {
            o.type = value.trimmed();
            continue;
        }
        if (opt == QLatin1String("--band")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            // A band needs exactly one colon: "5000:0.8" gives bound 5000 and ratio 0.8, while
            // "5000" or "1:2:3" fails.
            const auto bound = parts.size() == 2 ? number(parts.at(0)) : std::nullopt;
            const auto share = parts.size() == 2 ? ratio(parts.at(1)) : std::nullopt;
            if (!bound || !share)
                return fail(QStringLiteral("calc: --band expects BOUND:RATIO, an amount of at "
                                           "least 0 and a ratio from 0 to 1, for example "
                                           "5000:0.8, got '%1'")
                                .arg(value));
            o.bands.append({*bound, *share});
            continue;
        }
        const auto v = number(value);
        std::optional<double>* target = nullptr;
        if (opt == QLatin1String("--claim"))
            target = &o.claim;
        else if (opt == QLatin1String("--limit"))
            target = &o.limit;
        else if (opt == QLatin1String("--deductible"))
            target = &o.deductible;
        else if (opt != QLatin1String("--previous"))
            return fail(QStringLiteral("calc: unknown option %1").arg(opt));
        // The name is checked before the value, so an unknown option reports its name even when
        // its amount is bad; a null target means --previous.
        if (!v)
            return fail(QStringLiteral("calc: %1 expects an amount of at least 0, got '%2'")
                            .arg(opt, value));
        if (target)
            *target = v;
        else
            o.previous = *v;
    }
    if (o.type.isEmpty() || !o.claim)
        return fail(QStringLiteral("calc: --type and --claim are required"));
    // Bands are ordered by bound; the sort is stable, so equal bounds keep their command-line
    // order.
    std::stable_sort(o.bands.begin(), o.bands.end(),
                     [](const RatioBand& a, const RatioBand& b) { return a.bound < b.bound; });
    return o;
}

int runCalc(const QStringList& args)
{
    QString why;
    const auto o = parse(args, &why);
    if (!o)
        return CliCommand::usageError(why, Usage);
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    ClaimInput in;
    in.expenseType = o->type;
    in.claim = *o->claim;
    in.previous = o->previous;
    try {
        in.policy = LoadClaimPolicy(o->type, YearParameterService::currentYear());
    } catch (const DatabaseError& e) {
        CliCommand::error(QStringLiteral("calc: cannot read the policy: %1").arg(e.text()));
        // Closed on failure too; the database is needed only to load the policy.
        Database::close();
        return 1;
    }
    Database::close();
    if (o->limit)
        in.policy.limit = *o->limit;
    if (o->deductible)
        in.policy.deductible = o->deductible;
    // Bands given on the command line replace the stored ones as a whole, not one by one.
    if (!o->bands.isEmpty())
        in.policy.bands = o->bands;

    const ClaimResult r = calcBxje(in);
    // A result outside Money's range is refused, because a voucher could not hold it.
    if (!Money::fromDouble(r.reimbursed) || !Money::fromDouble(r.selfPaid)) {
        CliCommand::error(QStringLiteral("calc: the result is not an amount that can be stored"));
        return 1;
    }
    CliCommand::out(QStringLiteral("{\"reimbursed\": %1, \"self_paid\": %2, \"message\": %3}")
                        .arg(jsonNumber(r.reimbursed), jsonNumber(r.selfPaid),
                             r.message ? jsonString(*r.message) : QStringLiteral("null")));
    return 0;
}

const CliCommand::Registrar calcCommand{"calc", Usage, runCalc, CliCommand::Access::ReadsOnly};
} // namespace
