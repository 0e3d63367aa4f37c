#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

// The readers take file names: each input is written to a fresh file of a private folder.
// A fresh name per input keeps QSettings' cache of parsed files from answering with an older
// input of the same size and time.
namespace FuzzFile {
// never destroyed, so that the exit handler that removes the folder can still name it
inline QString* folderName = nullptr;

inline QString folder()
{
    if (!folderName) {
        folderName =
            new QString(QDir::tempPath() + QStringLiteral("/quenlo-fuzz-%1").arg(getpid()));
        QDir().mkpath(*folderName);
        std::atexit([] { QDir(*folderName).removeRecursively(); });
    }
    return *folderName;
}

inline QString write(const uint8_t* data, size_t size, const QString& suffix)
{
    static quint64 counter = 0;
    const QString path = folder() + QStringLiteral("/in%1.%2").arg(++counter).arg(suffix);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    return path;
}

// Qt's text codecs and file engines want an application object.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}
} // namespace FuzzFile
