// The stored grid layouts fed with arbitrary bytes: as a section of a settings file, as the
// per-user store and as one per-user value; whatever they hold is merged with a designed grid.
#include "FuzzFile.h"
#include "grid/LayoutStore.h"

namespace {
QList<ColumnLayout> designed()
{
    QList<ColumnLayout> columns;
    for (const char* field : {"dwbm", "dwmc", "rs", "je"}) {
        ColumnLayout c;
        c.field = QString::fromLatin1(field);
        c.title = c.field;
        columns << c;
    }
    return columns;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile::ensureApplication();
    static const QList<ColumnLayout> grid = designed();
    const QString path = FuzzFile::write(data, size, QStringLiteral("ini"));
    if (const auto stored = LayoutStore::readSection(path, QStringLiteral("yhgl")))
        (void)LayoutStore::merge(grid, *stored);
    LayoutStore::setUserStoreFile(path);
    if (const auto stored = LayoutStore::readUser(QStringLiteral("yhgl")))
        (void)LayoutStore::merge(grid, *stored);
    LayoutStore::setUserStoreFile(QString());
    const ColumnLayout one = LayoutStore::decodeUserValue(
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)LayoutStore::merge(grid, {one});
    QFile::remove(path);
    return 0;
}
