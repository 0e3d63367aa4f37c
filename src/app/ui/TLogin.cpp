/*
 * Login dialog that takes a digits-only user number and a password and asks LoginService whether
 * they are accepted. After an accepted login it runs the user checks against the main window,
 * updates that window's status bar and closes. Each time the dialog is shown, it clears the
 * operator context and focuses the user field. A failed attempt keeps the dialog open, and the
 * outcome from LoginService decides which fields are cleared and where focus goes.
 */
#include "app/ui/TLogin.h"

#include "app/LoginService.h"
#include "app/ui/TMain.h"
#include "base/OperatorContext.h"
#include "base/ui/CharacterFilter.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// The window has a fixed size, stays on top and shows only a title and a close button in its title
// bar.
TLogin::TLogin(TMain* main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                          Qt::WindowCloseButtonHint),
      m_main(main)
{
    setObjectName(QStringLiteral("TLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    auto* title = new QLabel(QStringLiteral("用户登陆"), this);
    title->setObjectName(QStringLiteral("LblTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    title->setAlignment(Qt::AlignCenter);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("EdtUser"));
    LimitInput(m_user, 10);
    CharacterFilter::install(m_user, CharacterFilter::Digits);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EdtPwd"));
    LimitInput(m_password, 20);
    m_password->setEchoMode(QLineEdit::Password);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    // Auto-default is off for both buttons, so Enter does not click a default button. Enter is
    // left to the EnterToNextFilter installed below.
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("用户编号："), this), 1, 0);
    grid->addWidget(m_user, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("用户密码："), this), 2, 0);
    grid->addWidget(m_password, 2, 1, 1, 2);
    grid->addWidget(m_ok, 3, 1);
    grid->addWidget(m_cancel, 3, 2);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    EnterToNextFilter::install(this, m_ok);

    connect(m_ok, &QPushButton::clicked, this, &TLogin::login);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The size is fixed to the layout's preferred size before centring, so rect() already has the
    // final dimensions when the centre is computed.
    setFixedSize(sizeHint());
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TLogin::showEvent(QShowEvent* event)
{
    // This runs on every show, so a re-login started from the main menu begins without the
    // previous operator's context.
    OperatorContext::current().clearForLogin();
    m_user->setFocus();
    QDialog::showEvent(event);
}

void TLogin::login()
{
    // The outcome carries both the verdict and, for a rejection, what to do with each field and
    // with focus.
    auto outcome = LoginService::attempt(m_user->text(), m_password->text());
    if (outcome.accepted) {
        // A DatabaseError raised by the checks or the status update replaces the accepted outcome
        // with LoginService::failed(). The dialog then stays open and reports it like a rejected
        // login.
        try {
            for (const ServiceOutcome& note : LoginService::CheckUser(*m_main))
                ShowOutcome(note);
            m_main->showOperatorStatus();
            // loggedIn() is reached only after every note has been shown and the status bar
            // updated; an exception before this point skips it.
            LoginService::loggedIn();
            accept();
            return;
        } catch (const DatabaseError&) {
            outcome = LoginService::failed();
        }
    }
    ShowOutcome(outcome.message);
    if (outcome.clearUser)
        m_user->clear();
    if (outcome.clearPassword)
        m_password->clear();
    if (outcome.focusUser)
        m_user->setFocus();
}
