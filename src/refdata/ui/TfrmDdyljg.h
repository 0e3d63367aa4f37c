#pragma once

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
struct ListPrintJob;

// The designated hospitals: search by name (the last search is kept for the next opening of
// this screen, and for this screen only), add, modify, delete, print, export, layout.
class TfrmDdyljg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDdyljg(QWidget* parent = nullptr);
    DataGrid* grid() const { return m_grid; }
    QLineEdit* nameEdit() const { return m_name; }

    void search();
    void showAll();
    void addHospitals();
    void modifyHospital();
    void deleteHospital();
    ListPrintJob printJob() const;
    void print();
    void exportList();
    void saveLayout();

    // Forgets the kept search, as a new run of the program would.
    static void resetForNewRun();

private:
    void load(const QString& sql, const QVariantList& values);
    DataGrid* m_grid;
    QLineEdit* m_name;
};

// The hospital editor: "新增定点医院" stays open for the next hospital after each save,
// "修改定点医院" closes after saving.
class TfrmDdyljgMx : public QDialog
{
    Q_OBJECT
public:
    // bh 0: new hospitals.
    explicit TfrmDdyljgMx(qint64 bh, QWidget* parent = nullptr);
    QLineEdit* edit(const QString& field) const { return m_edits.value(field); }
    QComboBox* typeBox() const { return m_type; }
    QComboBox* hospitalBox() const { return m_sfyy; }
    QComboBox* cancelledBox() const { return m_sfzx; }
    QPushButton* okButton() const { return m_ok; }
    int saved() const { return m_saved; }

private:
    void fillTypes();
    void showHospital(qint64 bh);
    void confirm();
    qint64 m_bh;
    QHash<QString, QLineEdit*> m_edits;
    QComboBox* m_type = nullptr;
    QComboBox* m_sfyy = nullptr;
    QComboBox* m_sfzx = nullptr;
    QPushButton* m_ok = nullptr;
    int m_saved = 0;
};
