/*
 * Opens the lines of one outpatient voucher, chosen by its lsh, in the shared voucher lines
 * screen.
 */
#include "queries/ui/TfrmMzmxqkcx.h"

TfrmMzmxqkcx::TfrmMzmxqkcx(qint64 lsh, QWidget* parent)
    : VoucherLinesScreen(VoucherKind::Outpatient, lsh, parent)
{
    setObjectName(QStringLiteral("TfrmMzmxqkcx"));
    setWindowTitle(QStringLiteral("门诊明细"));
}
