/*
 * Implements the migrate command, which moves the data folder from js.db to a server database. It
 * refuses when the saved connection already uses the server. Otherwise it reads the options into a
 * copy of the saved settings with the backend switched to Postgres, signs the operator in on js.db
 * and picks up the server password. It then hands everything to ServerMigration::toPostgres,
 * printing each table as it is copied, the counts and the final message.
 */
#include "cli/CliCommand.h"
#include "db/ConnectionConfig.h"
#include "setup/ServerMigration.h"

namespace {
const char* const Usage =
    "migrate --to-postgres [--server HOST] [--port N] [--user NAME] [--database NAME] "
    "[--password-stdin]   copy js.db into an empty server database and use it (the password "
    "from PGPASSWORD, standard input or js.ini)";

int migrate(const QStringList& args)
{
    // Starts from the saved connection settings, so any option not given keeps its saved value and
    // the options below only override.
    ConnectionSettings target = ConnectionConfig::load();
    target.backend = Backend::Postgres;
    // Checked before any argument is read, so a folder already on the server is refused even when
    // the arguments are wrong.
    if (ConnectionConfig::load().backend == Backend::Postgres) {
        CliCommand::error(QStringLiteral("migrate: the data folder already uses the server; "
                                         "\"use sqlite\" switches it back to js.db first"));
        return 1;
    }
    bool toPostgres = false;
    bool passwordFromStdin = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // An option that needs a value but comes last falls through to the unexpected-argument
        // refusal; a trailing --server is an example.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--to-postgres")) {
            toPostgres = true;
        } else if (a == QLatin1String("--password-stdin")) {
            passwordFromStdin = true;
        } else if (a == QLatin1String("--server") && hasValue) {
            target.host = args.at(++i);
        } else if (a == QLatin1String("--port") && hasValue) {
            bool ok = false;
            target.port = args.at(++i).toInt(&ok);
            if (!ok || target.port < 1 || target.port > 65535)
                return CliCommand::usageError(
                    QStringLiteral("migrate: bad port %1").arg(args.at(i)), Usage);
        } else if (a == QLatin1String("--user") && hasValue) {
            target.user = args.at(++i);
        } else if (a == QLatin1String("--database") && hasValue) {
            target.database = args.at(++i);
        } else if (a == QLatin1String("--password")) {
            // an argument is visible to every user of the machine
            return CliCommand::usageError(
                QStringLiteral("migrate: the password is never an argument; give it in "
                               "PGPASSWORD or with --password-stdin"),
                Usage);
        } else {
            return CliCommand::usageError(QStringLiteral("migrate: unexpected argument %1").arg(a),
                                          Usage);
        }
    }
    if (!toPostgres)
        return CliCommand::usageError(QStringLiteral("migrate: say --to-postgres"), Usage);
    // the operator of 数据库设置 signs in on js.db before the server password is read
    if (!CliCommand::openDatabase() || !CliCommand::signIn({QStringLiteral("M_XtcsDatabaselogin")}))
        return 1;
    // Standard input wins over PGPASSWORD, and with neither the password loaded from js.ini stays.
    // When standard input gives nothing, the password is empty rather than the command stopping.
    if (passwordFromStdin) {
        target.password = CliCommand::readSecret("Server password: ").value_or(QString());
    } else if (qEnvironmentVariableIsSet("PGPASSWORD")) {
        target.password = qEnvironmentVariable("PGPASSWORD");
    }
    const ServerMigration::Result r = ServerMigration::toPostgres(
        target, [](const QString& table) { CliCommand::out(QStringLiteral("copying ") + table); });
    // The counts are printed before the outcome is checked, so they appear on failure too.
    for (const QString& line : r.counts)
        CliCommand::out(line);
    if (!r.outcome.ok) {
        CliCommand::error(QStringLiteral("migrate: ") + r.outcome.message);
        return 1;
    }
    CliCommand::out(r.outcome.message);
    return 0;
}

const CliCommand::Registrar migrateCommand{"migrate", Usage, migrate,
                                           CliCommand::Access::ReadsOnly};
} // namespace
