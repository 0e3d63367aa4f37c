/*
 * Implements the claim subcommand, which enters a general or outpatient voucher with its lines and
 * can settle it. runClaim parses the arguments into Options, opens the database and signs the
 * operator in for the voucher kind's entry menu item. enter then finds the person, checks the
 * header and every line without writing, and runs enterClaim inside a retry loop. enterClaim takes
 * one VoucherSession through loading, header, lines, preview and optional settlement in a single
 * transaction. The result is one JSON line on stdout; refusals go to stderr with status 1,
 * argument errors with status 2.
 */
#include "base/OperatorContext.h"
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "policy/YearParameterService.h"
#include "vouchers/VoucherSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

namespace {
const char* const Usage =
    "claim --person ID_NUMBER --type TYPE --hospital NAME --date YYYY-MM-DD [--department T] "
    "[--doctor T] [--diagnosis T] --line ITEM:QTY[:PRICE] [--line ...] [--extend LSH] [--settle]   "
    "enter a general voucher and, with --settle, settle it, all in one transaction; prints one "
    "JSON line. An open voucher of the person, year and type is refused unless --extend names "
    "it. claim --person ID_NUMBER --type TYPE --settle   settle the person's open voucher as it "
    "stands. claim --outpatient --person NUMBER --hospital NAME --date YYYY-MM-DD "
    "--line ITEM:QTY[:PRICE] [--line ...] [--extend LSH] [--settle]   the same for an outpatient "
    "voucher of the person with that number (claim --outpatient --person NUMBER --settle "
    "settles the person's open outpatient voucher). A claim that may repeat a voucher in force "
    "of the person (same hospital and date, or the same lines at --settle) is refused unless "
    "--allow-duplicate is given";

// A --line value as typed. The item number is parsed, but quantity and price stay text for
// VoucherSession::priceLine to check. For example, 12:3:4.50 gives item 12, quantity "3" and price
// "4.50"; 12:3 leaves the price empty, so the item's own price is used.
struct LineArg
{
    qint64 item = 0;
    QString quantity;
    std::optional<QString> price;
};

// One line of the claim, checked and priced before anything is written.
struct ClaimLine
{
    PickedItem item;
    // The price actually used: the typed one, or else the item's dj as text.
    QString price;
    QString quantity;
};

// Everything parse takes from the command line; kind decides which options are allowed and how
// person is read.
struct Options
{
    VoucherKind kind = VoucherKind::General;
    QString person; // general: the ID number; outpatient: the person number
    QString type;
    VoucherHeaderInput header;
    QList<LineArg> lines;
    std::optional<qint64> extend; // the open voucher the operator named
    bool settle = false;
    bool allowDuplicate = false;
};

// Fills Options or returns nothing with the reason in why. Options may come in any order; a
// repeated option overwrites its earlier value, except --line, which appends.
std::optional<Options> parse(const QStringList& args, QString* why)
{
    Options o;
    // Returning nullopt from the lambda lets each refusal be written as return fail(...).
    auto fail = [&](const QString& text) {
        *why = QStringLiteral("claim: ") + text;
        return std::nullopt;
    };
    // --outpatient is looked for before the loop, so the general-only options are refused even
    // when they come before it.
    if (args.contains(QStringLiteral("--outpatient")))
        o.kind = VoucherKind::Outpatient;
    const bool general = o.kind == VoucherKind::General;
    // the options only a general header has
    const QStringList generalOnly = {QStringLiteral("--type"), QStringLiteral("--department"),
                                     QStringLiteral("--doctor"), QStringLiteral("--diagnosis")};
    bool dateGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& opt = args.at(i);
        // --settle and --outpatient are flags without a value, so the loop must not consume the
        // next argument for them.
        if (opt == QLatin1String("--settle") || opt == QLatin1String("--outpatient")) {
            o.settle = o.settle || opt == QLatin1String("--settle");
            continue;
        }
        if (opt == QLatin1String("--allow-duplicate")) {
            o.allowDuplicate = true;
            continue;
        }
        if (!general && generalOnly.contains(opt))
            return fail(QStringLiteral("unknown option %1").arg(opt));
        // Every other option needs a value; a trailing option without one is refused instead of
        // being read past the end.
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(opt));
        const QString value = args.at(++i);
        if (opt == QLatin1String("--person")) {
            o.person = value.trimmed();
            // For a general claim ok starts true and the ID number stays text. An outpatient
            // person must parse as a positive number, so "0" or "abc" is refused.
            bool ok = general;
            if (!general && (o.person.toLongLong(&ok) <= 0 || !ok))
                return fail(
                    QStringLiteral("--person expects a person number, got '%1'").arg(value));
        } else if (opt == QLatin1String("--type"))
            o.type = value.trimmed();
        else if (opt == QLatin1String("--hospital"))
            o.header.hospital = value.trimmed();
        else if (opt == QLatin1String("--department"))
            o.header.department = value;
        else if (opt == QLatin1String("--doctor"))
            o.header.doctor = value;
        else if (opt == QLatin1String("--diagnosis"))
            o.header.diagnosis = value;
        else if (opt == QLatin1String("--date")) {
            // Only the exact yyyy-MM-dd form is accepted, and a day that does not exist in its
            // month is invalid too.
            o.header.expenseDate = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!o.header.expenseDate.isValid())
                return fail(QStringLiteral("--date expects YYYY-MM-DD, got '%1'").arg(value));
            dateGiven = true;
        } else if (opt == QLatin1String("--extend")) {
            bool ok = false;
            const qint64 lsh = value.trimmed().toLongLong(&ok);
            if (!ok || lsh <= 0)
                return fail(
                    QStringLiteral("--extend expects a serial number, got '%1'").arg(value));
            o.extend = lsh;
        } else if (opt == QLatin1String("--line")) {
            // Two parts are item and quantity, three add a price; any other count is refused, as
            // is an item that does not parse as a number.
            const QStringList parts = value.split(QLatin1Char(':'));
            bool ok = false;
            LineArg l;
            l.item = parts.value(0).trimmed().toLongLong(&ok);
            if (!ok || parts.size() < 2 || parts.size() > 3)
                return fail(QStringLiteral("--line expects ITEM:QTY[:PRICE], got '%1'").arg(value));
            l.quantity = parts.at(1);
            if (parts.size() == 3)
                l.price = parts.at(2);
            o.lines.append(l);
        } else
            return fail(QStringLiteral("unknown option %1").arg(opt));
    }
    // --settle without --line settles the open voucher as it stands: no header is needed
    const bool settleOnly = o.settle && o.lines.isEmpty();
    // Person is always required, and type only for general claims. Hospital, date and at least one
    // line are required only when lines are entered, so --person P --type T --settle passes.
    if (o.person.isEmpty() || (general && o.type.isEmpty()) ||
        (!settleOnly && (o.header.hospital.isEmpty() || !dateGiven || o.lines.isEmpty())))
        return fail(general ? QStringLiteral("--person, --type, --hospital, --date and --line are "
                                             "required")
                            : QStringLiteral("--person, --hospital, --date and --line are "
                                             "required"));
    return o;
}

