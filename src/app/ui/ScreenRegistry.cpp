/*
 * Keeps one process-wide table from class name to factory. add replaces any earlier factory of the
 * same name; create calls the factory, and open shows the result modally and deletes it when exec
 * returns.
 */
#include "app/ui/ScreenRegistry.h"

#include <QDialog>
#include <QHash>
#include <memory>

namespace {
// A function-local static, so the table exists on first use by whichever code registers first.
QHash<QString, ScreenRegistry::Factory>& factories()
{
    static QHash<QString, ScreenRegistry::Factory> f;
    return f;
}
} // namespace

void ScreenRegistry::add(const QString& className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

bool ScreenRegistry::contains(const QString& className)
{
    return factories().contains(className);
}

QStringList ScreenRegistry::classNames()
{
    QStringList names = factories().keys();
    names.sort();
    return names;
}

QDialog* ScreenRegistry::create(const QString& className, QWidget* parent)
{
    const auto it = factories().constFind(className);
    return it == factories().constEnd() ? nullptr : it.value()(parent);
}

bool ScreenRegistry::open(const QString& className, QWidget* parent)
{
    std::unique_ptr<QDialog> screen(create(className, parent));
    if (!screen)
        return false;
    screen->exec();
    return true;
}
