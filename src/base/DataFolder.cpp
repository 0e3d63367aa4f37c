/*
 * Picks and remembers the data folder. resolve chooses one from the command line, the environment,
 * the program folder or the XDG data home. setCurrent stores the cleaned path in a function-local
 * string, which current, filePath and databaseFile then read, so setCurrent must run before they
 * give a usable path. writeProblem checks a candidate folder and creates it when it is missing.
 */
#include "base/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {
QString& folder()
{
    static QString f;
    return f;
}
} // namespace

QString DataFolder::resolve(const QString& commandLineDir)
{
    return resolve(commandLineDir, QCoreApplication::applicationDirPath());
}

QString DataFolder::resolve(const QString& commandLineDir, const QString& programDir)
{
    if (!commandLineDir.isEmpty())
        return QDir::cleanPath(QDir(commandLineDir).absolutePath());
    const QString env = qEnvironmentVariable("QUENLO_DATA_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    // The program counts as installed when ../share/quenlo beside it is a folder, so /usr/bin with
    // /usr/share/quenlo is skipped even when it is writable.
    const bool installed =
        !programDir.isEmpty() && QFileInfo(programDir + QStringLiteral("/../share/quenlo")).isDir();
    if (!programDir.isEmpty() && !installed && QFileInfo(programDir).isWritable())
        return QDir::cleanPath(programDir);
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(xdg + QStringLiteral("/quenlo"));
}

void DataFolder::setCurrent(const QString& f, bool create)
{
    folder() = QDir::cleanPath(f);
    if (create)
        QDir().mkpath(folder());
}

QString DataFolder::writeProblem(const QString& f)
{
    const QFileInfo info(f);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (info.exists() && !info.isDir())
        return QStringLiteral("数据目录不是文件夹：%1").arg(shown);
    if (!info.exists() && !QDir().mkpath(f))
        return QStringLiteral("无法创建数据目录：%1").arg(shown);
    // access() asks for both write and search (X_OK) permission, since creating files inside a
    // folder needs both.
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("数据目录无法写入：%1").arg(shown);
    return {};
}

QString DataFolder::current()
{
    return folder();
}

QString DataFolder::filePath(const QString& fileName)
{
    return folder() + QLatin1Char('/') + fileName;
}

QString DataFolder::databaseFile()
{
    return filePath(QStringLiteral("js.db"));
}
