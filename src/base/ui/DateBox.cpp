/*
 * Builds the program's date box and attaches a filter, owned by the box, that makes a typed
 * separator move to the next section only when Qt has not already moved there after a digit.
 */
#include "base/ui/DateBox.h"

#include <QDateEdit>
#include <QKeyEvent>

QDateEdit* NewDateBox(QWidget* parent, const char* name, const QDate& date)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // An invalid date leaves the box with its own default date.
    if (date.isValid())
        box->setDate(date);
    DateTyping::install(box);
    return box;
}

DateTyping::DateTyping(QDateEdit* box) : QObject(box) {}

void DateTyping::install(QDateEdit* box)
{
    box->installEventFilter(new DateTyping(box));
}

bool DateTyping::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = static_cast<QDateEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        const int section = box->currentSectionIndex();
        const int before = m_sectionAtDigit;
        m_sectionAtDigit = -1;
        if (text.size() == 1 && text.at(0).isDigit()) {
            // Records the section before Qt handles the digit. After "1980" this holds 0, the
            // year, while Qt has moved to the month, so a following "-" finds section 1 ≠ 0 and
            // does not move again.
            m_sectionAtDigit = section;
        } else if (text == QLatin1String("-") || text == QLatin1String("/") ||
                   text == QLatin1String(".")) {
            // After a digit that already moved on to this section the separator is done;
            // otherwise it moves to the next section, whichever separator the box shows.
            if ((before < 0 || section == before) && section + 1 < box->sectionCount())
                box->setSelectedSection(box->sectionAt(section + 1));
            return true;
        }
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        m_sectionAtDigit = -1;
    }
    return QObject::eventFilter(watched, event);
}
