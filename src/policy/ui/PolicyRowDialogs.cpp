/*
 * Two edit dialogs, one for a row of the deductible list and one for a row of the ratio band list.
 * Each builds a disabled expense type box and its editable boxes through field(), and finish()
 * lays them out and returns the confirming button. Clicking that button hands the typed texts to
 * DeductibleService or RatioBandService. store() then shows the outcome and closes the dialog as
 * accepted only when the service stored the row; a refusal leaves the dialog open with the typed
 * values.
 */
#include "policy/ui/PolicyRowDialogs.h"

#include "base/ui/CharacterFilter.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"
#include "policy/DeductibleService.h"
#include "policy/RatioBandService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {
// Lays out the fields and the two buttons; returns the confirming button.
QPushButton* finish(QDialog* d, QFormLayout* form)
{
    auto* layout = new QVBoxLayout(d);
    layout->addLayout(form);
    return AddDialogButtons(d, layout).ok;
}

QLineEdit* field(QDialog* d, const QString& name, const QString& value, int maxLength,
                 const QString& allowed)
{
    auto* e = new QLineEdit(value, d);
    e->setObjectName(name);
    // the limit is on typing: a stored value longer than it is shown and kept whole
    LimitInput(e, std::max<int>(maxLength, int(value.size())));
    // An empty character set installs no filter, as for the disabled expense type boxes.
    if (!allowed.isEmpty())
        CharacterFilter::install(e, allowed);
    return e;
}

// The outcome is shown whether it succeeded or not; only success accepts, so a refused value can
// be corrected and confirmed again.
void store(QDialog* d, const ServiceOutcome& outcome)
{
    ShowOutcome(outcome);
    if (outcome.ok)
        d->accept();
}
} // namespace

Tfrmsetqfbz::Tfrmsetqfbz(int bh, const QString& expenseType, int amount, QWidget* parent)
    : QDialog(parent), m_bh(bh)
{
    setObjectName(QStringLiteral("Tfrmsetqfbz"));
    setWindowTitle(QStringLiteral("修改起付标准"));
    auto* form = new QFormLayout;
    auto* type = field(this, QStringLiteral("fylx"), expenseType, 255, {});
    type->setEnabled(false);
    // Typing is limited to four digits, so at most 9999 can be entered; a stored amount wider than
    // that is still shown whole.
    m_amount =
        field(this, QStringLiteral("qfbz"), QString::number(amount), 4, CharacterFilter::Digits);
    form->addRow(QStringLiteral("费用类型"), type);
    form->addRow(QStringLiteral("起付标准"), m_amount);
    m_ok = finish(this, form);
    // The row number given at construction goes to the service unchanged, together with the typed
    // text.
    connect(m_ok, &QPushButton::clicked, this,
            [this] { store(this, DeductibleService::update(m_bh, m_amount->text())); });
}

Tfrmsetbxbl::Tfrmsetbxbl(const QString& expenseType, int bound, double ratio, QWidget* parent)
    : QDialog(parent), m_type(expenseType), m_oldBound(bound), m_oldRatio(ratio)
{
    setObjectName(QStringLiteral("Tfrmsetbxbl"));
    setWindowTitle(QStringLiteral("修改报销比例"));
    auto* form = new QFormLayout;
    auto* type = field(this, QStringLiteral("fylx"), expenseType, 20, {});
    type->setEnabled(false);
    m_bound =
        field(this, QStringLiteral("zfje"), QString::number(bound), 8, CharacterFilter::Digits);
    // The ratio box takes only decimal characters, at most four of them with the decimal point
    // included.
    m_ratio =
        field(this, QStringLiteral("zfbl"), QString::number(ratio), 4, CharacterFilter::Decimal);
    form->addRow(QStringLiteral("费用类型"), type);
    form->addRow(QStringLiteral("医疗费用"), m_bound);
    form->addRow(QStringLiteral("报销比例"), m_ratio);
    m_ok = finish(this, form);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // The bound and ratio shown when the dialog opened are sent along with the typed ones, so
        // the service receives both the old and the new pair.
        store(this, RatioBandService::update(m_type, m_oldBound, m_oldRatio, m_bound->text(),
                                             m_ratio->text()));
    });
}
