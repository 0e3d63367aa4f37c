#pragma once

#include "base/ui/EnterToNextFilter.h"

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// The button row under a dialog's fields: a confirming button (btnOK, "确定" unless told
// otherwise) and a cancelling button (btnCancel, "取消" unless told otherwise) on the right. Cancel
// rejects the dialog; Enter moves through the dialog's fields and, in the last one, presses the
// confirming button or (FocusConfirm) moves the focus to it. Neither is a default button.
struct DialogButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
DialogButtons AddDialogButtons(
    QDialog* dialog, QBoxLayout* layout, const QString& cancelCaption = QStringLiteral("取消"),
    const QString& okCaption = QStringLiteral("确定"),
    EnterToNextFilter::AtLastField last = EnterToNextFilter::AtLastField::PressConfirm);
