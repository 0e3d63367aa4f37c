/*
 * Implements AtomicFile. open() creates a uniquely named hidden temporary file beside the target
 * with mkostemp. Writes pass through a private QIODevice that buffers up to 64 KiB and checks
 * every write(2). commit() flushes, fsyncs and closes the file, reopens and fsyncs it by name,
 * sets its mode and then moves it onto the target in the way the Replace policy chooses. Every
 * failure path goes through fail(), which keeps the first message and deletes the temporary file.
 * A process-wide byte limit lets tests act out a full disk.
 */
#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Negative means no limit. It is set only by setWriteLimitForTesting and applies to every
// AtomicFile in the process.
qint64 g_writeLimit = -1;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// What the process's file creation mask allows a new file.
mode_t newFileMode()
{
    // The umask can be read only by setting it, so it is set to 0 and restored at once. For
    // example, a mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Syncs a folder so that a rename in it survives a crash. Some file systems cannot sync a
// folder; that is not a failure of the file.
void syncFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail for anything but a folder. A folder that cannot be opened is
    // skipped, and the fsync result is not checked.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

// Writes to the temporary file through a buffer of its own, every write(2) checked; the first
// failure sticks.
class AtomicFile::Device : public QIODevice
{
public:
    explicit Device(int fd) : m_fd(fd) { m_buffer.reserve(BufferSize); }
    ~Device() override { closeFd(); }

    int fd() const { return m_fd; }
    int failure() const { return m_failure; }
    bool isSequential() const override { return true; }

    // Writes out what is buffered; false (with failure()) when that failed.
    bool flushBuffer()
    {
        // A recorded failure or a closed descriptor fails every later flush without touching the
        // file.
        if (m_failure || m_fd < 0)
            return false;
        const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
        // The buffer is emptied even when writing failed, but m_failure keeps the error for later
        // calls.
        m_buffer.clear();
        return ok;
    }

    // Closes the descriptor; false (with failure()) when closing reported an error.
    bool closeFd()
    {
        if (m_fd < 0)
            return true;
        const int r = ::close(m_fd);
        const int error = errno;
        m_fd = -1;
        // EINTR from close counts as success, since the descriptor is released either way. Only
        // the first failure is recorded.
        if (r != 0 && error != EINTR && !m_failure)
            m_failure = error;
        return r == 0 || error == EINTR;
    }

protected:
    // The device is write-only, so every read fails.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_failure || m_fd < 0)
            return -1;
        // Small writes collect in the buffer. For example, with 60 KiB buffered, an 8 KiB write
        // would pass 64 KiB, so the 60 KiB are written out and the 8 KiB go straight to the file.
        if (m_buffer.size() + len <= BufferSize) {
            m_buffer.append(data, len);
            return len;
        }
        if (!flushBuffer() || !writeOut(data, len))
            return -1;
        return len;
    }

private:
    static constexpr qint64 BufferSize = 64 * 1024;

    bool writeOut(const char* data, qint64 len)
    {
        // The test limit counts bytes already on disk plus this chunk. For example, with a limit
        // of 100 and 80 bytes written, a 30-byte chunk fails with ENOSPC before any of it is
        // written.
        if (g_writeLimit >= 0 && m_written + len > g_writeLimit) {
            m_failure = ENOSPC;
            return false;
        }
        qint64 done = 0;
        // write may accept only part of the chunk. The loop carries on from where it stopped and
        // retries after EINTR.
        while (done < len) {
            const ssize_t n = ::write(m_fd, data + done, size_t(len - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_failure = errno;
                return false;
            }
            // A write that accepts nothing is taken as a full disk, so the loop cannot spin
            // forever.
            if (n == 0) {
                m_failure = ENOSPC;
                return false;
            }
            done += n;
        }
        m_written += done;
        return true;
    }

    int m_fd;
    int m_failure = 0;
    qint64 m_written = 0;
    QByteArray m_buffer;
};

AtomicFile::AtomicFile(const QString& target, Replace replace) : m_replace(replace)
{
    // a link is followed, so that the file it points at is replaced rather than the link
    // (a regular file only: the link is refused)
    const QFileInfo info(target);
    // For Existing and Never, an existing link is resolved, so the temporary file and the rename
    // land in the real file's folder. A dangling link, or any name under RegularFile, keeps the
    // absolute path of the name itself.
    m_target = replace != Replace::RegularFile && info.isSymLink() && info.exists()
                   ? info.canonicalFilePath()
                   : info.absoluteFilePath();
}

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        cancel();
}

