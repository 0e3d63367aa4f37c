#pragma once

#include "base/ServiceOutcome.h"

#include <QList>
#include <QSet>
#include <QString>

// The menu functions an operator is granted (yhgn), by function number.
namespace RightsService {
struct Function
{
    int number = 0; // gn.bh
    QString caption;
};
struct Module
{
    QString caption;
    QList<Function> functions;
};

// Every function of gn grouped by its top-level menu, both in menu order; separators are left
// out, hidden items are listed. Empty before the menu functions were initialised.
QList<Module> functionTree();
QSet<int> granted(qint64 operatorNumber);
// Rewrites the operator's grants as exactly these function numbers in one transaction; a
// failure leaves the old grants and names the error.
ServiceOutcome grant(qint64 operatorNumber, const QSet<int>& functions);
} // namespace RightsService
