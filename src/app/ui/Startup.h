#pragma once

#include <functional>
#include <memory>

class TFlashShow;
class TMain;

// The start-up sequence: splash, connection (offering set-up for a folder without a database,
// and the connection settings when the server cannot be reached), main window, login, fade,
// main window shown. The dialogs can be replaced so that a test drives them.
class Startup
{
public:
    Startup();
    ~Startup();

    // Runs the dialogs; true when the program goes on to the event loop.
    std::function<bool(TMain&)> login;
    std::function<bool()> offerSetup;
    // Shows the connection settings dialog (offered when the server cannot be reached).
    std::function<void()> connectionDialog;

    bool run();

    TFlashShow* splash() const { return m_splash.get(); }
    TMain* mainWindow() const { return m_main.get(); }
    std::unique_ptr<TMain> takeMainWindow();

private:
    void connect();
    bool tryOpen();

    std::unique_ptr<TFlashShow> m_splash;
    std::unique_ptr<TMain> m_main;
};
