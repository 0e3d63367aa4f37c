/*
 * A dialog that shows the current policy year read-only, with a back button that rejects the
 * dialog. For operator 1 it also adds a check box bound to the menu's hidden-items setting. Each
 * toggle is saved at once; a failed save is shown and the box is put back.
 */
#include "policy/ui/TGdxtcs.h"

#include "base/MenuSettings.h"
#include "base/OperatorContext.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/ShowOutcome.h"
#include "policy/YearParameterService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TGdxtcs::TGdxtcs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TGdxtcs"));
    setWindowTitle(QStringLiteral("当前年度"));
    auto* year = new QLineEdit(YearParameterService::currentYear(), this);
    year->setObjectName(QStringLiteral("DBEdit1"));
    year->setEnabled(false);
    auto* back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("btnCancel"));
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("当前年度："), this));
    row->addWidget(year);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // operator 1 shows or hides the menu items kept hidden; the menu follows when this closes
    if (OperatorContext::current().operatorId == 1) {
        auto* hidden = new QCheckBox(QStringLiteral("显示隐藏菜单"), this);
        hidden->setObjectName(QStringLiteral("cbShowHidden"));
        // The box starts from the stored setting rather than from a default.
        hidden->setChecked(MenuSettings::showHidden());
        connect(hidden, &QCheckBox::toggled, this, [hidden](bool shown) {
            const ServiceOutcome saved = MenuSettings::setShowHidden(shown);
            if (saved.ok)
                return;
            ShowOutcome(saved);
            // Blocking signals keeps the revert from firing toggled again, which would otherwise
            // try to save the old value a second time.
            const QSignalBlocker quiet(hidden);
            hidden->setChecked(!shown);
        });
        layout->addWidget(hidden);
    }
    layout->addWidget(back, 0, Qt::AlignRight);
    EnterToNextFilter::install(this, back);
}
