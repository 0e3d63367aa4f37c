#pragma once

#include "vouchers/VoucherCancelService.h"

#include <QDialog>
#include <functional>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The list screen that cancels or restores vouchers: the criteria panel, "查询", "查询全部",
// the action button, "保存格式" and the list. The four members differ by the voucher table, the
// action, their columns and their panel (VoucherCancelService::Member). The list is empty until
// a query; after an action it is read again with the last query.
class VoucherCancelScreen : public QDialog
{
    Q_OBJECT
public:
    using Kind = VoucherCancelService::Kind;
    using Action = VoucherCancelService::Action;
    // Shows the lines of a voucher on a double-click; the program installs the line detail
    // screens here (the vouchers folder does not reach the query screens).
    using LineDetail = std::function<void(QWidget* parent, Kind kind, qint64 lsh)>;
    static void setLineDetail(LineDetail show);

    VoucherCancelScreen(Kind kind, Action action, QWidget* parent);
    const VoucherCancelService::Member& member() const { return m_member; }
    DataGrid* grid() const { return m_grid; }
    QLineEdit* personNoEdit() const { return m_personNo; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* positionEdit() const { return m_position; } // null on the general cancel screen
    QLineEdit* unitNoEdit() const { return m_unitNo; }
    QComboBox* unitLookup() const { return m_unit; }
    QComboBox* hospitalLookup() const { return m_hospital; }
    QComboBox* categoryList() const { return m_category; }
    QComboBox* hospitalTypeList() const { return m_hospitalType; } // general cancel only
    QComboBox* expenseTypeList() const { return m_expenseType; }   // general cancel only
    QDateEdit* startDate() const { return m_start; }
    QDateEdit* endDate() const { return m_end; }
    QCheckBox* byDate() const { return m_byDate; } // null on the general cancel screen
    QCheckBox* includeUnsettled() const { return m_unsettled; }
    QPushButton* actionButton() const { return m_actionButton; }

    VoucherCancelService::Criteria criteria() const;
    void search();
    void searchAll();
    void act();
    void saveLayout();
    void showLines();

private:
    void buildPanel();
    void fillLookups();
    void load(const VoucherCancelService::ListQuery& q);
    void lookUpName();
    void selectUnitByNumber();

    const VoucherCancelService::Member& m_member;
    bool m_generalCancel;
    DataGrid* m_grid;
    QLineEdit* m_personNo = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_position = nullptr;
    QLineEdit* m_unitNo = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_hospital = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_hospitalType = nullptr;
    QComboBox* m_expenseType = nullptr;
    QDateEdit* m_start = nullptr;
    QDateEdit* m_end = nullptr;
    QCheckBox* m_byDate = nullptr;
    QCheckBox* m_unsettled = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_actionButton = nullptr;
    std::optional<VoucherCancelService::ListQuery> m_last;
};

// Cancels general vouchers.
class TfrmZydjcx : public VoucherCancelScreen
{
    Q_OBJECT
public:
    explicit TfrmZydjcx(QWidget* parent = nullptr);
};

// Cancels outpatient vouchers.
class TfrmMzDjCx : public VoucherCancelScreen
{
    Q_OBJECT
public:
    explicit TfrmMzDjCx(QWidget* parent = nullptr);
};

// Restores cancelled outpatient vouchers.
class TfrmMzDjCxHy : public VoucherCancelScreen
{
    Q_OBJECT
public:
    explicit TfrmMzDjCxHy(QWidget* parent = nullptr);
};

// Restores cancelled general vouchers.
class TfrmZydjcxHy : public VoucherCancelScreen
{
    Q_OBJECT
public:
    explicit TfrmZydjcxHy(QWidget* parent = nullptr);
};
