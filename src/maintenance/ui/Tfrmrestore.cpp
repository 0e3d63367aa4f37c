/*
 * Restores the database from a backup file through RestoreService. choose starts in the stored
 * backup folder with a file filter that fits the current backend. restore asks for confirmation,
 * disables the buttons, moves the progress bar as the service reports each step and then either
 * shows the restored year and voucher count or resets the bar. A path can also be typed into the
 * file box.
 */
#include "maintenance/ui/Tfrmrestore.h"

#include "base/Prompter.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "maintenance/BackupService.h"
#include "maintenance/RestoreService.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmrestore::Tfrmrestore(QWidget* parent)
    : QDialog(parent), m_file(new QLineEdit(this)), m_progress(new QProgressBar(this)),
      m_result(new QLabel(this)), m_choose(new QPushButton(QStringLiteral("..."), this)),
      m_restore(new QPushButton(QStringLiteral("恢复"), this)),
      m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("Tfrmrestore"));
    setWindowTitle(QStringLiteral("恢复数据库"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("备份文件："), this));
    m_file->setObjectName(QStringLiteral("edFile"));
    // the path may be typed or chosen with "..."; Enter in the box restores
    m_file->setMinimumWidth(300);
    row->addWidget(m_file, 1);
    m_choose->setObjectName(QStringLiteral("btnChoose"));
    m_choose->setFixedWidth(32);
    row->addWidget(m_choose);
    layout->addLayout(row);
    auto* notice = new QLabel(
        QStringLiteral("注意事项：恢复前当前数据先备份到备份路径，恢复时其他程序不能使用数据库。"),
        this);
    notice->setObjectName(QStringLiteral("lblNotice"));
    notice->setWordWrap(true);
    layout->addWidget(notice);
    m_progress->setObjectName(QStringLiteral("pbRestore"));
    m_progress->setRange(0, 4);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_result->setObjectName(QStringLiteral("lblResult"));
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_restore->setObjectName(QStringLiteral("btnRestore"));
    m_close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {m_choose, m_restore, m_close})
        b->setAutoDefault(false);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_choose, &QPushButton::clicked, this, &Tfrmrestore::choose);
    connect(m_restore, &QPushButton::clicked, this, &Tfrmrestore::restore);
    connect(m_file, &QLineEdit::returnPressed, this, &Tfrmrestore::restore);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(460, sizeHint().height());
}

QString Tfrmrestore::file() const
{
    return m_file->text();
}

QString Tfrmrestore::result() const
{
    return m_result->text();
}

void Tfrmrestore::choose()
{
    // the backups are looked for where they are written
    QString folder;
    try {
        // When the stored folder cannot be read the file dialog is not opened at all.
        folder = BackupService::storedFolder();
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        return;
    }
    // PostgreSQL backups are .sql files and local ones .db, so the first filter shows only files
    // of the running backend; the second lets any file be picked.
    const QString filter = Database::backend() == Backend::Postgres
                               ? QStringLiteral("服务器数据库备份 (*.sql);;所有文件 (*)")
                               : QStringLiteral("数据库备份 (*.db);;所有文件 (*)");
    const auto chosen =
        Prompter::instance().openFileName(QStringLiteral("选择备份文件"), folder, filter);
    // A cancelled dialog changes nothing; the path is shown with the platform's separators.
    if (chosen)
        m_file->setText(QDir::toNativeSeparators(*chosen));
}

void Tfrmrestore::restore()
{
    // Spaces around a typed path are dropped before the check and the restore.
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        ShowInfo(QStringLiteral("备份文件尚未选择"));
        return;
    }
    if (ShowMessageBox(QStringLiteral("确认用备份文件%1恢复数据库吗？当前数据将先备份，"
                                      "然后全部换成备份文件中的数据，请确认!")
                           .arg(file),
                       QStringLiteral("提示信息"), PromptIcon::Question,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    m_result->clear();
    m_progress->setValue(0);
    // All three buttons, Close included, stay disabled until the restore returns, so neither a
    // second restore nor closing can be started through them.
    for (QPushButton* b : {m_choose, m_restore, m_close})
        b->setEnabled(false);
    const RestoreService::Result r =
        RestoreService::restore(QDir::fromNativeSeparators(file), [this](RestoreService::Step s) {
            // Step value 0 shows 1 on the bar, value 3 shows 4.
            m_progress->setValue(int(s) + 1);
            // let the window redraw; the operator's input waits until the restore is over
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    for (QPushButton* b : {m_choose, m_restore, m_close})
        b->setEnabled(true);
    // On failure the bar returns to 0 so a partly done restore does not look finished; the result
    // label stays empty, as it was cleared above.
    if (r.outcome.ok)
        m_result->setText(
            QStringLiteral("当前年度：%1    报销单据：%2张").arg(r.year).arg(r.vouchers));
    else
        m_progress->setValue(0);
    ShowOutcome(r.outcome);
}
