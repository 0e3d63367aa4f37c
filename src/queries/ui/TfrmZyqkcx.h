#pragma once

#include "queries/ui/VoucherQueryScreen.h"

// The general voucher query ("报销情况查询"): contains matches on names, the three drop-down
// lists, the cancelled switch, the number boxes' Enter, and export of the whole list.
class TfrmZyqkcx : public VoucherQueryScreen
{
    Q_OBJECT
public:
    explicit TfrmZyqkcx(QWidget* parent = nullptr);

    QComboBox* categoryBox() const { return m_category; }
    QComboBox* hospitalTypeBox() const { return m_hospitalType; }
    QComboBox* expenseTypeBox() const { return m_expenseType; }
    QCheckBox* cancelledBox() const { return m_cancelled; }

    VoucherCriteria criteria() const override;
    // Number box Enter: the name of the person with that number goes to the name box.
    void lookUpName();
    // "导出": every row of the list (not only the selected ones) to a spreadsheet file.
    void exportList();

protected:
    void showEvent(QShowEvent* event) override;
    QString voucherTemplate(bool withLines) const override;
    void openLines(qint64 lsh) override;

private:
    QComboBox* m_category;
    QComboBox* m_hospitalType;
    QComboBox* m_expenseType;
    QCheckBox* m_cancelled;
    bool m_filled = false;
};
