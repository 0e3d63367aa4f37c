#include "maintenance/BackupService.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>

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

QString BackupService::fileName(const QDate& day)
{
    return day.toString(QStringLiteral("yy-MM-dd")) + QStringLiteral(".db");
}

BackupService::Result BackupService::backUp(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return {ServiceOutcome::refused(QStringLiteral("备份路径尚未设置")), {}};
    if (Database::backend() != Backend::Sqlite)
        return {ServiceOutcome::failed(QStringLiteral("数据库保存在数据库服务器上，本程序尚不能"
                                                      "备份服务器数据库，请用服务器的备份工具。")),
                {}};
    const QFileInfo dir(folder);
    if (!dir.isDir())
        return copyFailed(QStringLiteral("备份路径不存在：") + folder);
    // the copy runs outside any transaction of ours; an open one is finished first by the caller
    if (Database::inTransaction())
        return copyFailed(QStringLiteral("有未完成的数据库事务"));
    const QString target = QDir(folder).absoluteFilePath(fileName(Clock::today()));
    AtomicFile file(target);
    if (!file.open())
        return copyFailed(file.errorString());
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
    return {{true, QStringLiteral("备份成功"), QStringLiteral("提示"), PromptIcon::Information, {}},
            target};
}
