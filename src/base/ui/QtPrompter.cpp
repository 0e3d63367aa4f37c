/*
 * Implements the prompt service with modal Qt message boxes and file dialogs, parented to the
 * active modal widget, else to the active window. A message box shows only the requested buttons,
 * captioned in Chinese, and the clicked one is mapped back to the program's own button value.
 */
#include "base/ui/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
QWidget* owner()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

QMessageBox::Icon icon(PromptIcon i)
{
    switch (i) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

PromptButton QtPrompter::message(const Prompt& p)
{
    QMessageBox box(icon(p.icon), p.caption, p.text, QMessageBox::NoButton, owner());
    struct Map
    {
        PromptButton ours;
        QMessageBox::StandardButton theirs;
        const char* text;
    };
    const Map buttons[] = {{PromptButton::Ok, QMessageBox::Ok, "确定"},
                           {PromptButton::Yes, QMessageBox::Yes, "是"},
                           {PromptButton::No, QMessageBox::No, "否"},
                           {PromptButton::Cancel, QMessageBox::Cancel, "取消"}};
    // Buttons are added in the table's order, whatever order the flags were set in.
    for (const auto& b : buttons)
        if (p.buttons.testFlag(b.ours))
            box.addButton(b.theirs)->setText(QString::fromUtf8(b.text));
    // When no known flag was requested, an OK button is added so that the box can still be closed.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
    // When no button of the table was clicked, the loop below finds no match and the fallback
    // decides.
    const auto chosen = box.standardButton(box.clickedButton());
    for (const auto& b : buttons)
        if (b.theirs == chosen)
            return b.ours;
    // Fallback: Cancel if offered, else No, else Ok; with Yes|No this gives No.
    return p.buttons.testFlag(PromptButton::Cancel) ? PromptButton::Cancel
           : p.buttons.testFlag(PromptButton::No)   ? PromptButton::No
                                                    : PromptButton::Ok;
}

std::optional<QString> QtPrompter::selectFolder(const QString& title, const QString& initial)
{
    const QString dir = QFileDialog::getExistingDirectory(owner(), title, initial);
    // An empty path means the dialog was dismissed, reported as no value.
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<QString> QtPrompter::openFileName(const QString& caption, const QString& dir,
                                                const QString& filter)
{
    const QString f = QFileDialog::getOpenFileName(owner(), caption, dir, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> QtPrompter::saveFileName(const QString& caption, const QString& path,
                                                const QString& filter)
{
    const QString f = QFileDialog::getSaveFileName(owner(), caption, path, filter);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}
