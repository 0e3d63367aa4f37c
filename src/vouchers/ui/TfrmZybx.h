#pragma once

#include "vouchers/ui/VoucherScreen.h"

// The reimbursement voucher: find the person by ID number or name for a voucher of the chosen
// expense type, save the header, add lines from the catalogue, preview, settle and print.
class TfrmZybx : public VoucherScreen
{
    Q_OBJECT
public:
    explicit TfrmZybx(QWidget* parent = nullptr);

protected:
    QString expenseType() const override;
    QList<std::pair<QLineEdit*, QString>> personFields(const VoucherPerson& p) const override;
    void showHeaderFields(const VoucherHeaderInput& header) override;
    VoucherHeaderInput headerInput() const override;
    QWidget* headerField(const QString& column) const override;
    void buttonsUpdated() override;
    bool enterInHeader(QWidget* w) override;

private:
    QComboBox* m_type;
    QLineEdit* m_name;
    QLineEdit* m_category;
    QLineEdit* m_birth;
    QLineEdit* m_startYear;
    QLineEdit* m_hospitalType;
    QLineEdit* m_department;
    QLineEdit* m_doctor;
    QLineEdit* m_diagnosis;
    QLineEdit* m_previous;
};
