#include "base/ui/ListScreenKeys.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

ListScreenKeys::ListScreenKeys(QDialog* screen, Escape escape)
    : QObject(screen), m_screen(screen), m_escape(escape)
{
}

ListScreenKeys* ListScreenKeys::install(QDialog* screen, Escape escape)
{
    auto* keys = new ListScreenKeys(screen, escape);
    // Keys that no control took reach the dialog; its show makes a push button the default.
    screen->installEventFilter(keys);
    keys->clearDefaults();
    return keys;
}

void ListScreenKeys::addSearch(QLineEdit* box, QAbstractButton* search)
{
    m_searches.append({box, search});
    box->installEventFilter(this);
    clearDefaults();
}

void ListScreenKeys::clearDefaults()
{
    // A push button that may become the default would take the Enter of every edit.
    for (QPushButton* b : m_screen->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Enter on a focused button presses it (installing twice is harmless: Qt keeps one).
    for (QAbstractButton* b : m_screen->findChildren<QAbstractButton*>())
        b->installEventFilter(this);
}

bool ListScreenKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == m_screen) {
        clearDefaults();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        for (const auto& [box, search] : m_searches)
            if (box == watched) {
                if (search && search->isEnabled())
                    search->click();
                return true;
            }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
    if (watched != m_screen)
        return false;
    if (enter)
        return true; // no default button to press
    if (key->key() == Qt::Key_Escape && m_escape == Escape::Ignored)
        return true;
    return false;
}
