#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

ModalWaiter::ModalWaiter(std::function<bool(QWidget*)> handle, int deadlineMs)
    : m_handle(std::move(handle)), m_deadline(deadlineMs)
{
    m_clock.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalWaiter::poll);
    m_timer.start();
}

void ModalWaiter::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (m_expired) {
        // Close whatever shows so that exec() returns.
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else if (modal)
            modal->close();
        return;
    }
    if (modal && !m_handled) {
        const QString name = modal->objectName();
        // The handler may open further dialogs; stop polling while it runs.
        m_timer.stop();
        if (m_handle(modal)) {
            m_handled = true;
            m_name = name;
            // A check that failed inside the handler left its dialog open: close whatever
            // shows from now on so that exec() returns and the failure is reported, not a hang.
            if (QTest::currentTestFailed()) {
                m_expired = true;
                m_timer.start();
                poll();
            }
            return;
        }
        m_timer.start();
    }
    if (!m_handled && m_clock.elapsed() > m_deadline) {
        m_expired = true;
        const QByteArray what = modal ? "the modal dialog \"" + modal->objectName().toUtf8() +
                                            "\" is not the one expected"
                                      : QByteArray("no modal dialog showed");
        QTest::qFail(QByteArray(what + " within the deadline").constData(), __FILE__, __LINE__);
        poll();
    }
}
