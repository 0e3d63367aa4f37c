#pragma once

#include "vouchers/PickerQueries.h"

#include <QDialog>
#include <functional>

class DataGrid;
class QGridLayout;
class QLineEdit;
class QPushButton;

// What the two pickers share: a list that a search box replaces on every keystroke (the box
// changed last deciding); Enter in a box moves to the list; Enter or a double-click there, or
// the choosing button, chooses the current row; Esc leaves without a choice.
class SearchPicker : public QDialog
{
    Q_OBJECT
public:
    DataGrid* grid() const { return m_grid; }

protected:
    SearchPicker(const QList<GridColumn>& columns, const QString& key, QWidget* parent);
    QLineEdit* searchBox(const char* name, int limit,
                         std::function<PickerQueries::Query(const QString&)> query);
    // The labelled boxes and the button that chooses, in one row.
    QGridLayout* boxRow(const QList<std::pair<const char*, QLineEdit*>>& boxes,
                        const char* buttonCaption, const char* buttonName);
    void showList(const PickerQueries::Query& q);
    // The chosen row's key, 0 before a choice.
    qint64 chosen() const { return m_chosen; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();

    DataGrid* m_grid;
    const QList<GridColumn> m_columns;
    const QString m_key;
    qint64 m_chosen = 0;
};
