#pragma once

#include <QDialog>

class DataGrid;
class QLineEdit;
struct ListPrintJob;

// The operator list: searches by pinyin code and name, add, delete, edit, a listed operator's
// password, print and rights. The list's query outlives the screen for the rest of the run:
// operator 1 is listed until the first search.
class TFrmYhgl : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmYhgl(QWidget* parent = nullptr);
    DataGrid* grid() const { return m_grid; }
    QLineEdit* pinyinEdit() const { return m_pinyin; }
    QLineEdit* nameEdit() const { return m_name; }

    void searchByPinyin();
    void searchByName();
    void showAll();
    void addUsers();
    void deleteUser();
    void editUser();
    void changePassword();
    void assignRights();
    ListPrintJob printJob() const;
    void print();

    // Forgets the list's query, as a new run of the program would.
    static void resetForNewRun();

private:
    void load(const QString& sql, const QVariantList& values);
    qint64 currentNumber() const;
    QString currentName() const;
    DataGrid* m_grid;
    QLineEdit* m_pinyin;
    QLineEdit* m_name;
};
