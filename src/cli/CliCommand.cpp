#include "cli/CliCommand.h"

#include "base/DataFolder.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {
QList<CliCommand::Entry>& registry()
{
    static QList<CliCommand::Entry> r;
    return r;
}
} // namespace

CliCommand::Registrar::Registrar(const char* name, const char* usage, Run run, Access access)
{
    registry().append({QString::fromUtf8(name), QString::fromUtf8(usage), std::move(run), access});
}

const QList<CliCommand::Entry>& CliCommand::all()
{
    return registry();
}

void CliCommand::error(const QString& text)
{
    std::fprintf(stderr, "quenloctl: %s\n", text.toUtf8().constData());
}

void CliCommand::out(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

int CliCommand::usageError(const QString& why, const char* usage)
{
    error(why);
    error(QStringLiteral("usage: ") + QString::fromUtf8(usage));
    return 2;
}

bool CliCommand::openDatabase(DatabaseUse use)
{
    ConnectionSettings s = ConnectionConfig::load();
    const QString where =
        s.backend == Backend::Sqlite ? s.sqliteFile : s.host + QLatin1Char('/') + s.database;
    if (s.backend == Backend::Sqlite && QFileInfo::exists(s.sqliteFile)) {
        // SQLite writes its log and its lock index beside the file: both must be writable
        const QFileInfo file(s.sqliteFile);
        const bool writable =
            DataFolder::writeProblem(file.absolutePath()).isEmpty() &&
            ::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) == 0;
        if (!writable && use == DatabaseUse::Writes) {
            error(QStringLiteral("数据目录或数据库文件无法写入，此命令要修改数据，未执行：%1")
                      .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
            return false;
        }
        s.readOnly = !writable;
    }
    QString why;
    if (!Database::open(s, &why)) {
        error(QStringLiteral("cannot open the database %1: %2").arg(where, why));
        return false;
    }
    if (Database::schemaVersion() == 0) {
        error(QStringLiteral("%1 is not a Quenlo database").arg(where));
        Database::close();
        return false;
    }
    return true;
}
