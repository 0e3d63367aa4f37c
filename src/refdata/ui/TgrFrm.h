#pragma once

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QToolButton;
struct ListPrintJob;

// The persons of a unit: the unit selector, the list with its mirror panel, searches by unit
// number, person number and name, add and edit through the person editor, print, export,
// layout save and the spreadsheet import. Persons are not deleted here.
class TgrFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TgrFrm(QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    QComboBox* unitBox() const { return m_unit; }
    QLineEdit* unitNumberEdit() const { return m_unitNumber; }
    QLineEdit* personNumberEdit() const { return m_personNumber; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* mirror(const QString& field) const { return m_mirror.value(field); }
    QProgressBar* progressBar() const { return m_progress; }
    QToolButton* button(const QString& name) const;
    // The chosen unit's number, 0 when none is chosen.
    qint64 unit() const;

    // Selects the unit and lists its persons; false when there is no such unit.
    bool chooseUnit(qint64 unit);
    void searchByUnitNumber();
    void searchByPersonNumber();
    void searchByName();
    void addPersons();
    void editPerson();
    ListPrintJob printJob() const;
    void print();
    void saveLayout();
    void exportList();
    void importSheet();

private:
    void fillUnits();
    void load(const QString& sql, const QVariantList& values);
    void showUnit(int index);
    void showCurrent();
    // "请先选择单位！" when no unit is chosen.
    bool unitChosen();

    QComboBox* m_unit;
    DataGrid* m_grid;
    QLineEdit* m_unitNumber;
    QLineEdit* m_personNumber;
    QLineEdit* m_name;
    QHash<QString, QLineEdit*> m_mirror;
    QProgressBar* m_progress;
    bool m_selecting = false;
};
