#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder on a tiny file system of its own (tmpfs) that a test fills up, to see what a
// write does on a full disk. Where mounting is not permitted the folder is an ordinary one and
// "full" is an injected failure of every write of AtomicFile, so the behaviour is still tested.
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Takes every byte left; from now on writes fail with "no space left on device".
    void fill();
    // The names in the folder apart from the filler: what a failed write left behind.
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// The bytes of a file, empty when it cannot be read.
QByteArray FileBytes(const QString& path);
