/*
 * Implements the print command in three forms: a report template filled with sample data, a stored
 * voucher prepared by ReportVoucherPrint, and a list of units, persons, items, hospitals or
 * vouchers laid out as its screen prints it. parse turns the arguments into Options, with
 * listOption taking the list-only options, and runPrint dispatches on the kind. Templates and
 * vouchers end in write, which prepares the report and paints it to a PDF. Lists build a
 * ListScreen, load it into an SqlListModel and print through ListPrint. Voucher and list printing
 * open the database read-only and close it before returning.
 */
#include "base/Clock.h"
#include "base/NumberText.h"
#include "cli/CliCommand.h"
#include "cli/VoucherCriteriaArgs.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "queries/VoucherQueryService.h"
#include "refdata/HospitalService.h"
#include "refdata/ItemService.h"
#include "refdata/PersonService.h"
#include "refdata/UnitService.h"
#include "report/Report.h"
#include "report/ReportPainter.h"
#include "report/ReportSampleData.h"
#include "report/ReportTemplates.h"
#include "vouchers/ReportVoucherPrint.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {
const char* const Usage =
    "print template NAME --out FILE.pdf | print voucher LSH --out FILE.pdf [--template NAME] "
    "[--outpatient]   print a template with sample data, or a voucher as the program prints it\n"
    "  print list units|persons --unit N|items|hospitals|vouchers [--from YYYY-MM-DD]\n"
    "    [--to YYYY-MM-DD] [--type T] [--unit N] [--cancelled] [--unsettled] --out FILE.pdf\n"
    "    print a list as its screen prints it, with the screen's saved columns";

// what is template, voucher or list. subject is the template name, the voucher's serial number or
// the list's name, and it stays text until the printer that needs it parses it.
struct Options
{
    QString what;
    QString subject;
    QString out;
    QString templateName;
    bool outpatient = false;
    // print list: the unit of the persons, the criteria of the vouchers
    qint64 unit = 0;
    // Starts from the voucher query's defaults, so only the criteria given on the command line
    // change.
    VoucherCriteria criteria = VoucherQueryService::defaults();
};

// The list options: a unit for persons, the voucher query's criteria for vouchers (as
// `export vouchers` takes them). False with the reason when `opt` is one of them and wrong;
// `taken` says whether it was one.
bool listOption(Options& o, const QString& opt, QStringList& args, bool* taken, QString* why)
{
    *taken = false;
    // For vouchers, each option is offered to VoucherCriteriaArgs::take, and unit is copied from
    // the criteria after each one, so o.unit follows the criteria's unit.
    if (o.subject == QLatin1String("vouchers")) {
        const bool ok = VoucherCriteriaArgs::take(o.criteria, opt, args, taken, why);
        o.unit = o.criteria.unit.value_or(0);
        if (!ok)
            *why = QStringLiteral("print: ") + *why;
        return ok;
    }
    // For persons, only --unit with a value is taken. Any other option, or a trailing --unit,
    // returns true untaken, so parse tries the general options and otherwise reports it as
    // unknown.
    if (o.subject != QLatin1String("persons") || opt != QLatin1String("--unit") || args.isEmpty())
        return true;
    *taken = true;
    const QString value = args.takeFirst();
    bool ok = false;
    o.unit = value.toLongLong(&ok);
    if (!ok || o.unit <= 0) {
        *why = QStringLiteral("print: --unit needs a unit number, not \"%1\"").arg(value);
        return false;
    }
    return true;
}

std::optional<Options> parse(QStringList args, QString* why)
{
    Options o;
    // Kind and subject are the first two arguments, in that order, so "print list" alone is
    // refused here.
    if (args.size() < 2) {
        *why = QStringLiteral("print: say what to print");
        return std::nullopt;
    }
    o.what = args.takeFirst();
    o.subject = args.takeFirst();
    if (o.what != QLatin1String("template") && o.what != QLatin1String("voucher") &&
        o.what != QLatin1String("list")) {
        *why = QStringLiteral("print: unknown kind %1 (template, voucher or list)").arg(o.what);
        return std::nullopt;
    }
    static const QStringList Lists = {"units", "persons", "items", "hospitals", "vouchers"};
    if (o.what == QLatin1String("list") && !Lists.contains(o.subject)) {
        *why = QStringLiteral("print: unknown list %1 (%2)").arg(o.subject, Lists.join(", "));
        return std::nullopt;
    }
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        // List options are tried first, and an untaken one falls through to the general options,
        // of which --out is the only one a list accepts.
        if (o.what == QLatin1String("list")) {
            bool taken = false;
            if (!listOption(o, opt, args, &taken, why))
                return std::nullopt;
            if (taken)
                continue;
        }
        if (opt == QLatin1String("--outpatient") && o.what == QLatin1String("voucher")) {
            o.outpatient = true;
            continue;
        }
        // --template is accepted only for vouchers. A repeated --out or --template keeps its last
        // value, and either one as the last argument is refused as incomplete.
        if ((opt == QLatin1String("--out") ||
             (opt == QLatin1String("--template") && o.what == QLatin1String("voucher"))) &&
            !args.isEmpty()) {
            (opt == QLatin1String("--out") ? o.out : o.templateName) = args.takeFirst();
            continue;
        }
        *why = QStringLiteral("print: unknown or incomplete option %1").arg(opt);
        return std::nullopt;
    }
    if (o.out.isEmpty()) {
        *why = QStringLiteral("print: --out FILE.pdf is required");
        return std::nullopt;
    }
    // A persons list needs a unit. The vouchers list does not, since its unit is an optional
    // criterion.
    if (o.what == QLatin1String("list") && o.subject == QLatin1String("persons") && o.unit == 0) {
        *why = QStringLiteral("print: list persons needs --unit N");
        return std::nullopt;
    }
    return o;
}