// Escapes text as a JSON string literal, quotes included, by serializing a one-element array and
// cutting off the brackets: a"b becomes ["a\"b"], then "a\"b".
QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Reports a refusal on stderr and gives exit status 1.
int refuse(const QString& message)
{
    CliCommand::error(QStringLiteral("claim: ") + message);
    return 1;
}

// The person the claim is for: by the exact ID number (general) or the person number.
std::optional<qint64> findPerson(const Options& o, QString* why)
{
    // An outpatient person is given by number, already checked positive by parse.
    if (o.kind == VoucherKind::Outpatient)
        return o.person.toLongLong();
    // A general claim needs exactly one person with that ID number; none, or several, refuses the
    // claim.
    const QList<qint64> persons = VoucherSession::personsWithIdNumber(o.person);
    if (persons.size() == 1)
        return persons.first();
    *why = persons.isEmpty() ? QStringLiteral("没有找到相应的人员，请检查输入是否正确")
                             : QStringLiteral("身份证号 %1 有 %2 个人员，无法确定报销人")
                                   .arg(o.person)
                                   .arg(persons.size());
    return std::nullopt;
}

// The refusal of a claim that may repeat a voucher in force, checked as the screens ask: by the
// header before it is saved, by header and lines before settlement.
std::optional<QString> refusedDuplicate(const VoucherSession& session, const Options& o,
                                        const VoucherHeaderInput* header)
{
    // --allow-duplicate skips both checks.
    if (o.allowDuplicate)
        return std::nullopt;
    // With a header, the check runs on the header about to be saved; with nullptr, it runs on the
    // session's voucher as it stands before settlement.
    const std::optional<DuplicateClaim> d =
        header ? session.duplicateOf(*header) : session.duplicateBeforeSettlement();
    if (!d)
        return std::nullopt;
    return d->text(session.traits()) + QStringLiteral("；若不是重复报销，请加 --allow-duplicate");
}

