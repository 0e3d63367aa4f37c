#include "base/IniFile.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

bool IniFile::update(const QString& path, const std::function<void(QSettings&)>& change,
                     QString* error, mode_t mode)
{
    AtomicFile file(path);
    if (mode != mode_t(-1))
        file.setMode(mode);
    const QString cannot =
        QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(file.target()));
    auto fail = [&](const QString& why) {
        if (error)
            *error = why.isEmpty() ? cannot : why;
        return false;
    };
    // as QSettings itself does, a missing folder is made
    QDir().mkpath(QFileInfo(file.target()).absolutePath());
    if (!file.open())
        return fail(file.errorString());
    QFile old(file.target());
    if (old.exists() &&
        (!old.open(QIODevice::ReadOnly) || !file.write(old.readAll()) || !file.flush()))
        return fail(file.errorString());
    old.close();
    QHash<QString, QVariant> expected;
    {
        QSettings ini(file.temporaryPath(), QSettings::IniFormat);
        change(ini);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return fail(cannot);
        for (const QString& key : ini.allKeys())
            expected.insert(key, ini.value(key));
    }
    // QSettings does not notice every failed write (a full disk at the last flush): what it
    // wrote is read back before it replaces the file.
    QSettings back(file.temporaryPath(), QSettings::IniFormat);
    if (back.status() != QSettings::NoError || back.allKeys().size() != expected.size())
        return fail(cannot);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (back.value(it.key()).toString() != it.value().toString())
            return fail(cannot);
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
