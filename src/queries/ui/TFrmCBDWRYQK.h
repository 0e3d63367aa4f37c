#pragma once

#include <QDialog>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
struct ListPrintJob;

// The person query: persons with their accumulators of this year, by unit, all of them, or
// by the criteria of the locate group; the list with its sums is exported, printed and its
// layout saved. It only reads.
class TFrmCBDWRYQK : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmCBDWRYQK(QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    QComboBox* unitBox() const { return m_unit; }
    QComboBox* categoryBox() const { return m_category; }
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* positionEdit() const { return m_position; }
    QLineEdit* unitNumberEdit() const { return m_unitNumber; }
    QPushButton* button(const char* name) const;

    // Selects the unit in the lookup (which lists its persons); false when there is none.
    bool chooseUnit(qint64 unit);
    void listAll();
    void find();
    void exportList();
    void saveLayout();
    ListPrintJob printJob() const;
    void print();

private:
    void fillLookups();
    void unitChosen(int index);
    // The name of a unit in the lookup; empty when it is not there.
    QString unitName(qint64 unit) const;

    QComboBox* m_unit;
    QComboBox* m_category;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_position;
    QLineEdit* m_unitNumber;
    DataGrid* m_grid;
    bool m_filling = false;
    // the unit the list was made for (0: every unit), which names the printout
    qint64 m_listedUnit = 0;
};
