#pragma once

#include "queries/ui/VoucherLinesScreen.h"

// The lines of a outpatient voucher ("门诊明细").
class TfrmMzmxqkcx : public VoucherLinesScreen
{
    Q_OBJECT
public:
    explicit TfrmMzmxqkcx(qint64 lsh, QWidget* parent = nullptr);
};
