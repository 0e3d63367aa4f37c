#pragma once

#include "vouchers/PickerQueries.h"

#include <QDialog>

class DataGrid;
class QLineEdit;
class QPushButton;

// The item picker: the whole catalogue, which the pinyin box or the name box (both contains
// matches) replaces on every keystroke, the box changed last deciding. The pinyin box has the
// focus; Enter in a box moves to the list, Enter or a double-click there, or "确定", chooses;
// Esc leaves without a choice.
class TfrmSelectYlxm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectYlxm(QWidget* parent = nullptr);
    // The chosen item's number, 0 before a choice.
    qint64 chosenItem() const { return m_chosen; }
    DataGrid* grid() const { return m_grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showList(const PickerQueries::Query& q);
    void choose();

    DataGrid* m_grid;
    QLineEdit* m_pinyin;
    QLineEdit* m_name;
    QPushButton* m_ok;
    qint64 m_chosen = 0;
};
