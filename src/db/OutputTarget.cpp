/*
 * Checks a path the operator names for output and writes PDF files through AtomicFile. problem()
 * runs its refusals in a fixed order and returns the first reason it finds, so a link or a folder
 * is reported before any question of content. writePdf() calls problem() with Existing::Pdf, then
 * opens the AtomicFile, hands its device to a QPdfWriter and lets the caller's paint function fill
 * it. It commits only after painting succeeded.
 */
#include "db/OutputTarget.h"

#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The path with its links resolved, or the absolute path of a file that does not exist yet.
QString realPath(const QFileInfo& info)
{
    // canonicalFilePath() is empty for a missing file, so a new target falls back to its absolute
    // path. Both sides of each comparison go through here, so a relative path or a link to the
    // database still matches.
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}
} // namespace

QString OutputTarget::problem(const QString& path, Existing existing)
{
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    if (const QString why = AtomicFile::notRegularFile(target.absoluteFilePath()); !why.isEmpty())
        return why;
    const QString real = realPath(target);
    // Only a SQLite database is a local file here; the '-' test also matches names such as the
    // database path followed by "-wal".
    if (Database::isOpen() && Database::backend() == Backend::Sqlite) {
        const QString dbPath = realPath(QFileInfo(Database::connection().databaseName()));
        // the database and its journal files
        if (real == dbPath || real.startsWith(dbPath + QLatin1Char('-')))
            return QStringLiteral("不能覆盖正在使用的数据库：%1").arg(shown);
    }
    if (!DataFolder::current().isEmpty()) {
        const QString dataPath = realPath(QFileInfo(DataFolder::current()));
        const QString folder = QFileInfo(real).absolutePath();
        static const QStringList own = {
            QStringLiteral("js.db"),     QStringLiteral("js.db-wal"),
            QStringLiteral("js.db-shm"), QStringLiteral("js.db-journal"),
            QStringLiteral("js.ini"),    QStringLiteral("Grid.ini"),
            QStringLiteral("list.ini")};
        // any file of the data folder, one of its own names, anything in its subfolders
        const bool refused =
            folder == dataPath
                ? target.exists() || own.contains(target.fileName(), Qt::CaseInsensitive)
                : folder.startsWith(dataPath + QLatin1Char('/'));
        // Directly in the data folder, a new file whose name is not in `own` is allowed and any
        // existing file is refused; anything deeper is always refused. The trailing '/' keeps a
        // folder whose name merely extends the data folder's from counting as inside it.
        if (refused)
            return QStringLiteral("不能覆盖数据目录中的文件：%1").arg(shown);
    }
    if (!target.exists())
        return {};
    // also for root, whom access() lets write anything
    const QByteArray name = QFile::encodeName(real);
    struct stat st = {};
    // If stat() fails, the file is not reported as read-only here.
    if (::stat(name.constData(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0))
        return QStringLiteral("文件是只读的，不能覆盖：%1").arg(shown);
    if (existing == Existing::Pdf) {
        static const QByteArray pdfHeader = QByteArrayLiteral("%PDF-");
        QFile file(real);
        // An empty or unreadable file is refused too.
        if (!file.open(QIODevice::ReadOnly) || file.read(pdfHeader.size()) != pdfHeader)
            return QStringLiteral("已有的文件不是PDF文件，不会覆盖：%1").arg(shown);
    }
    return {};
}

bool OutputTarget::writePdf(const QString& path, const std::function<bool(QPdfWriter&)>& paint,
                            QString* error)
{
    if (const QString why = problem(path, Existing::Pdf); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    AtomicFile file(path, AtomicFile::Replace::RegularFile);
    bool painted = file.open();
    if (painted) {
        QPdfWriter pdf(file.device());
        pdf.setCreator(QStringLiteral("Quenlo"));
        painted = paint(pdf);
    }
    // commit() is not tried when painting failed; an empty errorString() then means the paint
    // function returned false.
    if (!painted || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入PDF文件：%1（%2）")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                              file.errorString().isEmpty() ? QStringLiteral("无法绘制页面")
                                                           : file.errorString());
        return false;
    }
    return true;
}
