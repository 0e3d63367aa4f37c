/*
 * Appends a right-aligned row with the confirming and cancelling buttons to the layout and wires
 * Cancel to reject. The confirming button gets no click connection here.
 */
#include "base/ui/DialogButtons.h"

#include "base/ui/EnterToNextFilter.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

DialogButtons AddDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& cancelCaption,
                               const QString& okCaption, EnterToNextFilter::AtLastField last)
{
    DialogButtons b;
    b.ok = new QPushButton(okCaption, dialog);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setAutoDefault(false);
    b.cancel = new QPushButton(cancelCaption, dialog);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    b.cancel->setAutoDefault(false);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    // Installed after the buttons exist, because the filter watches only the children present at
    // install time; fields added later get no Enter handling.
    EnterToNextFilter::install(dialog, b.ok, last);
    return b;
}
