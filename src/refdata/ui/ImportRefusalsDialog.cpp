/*
 * Shows a summary label above a read-only, unwrapped list of text lines, with buttons to copy the
 * whole list to the clipboard, save it to a file, or close. saveList asks for a path through
 * Prompter and writes the list through AtomicFile, with one final newline appended.
 */
#include "refdata/ui/ImportRefusalsDialog.h"

#include "base/AtomicFile.h"
#include "base/Prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ImportRefusalsDialog::ImportRefusalsDialog(const QString& summary, const QStringList& lines,
                                           QWidget* parent)
    : QDialog(parent), m_list(new QPlainTextEdit(this)),
      m_save(new QPushButton(QStringLiteral("保存..."), this))
{
    setObjectName(QStringLiteral("ImportRefusalsDialog"));
    setWindowTitle(QStringLiteral("未导入的行"));
    resize(640, 360);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(summary, this));
    m_list->setObjectName(QStringLiteral("RefusedRows"));
    m_list->setReadOnly(true);
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_list->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("复制"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    // Auto-default is turned off on all three buttons so that none of them becomes the dialog's
    // default button. The stretch inserted at index 0 pushes the buttons to the right.
    for (QPushButton* b : {copy, m_save, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(0);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_list->toPlainText()); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveList(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool ImportRefusalsDialog::saveList()
{
    // No path, meaning the operator cancelled, returns false without a message. A failed write
    // shows its error text and also returns false.
    const auto path = Prompter::instance().saveFileName(
        QStringLiteral("保存"), QStringLiteral("未导入的行.txt"), QStringLiteral("*.txt"));
    if (!path)
        return false;
    QString error;
    if (!AtomicFile::writeWhole(*path, (m_list->toPlainText() + QLatin1Char('\n')).toUtf8(),
                                &error)) {
        ShowErrorBox(QStringLiteral("保存失败！\n") + error, QStringLiteral("错误信息"));
        return false;
    }
    return true;
}
