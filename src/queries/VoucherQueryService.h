#pragma once

#include "base/ServiceOutcome.h"
#include "grid/ListPrint.h"
#include "grid/SqlListModel.h"
#include "vouchers/VoucherKind.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <optional>

// The criteria of a voucher query as the screen's boxes hold them. Texts are taken trimmed;
// a blank text is no criterion.
struct VoucherCriteria
{
    QString personNumber;       // equality on grbh; digits only
    QString name;               // general: contains; outpatient: equality
    QString position;           // outpatient only: equality on zgxm
    QString unitNumber;         // equality on dwbh; digits only
    std::optional<qint64> unit; // the unit chosen in the lookup: equality on dwbh
    QString hospital;           // general: contains; outpatient: equality
    // General: the drop-down texts, "全部" (or blank) for no criterion. Outpatient: the
    // category lookup's text, blank for none.
    QString category;
    QString hospitalType;
    QString expenseType;
    // General "查询" always limits by date; outpatient only when "是否按时间查询" is ticked.
    bool byDate = true;
    QDate from; // whole days, both inclusive
    QDate to;
    bool includeUnsettled = false;
    bool cancelled = false; // general only: only cancelled vouchers instead of those in force
};

// The voucher queries: the lists with their unit names, the lines of one voucher and the
// values of the lookups. Reads only.
namespace VoucherQueryService {
inline const QString All = QStringLiteral("全部");

struct ListQuery
{
    QString sql;
    QVariantList values;
    // the footer from the summaries, when the criteria allow it (see SqlListModel)
    ListTotals totals;
};

// The list's columns in their designed order (the unit name dwmc among them), and those of the
// line detail.
const QList<GridColumn>& columns(VoucherKind kind);
const QList<GridColumn>& lineColumns(VoucherKind kind);

// The criteria of a new screen: today as both dates, every drop-down at "全部".
VoucherCriteria defaults();

// The vouchers matching the criteria, ordered by the key lsh, for the open database (the
// statement is written for its kind). A number box holding anything but digits is refused
// with its message (nothing is run).
std::optional<ListQuery> search(VoucherKind kind, const VoucherCriteria& criteria,
                                ServiceOutcome* refusal);
// Every voucher: settled or not, cancelled or not, any date.
ListQuery all(VoucherKind kind);
// The vouchers of the kind meeting `conditions` on the header (aliased a; their values in
// `values`), as the query lists them; the footer sums the rows.
ListQuery matching(VoucherKind kind, const QStringList& conditions, const QVariantList& values);
// How a kind's query list prints and keeps its layout, for the screen and quenloctl alike:
// its frozen columns, its section of Grid.ini, and the title style under the query's heading.
int frozenColumns(VoucherKind kind);
QString layoutSection(VoucherKind kind);
ListPrintJob printJob(VoucherKind kind, const QString& operatorName, const QDate& today);
// The lines of one voucher; lineKey orders them.
ListQuery lines(VoucherKind kind, qint64 lsh);
QString lineKey(VoucherKind kind);

// The name of the person with that number (the number box's Enter), empty when there is none;
// nothing when the text is not a number. Failures throw DatabaseError.
std::optional<QString> personName(const QString& numberText);

// The lookups' rows in table order. Failures throw DatabaseError.
QList<QPair<qint64, QString>> units(); // idbh, dwjc
QStringList hospitals();               // ddyljg.mc
QStringList categories();              // rylb.rylb
QStringList hospitalTypes();           // yylx.yylx
QStringList expenseTypes();            // fylx.fylx
} // namespace VoucherQueryService
