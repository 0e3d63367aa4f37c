/*
 * Shows the year-end settlement: a notice, four step labels and a progress bar from 0 to 4. settle
 * gets a plan from YearEndService, shows its refusal if it has one, asks for confirmation and then
 * runs the settlement, marking a step each time the service reports one. A finished step is
 * recorded only in its label's font and colour, which stepDone reads back.
 */
#include "maintenance/ui/TfrmNdjs.h"

#include "base/Prompter.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "maintenance/YearEndService.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNdjs::TfrmNdjs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmNdjs"));
    setWindowTitle(QStringLiteral("年度结算"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("年度结算"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* notice = new QLabel(YearEndService::Notice, group);
    notice->setObjectName(QStringLiteral("lblNotice"));
    QFont bold = notice->font();
    bold.setBold(true);
    notice->setFont(bold);
    notice->setWordWrap(true);
    groupLayout->addWidget(notice);
    const char* steps[] = {"1.保存本年度人员信息", "2.人员报销累计金额清零", "3.设置新年度",
                           "4.结算完成"};
    // Labels are kept in m_steps in order, so step n is at index n - 1.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromUtf8(steps[i]), group);
        label->setObjectName(QStringLiteral("lblStep%1").arg(i + 1));
        groupLayout->addWidget(label);
        m_steps << label;
    }
    m_progress = new QProgressBar(group);
    m_progress->setObjectName(QStringLiteral("pbSteps"));
    m_progress->setRange(0, 4);
    m_progress->setValue(0);
    groupLayout->addWidget(m_progress);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_confirm = new QPushButton(QStringLiteral("确认结算"), this);
    m_confirm->setObjectName(QStringLiteral("btnConfirm"));
    m_confirm->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_confirm, &QPushButton::clicked, this, &TfrmNdjs::settle);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(420, sizeHint().height());
}

bool TfrmNdjs::stepDone(int step) const
{
    // Steps count from 1; QList::value gives null for an index out of range, so step 0 or 5
    // reports false.
    const QLabel* l = m_steps.value(step - 1);
    return l && l->font().italic() && l->palette().color(QPalette::WindowText) == QColor(Qt::green);
}

void TfrmNdjs::markDone(int step)
{
    QLabel* l = m_steps.value(step - 1);
    if (!l)
        return;
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(Qt::green));
    l->setPalette(p);
    // The bar's value is the step number, so step 4 fills the 0..4 range.
    m_progress->setValue(step);
    // let the window redraw; the operator's input waits until the settlement is over
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmNdjs::settle()
{
    YearEndService::Plan plan;
    try {
        // Only a database failure while reading the plan is caught here; run returns its own
        // failures in its outcome.
        plan = YearEndService::plan();
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        return;
    }
    if (!plan.refusal.ok) {
        ShowOutcome(plan.refusal);
        return;
    }
    if (ShowMessageBox(YearEndService::Question, QStringLiteral("提示信息"),
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) == PromptButton::Cancel)
        return;
    m_confirm->setEnabled(false);
    m_cancel->setEnabled(false);
    const ServiceOutcome done =
        YearEndService::run([this](YearEndService::Step s) { markDone(int(s) + 1); });
    m_confirm->setEnabled(true);
    m_cancel->setEnabled(true);
    ShowOutcome(done);
}
