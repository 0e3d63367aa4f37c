#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Drives a modal dialog from a test. Create it, then run what opens the dialog with exec():
// the first modal widget of type T that shows gets the handler (which fills, clicks, accepts or
// rejects it). When none shows within the deadline the test fails, and every modal widget shown
// from then on is rejected, so that exec() returns and the run never hangs. Destroying the waiter
// stops it; handled() tells whether a dialog came.
class ModalWaiter : public QObject
{
public:
    static constexpr int DefaultDeadlineMs = 5000;

    ModalWaiter(std::function<bool(QWidget*)> handle, int deadlineMs);
    bool handled() const { return m_handled; }
    // The object name of the dialog handled.
    QString dialogName() const { return m_name; }

private:
    void poll();

    std::function<bool(QWidget*)> m_handle;
    int m_deadline;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_handled = false;
    bool m_expired = false;
    QString m_name;
};

template <typename T = QWidget> class ModalDialog : public ModalWaiter
{
public:
    explicit ModalDialog(std::function<void(T*)> act, int deadlineMs = DefaultDeadlineMs)
        : ModalWaiter(
              [act](QWidget* w) {
                  T* d = qobject_cast<T*>(w);
                  if (!d)
                      return false;
                  act(d);
                  return true;
              },
              deadlineMs)
    {
    }
};
