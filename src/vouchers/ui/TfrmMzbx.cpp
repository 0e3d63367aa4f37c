/*
 * Builds the outpatient voucher screen by handing VoucherScreen the outpatient settings: search by
 * person number, a visit-date box, and all five totals shown. It then adds boxes for the person
 * found. personFields maps a loaded VoucherPerson onto those boxes, and enterInHeader moves Enter
 * from the hospital list to the date, the only two header fields here.
 */
#include "vouchers/ui/TfrmMzbx.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmMzbx::TfrmMzbx(QWidget* parent)
    : VoucherScreen({VoucherKind::Outpatient,
                     "TfrmMzbx",
                     "门诊报销",
                     "edtGrbh",
                     "个人编号",
                     10,
                     VoucherSession::SearchBy::PersonNo,
                     "dtpMzsj",
                     "门诊明细录入",
                     "门诊报销",
                     "住院信息",
                     // the five totals, all shown
                     {{"ylfy", "总医疗费用", "edtZylfy"},
                      {"zffy", "自费金额", "edtZffy"},
                      {"bxfy", "报销金额", "edtBxje"},
                      {"zff", "比例自付", "edtBlzf"},
                      {"ylzf", "乙类自付", "edtYlzf"}},
                     false,
                     true},
                    parent)
{
    resize(1000, 700);
    // the person found, then the header
    m_name = box("edtXm", false);
    m_position = box("edtZgsf", false);
    m_category = box("edtRylb", false);
    m_idNumber = box("edtGmsfhm", false);
    m_reimbursed = box("edtMzlj", false);
    m_birth = box("edtCssj", false);
    // The hospital list and the date box come from VoucherScreen. They are placed after the
    // person's boxes.
    const QList<std::pair<const char*, QWidget*>> fields = {
        {"姓    名", m_name},     {"职    位", m_position},   {"人员类别", m_category},
        {"身份证号", m_idNumber}, {"以往报销", m_reimbursed}, {"出生时间", m_birth},
        {"医院名称", m_hospital}, {"门诊时间", m_date}};
    placeFields(fields, 6);
    // Tab goes from the hospital straight to the date, the only other header input.
    setTabOrder(m_hospital, m_date);
    finishLayout();
}

QList<std::pair<QLineEdit*, QString>> TfrmMzbx::personFields(const VoucherPerson& p) const
{
    return {{m_name, p.xm},
            {m_position, p.zgsf},
            {m_category, p.rylb},
            {m_idNumber, p.gmsfhm},
            {m_reimbursed, p.mzlj.toText()},
            {m_birth, p.cssj.left(10)}};
}

// Returns true when Enter in `w` was handled here. Any widget other than the hospital list gives
// false.
bool TfrmMzbx::enterInHeader(QWidget* w)
{
    if (w == m_hospital)
        m_date->setFocus();
    else
        return false;
    return true;
}
