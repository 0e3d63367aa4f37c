#pragma once

#include "vouchers/ui/VoucherScreen.h"

// The outpatient voucher: find the person by number or name, save the header, add lines from
// the catalogue, preview, settle and print.
class TfrmMzbx : public VoucherScreen
{
    Q_OBJECT
public:
    explicit TfrmMzbx(QWidget* parent = nullptr);

protected:
    QList<std::pair<QLineEdit*, QString>> personFields(const VoucherPerson& p) const override;
    void showHeaderFields(const VoucherHeaderInput&) override {}
    bool enterInHeader(QWidget* w) override;

private:
    QLineEdit* m_name;
    QLineEdit* m_position;
    QLineEdit* m_category;
    QLineEdit* m_idNumber;
    QLineEdit* m_reimbursed;
    QLineEdit* m_birth;
};
