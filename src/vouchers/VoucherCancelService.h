#pragma once

#include "base/Money.h"
#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"
#include "vouchers/AccumulatorSet.h"
#include "vouchers/VoucherKind.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// Taking vouchers out of force and putting them back: the four lists (general and outpatient
// vouchers, to cancel and to restore), their criteria and the action itself. Cancelling a
// settled voucher subtracts from the person's accumulators what its settlement added;
// restoring adds it again. Vouchers are never deleted.
namespace VoucherCancelService {

using Kind = VoucherKind;

enum class Action
{
    Cancel, // in force -> cancelled
    Restore // cancelled -> in force
};

// The fixed texts and settings of one of the four screens.
struct Member
{
    Kind kind;
    Action action;
    QString caption;       // window caption
    QString button;        // the action button
    QString question;      // followed by the serial number
    QString success;       // shown after the commit
    QString logText;       // followed by name + ",流水号：" + serial number
    QString failurePrefix; // followed by the reason
    QString layoutSection; // Grid.ini section
    int frozenColumns;
    bool footers;
};
const Member& member(Kind kind, Action action);

struct ListQuery
{
    QString sql;
    QVariantList values;
};

// What the operator set in the criteria panel. Empty texts, a null unit and "全部" add nothing.
struct Criteria
{
    QString personNo;     // digits
    QString name;         // exact
    QString position;     // exact (zgxm); outpatient pair and general restore
    QString unitNo;       // digits
    qint64 unitKey = 0;   // the unit chosen in the lookup, 0 for none
    QString hospital;     // exact hospital name
    QString category;     // exact person category
    QString hospitalType; // exact (general cancel screen only)
    QString expenseType;  // exact (general cancel screen only)
    bool useDates = true;
    QDate start;
    QDate end; // inclusive
    bool includeUnsettled = false;
};

const QList<GridColumn>& columns(Kind kind, Action action);
// The list of vouchers the screen acts on, narrowed by the criteria; nothing with the refusal
// to show when a number box holds something other than digits. Settled vouchers are dated by
// their settlement day; unsettled ones, which have none, by their expense or visit day.
std::optional<ListQuery> search(Kind kind, Action action, const Criteria& criteria,
                                ServiceOutcome* refusal);
// Every voucher the screen acts on, settled or not.
ListQuery all(Kind kind, Action action);

// The voucher the action would change and what it would move.
struct Movement
{
    qint64 lsh = 0;
    qint64 person = 0;
    QString name;
    QString expenseType; // general vouchers
    int year = 0;
    bool settled = false;
    VoucherAmounts voucherAmounts;        // as stored in the header
    QList<QPair<QString, Money>> amounts; // accumulator -> amount moved; empty when unsettled
};
// Reads the voucher in the state the action needs, or refuses: no such voucher in that state,
// or a voucher of another year than the database's current one.
std::optional<Movement> inspect(Kind kind, Action action, qint64 lsh, ServiceOutcome* refusal);

// Cancels or restores one voucher in one transaction: the flag changes only while the voucher
// is still in the state the action needs (so two operators or a stale list never move its
// amounts twice), then a settled voucher's amounts leave or re-enter the accumulators it was
// settled into. Logs the action after the commit.
ServiceOutcome run(Kind kind, Action action, qint64 lsh);

// The person's name for a number typed in the number box, empty when there is none.
QString personName(const QString& personNo);
} // namespace VoucherCancelService
