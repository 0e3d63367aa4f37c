#pragma once

#include "vouchers/VoucherSession.h"

// The outpatient voucher of one person, from the search for the person to settlement and
// printing. Unlike the general voucher it has no expense type and no previous amount: lines
// are priced by the outpatient line rule with the current year's ratio K, the preview only
// caps the reimbursed sum at the room left under the year's outpatient limit, and settlement
// adds five amounts to the outpatient accumulators (never mzzfje). Methods never prompt; a
// database failure comes back as a failed outcome with the engine's text.
class OutpatientVoucherSession
{
public:
    using State = VoucherSession::State;
    using Query = VoucherSession::Query;
    enum class SearchBy
    {
        PersonNo, // the person number is the text
        Name      // the name is the text
    };

    // The persons a search finds; an empty text finds everyone. A number box holding anything
    // but digits finds nobody. Throws DatabaseError.
    static VoucherSession::PersonSearch findPersons(SearchBy by, const QString& text);
    static const QList<GridColumn>& lineColumns();
    static Query linesOf(qint64 lsh);
    // The refusals of a header: no hospital, one that is not designated, no valid date.
    static ServiceOutcome checkHeader(const QString& hospital, const QDate& visit);
    // Prices a line without writing it, with the current year's ratio K.
    // An amount as the outpatient screen shows it: without decimals when whole, else without
    // trailing zeros ("216", "100.5").
    static QString amountText(Money m);
    static ServiceOutcome priceLine(const PickedItem& item, const QString& priceText,
                                    const QString& quantityText, LineRule::Amounts* amounts);

    State state() const { return m_state; }
    bool canSaveHeader() const { return m_state == State::New; }
    bool canAddLine() const;
    bool canPreview() const { return m_state == State::Lines || m_state == State::Previewed; }
    bool canSettle() const { return m_state == State::Previewed; }
    // The voucher settled last stays printable until the next search.
    bool canPrint() const { return m_state == State::Settled && m_lsh > 0; }

    const VoucherPerson& person() const { return m_person; }
    qint64 serialNumber() const { return m_lsh; }
    bool reopened() const { return m_reopened; }
    // The reopened voucher's hospital and visit date.
    const QString& hospital() const { return m_hospital; }
    const QDate& visitDate() const { return m_visit; }
    const std::optional<VoucherPreview>& preview() const { return m_preview; }

    void startSearch();
    // Loads the person: refuses one whose reimbursement is stopped, then reopens the person's
    // open outpatient voucher of any year or prepares a new one.
    ServiceOutcome loadPerson(qint64 idbh);
    // Saves the header of a new voucher ("门诊总帐录入成功，继续录入门诊明细").
    ServiceOutcome saveHeader(const QString& hospital, const QDate& visit);
    // Adds a line: refused without a saved header and on a voucher settled or cancelled meanwhile.
    ServiceOutcome addLine(const PickedItem& item, const QString& priceText,
                           const QString& quantityText, LineRule::Amounts* amounts = nullptr);
    void finishLines();
    ServiceOutcome deleteLine(qint64 lineNo);
    // Sums the lines and caps the reimbursed sum at the room under the outpatient limit (never
    // below 0); the message names the room when the cap applied.
    ServiceOutcome runPreview();
    // Settles what the preview showed into the current year, in one transaction: refused when
    // the lines or the room now give other amounts, or when the voucher was settled or
    // cancelled elsewhere.
    ServiceOutcome settle();

private:
    // The amounts of the lines capped under the limit; `soFar` gets the mzlj measured against.
    VoucherAmounts currentAmounts(std::optional<QString>* message, VoucherLinesSeen* seen,
                                  Money* soFar = nullptr) const;
    void clearVoucher();
    ServiceOutcome lostVoucher();

    State m_state = State::NoVoucher;
    VoucherPerson m_person;
    qint64 m_lsh = 0;
    bool m_reopened = false;
    QString m_hospital;
    QDate m_visit;
    std::optional<VoucherPreview> m_preview;
};
