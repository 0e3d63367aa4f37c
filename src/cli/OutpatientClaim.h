#pragma once

#include <QStringList>

// quenloctl claim --outpatient: enters an outpatient voucher through its session; the
// arguments after --outpatient. Returns the exit status.
int RunOutpatientClaim(const QStringList& args);
