#pragma once

#include "queries/ui/VoucherQueryScreen.h"

// The outpatient voucher query ("门诊情况查询"): equality matches, the position box, the
// category lookup and the date range only when "是否按时间查询" is ticked. Cancelled vouchers
// are listed with the others and told apart by their column.
class TfrmMzqkcx : public VoucherQueryScreen
{
    Q_OBJECT
public:
    explicit TfrmMzqkcx(QWidget* parent = nullptr);

    QLineEdit* positionEdit() const { return m_position; }
    QComboBox* categoryLookup() const { return m_category; }
    QCheckBox* byDateBox() const { return m_byDate; }

    VoucherCriteria criteria() const override;

protected:
    void showEvent(QShowEvent* event) override;
    QString voucherTemplate(bool withLines) const override;
    void openLines(qint64 lsh) override;

private:
    QLineEdit* m_position;
    QComboBox* m_category;
    QCheckBox* m_byDate;
    bool m_filled = false;
};
