#pragma once

#include "db/Database.h"
#include "vouchers/VoucherSession.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One line of a command-line claim, checked and priced before anything is written.
struct ClaimLine
{
    PickedItem item;
    QString price;
    QString quantity;
};

// What a command-line claim asks of a voucher session (general or outpatient).
struct ClaimRequest
{
    QList<ClaimLine> lines;       // none: settle the open voucher as it stands
    std::optional<qint64> extend; // the open voucher the operator named with --extend
    bool settle = false;
    QString kindText; // "门诊报销单", "住院报销单": how a refusal names the voucher
};

// The serial number of --extend; nothing when the text is not one.
inline std::optional<qint64> ParseExtend(const QString& text)
{
    bool ok = false;
    const qint64 lsh = text.trimmed().toLongLong(&ok);
    return ok && lsh > 0 ? std::optional<qint64>(lsh) : std::nullopt;
}

// What the claim did: the voucher and the amounts of its preview.
struct ClaimDone
{
    qint64 lsh = 0;
    VoucherPreview preview;
};

// Enters a claim through `session` in one transaction: the header (unless an open voucher is
// extended), every line and, when asked, the settlement commit together or not at all. The
// session's own steps join that transaction; the first refusal rolls everything back. An
// open voucher of the person (the screens reopen it) is extended only when the request names
// its serial number, so a claim never adds lines to a voucher another clerk is working on.
// Returns the refusal, or nothing with `done` filled.
template <typename Session>
std::optional<QString> EnterClaim(Session& session, const std::function<ServiceOutcome()>& load,
                                  const std::function<ServiceOutcome()>& saveHeader,
                                  const ClaimRequest& request, ClaimDone* done)
{
    using State = typename Session::State;
    try {
        Transaction t;
        ServiceOutcome step = load();
        if (!step.ok)
            return step.message;
        const bool settleOnly = request.lines.isEmpty();
        if (session.state() == State::New) {
            if (settleOnly)
                return QStringLiteral("此人没有未结算的%1").arg(request.kindText);
            if (request.extend)
                return QStringLiteral("流水号 %1 不是此人未结算的%2，此人没有未结算的%2")
                    .arg(*request.extend)
                    .arg(request.kindText);
            step = saveHeader();
            if (!step.ok)
                return step.message;
        } else if (request.extend ? *request.extend != session.serialNumber() : !settleOnly) {
            return request.extend
                       ? QStringLiteral("流水号 %1 不是此人未结算的%2；此人未结算的%2流水号为 %3")
                             .arg(*request.extend)
                             .arg(request.kindText)
                             .arg(session.serialNumber())
                       : QStringLiteral("此人已有未结算的%1，流水号为 %2；要在这张单据上追加明细，"
                                        "请加 --extend %2")
                             .arg(request.kindText)
                             .arg(session.serialNumber());
        }
        done->lsh = session.serialNumber();
        for (const ClaimLine& l : request.lines) {
            step = session.addLine(l.item, l.price, l.quantity);
            if (!step.ok)
                return step.message;
        }
        session.finishLines();
        step = session.runPreview();
        if (!step.ok)
            return step.message;
        done->preview = *session.preview();
        if (request.settle) {
            step = session.settle();
            if (!step.ok)
                return step.message;
        }
        t.commit();
    } catch (const DatabaseError& e) {
        return e.text();
    }
    return std::nullopt;
}
