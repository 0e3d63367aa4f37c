/*
 * Reads and writes Menu/ShowHidden in js.ini of the current data folder. Reads go straight through
 * QSettings, while a write is first checked against the logged-in operator and then replaces the
 * file whole through IniFile.
 */
#include "base/MenuSettings.h"

#include "base/DataFolder.h"
#include "base/IniFile.h"
#include "base/OperatorContext.h"

#include <QSettings>

namespace {
const QString Key = QStringLiteral("Menu/ShowHidden");

QString iniPath()
{
    return DataFolder::filePath(QStringLiteral("js.ini"));
}
} // namespace

bool MenuSettings::showHidden()
{
    const QSettings ini(iniPath(), QSettings::IniFormat);
    // Only the exact text 1 after trimming counts, so a missing key or the text true reads as
    // hidden.
    return ini.value(Key).toString().trimmed() == QLatin1String("1");
}

ServiceOutcome MenuSettings::setShowHidden(bool shown)
{
    if (OperatorContext::current().operatorId != 1)
        return ServiceOutcome::refused(QStringLiteral("只有系统管理员才能更改隐藏菜单的显示"));
    QString error;
    if (!IniFile::update(
            iniPath(),
            [shown](QSettings& ini) {
                ini.setValue(Key, shown ? QStringLiteral("1") : QStringLiteral("0"));
            },
            &error))
        return ServiceOutcome::failed(QStringLiteral("保存设置失败：") + error,
                                      QStringLiteral("错误信息"), PromptIcon::Error);
    return ServiceOutcome::done();
}
