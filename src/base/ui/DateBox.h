#pragma once

#include <QDate>
#include <QObject>

class QDateEdit;
class QWidget;

// The program's date box: yyyy-MM-dd with a calendar drop-down, in which a date is typed as
// 2024-03-01, 2024/3/1 (or 2024.3.1) or 20240301.
QDateEdit* NewDateBox(QWidget* parent, const char* name, const QDate& date = QDate());

// Makes a yyyy-MM-dd box take a date typed with separators. Qt moves to the next section by
// itself once a section can take no further digit ("1980", "03" or "3" of a month), and a
// separator typed next moves it once more, so that "1980-03-15" would put 03 into the day. The
// filter drops a separator that follows such a move; after a section that may still grow ("1"
// of a month) any of the separators moves on, which Qt does only for the one it shows.
class DateTyping : public QObject
{
    Q_OBJECT
public:
    static void install(QDateEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DateTyping(QDateEdit* box);
    int m_sectionAtDigit = -1; // the section the last key, a digit, was typed into
};
