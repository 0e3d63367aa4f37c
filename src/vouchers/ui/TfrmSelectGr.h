#pragma once

#include "vouchers/PickerQueries.h"

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPushButton;

// The person picker: a list of persons that the name box (contains) or the number box (exact)
// replaces on every keystroke, the box changed last deciding. Enter in a box moves to the list;
// Enter or a double-click in the list, or "选择", chooses; Esc leaves without a choice.
class TfrmSelectGr : public QDialog
{
    Q_OBJECT
public:
    // Shows `initial` (the voucher screen's search result) until a box is typed in.
    explicit TfrmSelectGr(const PickerQueries::Query& initial, QWidget* parent = nullptr);
    // The chosen person's number, 0 before a choice.
    qint64 chosenPerson() const { return m_chosen; }
    DataGrid* grid() const { return m_grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showList(const PickerQueries::Query& q);
    void choose();

    QLineEdit* m_name;
    QLineEdit* m_number;
    DataGrid* m_grid;
    QPushButton* m_choose;
    qint64 m_chosen = 0;
};
