#include "cli/CliCommand.h"
#include "refdata/ItemService.h"
#include "refdata/PersonService.h"

namespace {
const char* const Usage =
    "import persons FILE --unit N [--dry-run] [--on-duplicate update|skip|stop]\n"
    "  import items FILE [--dry-run] [--on-duplicate update|skip|stop]";

// Reads the sheet into the persons of a unit or into the item catalogue, with the same code
// as the screens. Refused rows are listed one a line above the last line
// "added A, updated U, skipped S, refused R"; the exit status is 1 when a row was refused,
// the import stopped at a duplicate, or the file could not be read or written.
int runImport(const QStringList& args)
{
    if (args.size() < 2)
        return CliCommand::usageError(QStringLiteral("import needs what and a file"), Usage);
    const QString kind = args.at(0);
    const bool persons = kind == QLatin1String("persons");
    if (!persons && kind != QLatin1String("items"))
        return CliCommand::usageError(QStringLiteral("cannot import \"%1\"").arg(kind), Usage);
    QString file;
    qint64 unit = 0;
    bool unitGiven = false;
    ImportOptions options;
    DuplicateAnswer onDuplicate = DuplicateAnswer::Stop;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--dry-run")) {
            options.dryRun = true;
        } else if (a == QLatin1String("--unit") && persons && i + 1 < args.size()) {
            bool ok = false;
            unit = args.at(++i).toLongLong(&ok);
            if (!ok || unit <= 0)
                return CliCommand::usageError(
                    QStringLiteral("--unit needs a unit number, not \"%1\"").arg(args.at(i)),
                    Usage);
            unitGiven = true;
        } else if (a == QLatin1String("--on-duplicate") && i + 1 < args.size()) {
            const QString v = args.at(++i);
            if (v == QLatin1String("update"))
                onDuplicate = DuplicateAnswer::Update;
            else if (v == QLatin1String("skip"))
                onDuplicate = DuplicateAnswer::Skip;
            else if (v == QLatin1String("stop"))
                onDuplicate = DuplicateAnswer::Stop;
            else
                return CliCommand::usageError(
                    QStringLiteral("--on-duplicate is update, skip or stop, not \"%1\"").arg(v),
                    Usage);
        } else if (!a.startsWith(QLatin1String("--")) && file.isEmpty()) {
            file = a;
        } else {
            return CliCommand::usageError(QStringLiteral("unexpected argument \"%1\"").arg(a),
                                          Usage);
        }
    }
    if (file.isEmpty())
        return CliCommand::usageError(QStringLiteral("no file given"), Usage);
    if (persons && !unitGiven)
        return CliCommand::usageError(QStringLiteral("import persons needs --unit N"), Usage);
    // the person screen's or the item screen's right; a dry run changes nothing
    if (!CliCommand::openDatabase() ||
        (!options.dryRun &&
         !CliCommand::signIn({persons ? QStringLiteral("M_Grxx") : QStringLiteral("N55")})))
        return 1;
    if (persons && !PersonService::unitExists(unit)) {
        CliCommand::error(QStringLiteral("there is no unit %1").arg(unit));
        return 1;
    }

    QStringList decisions;
    options.onDuplicate = [&](const ImportDuplicate& d) {
        if (options.dryRun && onDuplicate != DuplicateAnswer::Stop)
            decisions << QStringLiteral("row %1: would %2: %3")
                             .arg(d.row)
                             .arg(onDuplicate == DuplicateAnswer::Update ? QStringLiteral("update")
                                                                         : QStringLiteral("skip"))
                             .arg(d.description);
        return onDuplicate;
    };
    const ImportReport r = persons ? PersonService::importSheet(file, unit, options)
                                   : ItemService::importSheet(file, options);
    using R = ImportReport::Result;
    if (r.result == R::Unreadable) {
        CliCommand::error(QStringLiteral("cannot import %1: %2").arg(file, r.error));
        return 1;
    }
    for (const QString& line : decisions)
        CliCommand::out(line);
    for (const QString& line : r.refusalLines())
        CliCommand::out(line);
    // rows taken with something to check go to stderr: they change neither output nor status
    for (const QString& line : r.remarkLines())
        CliCommand::error(QStringLiteral("warning: ") + line);
    if (r.result == R::Stopped)
        CliCommand::out(QStringLiteral("row %1: stopped: %2; the rows after it were not read")
                            .arg(r.stoppedAt.row)
                            .arg(r.stoppedAt.description));
    if (r.result == R::NoData)
        CliCommand::out(r.error);
    if (r.result == R::WriteFailed) {
        CliCommand::error(QStringLiteral("row %1 (%2): the database refused the write: %3; "
                                         "nothing was imported")
                              .arg(r.failedRow)
                              .arg(r.failedName, r.error));
    }
    if (options.dryRun)
        CliCommand::out(QStringLiteral("dry run: nothing was written"));
    CliCommand::out(r.summary());
    const bool complete = (r.result == R::Done || r.result == R::NoData) && r.refused.isEmpty();
    return complete ? 0 : 1;
}

// an import needs the data folder as it is; it never creates one
const CliCommand::Registrar importCommand{"import", Usage, runImport,
                                          CliCommand::Access::ReadsOnly};
} // namespace
