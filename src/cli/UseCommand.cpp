/*
 * Adds the use command, which switches the data folder between its SQLite file and the PostgreSQL
 * server named in its settings. The chosen backend is checked first, then opened and signed in on.
 * Only after that is the backend written to js.ini, so any earlier failure leaves the setting as
 * it was.
 */
#include "base/DataFolder.h"
#include "cli/CliCommand.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"

#include <QFileInfo>

namespace {
const char* const Usage = "use sqlite|postgres   which database the data folder uses from the "
                          "next start: its own file js.db or the server named in js.ini";

int use(const QStringList& args)
{
    if (args.size() != 1)
        return CliCommand::usageError(QStringLiteral("use takes one argument"), Usage);
    const QString which = args.at(0);
    ConnectionSettings s = ConnectionConfig::load();
    if (which == QLatin1String("sqlite")) {
        // The path must name an existing regular file; a missing path or a directory is refused.
        if (!QFileInfo(s.sqliteFile).isFile()) {
            CliCommand::error(
                QStringLiteral("use: the data folder has no database file %1").arg(s.sqliteFile));
            return 1;
        }
        s.backend = Backend::Sqlite;
    } else if (which == QLatin1String("postgres")) {
        // only a server that answers and holds our tables is switched to
        s.backend = Backend::Postgres;
        QString why;
        int version = 0;
        if (!Database::testConnection(s, &why, &version)) {
            CliCommand::error(
                QStringLiteral("use: cannot connect to %1/%2: %3").arg(s.host, s.database, why));
            return 1;
        }
        // A connection that succeeds but reports version 0 is refused, with a pointer to migrate
        // --to-postgres.
        if (version == 0) {
            CliCommand::error(QStringLiteral("use: %1/%2 is not a Quenlo database (copy one there "
                                             "with migrate --to-postgres)")
                                  .arg(s.host, s.database));
            return 1;
        }
    } else {
        return CliCommand::usageError(QStringLiteral("use: unknown database kind %1").arg(which),
                                      Usage);
    }
    // the operator of 数据库设置 signs in on the database the folder is switched to
    QString why;
    if (!Database::open(s, &why)) {
        CliCommand::error(QStringLiteral("use: %1").arg(why));
        return 1;
    }
    if (!CliCommand::signIn({QStringLiteral("M_XtcsDatabaselogin")}))
        return 1;
    if (!ConnectionConfig::setBackend(s.backend, &why)) {
        CliCommand::error(QStringLiteral("use: cannot write js.ini: %1").arg(why));
        return 1;
    }
    // The port goes in through a separate arg so that it is formatted as a number, after the
    // database and host.
    CliCommand::out(s.backend == Backend::Sqlite
                        ? QStringLiteral("using %1").arg(s.sqliteFile)
                        : QStringLiteral("using %1 on %2:%3").arg(s.database, s.host).arg(s.port));
    return 0;
}

const CliCommand::Registrar useCommand{"use", Usage, use, CliCommand::Access::ReadsOnly};
} // namespace