// Enters the claim through the voucher session in one transaction: the header (unless an open
// voucher is extended), every line and, when asked, the settlement commit together or not at
// all. The session's own steps join that transaction; the first refusal rolls everything back.
// An open voucher of the person (the screens reopen it) is extended only when --extend names
// its serial number, so a claim never adds lines to a voucher another clerk is working on.
std::optional<QString> enterClaim(VoucherSession& session, qint64 person, const Options& o,
                                  const QList<ClaimLine>& lines, qint64* lsh,
                                  VoucherPreview* preview)
{
    using State = VoucherSession::State;
    const QString kindText = session.traits().openVoucherName(o.type);
    try {
        Transaction t;
        // After loading, a state other than New means the person has an open voucher, whose serial
        // number the checks below compare.
        ServiceOutcome step = session.loadPerson(person, o.type);
        if (!step.ok)
            return step.message;
        const bool settleOnly = lines.isEmpty();
        // With no open voucher there is nothing to settle alone or to extend, so both are refused;
        // otherwise the header passes the duplicate check and is saved as a new voucher.
        if (session.state() == State::New) {
            if (settleOnly)
                return QStringLiteral("此人没有未结算的%1").arg(kindText);
            if (o.extend)
                return QStringLiteral("流水号 %1 不是此人未结算的%2，此人没有未结算的%2")
                    .arg(*o.extend)
                    .arg(kindText);
            if (const auto d = refusedDuplicate(session, o, &o.header))
                return d;
            step = session.saveHeader(o.header);
            if (!step.ok)
                return step.message;
        } else if (o.extend ? *o.extend != session.serialNumber() : !settleOnly) {
            return o.extend
                       ? QStringLiteral("流水号 %1 不是此人未结算的%2；此人未结算的%2流水号为 %3")
                             .arg(*o.extend)
                             .arg(kindText)
                             .arg(session.serialNumber())
                       : QStringLiteral("此人已有未结算的%1，流水号为 %2；要在这张单据上追加明细，"
                                        "请加 --extend %2")
                             .arg(kindText)
                             .arg(session.serialNumber());
        }
        *lsh = session.serialNumber();
        // Lines are added in command-line order; the first refused line ends the claim before the
        // commit.
        for (const ClaimLine& l : lines) {
            step = session.addLine(l.item, l.price, l.quantity);
            if (!step.ok)
                return step.message;
        }
        // finishLines comes before runPreview, which computes the amounts that are printed.
        session.finishLines();
        step = session.runPreview();
        if (!step.ok)
            return step.message;
        *preview = *session.preview();
        if (o.settle) {
            if (const auto d = refusedDuplicate(session, o, nullptr))
                return d;
            step = session.settle();
            if (!step.ok)
                return step.message;
        }
        // Only this commit keeps the work; every return above leaves t uncommitted.
        t.commit();
    } catch (const DatabaseError& e) {
        return e.text();
    }
    return std::nullopt;
}

