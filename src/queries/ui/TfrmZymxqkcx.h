#pragma once

#include "queries/ui/VoucherLinesScreen.h"

// The lines of a general voucher ("报销明细").
class TfrmZymxqkcx : public VoucherLinesScreen
{
    Q_OBJECT
public:
    explicit TfrmZymxqkcx(qint64 lsh, QWidget* parent = nullptr);
};
