#pragma once

#include <QDialog>

class DataGrid;
class QComboBox;
class QLineEdit;

// Changing a person's category: each keystroke in the number or name box lists the persons
// with exactly that number or name; choosing a category edits the current row, "保存" stores it.
class Tfrmrylb : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmrylb(QWidget* parent = nullptr);

    void save();
    bool isEditing() const { return m_editing; }
    DataGrid* grid() const { return m_grid; }

private:
    void search(int mode, const QString& text);
    void showCurrentRow();

    QLineEdit* m_number;
    QLineEdit* m_name;
    DataGrid* m_grid;
    QLineEdit* m_xm;
    QLineEdit* m_dwmc;
    QComboBox* m_category;
    bool m_editing = false;
};
