#pragma once

#include <QString>
#include <QtGlobal>

// A small register for the voucher suites: a unit, persons, items, a hospital and the policy
// of the installed database's current year for "门诊", "住院" and "特殊住院".
//   住院 and 门诊: limit 30000, deductible 1000, bands (5000, 0.8) and (20000, 0.9);
//   特殊住院: deductible and bands as 住院, no payment limit.
struct VoucherFixture
{
    int year = 0;
    qint64 unit = 0;
    qint64 person = 0;           // 王建国, ID number 110101197001011234, working since 1998
    qint64 stopped = 0;          // 李停, reimbursement stopped
    qint64 noStart = 0;          // 赵空, no working start date
    qint64 badStart = 0;         // 钱错, a working start date that is not a date
    qint64 twinA = 0, twinB = 0; // two persons named 张伟
    qint64 itemA = 0;            // 青霉素, 甲类药品, ratio 0, 100.00
    qint64 itemB = 0;            // 阿莫西林, 乙类药品, ratio 0.2, 50.00
    qint64 itemSelf = 0;         // 人参, 自费, ratio 1, 30.00
    QString hospital = QStringLiteral("市第一人民医院");

    // Fills the open installed database and sets the operator context (operator "测试员").
    void seed();
};