// The report's unknown names, as the preview shows them.
void warnUnknown(const ReportDocument& doc)
{
    // Unknown names go to standard error and do not change the exit status.
    if (!doc.unknownNames.isEmpty())
        CliCommand::error(
            QStringLiteral("print: the template names unknown fields, printed empty: %1")
                .arg(doc.unknownNames.join(QStringLiteral(", "))));
}

int write(const Report& report, const QString& out)
{
    // prepare lays out the pages, so their count is known for the line printed after the PDF.
    const ReportDocument doc = report.prepare();
    warnUnknown(doc);
    QString why;
    if (!ReportPainter::writePdf(doc, out, &why)) {
        CliCommand::error(QStringLiteral("print: %1").arg(why));
        return 1;
    }
    CliCommand::out(
        QStringLiteral("%1: %2 page(s)").arg(QDir::toNativeSeparators(out)).arg(doc.pages.size()));
    return 0;
}

int printTemplate(const Options& o)
{
    Report report;
    QString why;
    QString installed;
    // path also fills installed with a message about the template's installation. That message
    // replaces the load error only when the resolved file does not exist.
    const QString file = ReportTemplates::path(o.subject, &installed);
    if (!report.loadFromFile(file, &why)) {
        // a template missing because the folder could not take it is reported as such
        if (!QFileInfo::exists(Report::resolvePath(file)) && !installed.isEmpty())
            why = installed;
        CliCommand::error(QStringLiteral("print: %1").arg(why));
        return 1;
    }
    // No database is opened for a template; sample data is bound instead.
    ReportSampleData::bind(report);
    return write(report, o.out);
}

int printVoucher(const Options& o)
{
    bool ok = false;
    VoucherPrintRequest r;
    r.lsh = o.subject.toLongLong(&ok);
    if (!ok || r.lsh <= 0) {
        CliCommand::error(
            QStringLiteral("print: the serial number must be a number, got '%1'").arg(o.subject));
        // Exit status 2 marks a bad serial number, apart from 1 for a read or print failure.
        return 2;
    }
    r.outpatient = o.outpatient;
    r.templateName = o.templateName;
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    Report report;
    QString why;
    try {
        // The organization name from gdxtcs is read and carried in the request with the voucher.
        r.organizationName = QueryScalar(QStringLiteral("select zcmc from gdxtcs")).toString();
        ok = ReportVoucherPrint::prepare(report, r, &why);
    } catch (const DatabaseError& e) {
        ok = false;
        why = QStringLiteral("cannot read the voucher: %1").arg(e.text());
    }
    // Closed before painting, so the PDF is written with no database open.
    Database::close();
    if (!ok) {
        CliCommand::error(QStringLiteral("print: %1").arg(why));
        return 1;
    }
    return write(report, o.out);
}

// A list as its screen prints it: the screen's query, its print (heading, style), frozen
// columns and saved layout (the section of Grid.ini), every row in the list's order.
struct ListScreen
{
    QString sql;
    QVariantList values;
    QList<GridColumn> columns;
    // The order key handed to the model: idbh, bh or lsh depending on the list.
    QString key;
    QString section;
    int frozen = 0;
    ListPrintJob job;
    // Filled only for the vouchers list.
    ListTotals totals;
};

