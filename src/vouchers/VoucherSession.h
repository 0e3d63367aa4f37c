#pragma once

#include "base/Money.h"
#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"
#include "policy/LineRule.h"
#include "vouchers/AccumulatorSet.h"
#include "vouchers/DuplicateClaim.h"
#include "vouchers/VoucherKind.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// Locks the person's grxx row for the rest of the transaction (before the accumulators, the
// amounts that depend on them or the person's open voucher are read); false when the person
// is gone.
bool LockPersonRow(qint64 person);

// The person a voucher is entered for, as read when the person is loaded.
struct VoucherPerson
{
    qint64 idbh = 0;
    qint64 dwid = 0;
    QString xm, xl, gmsfhm, rylb, zgsf, gzsj, txsj, cssj;
    Money mzlj, zylj;
    int startYear = 0; // the first four digits of gzsj, or the reopened voucher's gl
    Money previous;    // what the claim is measured against: A0, or mzlj (outpatient)
};

// What the operator enters for a voucher header; an outpatient header has only the hospital
// and the (visit) date.
struct VoucherHeaderInput
{
    QString hospital; // ddyljg.mc; its type is looked up
    QString department, doctor, diagnosis;
    QDate expenseDate;
};

// Which lines a preview summed: their number and the highest line number, so that a settlement
// refuses lines changed meanwhile even where the sums came out the same.
struct VoucherLinesSeen
{
    qint64 count = 0;
    qint64 last = 0;
    bool operator==(const VoucherLinesSeen&) const = default;
};

// What a preview showed: the claim's amounts (bxfy and zfje of the header among them), what
// they were measured against, with the calculation's message if it gave one.
struct VoucherPreview
{
    VoucherAmounts amounts;
    VoucherLinesSeen lines;
    Money previous;
    std::optional<QString> message;
};

// One voucher of one person, general or outpatient (the kind says how they differ), from the
// search for the person to settlement and printing. It owns the voucher's state and every
// statement; the screens and quenloctl claim only show what it says. Methods never prompt:
// they return outcomes, and a database failure comes back as a failed outcome with the
// engine's text.
class VoucherSession
{
public:
    enum class State
    {
        NoVoucher,   // no person loaded
        New,         // a person loaded, no header yet
        HeaderSaved, // a header (saved or reopened); lines are being added
        Lines,       // the lines are done: a preview may run
        Previewed,   // the amounts shown may be settled
        Settled      // the voucher just settled may be printed
    };
    enum class SearchBy
    {
        IdNumber, // the ID number contains the text
        PersonNo, // the person number is the text (digits only, else nobody)
        Name      // the name is the text
    };

    struct Query
    {
        QString sql;
        QVariantList values;
    };
    struct PersonSearch
    {
        Query query; // the persons found, for the picker
        int count = 0;
        qint64 onlyPerson = 0; // the person when exactly one was found
        // What is wrong with a searched ID number of 15 or 18 characters, for the message
        // when nobody was found.
        QString idNumberProblem;
    };
    // The persons a search finds; an empty text finds everyone. An ID number is searched with a
    // lowercase x made capital, and a valid 15-digit one finds its 18-digit form too. Throws
    // DatabaseError.
    static PersonSearch findPersons(SearchBy by, const QString& text);
    // The expense types in table order.
    static QStringList expenseTypes();
    struct Hospital
    {
        qint64 bh = 0;
        QString mc, yylx;
    };
    static QList<Hospital> hospitals();
    static std::optional<PickedItem> loadItem(qint64 bh);
    // The persons whose ID number is exactly the text.
    static QList<qint64> personsWithIdNumber(const QString& idNumber);
    // The refusals of a header: no hospital, a hospital that is not designated, a text longer
    // than its column, no valid date, a date before 1900 or after 2100; `hospitalType`
    // receives the hospital's type.
    static ServiceOutcome checkHeader(VoucherKind kind, const VoucherHeaderInput& input,
                                      QString* hospitalType = nullptr);
    // Prices a line without writing it: the refusal of an empty, malformed or negative price or
    // quantity, a price above the item editor's 9999.99 (with the editor's message), or the
    // amounts (an outpatient line with the current year's ratio K).
    static ServiceOutcome priceLine(VoucherKind kind, const PickedItem& item,
                                    const QString& priceText, const QString& quantityText,
                                    LineRule::Amounts* amounts);
    // The lines of a voucher, with the columns of the kind's lines grid.
    static Query linesOf(VoucherKind kind, qint64 lsh);

