/*
 * Fills this printer's own report for one voucher and opens it in the preview. A refused
 * preparation or a database error instead ends in an error box, and false is returned.
 */
#include "vouchers/ui/VoucherPrinter.h"

#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "db/Database.h"
#include "report/ui/ReportUi.h"
#include "vouchers/ReportVoucherPrint.h"

bool VoucherPrinter::print(qint64 lsh, bool outpatient, const QString& templateName,
                           QWidget* parent)
{
    const VoucherPrintRequest request{lsh, outpatient, templateName,
                                      OperatorContext::current().organizationName};
    QString why;
    bool ok = false;
    try {
        ok = ReportVoucherPrint::prepare(m_report, request, &why);
    } catch (const DatabaseError& e) {
        // A database error stands in for the refusal reason, so both cases show the same error
        // box.
        why = e.text();
    }
    if (!ok) {
        ShowErrorBox(why, QStringLiteral("错误信息"));
        return false;
    }
    ReportUi::preview(m_report, parent);
    return true;
}
