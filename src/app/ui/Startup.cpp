#include "app/ui/Startup.h"

#include "app/ui/TFlashShow.h"
#include "app/ui/TFrmSetup.h"
#include "app/ui/TLogin.h"
#include "app/ui/TMain.h"
#include "base/DataFolder.h"
#include "base/Prompter.h"
#include "base/ui/PlatformTranslations.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"
#include "maintenance/ui/TDatabaselogin.h"

#include <QApplication>
#include <QFileInfo>

namespace {
// The splash stays on top of every window; while a dialog of the start-up is open it steps
// behind, so that the dialog opens in front of it with its fields uncovered.
class SplashBehindDialogs
{
public:
    explicit SplashBehindDialogs(TFlashShow* splash) : m_splash(splash)
    {
        m_splash->setStaysOnTop(false);
    }
    ~SplashBehindDialogs() { m_splash->setStaysOnTop(true); }
    SplashBehindDialogs(const SplashBehindDialogs&) = delete;
    SplashBehindDialogs& operator=(const SplashBehindDialogs&) = delete;

private:
    TFlashShow* m_splash;
};
} // namespace

Startup::Startup()
{
    login = [](TMain& main) {
        TLogin dialog(&main);
        return dialog.exec() == QDialog::Accepted;
    };
    offerSetup = [] {
        TFrmSetup dialog(DataFolder::current());
        return dialog.exec() == QDialog::Accepted;
    };
    connectionDialog = [] {
        TDatabaselogin dialog;
        dialog.exec();
    };
}

Startup::~Startup() = default;

std::unique_ptr<TMain> Startup::takeMainWindow()
{
    return std::move(m_main);
}

void Startup::connect()
{
    const ConnectionSettings settings = ConnectionConfig::load();
    if (settings.backend == Backend::Sqlite && !QFileInfo::exists(settings.sqliteFile)) {
        const SplashBehindDialogs behind(m_splash.get());
        offerSetup();
    }
    if (tryOpen())
        return;
    // from here on every step is a message or a dialog
    const SplashBehindDialogs behind(m_splash.get());
    ShowMessageBox(QStringLiteral("数据库连接信息已经失效，无法连接指定数据库，请重新设定连接信息"),
                   QString(), PromptIcon::None, PromptButton::Ok);
    if (settings.backend != Backend::Postgres)
        return;
    // A server that cannot be reached must not lock the office out: the settings can be
    // corrected here (or the folder switched back to its own file with "quenloctl use sqlite").
    if (ShowMessageBox(QStringLiteral("是否现在设置数据库连接？"), QStringLiteral("提示信息"),
                       PromptIcon::Question,
                       PromptButton::Yes | PromptButton::No) != PromptButton::Yes)
        return;
    connectionDialog();
    if (!tryOpen())
        ShowMessageBox(
            QStringLiteral("数据库连接信息已经失效，无法连接指定数据库，请重新设定连接信息"),
            QString(), PromptIcon::None, PromptButton::Ok);
}

bool Startup::tryOpen()
{
    const int version =
        Database::open(ConnectionConfig::load()) ? Database::schemaVersion() : 0;
    if (version > 0) {
        if (version < Schema::Version) {
            // made by an earlier version: what this one keeps besides the rows is added once
            m_splash->ShowProgress(QStringLiteral("正在升级数据库..."), 0);
            m_splash->repaint();
            try {
                Database::upgradeSchema();
            } catch (const DatabaseError& e) {
                ShowErrorBox(QStringLiteral("数据库升级失败，数据未作改动：") + e.text(),
                             QStringLiteral("错误信息"));
                Database::close();
                return false;
            }
        }
        m_splash->ShowProgress(QStringLiteral("数据库连接成功"), 250);
        m_splash->repaint();
        return true;
    }
    Database::close();
    return false;
}

bool Startup::run()
{
    // The platform's own dialogs (print preview, file and folder choice) in Chinese too.
    static const bool translated = LoadPlatformTranslations();
    Q_UNUSED(translated);
    m_splash = std::make_unique<TFlashShow>();
    m_splash->show();
    m_splash->repaint();
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Quenlo"));
    m_splash->ShowProgress(QStringLiteral("正在连接数据库..."), 250);
    m_splash->ShowProgress(QStringLiteral("正在连接数据库..."), 250);
    connect();
    m_main = std::make_unique<TMain>();
    m_splash->ShowProgress(QStringLiteral("正在系统登录..."), 0);
    {
        const SplashBehindDialogs behind(m_splash.get());
        if (!login(*m_main))
            return false;
    }
    m_splash->ShowProgress(QStringLiteral("正在初始化系统环境信息..."), 250);
    m_splash->ShowProgress(QStringLiteral("系统初始化完毕,开始运行系统..."), 150);
    m_splash->repaint();
    m_splash->fadeOut();
    m_splash->close();
    m_main->showOrganization();
    m_main->show();
    m_main->repaint();
    return true;
}
