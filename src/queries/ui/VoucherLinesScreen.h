#pragma once

#include "queries/VoucherQueryService.h"

#include <QDialog>

class DataGrid;

// The lines of one voucher in a fixed-size window centred on the desktop: one read-only list,
// item classes in colour ("甲类药品" green, "乙类药品" blue, "自费" red). A double-click
// closes it.
class VoucherLinesScreen : public QDialog
{
    Q_OBJECT
public:
    DataGrid* grid() const { return m_grid; }

protected:
    VoucherLinesScreen(VoucherKind kind, qint64 lsh, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    DataGrid* m_grid;
};
