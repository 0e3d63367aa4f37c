/*
 * Implements claim --outpatient. The options are parsed into Options, then the hospital and date
 * are checked and every line is priced without writing anything. EnterClaim then drives an
 * OutpatientVoucherSession to load the person and save the header, settling when asked, and the
 * result is printed as one JSON line with the serial number and amounts. RunOutpatientClaim opens
 * the database, names the command line as operator, sets the current year and closes the database
 * once entry has finished or failed.
 */
#include "cli/OutpatientClaim.h"

#include "base/OperatorContext.h"
#include "cli/ClaimEntry.h"
#include "cli/CliCommand.h"
#include "db/Database.h"
#include "policy/YearParameterService.h"
#include "vouchers/OutpatientVoucherSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

namespace {
const char* const Usage =
    "claim --outpatient --person NUMBER --hospital NAME --date YYYY-MM-DD "
    "--line ITEM:QTY[:PRICE] [--line ...] [--extend LSH] [--settle]   enter an outpatient voucher "
    "and, with --settle, settle it, all in one transaction; prints one JSON line. An open "
    "outpatient voucher of the person is refused unless --extend names it";

// Quantity and price stay text and are checked by OutpatientVoucherSession::priceLine, not by the
// parser.
struct LineArg
{
    qint64 item = 0;
    QString quantity;
    std::optional<QString> price;
};

struct Options
{
    qint64 person = 0;
    QString hospital;
    QDate date;
    QList<LineArg> lines;
    std::optional<qint64> extend;
    bool settle = false;
};

std::optional<Options> parse(const QStringList& args, QString* why)
{
    Options o;
    auto fail = [&](const QString& text) {
        *why = QStringLiteral("claim: ") + text;
        return std::nullopt;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& opt = args.at(i);
        if (opt == QLatin1String("--settle")) {
            o.settle = true;
            continue;
        }
        // Every option except --settle takes the next argument as its value, even one starting
        // with --, so "--person --settle" fails as a bad person number.
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(opt));
        const QString value = args.at(++i);
        if (opt == QLatin1String("--person")) {
            bool ok = false;
            o.person = value.trimmed().toLongLong(&ok);
            if (!ok || o.person <= 0)
                return fail(
                    QStringLiteral("--person expects a person number, got '%1'").arg(value));
        } else if (opt == QLatin1String("--hospital"))
            o.hospital = value.trimmed();
        else if (opt == QLatin1String("--date")) {
            o.date = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!o.date.isValid())
                return fail(QStringLiteral("--date expects YYYY-MM-DD, got '%1'").arg(value));
        } else if (opt == QLatin1String("--extend")) {
            o.extend = ParseExtend(value);
            if (!o.extend)
                return fail(
                    QStringLiteral("--extend expects a serial number, got '%1'").arg(value));
        } else if (opt == QLatin1String("--line")) {
            // "12:2" gives item 12 and quantity "2" at the item's own price, and "12:2:3.50" adds
            // price "3.50". "12" and "12:2:3:4" are refused. The quantity itself is not checked
            // here.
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
    // person stays 0 only when --person was never given, since a given one must be positive. A
    // repeated option keeps its last value, except --line, which adds another line.
    if (o.person == 0 || o.hospital.isEmpty() || !o.date.isValid() || o.lines.isEmpty())
        return fail(QStringLiteral("--person, --hospital, --date and --line are required"));
    return o;
}

// Escapes text as a JSON string by serialising a one-element array and cutting its brackets: text
// a"b gives ["a\"b"], and dropping the first and last byte leaves "a\"b", quotes included.
QString jsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

int refuse(const QString& message)
{
    CliCommand::error(QStringLiteral("claim: ") + message);
    return 1;
}

int enter(const Options& o)
{
    const ServiceOutcome header = OutpatientVoucherSession::checkHeader(o.hospital, o.date);
    if (!header.ok)
        return refuse(header.message);
    // every line is checked before anything is written
    QList<ClaimLine> lines;
    for (const LineArg& l : o.lines) {
        const auto item = VoucherSession::loadItem(l.item);
        if (!item)
            return refuse(QStringLiteral("没有编号为 %1 的医疗项目").arg(l.item));
        // A line without a price takes the item's stored dj as text, so both cases pass through
        // the same priceLine check.
        const QString price = l.price.value_or(item->dj.toText());
        const ServiceOutcome priced =
            OutpatientVoucherSession::priceLine(*item, price, l.quantity, nullptr);
        if (!priced.ok)
            return refuse(priced.message);
        lines.append({*item, price, l.quantity});
    }

    OutpatientVoucherSession session;
    ClaimDone done;
    // The person load and the header save are handed over as callbacks, so EnterClaim decides when
    // they run instead of their running here beforehand.
    const std::optional<QString> refusal = EnterClaim(
        session, [&] { return session.loadPerson(o.person); },
        [&] { return session.saveHeader(o.hospital, o.date); },
        {lines, o.extend, o.settle, QStringLiteral("门诊报销单")}, &done);
    if (refusal)
        return refuse(*refusal);
    const qint64 lsh = done.lsh;
    const VoucherPreview& preview = done.preview;
    const VoucherAmounts& a = preview.amounts;
    // Amounts go in unquoted as JSON numbers from toText. settled echoes the --settle flag, and
    // message is null when the preview has none.
    CliCommand::out(
        QStringLiteral("{\"lsh\": %1, \"ylfy\": %2, \"zffy\": %3, \"ylzf\": %4, "
                       "\"zff\": %5, \"bxfy\": %6, \"settled\": %7, \"message\": %8}")
            .arg(lsh)
            .arg(a.medical.toText(), a.selfPaidCost.toText(), a.categoryB.toText(),
                 a.ratioSelfPay.toText(), a.reimbursed.toText(),
                 o.settle ? QStringLiteral("true") : QStringLiteral("false"),
                 preview.message ? jsonString(*preview.message) : QStringLiteral("null")));
    return 0;
}
} // namespace

int RunOutpatientClaim(const QStringList& args)
{
    QString why;
    // Arguments are parsed before the database is opened, so a usage error never touches the data.
    const auto o = parse(args, &why);
    if (!o)
        return CliCommand::usageError(why, Usage);
    if (!CliCommand::openDatabase())
        return 1;
    OperatorContext& ctx = OperatorContext::current();
    // vouchers and the log name the command line as the one who entered them
    ctx.operatorName = QStringLiteral("命令行");
    int status = 1;
    try {
        // Inside the try, so a database error while reading the year is reported the same way as
        // one during entry.
        ctx.currentYear = YearParameterService::currentYear();
        status = enter(*o);
    } catch (const DatabaseError& e) {
        status = refuse(e.text());
    }
    Database::close();
    return status;
}
