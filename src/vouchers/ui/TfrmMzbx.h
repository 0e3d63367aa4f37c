#pragma once

#include "vouchers/OutpatientVoucherSession.h"
#include "vouchers/ui/VoucherPrinter.h"

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The outpatient voucher: find the person by number or name, save the header, add lines from
// the catalogue, preview, settle and print. The voucher's state and every statement are the
// session's; the screen shows them and enables its buttons by the session's state.
class TfrmMzbx : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMzbx(QWidget* parent = nullptr);
    const OutpatientVoucherSession& session() const { return m_session; }
    DataGrid* linesGrid() const { return m_lines; }

    void searchByNumber();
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
    void search(OutpatientVoucherSession::SearchBy by, QLineEdit* from);
    void loadPerson(qint64 idbh, QLineEdit* from);
    void showPerson();
    void prepareNew();
    void showLines();
    void clearLineEntry();
    void clearTotals();
    void showTotals();
    void updateButtons();
    bool enterIn(QWidget* w);
    // Opens the item picker, or drops the hospital list down, once the current event is done.
    void openItemPicker();
    void dropHospitals();

    OutpatientVoucherSession m_session;
    VoucherPrinter m_printer;
    std::optional<PickedItem> m_item;
    bool m_picking = false;

    QLineEdit* m_number;
    QLineEdit* m_searchName;
    QPushButton* m_searchNumber;
    QPushButton* m_searchByName;
    QLineEdit* m_name;
    QLineEdit* m_position;
    QLineEdit* m_category;
    QLineEdit* m_idNumber;
    QLineEdit* m_reimbursed;
    QLineEdit* m_birth;
    QComboBox* m_hospital;
    QDateEdit* m_date;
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