    explicit VoucherSession(VoucherKind kind = VoucherKind::General);
    const VoucherKindTraits& traits() const { return m_kind; }

    State state() const { return m_state; }
    // What each button may do now.
    bool canSaveHeader() const { return m_state == State::New; }
    bool canAddLine() const;
    bool canPreview() const { return m_state == State::Lines || m_state == State::Previewed; }
    bool canSettle() const { return m_state == State::Previewed; }
    // The voucher settled last stays printable until another person is loaded.
    bool canPrint() const;
    // The expense type may change only while no voucher is being worked on.
    bool expenseTypeLocked() const;

    const VoucherPerson& person() const { return m_person; }
    QString expenseType() const { return m_type; }
    qint64 serialNumber() const { return m_lsh; }
    qint64 lastSettled() const { return m_lastSettled; }
    bool reopened() const { return m_reopened; }
    // The header of a reopened voucher (hospital, department, doctor, diagnosis, date).
    const VoucherHeaderInput& header() const { return m_header; }
    // The preview the settlement would store, while previewed.
    const std::optional<VoucherPreview>& preview() const { return m_preview; }

    // A search begins: the voucher worked on is let go (it stays open in the database).
    void startSearch();
    // Loads the person: refuses a person whose reimbursement is stopped (and, for a general
    // voucher, one without a usable working start date), then reopens the person's open
    // voucher (general: of the current year and the expense type; outpatient: of any year) or
    // prepares a new one.
    ServiceOutcome loadPerson(qint64 idbh, const QString& expenseType = QString());
    // Saves the header of a new voucher ("报销总帐录入成功，继续录入费用明细").
    ServiceOutcome saveHeader(const VoucherHeaderInput& input);
    // Adds a line priced by the kind's line rule; numbered under a lock of the header row.
    ServiceOutcome addLine(const PickedItem& item, const QString& priceText,
                           const QString& quantityText, LineRule::Amounts* amounts = nullptr);
    // No further line: the preview may run.
    void finishLines();
    // Deletes a line; a shown preview no longer holds.
    ServiceOutcome deleteLine(qint64 lineNo);
    // The voucher in force the claim may repeat: before the header is saved, by the header to
    // be saved (hospital, date, expense type); before settlement, by the voucher's header and
    // lines. The screens ask before they go on; quenloctl claim refuses. Throws DatabaseError.
    std::optional<DuplicateClaim> duplicateOf(const VoucherHeaderInput& header) const;
    std::optional<DuplicateClaim> duplicateBeforeSettlement() const;
    // Sums the lines and calculates the claim (general: under the voucher's expense type;
    // outpatient: capped under the limit, the message naming the room when the cap applied).
    ServiceOutcome runPreview();
    // Settles what the preview showed, in one transaction: refused when the lines, the policy
    // or what the claim is measured against now give other amounts, or when the voucher was
    // settled, cancelled or deleted elsewhere.
    ServiceOutcome settle();

private:
    std::optional<ServiceOutcome> lockYear(int* year) const;
    Money previousAtPreview() const;
    VoucherAmounts currentAmounts(Money previous, std::optional<QString>* message,
                                  VoucherLinesSeen* seen) const;
    void clearVoucher();
    ServiceOutcome lostVoucher();
    ServiceOutcome wrongState() const;

    const VoucherKindTraits& m_kind;
    State m_state = State::NoVoucher;
    VoucherPerson m_person;
    QString m_type;
    int m_year = 0; // the policy year the person was loaded for
    qint64 m_lsh = 0;
    qint64 m_lastSettled = 0;
    bool m_reopened = false;
    VoucherHeaderInput m_header;
    std::optional<VoucherPreview> m_preview;
};
