#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// Enter moves the focus to the next field of a dialog; Enter in the last field (or in a field
// listed as a confirming field) presses the confirming button, or, for an editor, moves the
// focus to it past any other buttons (a navigator), so that the chain of Enter ends there.
// Enter on a focused button presses it. Multi-line editors keep their own Enter; Ctrl+Enter
// moves on from a multi-line editor. Install once per dialog:
// EnterToNextFilter::install(dialog, okButton).
class EnterToNextFilter : public QObject
{
    Q_OBJECT
public:
    enum class AtLastField
    {
        PressConfirm,
        FocusConfirm
    };
    static EnterToNextFilter* install(QWidget* dialog, QAbstractButton* confirm = nullptr,
                                      AtLastField last = AtLastField::PressConfirm);
    // Presses the focused button of `dialog`, if a button inside it has the focus and is
    // enabled; whether it did.
    static bool pressFocusedButton(QWidget* dialog);
    // Enter in this field presses the confirming button instead of moving on.
    void addConfirmingField(QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnterToNextFilter(QWidget* dialog, QAbstractButton* confirm, AtLastField last);
    QWidget* nextField(QWidget* field) const;
    bool isLastField(QWidget* field) const;

    QWidget* m_dialog;
    QPointer<QAbstractButton> m_confirm;
    AtLastField m_last;
    QList<QPointer<QWidget>> m_confirmingFields;
};
