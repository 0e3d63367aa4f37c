#pragma once

#include "vouchers/VoucherSession.h"

// The outpatient voucher's session: the one voucher session of the outpatient kind, with the
// outpatient screen's header of a hospital and a visit date.
class OutpatientVoucherSession : public VoucherSession
{
public:
    OutpatientVoucherSession() : VoucherSession(VoucherKind::Outpatient) {}
    using VoucherSession::saveHeader;
    ServiceOutcome saveHeader(const QString& hospital, const QDate& visit)
    {
        return saveHeader(VoucherHeaderInput{hospital, {}, {}, {}, visit});
    }
    // The reopened voucher's hospital and visit date.
    const QString& hospital() const { return header().hospital; }
    const QDate& visitDate() const { return header().expenseDate; }
};
