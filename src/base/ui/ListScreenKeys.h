#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QDialog;
class QLineEdit;

// The keys of a list screen: Enter in a search box runs the search of the button beside it,
// Enter on a focused button presses it, and no button is the dialog's default, so Enter
// anywhere else presses nothing by surprise (the grid's own Enter still edits the row). Esc
// does not close the screen unless the screen allows it. Install once per screen.
class ListScreenKeys : public QObject
{
    Q_OBJECT
public:
    enum class Escape
    {
        Ignored,
        Closes
    };
    static ListScreenKeys* install(QDialog* screen, Escape escape = Escape::Ignored);
    // Enter in `box` clicks `search`.
    void addSearch(QLineEdit* box, QAbstractButton* search);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ListScreenKeys(QDialog* screen, Escape escape);
    void clearDefaults();

    QDialog* m_screen;
    Escape m_escape;
    QList<std::pair<QPointer<QLineEdit>, QPointer<QAbstractButton>>> m_searches;
};
