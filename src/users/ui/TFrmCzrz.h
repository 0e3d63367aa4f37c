#pragma once

#include <QDialog>

class DataGrid;
class QDateEdit;
class QLineEdit;
class QRadioButton;

// The operation log viewer: by date range and partial texts, newest first, delete one entry,
// clear the log. The list stays empty until a search.
class TFrmCzrz : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmCzrz(QWidget* parent = nullptr);
    DataGrid* grid() const { return m_grid; }
    QRadioButton* useDates() const { return m_useDates; }
    QDateEdit* startDate() const { return m_start; }
    QDateEdit* endDate() const { return m_end; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* actionEdit() const { return m_action; }

    void search();
    void showAll();
    void newestFirst();
    void deleteEntry();
    void clearLog();

private:
    void load(const QString& sql, const QVariantList& values);
    DataGrid* m_grid;
    QRadioButton* m_useDates;
    QRadioButton* m_noDates;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QLineEdit* m_name;
    QLineEdit* m_action;
};
