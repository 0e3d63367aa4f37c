#include "maintenance/BackupService.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "db/Database.h"
#include "db/OperationLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStandardPaths>

namespace {
ServiceOutcome info(const QString& text)
{
    return ServiceOutcome::doneWithInfo(text);
}

BackupService::Result copyFailed(const QString& why)
{
    return {ServiceOutcome::failed(QStringLiteral("备份失败，错误代码为：") + why,
                                   QStringLiteral("重要信息"), PromptIcon::Information),
            {}};
}
} // namespace

QString BackupService::storedFolder()
{
    return QueryScalar(QStringLiteral("select bflj from gdxtcs")).toString();
}

ServiceOutcome BackupService::storeFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return ServiceOutcome::refused(QStringLiteral("备份路径尚未选择"));
    try {
        Transaction t;
        RunScratchSql(QStringLiteral("update gdxtcs set bflj = ?"), {folder});
        t.commit();
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(QStringLiteral("设置备份路径出现错误，具体错误代码为：") +
                                      e.text());
    }
    return info(QStringLiteral("备份路径设置成功"));
}

namespace {
QString extension(Backend backend)
{
    return backend == Backend::Postgres ? QStringLiteral(".sql") : QStringLiteral(".db");
}
} // namespace

QString BackupService::fileName(const QDate& day, Backend backend)
{
    return day.toString(QStringLiteral("yy-MM-dd")) + extension(backend);
}

QString BackupService::preRestoreFileName(const QDateTime& now, Backend backend)
{
    return QStringLiteral("恢复前-") + now.toString(QStringLiteral("yy-MM-dd-HHmmss")) +
           extension(backend);
}

QString BackupService::runServerClient(const QString& program, const QString& purpose,
                                       const QString& database, const QStringList& args)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return QStringLiteral("没有找到%1服务器数据库所需的程序%2，请安装PostgreSQL的客户端"
                              "程序（postgresql-client）后再%1")
            .arg(purpose, program);
    const QSqlDatabase db = Database::connection();
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // the password goes through the environment: a command line is visible to every user
    if (!db.password().isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), db.password());
    client.setProcessEnvironment(env);
    client.start(path, QStringList{QStringLiteral("--no-password"), QStringLiteral("--host"),
                                   db.hostName(), QStringLiteral("--port"),
                                   QString::number(db.port()), QStringLiteral("--username"),
                                   db.userName(), QStringLiteral("--dbname"), database} +
                           args);
    if (!client.waitForStarted())
        return program + QStringLiteral("无法启动：") + client.errorString();
    client.waitForFinished(-1);
    if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
        return {};
    QString why = QString::fromLocal8Bit(client.readAllStandardError()).trimmed();
    if (why.isEmpty())
        why = QString::fromLocal8Bit(client.readAllStandardOutput()).trimmed();
    return program + QStringLiteral("：") + why;
}

namespace {
// Removes what a backup killed midway left in the folder: its hidden temporary copy (named as
// AtomicFile names it, ".yy-MM-dd.db.XXXXXX" or ".恢复前-yy-MM-dd-HHmmss.db.XXXXXX") and the
// journal SQLite kept beside it. Only files nothing has written to for an hour go, so a backup
// running at the same moment keeps its own.
void removeStaleTemporaries(const QString& folder)
{
    static const QRegularExpression temporary(
        QStringLiteral("^\\.(恢复前-)?\\d\\d-\\d\\d-\\d\\d(-\\d{6})?\\.(db|sql)\\.[A-Za-z0-9]{6}"
                       "(-journal)?$"));
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (temporary.match(f.fileName()).hasMatch() && f.lastModified() < stale)
            QFile::remove(f.absoluteFilePath());
}
} // namespace

BackupService::Result BackupService::backUp(const QString& folder)
{
    return backUp(folder, fileName(Clock::today(), Database::backend()));
}

BackupService::Result BackupService::backUp(const QString& folder, const QString& name)
{
    if (folder.trimmed().isEmpty())
        return {ServiceOutcome::refused(QStringLiteral("备份路径尚未设置")), {}};
    const QFileInfo dir(folder);
    if (!dir.isDir())
        return copyFailed(QStringLiteral("备份路径不存在：") + folder);
    // the copy runs outside any transaction of ours; an open one is finished first by the caller
    if (Database::inTransaction())
        return copyFailed(QStringLiteral("有未完成的数据库事务"));
    const Backend backend = Database::backend();
    removeStaleTemporaries(folder);
    const QString target = QDir(folder).absoluteFilePath(name);
    AtomicFile file(target);
    // the copy holds what the database holds: readable by its owner only, as js.db is
    file.setMode(0600);
    if (!file.open())
        return copyFailed(file.errorString());
    if (backend == Backend::Postgres) {
        const QString why = runServerClient(QStringLiteral("pg_dump"), QStringLiteral("备份"),
                                            Database::connection().databaseName(),
                                            {QStringLiteral("--file"), file.temporaryPath()});
        if (!why.isEmpty()) {
            file.cancel();
            return copyFailed(why);
        }
    } else
        try {
            // SQLite writes a consistent snapshot of the open database into the empty temporary
            // file, while other connections may go on writing.
            RunScratchSql(QStringLiteral("vacuum into ?"), {file.temporaryPath()});
        } catch (const DatabaseError& e) {
            file.cancel();
            return copyFailed(e.text());
        }
    if (!file.commit())
        return copyFailed(file.errorString());
    WriteOperationLog(QStringLiteral("备份数据库：") + QDir::toNativeSeparators(target));
    return {{true, QStringLiteral("备份成功"), QStringLiteral("提示"), PromptIcon::Information, {}},
            target};
}
