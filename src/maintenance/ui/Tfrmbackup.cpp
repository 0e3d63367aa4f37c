/*
 * Edits the backup folder and makes backups through BackupService. The folder box is disabled, so
 * its text comes only from the stored folder read when the dialog opens or from the folder
 * chooser. storeFolder saves the shown folder and backUp writes a backup into it, both showing the
 * service's outcome.
 */
#include "maintenance/ui/Tfrmbackup.h"

#include "base/Prompter.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "maintenance/BackupService.h"
#include "maintenance/ui/Tfrmselpath.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmbackup::Tfrmbackup(QWidget* parent) : QDialog(parent), m_folder(new QLineEdit(this))
{
    setObjectName(QStringLiteral("Tfrmbackup"));
    setWindowTitle(QStringLiteral("备份数据库"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("备份路径："), this));
    m_folder->setObjectName(QStringLiteral("edPath"));
    m_folder->setEnabled(false);
    m_folder->setMinimumWidth(300);
    row->addWidget(m_folder, 1);
    auto* chooseButton = new QPushButton(QStringLiteral("..."), this);
    chooseButton->setObjectName(QStringLiteral("btnChoose"));
    chooseButton->setFixedWidth(32);
    row->addWidget(chooseButton);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* store = new QPushButton(QStringLiteral("确定备份路径"), this);
    store->setObjectName(QStringLiteral("btnStore"));
    auto* backup = new QPushButton(QStringLiteral("备份"), this);
    backup->setObjectName(QStringLiteral("btnBackup"));
    for (QPushButton* b : {chooseButton, store, backup})
        b->setAutoDefault(false);
    buttons->addWidget(store);
    buttons->addWidget(backup);
    layout->addLayout(buttons);
    connect(chooseButton, &QPushButton::clicked, this, &Tfrmbackup::choose);
    connect(store, &QPushButton::clicked, this, &Tfrmbackup::storeFolder);
    connect(backup, &QPushButton::clicked, this, &Tfrmbackup::backUp);
    // A read failure is shown, but the dialog still opens with an empty folder.
    try {
        m_folder->setText(BackupService::storedFolder());
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
    setFixedSize(sizeHint());
}

QString Tfrmbackup::folder() const
{
    return m_folder->text();
}

void Tfrmbackup::choose()
{
    // The chooser opens on the folder shown; cancelling it leaves the box unchanged.
    Tfrmselpath dialog(this, m_folder->text());
    if (dialog.exec() == QDialog::Accepted)
        m_folder->setText(dialog.selectedPath());
}

void Tfrmbackup::storeFolder()
{
    // The text is passed exactly as shown, and whatever the service returns is displayed.
    ShowOutcome(BackupService::storeFolder(m_folder->text()));
}

void Tfrmbackup::backUp()
{
    // the folder shown is used, stored or not
    ShowOutcome(BackupService::backUp(m_folder->text()).outcome);
}
