#pragma once

#include "vouchers/VoucherSession.h"
#include "vouchers/ui/VoucherPrinter.h"

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// What the two voucher screens share: the search panel, the hospital and date of the header,
// the item entry row, the lines grid with its footer, frozen columns and double-click delete,
// the totals and the action buttons with their enabling rules. The voucher's state and every
// statement are the session's; a screen shows them. Each kind's screen lays out its own header
// fields (the `info` grid) and handles Enter among them.
class VoucherScreen : public QDialog
{
    Q_OBJECT
public:
    const VoucherSession& session() const { return m_session; }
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
    struct Total
    {
        const char* column; // the header column it shows
        const char* caption;
        const char* name;
        bool shown = true;
    };
    // How one screen differs from the other besides its header fields.
    struct Setup
    {
        VoucherKind kind;
        const char* objectName;
        const char* title;
        const char* numberName; // the first search box: by ID number or person number
        const char* numberLabel;
        int numberLimit;
        VoucherSession::SearchBy numberSearch;
        const char* dateName;
        const char* addLineCaption;
        const char* settleCaption;
        const char* infoCaption; // the header's group box
        QList<Total> totals;
        bool escapeKeepsOpen; // Esc does not close the screen in the middle of a claim
        bool capAsksOkCancel; // the preview's message comes in an OK/Cancel box
    };
    VoucherScreen(const Setup& setup, QWidget* parent);
    // Lays the header's labelled fields out in m_info, `cellsPerRow` cells a row; the hospital
    // list spans three cells.
    void placeFields(const QList<std::pair<const char*, QWidget*>>& fields, int cellsPerRow);
    // Places the widgets and loads the hospitals once the subclass laid out its fields.
    void finishLayout();

    const VoucherKindTraits& traits() const;
    QLineEdit* box(const char* name, bool enabled);
    QLabel* label(const char* text);
    void updateButtons();
    void openItemPicker();
    void dropHospitals();

    // The expense type a person is loaded for (none on an outpatient voucher).
    virtual QString expenseType() const { return QString(); }
    // The boxes that show the person loaded, each with its text.
    virtual QList<std::pair<QLineEdit*, QString>> personFields(const VoucherPerson& p) const = 0;
    // Shows the reopened voucher's own header fields, or clears them for a new one.
    virtual void showHeaderFields(const VoucherHeaderInput& header) = 0;
    // The header as the subclass's fields hold it (hospital and date are filled in after).
    virtual VoucherHeaderInput headerInput() const { return {}; }
    // The field a refusal of the header names, beyond hospital and date.
    virtual QWidget* headerField(const QString&) const { return nullptr; }
    virtual void buttonsUpdated() {}
    // Routes Enter in the subclass's fields; whether it did.
    virtual bool enterInHeader(QWidget* w) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

    const Setup m_setup;
    VoucherSession m_session;
    QLineEdit* m_number;
    QPushButton* m_searchNumber;
    QLineEdit* m_searchName;
    QPushButton* m_searchByName;
    QHBoxLayout* m_locateRow;
    QGridLayout* m_info;
    QComboBox* m_hospital;
    QDateEdit* m_date;
    QPushButton* m_saveHeader;
    QPushButton* m_addLine;

private:
    void search(VoucherSession::SearchBy by, QLineEdit* from);
    void loadPerson(qint64 idbh, QLineEdit* from);
    void showPerson();
    void prepareNew();
    void showLines(qint64 lsh);
    void clearLineEntry();
    void clearTotals();
    void showTotals();
    bool enterIn(QWidget* w);
    // Asks about a voucher in force the claim may repeat (by the header to be saved, or before
    // settlement by the voucher's header and lines); whether to go on.
    bool goesOnIfDuplicate(const VoucherHeaderInput* header);

    VoucherPrinter m_printer;
    std::optional<PickedItem> m_item;
    bool m_picking = false;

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