int printList(const Options& o)
{
    if (!CliCommand::openDatabase(CliCommand::DatabaseUse::ReadsOnly))
        return 1;
    std::optional<VoucherQueryService::ListQuery> vouchers;
    // The voucher search runs before the try, so refused criteria exit with 2, while a later
    // database error exits with 1.
    if (o.subject == QLatin1String("vouchers")) {
        ServiceOutcome refusal;
        vouchers = VoucherQueryService::search(VoucherKind::General, o.criteria, &refusal);
        if (!vouchers) {
            Database::close();
            CliCommand::error(QStringLiteral("print: ") + refusal.message);
            return 2;
        }
    }
    int pages = 0;
    QString why;
    try {
        const QString organization =
            QueryScalar(QStringLiteral("select zcmc from gdxtcs")).toString();
        const QString operatorName = QStringLiteral("命令行 ") + CliCommand::systemUser();
        const QDate today = Clock::today();
        ListScreen list;
        // the query, columns, order key, layout section, frozen columns and print of a list
        const auto screen = [](const auto& q, const QList<GridColumn>& columns, const char* key,
                               const QString& section, int frozen, const ListPrintJob& job) {
            return ListScreen{q.sql,   q.values, columns, QString::fromLatin1(key),
                              section, frozen,   job};
        };
        if (o.subject == QLatin1String("units")) {
            list = screen(UnitService::all(), UnitService::columns(), "idbh",
                          UnitService::LayoutSection, UnitService::FrozenColumns,
                          UnitService::printJob(organization, operatorName, today));
        } else if (o.subject == QLatin1String("persons")) {
            // Checked first, so a missing unit gets its own message. The unit's name then takes
            // the organization's place in the print job.
            if (!PersonService::unitExists(o.unit)) {
                Database::close();
                CliCommand::error(QStringLiteral("print: there is no unit %1").arg(o.unit));
                return 1;
            }
            const QString unit =
                QueryScalar(QStringLiteral("select dwmc from dwxx where idbh = ?"), {o.unit})
                    .toString();
            list = screen(PersonService::byUnit(o.unit), PersonService::columns(), "idbh",
                          PersonService::LayoutSection, PersonService::FrozenColumns,
                          PersonService::printJob(unit, operatorName, today));
        } else if (o.subject == QLatin1String("items")) {
            list = screen(ItemService::all(), ItemService::columns(), "bh",
                          ItemService::LayoutSection, ItemService::FrozenColumns,
                          ItemService::printJob(organization, operatorName, today));
        } else if (o.subject == QLatin1String("hospitals")) {
            list = screen(HospitalService::all(), HospitalService::columns(), "bh",
                          HospitalService::LayoutSection, 0,
                          HospitalService::printJob(organization, operatorName, today));
        } else {
            // The voucher list always prints the General kind, with that kind's columns, layout
            // section and frozen columns.
            const VoucherKind kind = VoucherKind::General;
            list = screen(*vouchers, VoucherQueryService::columns(kind), "lsh",
                          VoucherQueryService::layoutSection(kind),
                          VoucherQueryService::frozenColumns(kind),
                          VoucherQueryService::printJob(kind, operatorName, today));
            list.totals = vouchers->totals;
        }
        SqlListModel model;
        model.setQuery(list.sql, list.values, list.columns, list.key, list.totals);
        // The shown columns come from the list's section of Grid.ini, so the PDF follows the
        // layout saved for its screen.
        const QList<int> shown =
            ListPrint::shownColumns(model, QStringLiteral("Grid.ini"), list.section);
        // withRows combines the job with the model's rows, the shown columns and the frozen count
        // before printing.
        const ListPrintJob job = ListPrint::withRows(list.job, model, shown, list.frozen);
        if (!ListPrint::printToPdf(job, o.out, &pages, &why)) {
            Database::close();
            CliCommand::error(QStringLiteral("print: %1").arg(why));
            return 1;
        }
    } catch (const DatabaseError& e) {
        // Every exit after the database is opened closes it first, whether by return, failure or
        // exception.
        Database::close();
        CliCommand::error(QStringLiteral("print: cannot read the list: %1").arg(e.text()));
        return 1;
    }
    Database::close();
    CliCommand::out(
        QStringLiteral("%1: %2 page(s)").arg(QDir::toNativeSeparators(o.out)).arg(pages));
    return 0;
}

int runPrint(const QStringList& args)
{
    QString why;
    const auto o = parse(args, &why);
    if (!o)
        return CliCommand::usageError(why, Usage);
    if (o->what == QLatin1String("list"))
        return printList(*o);
    // Anything that is not a list or a template is a voucher, since parse accepts only these three
    // kinds.
    return o->what == QLatin1String("template") ? printTemplate(*o) : printVoucher(*o);
}

const CliCommand::Registrar printCommand{"print", Usage, runPrint, CliCommand::Access::ReadsOnly};
} // namespace
