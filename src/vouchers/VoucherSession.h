#pragma once

#include "base/Money.h"
#include "base/ServiceOutcome.h"
#include "grid/SqlListModel.h"
#include "policy/LineRule.h"
#include "vouchers/AccumulatorSet.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// The person a voucher is entered for, as read when the person is loaded.
// Locks a voucher header row (zyzz or mzzz, a fixed name from code) for the rest of the
// transaction and tells whether the voucher is still open (neither settled nor cancelled).
bool LockOpenVoucherHeader(const QString& headerTable, qint64 lsh);
// Locks the person's grxx row for the rest of the transaction (before the accumulators or the
// amounts that depend on them are read); false when the person is gone.
bool LockPersonRow(qint64 person);
// Before a new header is written: locks the person's row for the rest of the transaction and
// returns the serial number of the person's open voucher that `openWhere` (a fixed condition
// from code on the header table, with `values` bound) finds, 0 when there is none, -1 when the
// person is gone. Two clerks saving a header for one person at once thus never both open one.
qint64 LockPersonForNewHeader(const QString& headerTable, qint64 person, const QString& openWhere,
                              const QVariantList& values);
// The refusal of a header for a person who has an open voucher (`kind`: "住院报销单") or is gone.
ServiceOutcome RefuseNewHeader(const QString& kind, qint64 openOrGone);

struct VoucherPerson
{
    qint64 idbh = 0;
    qint64 dwid = 0;
    QString xm, xl, gmsfhm, rylb, zgsf, gzsj, txsj, cssj;
    Money mzlj, zylj;
    int startYear = 0; // the first four digits of gzsj, or the reopened voucher's gl
    Money previous;    // A0: the zfje of the year's vouchers of the type, not cancelled
};

// What the operator enters for a voucher header.
struct VoucherHeaderInput
{
    QString hospital; // ddyljg.mc; its type is looked up
    QString department, doctor, diagnosis;
    QDate expenseDate;
};

// A medical item of the catalogue, as a line copies it.
struct PickedItem
{
    qint64 bh = 0;
    QString mc, xmlb, jx, pybh, gg;
    qint64 zfbl = 0; // ten-thousandths, as stored
    Money dj;
};

// Which lines a preview summed: their number and the highest line number, so that a settlement
// refuses lines changed meanwhile even where the sums came out the same.
struct VoucherLinesSeen
{
    qint64 count = 0;
    qint64 last = 0;
    bool operator==(const VoucherLinesSeen&) const = default;
};

// What a preview showed: the sums of the lines and the claim's reimbursed and self-paid
// amounts (bxfy and zfje of the header), with the calculation's message if it gave one.
struct VoucherPreview
{
    VoucherAmounts amounts;
    VoucherLinesSeen lines;
    Money claim; // the sum of the lines' reimbursable cost (B0)
    std::optional<QString> message;
};

// The general voucher of one person, year and expense type, from the search for the person
// to settlement and printing. It owns the voucher's state and every statement; the screen and
// quenloctl claim only show what it says. Methods never prompt: they return outcomes, and a
// database failure comes back as a failed outcome with the engine's text.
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
    };
    // The persons a search finds; an empty text finds everyone. Throws DatabaseError.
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
    // than its column, no valid date; `hospitalType` receives the hospital's type.
    static ServiceOutcome checkHeader(const VoucherHeaderInput& input,
                                      QString* hospitalType = nullptr);
    // The lines grid: its columns and the lines of a voucher.
    static const QList<GridColumn>& lineColumns();
    static Query linesOf(qint64 lsh);

    State state() const { return m_state; }
    // What each button may do now.
    bool canSaveHeader() const { return m_state == State::New; }
    bool canAddLine() const;
    bool canPreview() const { return m_state == State::Lines || m_state == State::Previewed; }
    bool canSettle() const { return m_state == State::Previewed; }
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
    // Loads the person for a voucher of the expense type in the current year: refuses a person
    // without a usable working start date or whose reimbursement is stopped, then reopens the
    // person's open voucher of the year and type or prepares a new one.
    ServiceOutcome loadPerson(qint64 idbh, const QString& expenseType);
    // Saves the header of a new voucher ("报销总帐录入成功，继续录入费用明细").
    ServiceOutcome saveHeader(const VoucherHeaderInput& input);
    // Prices a line without writing it: the refusal of an empty or malformed price or
    // quantity, or the amounts.
    static ServiceOutcome priceLine(const PickedItem& item, const QString& priceText,
                                    const QString& quantityText, LineRule::Amounts* amounts);
    // Adds a line priced by the line rule; numbered under a lock of the header row.
    ServiceOutcome addLine(const PickedItem& item, const QString& priceText,
                           const QString& quantityText, LineRule::Amounts* amounts = nullptr);
    // No further line: the preview may run.
    void finishLines();
    // Deletes a line; a shown preview no longer holds.
    ServiceOutcome deleteLine(qint64 lineNo);
    // Sums the lines and calculates the claim under the voucher's own expense type.
    ServiceOutcome runPreview();
    // Settles what the preview showed, in one transaction: refused when the lines or the policy
    // now give other amounts, or when the voucher was settled, cancelled or deleted elsewhere.
    ServiceOutcome settle();

private:
    VoucherAmounts currentAmounts(Money* claim, std::optional<QString>* message,
                                  VoucherLinesSeen* seen) const;
    void clearVoucher();
    ServiceOutcome lostVoucher();

    State m_state = State::NoVoucher;
    VoucherPerson m_person;
    QString m_type;
    int m_year = 0; // the policy year the person was loaded for; the voucher's ybnd
    qint64 m_lsh = 0;
    qint64 m_lastSettled = 0;
    bool m_reopened = false;
    VoucherHeaderInput m_header;
    std::optional<VoucherPreview> m_preview;
};
