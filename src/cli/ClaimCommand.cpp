#include "base/OperatorContext.h"
#include "cli/ClaimEntry.h"
#include "cli/CliCommand.h"
#include "cli/OutpatientClaim.h"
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
    "voucher of the person with that number";

struct LineArg
{
    qint64 item = 0;
    QString quantity;
    std::optional<QString> price;
};

struct Options
{
    QString person, type;
    VoucherHeaderInput header;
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
    bool dateGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& opt = args.at(i);
        if (opt == QLatin1String("--settle")) {
            o.settle = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(opt));
        const QString value = args.at(++i);
        if (opt == QLatin1String("--person"))
            o.person = value.trimmed();
        else if (opt == QLatin1String("--type"))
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
            o.header.expenseDate = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!o.header.expenseDate.isValid())
                return fail(QStringLiteral("--date expects YYYY-MM-DD, got '%1'").arg(value));
            dateGiven = true;
        } else if (opt == QLatin1String("--extend")) {
            o.extend = ParseExtend(value);
            if (!o.extend)
                return fail(
                    QStringLiteral("--extend expects a serial number, got '%1'").arg(value));
        } else if (opt == QLatin1String("--line")) {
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
    if (o.person.isEmpty() || o.type.isEmpty() ||
        (!settleOnly && (o.header.hospital.isEmpty() || !dateGiven || o.lines.isEmpty())))
        return fail(QStringLiteral("--person, --type, --hospital, --date and --line are required"));
    return o;
}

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
    if (!VoucherSession::expenseTypes().contains(o.type))
        return refuse(QStringLiteral("费用类型不存在：%1").arg(o.type));
    const QList<qint64> persons = VoucherSession::personsWithIdNumber(o.person);
    if (persons.isEmpty())
        return refuse(QStringLiteral("没有找到相应的人员，请检查输入是否正确"));
    if (persons.size() > 1)
        return refuse(QStringLiteral("身份证号 %1 有 %2 个人员，无法确定报销人")
                          .arg(o.person)
                          .arg(persons.size()));
    const bool settleOnly = o.lines.isEmpty();
    if (!settleOnly) {
        const ServiceOutcome header = VoucherSession::checkHeader(o.header);
        if (!header.ok)
            return refuse(header.message);
    }
    // Every line is checked before anything is written.
    QList<ClaimLine> lines;
    for (const LineArg& l : o.lines) {
        const auto item = VoucherSession::loadItem(l.item);
        if (!item)
            return refuse(QStringLiteral("没有编号为 %1 的医疗项目").arg(l.item));
        const QString price = l.price.value_or(item->dj.toText());
        const ServiceOutcome priced = VoucherSession::priceLine(*item, price, l.quantity, nullptr);
        if (!priced.ok)
            return refuse(priced.message);
        lines.append({*item, price, l.quantity});
    }

    VoucherSession session;
    ClaimDone done;
    const std::optional<QString> refusal = EnterClaim(
        session, [&] { return session.loadPerson(persons.first(), o.type); },
        [&] { return session.saveHeader(o.header); },
        {lines, o.extend, o.settle, o.type + QStringLiteral("报销单")}, &done);
    if (refusal)
        return refuse(*refusal);
    const qint64 lsh = done.lsh;
    const VoucherPreview& preview = done.preview;
    const VoucherAmounts& a = preview.amounts;
    CliCommand::out(
        QStringLiteral("{\"lsh\": %1, \"ylfy\": %2, \"zffy\": %3, \"ylzf\": %4, "
                       "\"zff\": %5, \"bxfy\": %6, \"zfje\": %7, \"settled\": %8, "
                       "\"message\": %9}")
            .arg(lsh)
            .arg(a.medical.toText(), a.selfPaidCost.toText(), a.categoryB.toText(),
                 a.ratioSelfPay.toText(), a.reimbursed.toText(), a.selfPaid.toText(),
                 o.settle ? QStringLiteral("true") : QStringLiteral("false"),
                 preview.message ? jsonString(*preview.message) : QStringLiteral("null")));
    return 0;
}

int runClaim(const QStringList& args)
{
    // an outpatient voucher has its own options and session
    if (args.contains(QStringLiteral("--outpatient"))) {
        QStringList rest = args;
        rest.removeAll(QStringLiteral("--outpatient"));
        return RunOutpatientClaim(rest);
    }
    QString why;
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
        ctx.currentYear = YearParameterService::currentYear();
        status = enter(*o);
    } catch (const DatabaseError& e) {
        status = refuse(e.text());
    }
    Database::close();
    return status;
}

const CliCommand::Registrar claimCommand{"claim", Usage, runClaim};
} // namespace
