#pragma once

#include "queries/VoucherQueryService.h"
#include "vouchers/ui/VoucherPrinter.h"

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
struct ListPrintJob;

// What the general and the outpatient voucher query screens share: the criteria panel's
// common boxes, the list with its footers, "查询" and "查询全部", the "打印" menu (the list,
// the voucher, the voucher with its lines), the layout save and the line detail on a
// double-click. The list stays empty until the first query.
class VoucherQueryScreen : public QDialog
{
    Q_OBJECT
public:
    VoucherKind kind() const { return m_kind; }
    DataGrid* grid() const { return m_grid; }
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* unitNumberEdit() const { return m_unitNumber; }
    QComboBox* unitLookup() const { return m_unit; }
    QComboBox* hospitalLookup() const { return m_hospital; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QCheckBox* unsettledBox() const { return m_unsettled; }
    QMenu* printMenu() const { return m_printMenu; }
    QPushButton* button(const QString& objectName) const;

    // The criteria as the boxes hold them.
    virtual VoucherCriteria criteria() const;
    // "查询": the vouchers matching the criteria; a refused criterion shows its message.
    void query();
    // "查询全部": every voucher.
    void queryAll();
    // Lists the vouchers of a query made elsewhere (the vouchers behind a figure) when the
    // screen opens, or at once when it is open.
    // `note` says which vouchers they are, in the caption.
    void showList(const VoucherQueryService::ListQuery& q, const QString& note);
    // "打印列表": the list in title style; nothing when it is closed or empty.
    ListPrintJob printJob() const;
    void printList();
    // "打印总帐结算单" / "打印明细结算单": the current voucher from its template. Returns
    // whether the preview was shown; an empty or closed list says so and prints nothing.
    bool printVoucher(bool withLines);
    void saveLayout();
    // The line detail of the current voucher (empty when there is none), modal.
    void showLines();
    // Unit number box Enter: selects that unit in the lookup and empties the box; a number
    // without a unit stays in the box (and says so).
    void selectUnitByNumber();
    // The key of the unit chosen in the lookup; nothing when it is blank.
    std::optional<qint64> chosenUnit() const;

protected:
    VoucherQueryScreen(VoucherKind kind, const QString& section, QWidget* parent);
    // Builds the controls; the subclass adds its own boxes to the panel first.
    void finish(const QStringList& printOrder);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A labelled box in the criteria panel at (row, column pair).
    void place(int row, int column, const QString& label, QWidget* box);
    QPushButton* addButton(const char* objectName, const QString& text);
    // Template files of the two voucher printouts.
    virtual QString voucherTemplate(bool withLines) const = 0;
    // Opens the modal line detail of a voucher.
    virtual void openLines(qint64 lsh) = 0;

    QGridLayout* m_panel;
    QHBoxLayout* m_buttons;

private:
    void load(const VoucherQueryService::ListQuery& q);
    void fillLookups();

    VoucherKind m_kind;
    QString m_section;
    DataGrid* m_grid;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_unitNumber;
    QComboBox* m_unit;
    QComboBox* m_hospital;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_unsettled;
    QMenu* m_printMenu = nullptr;
    VoucherPrinter m_printer;
    bool m_opened = false;
    std::optional<VoucherQueryService::ListQuery> m_pending;
};
