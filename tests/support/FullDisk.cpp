/*
 * Gives a test a 512 KiB tmpfs mounted over a temporary folder, which fill() packs to the last
 * byte so later writes there fail. Where the mount fails, fill() instead sets AtomicFile's write
 * limit to 0. The destructor sets that limit back to -1 whichever path was taken, and then
 * unmounts.
 */
#include "support/FullDisk.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const char* const Filler = ".filler";
}

FullDisk::FullDisk()
{
    if (!m_dir.isValid())
        return;
    // Mounting needs privileges; when the call fails, m_mounted stays false and fill() takes the
    // AtomicFile path.
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                        "size=512k,mode=0755") == 0;
}

FullDisk::~FullDisk()
{
    AtomicFile::setWriteLimitForTesting(-1);
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void FullDisk::fill()
{
    if (!m_mounted) {
        AtomicFile::setWriteLimitForTesting(0);
        return;
    }
    const int fd = ::open(QFile::encodeName(filePath(QString::fromLatin1(Filler))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    // Whole pages first, until write() fails or returns 0.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // the last page may take a few bytes more
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

QStringList FullDisk::entries() const
{
    QStringList names = QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QString::fromLatin1(Filler));
    return names;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