void AtomicFile::setMode(mode_t mode)
{
    // Only the permission, setuid, setgid and sticky bits are kept; any file-type bits are
    // dropped.
    m_mode = mode & 07777;
}

bool AtomicFile::fail(const QString& why)
{
    // Only the first reason is kept, so a later step cannot hide the cause. Every failure also
    // removes the temporary file.
    if (m_error.isEmpty())
        m_error = why;
    cancel();
    return false;
}

bool AtomicFile::failErrno(const QString& what, int error)
{
    // The message reads as the action, the target in native separators, and the system's text for
    // the error code.
    return fail(QStringLiteral("%1：%2（%3）").arg(what, shown(m_target), errnoText(error)));
}

bool AtomicFile::open()
{
    m_error.clear();
    const QFileInfo info(m_target);
    if (!info.absoluteDir().exists())
        return fail(QStringLiteral("目录不存在：%1").arg(shown(info.absolutePath())));
    // Never and RegularFile are checked here and again at commit, because the name can change
    // while the file is being written.
    if (m_replace == Replace::Never && info.exists())
        return fail(QStringLiteral("文件已经存在，不会覆盖：%1").arg(shown(m_target)));
    if (m_replace == Replace::RegularFile)
        if (const QString why = notRegularFile(m_target); !why.isEmpty())
            return fail(why);
    // The temporary name is the target's name with a leading dot and six X's, which mkostemp
    // replaces in place. For example, report.xls becomes something like .report.xls.k3Fq9Z in the
    // same folder.
    QByteArray pattern = QFile::encodeName(info.absoluteDir().filePath(
        QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failErrno(QStringLiteral("无法在目录中建立文件"), errno);
    // mkostemp has rewritten pattern to the name it actually created.
    m_temp = QFile::decodeName(pattern);
    m_device = std::make_unique<Device>(fd);
    // Unbuffered keeps QIODevice from adding a second buffer on top of the device's own buffer.
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

QIODevice* AtomicFile::device()
{
    return m_device.get();
}

bool AtomicFile::write(const QByteArray& data)
{
    if (!m_device)
        return fail(QStringLiteral("文件未打开：%1").arg(shown(m_target)));
    // A short write counts as a failure. The device's recorded error is reported, or EIO when it
    // recorded none.
    if (m_device->write(data) != data.size())
        return failErrno(QStringLiteral("无法写入文件"),
                         m_device->failure() ? m_device->failure() : EIO);
    return true;
}

bool AtomicFile::flush()
{
    if (!m_device)
        return fail(QStringLiteral("文件未打开：%1").arg(shown(m_target)));
    if (!m_device->flushBuffer())
        return failErrno(QStringLiteral("无法写入文件"),
                         m_device->failure() ? m_device->failure() : EIO);
    return true;
}

QString AtomicFile::temporaryPath() const
{
    return m_temp;
}

bool AtomicFile::commit()
{
    // A second commit after a successful one does nothing and succeeds.
    if (m_committed)
        return true;
    // There is no device when open() was never called or when an earlier failure already
    // cancelled. The earlier reason is kept when there is one.
    if (!m_device)
        return fail(m_error.isEmpty() ? QStringLiteral("文件未打开：%1").arg(shown(m_target))
                                      : m_error);
    const QByteArray temp = QFile::encodeName(m_temp);
    const QByteArray target = QFile::encodeName(m_target);
    const QString writeFailed = QStringLiteral("无法写入文件");
    if (!m_device->flushBuffer())
        return failErrno(writeFailed, m_device->failure() ? m_device->failure() : EIO);
    // Synced through a descriptor of its own: a writer that went by the name may have
    // written through another one.
    if (::fsync(m_device->fd()) != 0)
        return failErrno(writeFailed, errno);
    if (!m_device->closeFd())
        return failErrno(writeFailed, m_device->failure());
    {
        // The size read through this descriptor includes data written by name, so the test limit
        // applies to it as well.
        const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failErrno(writeFailed, errno);
        struct stat st
        {
        };
        const bool synced = ::fstat(fd, &st) == 0 && ::fsync(fd) == 0;
        const int error = errno;
        ::close(fd);
        if (!synced)
            return failErrno(writeFailed, error);
        if (g_writeLimit >= 0 && st.st_size > g_writeLimit)
            return failErrno(writeFailed, ENOSPC);
    }
    // With no mode set, an existing target's permission bits are copied (0600 stays 0600). A new
    // file gets 0666 minus the umask.
    mode_t mode = m_mode;
    if (mode == mode_t(-1)) {
        struct stat st
        {
        };
        mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    }
    // The mode is set before the move, so the file never appears under the target name with the
    // wrong permissions.
    if (::chmod(temp.constData(), mode) != 0)
        return failErrno(writeFailed, errno);

    // This is the last check before the move, catching a link, folder, device or pipe that
    // appeared during the writing.
    if (m_replace == Replace::RegularFile)
        if (const QString why = notRegularFile(m_target); !why.isEmpty())
            return fail(why);
    if (m_replace != Replace::Never) {
        // rename replaces the target in one step, so a reader finds either the old file or the new
        // one.
        if (::rename(temp.constData(), target.constData()) != 0)
            return failErrno(writeFailed, errno);
    } else {
        // a link fails when the name was taken meanwhile, where a rename would replace it
        // (a file system without hard links may still rename without replacing)
        bool linked = ::link(temp.constData(), target.constData()) == 0;
        int error = errno;
        if (!linked && error != EEXIST) {
            linked = ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(),
                                 RENAME_NOREPLACE) == 0;
            error = linked ? 0 : errno;
        }
        // EEXIST from the link or from renameat2 means the name was taken; it is reported as a
        // refusal to overwrite.
        if (!linked) {
            if (error == EEXIST)
                return fail(QStringLiteral("文件已经存在，不会覆盖：%1").arg(shown(m_target)));
            return failErrno(writeFailed, error);
        }
        ::unlink(temp.constData());
    }
    // The file is marked committed before the folder sync, so the destructor will not cancel. The
    // descriptor is already closed, so resetting the device only frees it.
    m_committed = true;
    m_device.reset();
    m_temp.clear();
    syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void AtomicFile::cancel()
{
    // The device's destructor closes any descriptor still open. m_temp is cleared afterwards, so a
    // second call removes nothing.
    m_device.reset();
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

QString AtomicFile::errorString() const
{
    return m_error;
}

bool AtomicFile::writeWhole(const QString& target, const QByteArray& data, QString* error,
                            mode_t mode)
{
    // The default Replace::Existing is used, so an existing target is replaced.
    AtomicFile f(target);
    if (mode != mode_t(-1))
        f.setMode(mode);
    // The chain stops at the first failing step, and that step has already removed the temporary
    // file.
    if (f.open() && f.write(data) && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

QString AtomicFile::notRegularFile(const QString& path)
{
    struct stat st
    {
    };
    // lstat: a link is looked at, not the file it points at
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("这是一个符号链接，不会写入：%1").arg(shown(path));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("这是一个文件夹，不是文件：%1").arg(shown(path));
    return QStringLiteral("这不是普通文件（设备或管道），不会写入：%1").arg(shown(path));
}

void AtomicFile::setWriteLimitForTesting(qint64 bytes)
{
    // The limit is process-wide and affects AtomicFile objects already open as well as later ones.
    g_writeLimit = bytes;
}
