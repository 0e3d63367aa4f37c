#pragma once

#include "base/ServiceOutcome.h"

#include <QList>
#include <QString>
#include <QStringList>

// The menu as the permissions see it: enable everything, then disable or enable one item by
// component name (false when the menu has no such item).
class MenuHost
{
public:
    virtual ~MenuHost() = default;
    virtual void enableAllItems() = 0;
    virtual bool setItemEnabled(const QString& name, bool enabled) = 0;
};

// The login and the menu rights. The service never prompts: it returns the messages and the
// screen shows them, in order.
namespace LoginService {
// The number box takes at most this many digits.
constexpr int NumberWidth = 10;

// What the login dialog does after an attempt.
struct Outcome
{
    bool accepted = false;
    ServiceOutcome message; // shown first, when it has a text
    bool clearUser = false;
    bool clearPassword = false;
    bool focusUser = false;
};

// Checks the typed number and password, filling the operator context from yh, gdxtcs and
// ndxtcs, with the message and log line of a refusal. On acceptance the caller applies the
// permissions (CheckUser), writes the status bar and calls loggedIn().
Outcome attempt(const QString& userText, const QString& passwordText);
// Logs "<name>登陆系统".
void loggedIn();
// A database failure after the password was accepted (a failed login); logs it.
Outcome failed();

// Applies the grants of the logged-in operator to the menu and returns the notes to show
// (no rights at all, or a menu that does not match the function list); database failures
// throw.
QList<ServiceOutcome> CheckUser(MenuHost& menu);

// The menu items (component names) the logged-in operator may not use: the functions of gn not
// granted to him, except the ones the built-in administrator always keeps. An item that gn
// does not list is not among them.
QStringList deniedItems();

// The two questions the screen asks, in this order, before RebuildMenu(); each must be
// answered OK.
QList<ServiceOutcome> menuInitialisationQuestions();
// Rebuilds the menu function list in one transaction and logs it; the outcome carries the
// message (done: log in again; failed: nothing changed and the program ends).
ServiceOutcome RebuildMenu();
} // namespace LoginService
