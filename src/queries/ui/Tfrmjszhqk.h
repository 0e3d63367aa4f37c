#pragma once

#include "report/Report.h"

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// A person's account: the persons of a unit, the chosen person's accumulators of this year
// with the amounts still available, and the person's archived years over a range; both are
// printed from their templates. It only reads.
class Tfrmjszhqk : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmjszhqk(QWidget* parent = nullptr);

    QComboBox* unitBox() const { return m_unit; }
    QLineEdit* unitNumberEdit() const { return m_unitNumber; }
    QLineEdit* personNumberEdit() const { return m_personNumber; }
    DataGrid* personGrid() const { return m_persons; }
    DataGrid* archiveGrid() const { return m_archive; }
    QComboBox* fromYearBox() const { return m_fromYear; }
    QComboBox* toYearBox() const { return m_toYear; }
    QTabWidget* tabs() const { return m_tabs; }
    // The read-only box of a field of the person shown ("idbh", "dwmc", … "mzlj", "zylj") or of
    // an available amount ("mzkb", "zykb").
    QLineEdit* shown(const QString& field) const { return m_shown.value(field); }
    QToolButton* button(const char* name) const;
    // The person shown, 0 before any.
    qint64 currentPerson() const { return m_person; }

    // Selects the unit in the lookup, which lists its persons; false when there is none.
    bool chooseUnit(qint64 unit);
    void searchUnit();
    void searchPerson();
    void queryYears();
    void printYears();
    void printAccount();

private:
    void fillLookups();
    void unitChosen(int index);
    void showCurrent();

    QComboBox* m_unit;
    QLineEdit* m_unitNumber;
    QLineEdit* m_personNumber;
    DataGrid* m_persons;
    QTabWidget* m_tabs;
    QHash<QString, QLineEdit*> m_shown;
    QComboBox* m_fromYear;
    QComboBox* m_toYear;
    DataGrid* m_archive;
    bool m_filling = false;
    qint64 m_person = 0;
    // the person and years the archived list was made for, which the printout shows
    qint64 m_listedPerson = 0;
    int m_listedFrom = 0;
    int m_listedTo = 0;
    Report m_report;
};
