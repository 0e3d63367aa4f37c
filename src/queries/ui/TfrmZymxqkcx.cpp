/*
 * Opens the lines of one general voucher, chosen by its lsh, in the shared voucher lines screen.
 */
#include "queries/ui/TfrmZymxqkcx.h"

TfrmZymxqkcx::TfrmZymxqkcx(qint64 lsh, QWidget* parent)
    : VoucherLinesScreen(VoucherKind::General, lsh, parent)
{
    setObjectName(QStringLiteral("TfrmZymxqkcx"));
    setWindowTitle(QStringLiteral("报销明细"));
}
