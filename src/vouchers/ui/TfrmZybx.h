#pragma once

#include "vouchers/VoucherSession.h"
#include "vouchers/ui/VoucherPrinter.h"

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The reimbursement voucher: find the person, save the header, add lines from the catalogue,
// preview, settle and print. The voucher's state and every statement are the session's; the
// screen shows them and enables its buttons by the session's state.
class TfrmZybx : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZybx(QWidget* parent = nullptr);
    const VoucherSession& session() const { return m_session; }
    DataGrid* linesGrid() const { return m_lines; }

    void searchByIdNumber();
    void searchByName();
    void saveHeader();
    void pickItem();
    void addLine();
    void deleteLine();
    void preview();
    void settle();
    void print();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box(const char* name, bool enabled);
    void search(VoucherSession::SearchBy by, QLineEdit* from);
    void loadPerson(qint64 idbh, QLineEdit* from);
    void showPerson();
    void prepareNew();
    void showLines();
    void clearLineEntry();
    void clearTotals();
    void showTotals();
    void updateButtons();
    void openItemPicker();
    void dropHospitals();
    // Routes Enter in the field `w`; whether it did.
    bool enterIn(QWidget* w);

    VoucherSession m_session;
    VoucherPrinter m_printer;
    std::optional<PickedItem> m_item;
    bool m_picking = false;

    QComboBox* m_type;
    QLineEdit* m_idNumber;
    QLineEdit* m_searchName;
    QPushButton* m_searchId;
    QPushButton* m_searchByName;
    QLineEdit* m_name;
    QLineEdit* m_category;
    QLineEdit* m_birth;
    QLineEdit* m_startYear;
    QComboBox* m_hospital;
    QLineEdit* m_hospitalType;
    QLineEdit* m_department;
    QLineEdit* m_doctor;
    QLineEdit* m_diagnosis;
    QDateEdit* m_date;
    QLineEdit* m_previous;
    QPushButton* m_saveHeader;
    QPushButton* m_addLine;
    QLineEdit* m_itemName;
    QLineEdit* m_spec;
    QLineEdit* m_form;
    QLineEdit* m_price;
    QLineEdit* m_quantity;
    QLineEdit* m_total;
    DataGrid* m_lines;
    QHash<QString, QLineEdit*> m_totals; // by header column
    QPushButton* m_preview;
    QPushButton* m_settle;
    QPushButton* m_print;
    QPushButton* m_close;
};
