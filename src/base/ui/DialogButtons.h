#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

// The button row under a dialog's fields: a confirming button (btnOK, "确定" unless told
// otherwise) and a cancelling button (btnCancel, "取消" unless told otherwise) on the right. Cancel
// rejects the dialog; Enter moves through the dialog's fields and ends on the confirming button.
// Neither is a default button.
struct DialogButtons
{
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
DialogButtons AddDialogButtons(QDialog* dialog, QBoxLayout* layout,
                               const QString& cancelCaption = QStringLiteral("取消"),
                               const QString& okCaption = QStringLiteral("确定"));
