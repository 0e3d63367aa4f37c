#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <sys/types.h>

// Writes a file whole or not at all. The content goes to a temporary file in the target's
// folder (so that the final rename stays on one file system); every write is checked, the
// file is flushed and synced to disk, and only then renamed over the target. On any failure
// the temporary file is removed and a file already under the target name is left as it was.
//
//   AtomicFile f(path);
//   if (!f.open() || !f.write(bytes) || !f.commit()) show(f.errorString());
//
// A library that writes a file by name (a spreadsheet writer, SQLite) writes to
// temporaryPath() instead of device(); commit() then syncs and renames that file.
class AtomicFile
{
public:
    enum class Replace
    {
        Existing, // the usual case: the new file replaces an older one
        Never,    // refuse when the target exists, also when it appeared during the writing
        // Replaces a regular file only: a symbolic link is neither followed nor replaced, and
        // a folder, device or pipe under the name is refused, also one that appeared during
        // the writing (a file the operator names for an export or a print).
        RegularFile,
    };

    explicit AtomicFile(const QString& target, Replace replace = Replace::Existing);
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Mode bits of the finished file. Without it, a replaced file keeps its own mode and a new
    // one gets what the process's file creation mask allows.
    void setMode(mode_t mode);

    // Creates the temporary file beside the target. False (with errorString()) when it cannot.
    bool open();
    // Buffered by the file itself; every write to the disk is checked, and one that fails (or
    // falls short) fails the next write and commit().
    QIODevice* device();
    bool write(const QByteArray& data);
    // Writes out what is buffered, for a reader of temporaryPath(); false when that failed.
    bool flush();
    // The temporary file's path, for writers that open the file by name.
    QString temporaryPath() const;

    // Syncs, sets the mode, renames. False when anything failed along the way (the target is
    // then untouched and the temporary file gone).
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void cancel();

    QString errorString() const;
    QString target() const { return m_target; }

    // Writes `data` to `target` in one go; false with a reason in `error`.
    static bool writeWhole(const QString& target, const QByteArray& data, QString* error,
                           mode_t mode = mode_t(-1));

    // Why `path` is not a file that may be replaced as a regular file (it is a symbolic link,
    // a folder, a device or a pipe); empty when it is one or does not exist.
    static QString notRegularFile(const QString& path);

    // Tests on a machine where no small file system can be mounted: every file written from
    // now on fails with "no space left" once it would grow past `bytes` (negative: no limit).
    static void setWriteLimitForTesting(qint64 bytes);

private:
    class Device;
    bool fail(const QString& why);
    bool failErrno(const QString& what, int error);

    QString m_target;
    Replace m_replace;
    mode_t m_mode = mode_t(-1);
    QString m_temp;
    std::unique_ptr<Device> m_device;
    QString m_error;
    bool m_committed = false;
};
