#pragma once

#include "report/Report.h"

#include <QString>

class QWidget;

// Prints vouchers with their templates through the preview. The report it fills is its own and
// keeps the template last loaded between printouts.
class VoucherPrinter
{
public:
    // Prints a voucher (header, lines, "memo_dw" from the operator context's organisation) with
    // its template; a missing voucher, template or object shows an error and prints nothing.
    // Returns whether the preview was shown.
    bool print(qint64 lsh, bool outpatient, const QString& templateName, QWidget* parent);

private:
    Report m_report;
};
