/*
 * A dialog that adds or modifies one row of the yearly parameters. The constructor builds four
 * edits from a table and keeps them in m_edits by field name. confirm() reads them back by the
 * same names into an Entry, calls add or modify according to the mode, and closes as accepted on
 * success. A refusal that names a field puts the focus on that edit and leaves the dialog open;
 * any other failure closes it as rejected.
 */
#include "policy/ui/TNdxtcsManage.h"

#include "base/ui/CharacterFilter.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

inline const QString RatioField = QStringLiteral("mzbl");

TNdxtcsManage::TNdxtcsManage(Mode mode, const YearParameterService::Entry& entry, QWidget* parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("TNdxtcsManage"));
    setWindowTitle(QStringLiteral("年度参数管理"));
    auto* form = new QFormLayout;
    struct Field
    {
        QString name;
        const char* label;
        int maxLength;
        QString value;
    };
    // Every edit accepts only decimal characters up to its length: four for the year and six for
    // each of the others.
    const Field fields[] = {
        {YearParameterService::YearField, "年               度", 4, entry.year},
        {YearParameterService::OutpatientField, "门诊支付限额 ", 6, entry.outpatient},
        {YearParameterService::GeneralField, "住院支付限额", 6, entry.general},
        {RatioField, "门诊报销比例", 6, entry.ratio},
    };
    for (const auto& f : fields) {
        auto* e = new QLineEdit(f.value, this);
        e->setObjectName(f.name);
        LimitInput(e, f.maxLength);
        CharacterFilter::install(e, CharacterFilter::Decimal);
        form->addRow(QString::fromUtf8(f.label), e);
        // The keys are the names the service uses for focus, so outcome.focus in confirm() finds
        // its edit here.
        m_edits.insert(f.name, e);
    }
    // the year of an existing row cannot change
    m_edits.value(YearParameterService::YearField)->setEnabled(mode == Mode::Add);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    m_ok = AddDialogButtons(this, layout, QStringLiteral("返回")).ok;
    connect(m_ok, &QPushButton::clicked, this, &TNdxtcsManage::confirm);
}

void TNdxtcsManage::confirm()
{
    // The values go in the order of Entry's members: year, outpatient limit, general limit, ratio.
    const YearParameterService::Entry entry{
        m_edits.value(YearParameterService::YearField)->text(),
        m_edits.value(YearParameterService::OutpatientField)->text(),
        m_edits.value(YearParameterService::GeneralField)->text(),
        m_edits.value(RatioField)->text()};
    // In Modify mode the year box is disabled, but its text still goes into the entry given to
    // modify.
    const ServiceOutcome outcome = m_mode == Mode::Add ? YearParameterService::add(entry)
                                                       : YearParameterService::modify(entry);
    ShowOutcome(outcome);
    if (outcome.ok)
        return accept();
    if (!outcome.focus.isEmpty()) {
        m_edits.value(outcome.focus)->setFocus();
        return;
    }
    reject(); // the database refused the values: nothing was stored
}