// Checks everything that needs no writing (type, person, header and every line), then runs
// enterClaim up to five times and prints the result; returns the exit status.
int enter(const Options& o)
{
    const bool general = o.kind == VoucherKind::General;
    if (general && !VoucherSession::expenseTypes().contains(o.type))
        return refuse(QStringLiteral("费用类型不存在：%1").arg(o.type));
    QString why;
    const std::optional<qint64> person = findPerson(o, &why);
    if (!person)
        return refuse(why);
    // The header is checked only when lines are entered; settling alone uses the open voucher as
    // it stands.
    if (!o.lines.isEmpty()) {
        const ServiceOutcome header = VoucherSession::checkHeader(o.kind, o.header);
        if (!header.ok)
            return refuse(header.message);
    }
    // Every line is checked before anything is written.
    QList<ClaimLine> lines;
    for (const LineArg& l : o.lines) {
        const auto item = VoucherSession::loadItem(l.item);
        if (!item)
            return refuse(QStringLiteral("没有编号为 %1 的医疗项目").arg(l.item));
        // Without a typed price, the item's dj is used as text; priceLine then checks price and
        // quantity for this kind without writing.
        const QString price = l.price.value_or(item->dj.toText());
        const ServiceOutcome priced =
            VoucherSession::priceLine(o.kind, *item, price, l.quantity, nullptr);
        if (!priced.ok)
            return refuse(priced.message);
        lines.append({*item, price, l.quantity});
    }

    qint64 lsh = 0;
    VoucherPreview preview;
    // Each attempt builds a new VoucherSession, so nothing from an undone attempt is reused; the
    // lines checked above serve every attempt.
    for (int attempt = 1;; ++attempt) {
        VoucherSession session(o.kind);
        // The failure count taken before the attempt tells whether this attempt itself hit a
        // failing statement.
        const int failedBefore = Database::failedStatements();
        const auto refusal = enterClaim(session, *person, o, lines, &lsh, &preview);
        if (!refusal)
            break;
        // A deadlock with another clerk's claim (their new totals groups met in opposite
        // orders) undid the whole transaction: the claim runs again from its start.
        const bool conflict = Database::failedStatements() != failedBefore &&
                              Database::lastFailureWasConflict();
        // A refusal that is not a conflict is final at once; conflicts are retried until the fifth
        // attempt, whose refusal is reported.
        if (!conflict || attempt >= 5)
            return refuse(*refusal);
    }
    const VoucherAmounts& a = preview.amounts;
    QString amounts = QStringLiteral("\"ylfy\": %1, \"zffy\": %2, \"ylzf\": %3, \"zff\": %4, "
                                     "\"bxfy\": %5")
                          .arg(a.medical.toText(), a.selfPaidCost.toText(), a.categoryB.toText(),
                               a.ratioSelfPay.toText(), a.reimbursed.toText());
    // zfje is printed for general vouchers only.
    if (general)
        amounts += QStringLiteral(", \"zfje\": %1").arg(a.selfPaid.toText());
    // Reaching here means every step succeeded, so settled simply mirrors --settle. message is the
    // preview's text JSON-escaped, or null.
    CliCommand::out(
        QStringLiteral("{\"lsh\": %1, %2, \"settled\": %3, \"message\": %4}")
            .arg(lsh)
            .arg(amounts, o.settle ? QStringLiteral("true") : QStringLiteral("false"),
                 preview.message ? jsonString(*preview.message) : QStringLiteral("null")));
    return 0;
}

// Exit status 2 for bad arguments, 1 for a refusal or failure, 0 once the claim is entered.
int runClaim(const QStringList& args)
{
    QString why;
    const auto o = parse(args, &why);
    if (!o)
        return CliCommand::usageError(why, Usage);
    // vouchers and the log name the operator signed in
    if (!CliCommand::openDatabase() || !CliCommand::signIn({Traits(o->kind).entryMenuItem}))
        return 1;
    OperatorContext& ctx = OperatorContext::current();
    int status = 1;
    try {
        // The current year is set in the operator context before any voucher step runs.
        ctx.currentYear = YearParameterService::currentYear();
        status = enter(*o);
    } catch (const DatabaseError& e) {
        status = refuse(e.text());
    }
    Database::close();
    return status;
}

// Registers claim during static initialization with the default Access::Writes.
const CliCommand::Registrar claimCommand{"claim", Usage, runClaim};
} // namespace
