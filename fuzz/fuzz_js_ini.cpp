// The connection settings file js.ini fed with arbitrary bytes: the settings load, whatever
// the file holds (enciphered names that do not decipher included).
#include "FuzzFile.h"
#include "base/DataFolder.h"
#include "db/ConnectionConfig.h"
#include "users/MenuCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile::ensureApplication();
    // js.ini has a fixed name: a fresh data folder per input
    static quint64 counter = 0;
    const QString folder = FuzzFile::folder() + QStringLiteral("/data%1").arg(++counter);
    DataFolder::setCurrent(folder);
    QFile f(DataFolder::filePath(QStringLiteral("js.ini")));
    if (!f.open(QIODevice::WriteOnly))
        abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    const ConnectionSettings s = ConnectionConfig::load();
    (void)s;
    (void)MenuCatalog::showHiddenItems();
    QDir(folder).removeRecursively();
    return 0;
}
