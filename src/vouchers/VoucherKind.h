#pragma once

#include "base/Money.h"
#include "grid/SqlListModel.h"
#include "policy/LineRule.h"
#include "vouchers/AccumulatorSet.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

// The two kinds of voucher: the general one (zyzz with lines zymx) and the outpatient one
// (mzzz with lines mzmx).
enum class VoucherKind
{
    General,
    Outpatient
};

// A medical item of the catalogue, as a line copies it.
struct PickedItem
{
    qint64 bh = 0;
    QString mc, xmlb, jx, pybh, gg;
    qint64 zfbl = 0; // ten-thousandths, as stored
    Money dj;
};

// Everything in which the two kinds of voucher differ; the voucher session, the command-line
// claim, cancellation, the queries, the database check and both screens read the kind from
// here and from nowhere else. describe() in VoucherKind.cpp sets each item for both kinds side
// by side.
//
// General voucher: a claim of one expense type, priced by the line rule and calculated under
// the type's deductible and ratio bands against A0 (the self-paid amounts of the person's
// vouchers of the year and type). It belongs to the year its person was loaded in, and A0 is
// the one read then: a year-end or another voucher of the type settled meanwhile refuses the
// settlement.
//
// Outpatient voucher: no expense type; each line is priced with the current year's ratio K,
// and the claim is the lines' reimbursable sum capped at the room left under the year's
// outpatient limit (mzzfxe − mzlj). It settles into the year current when it settles, and
// the room is measured as the lines are previewed and settled.
struct VoucherKindTraits
{
    VoucherKind kind = VoucherKind::General;
    QString headerTable;    // zyzz | mzzz
    QString lineTable;      // zymx | mzmx
    QString lineNo;         // zymxbh | mzmxbh
    QString visitColumn;    // rysj | mzsj: the expense or visit date of the header
    QString previousColumn; // ywzf | ywbx: what the claim was measured against
    QList<GridColumn> lineColumns;
    // The voucher just settled stays the session's current one (its serial number, for
    // printing) until the next search; else the session lets it go and keeps only lastSettled.
    bool settledStaysCurrent;
    // The main menu items (component names) whose grant lets an operator enter and settle,
    // cancel, and restore vouchers of the kind, on the screens and on the command line.
    QString entryMenuItem;   // N8 | N11
    QString cancelMenuItem;  // N28 | N27
    QString restoreMenuItem; // N31 | N30

    // texts
    QString name;             // "报销单" | "门诊单据", in the refusals of a state
    QString headerButton;     // the button that saves the header
    QString headerSaved;      // shown when it did
    QString dateLabel;        // 费用时间 | 门诊时间
    QString changedElsewhere; // a voucher settled, cancelled (or deleted) meanwhile
    QString claimChanged;     // the settlement found other amounts than the preview
    QString settleLog;        // the log line of a settlement, before name and serial number
    QString headerQuestion;   // the screen's question before the header is saved
    QString deleteQuestion;   // the screen's question before a line is deleted
    QString settleQuestion;   // the screen's question before a settlement
    QString presetQuantity;   // the quantity an item picked on the screen starts with

    // rules
    // Prices a line whose typed price and quantity are numbers; nothing with the reason.
    std::optional<LineRule::Amounts> (*priceLine)(const LineRule::Input& line, QString* why);
    // What the claim is measured against, read now: A0 | the person's mzlj.
    Money (*readPrevious)(qint64 person, int year, const QString& expenseType);
    // The claim of the summed lines: `amounts` comes with the lines' sums (reimbursed = their
    // reimbursable cost B0) and leaves with the reimbursed and self-paid amounts the settlement
    // stores; the message is the calculation's own. A result too large to store throws.
    void (*calculate)(VoucherAmounts& amounts, const QString& expenseType, Money previous,
                      std::optional<QString>* message);
    // Which accumulators a settled voucher of the expense type moves.
    AccumulatorSet (*accumulators)(const QString& expenseType);
    // An amount as the screen shows it.
    QString (*amountText)(Money amount);

    // The general header carries an expense type, the hospital's type, department, doctor,
    // diagnosis, the start year (gl) and the self-paid amount (zfje); its year and A0 are fixed
    // when the person is loaded, and the person's open voucher is the one of that year and type.
    bool general() const { return kind == VoucherKind::General; }
    // The open voucher's name in a refusal: "住院报销单" (its expense type), "门诊报销单".
    QString openVoucherName(const QString& expenseType) const;
    // Where the person's open voucher is looked for, after "grbh = ? and sfyjs = ? and
    // sfycx = ?": a general one of the year and type, an outpatient one of any year.
    QString openScope() const;
    QVariantList openScopeValues(int year, const QString& expenseType) const;
    // The serial number of the person's open voucher in that scope, 0 when there is none.
    qint64 openVoucherOf(qint64 person, int year, const QString& expenseType) const;
    QString wrongState() const;
    QString noHeader() const;
    QString alreadySettled() const;
};

const VoucherKindTraits& Traits(VoucherKind kind);
