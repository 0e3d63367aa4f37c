/*
 * Shows one operator's rights as a checkable tree under a fixed root node. Each module from
 * RightsService::functionTree gets a node, with its functions beneath it, and a function is ticked
 * where RightsService::granted holds its number. Function nodes store that number under
 * NumberRole; ticked collects the checked ones and confirm passes the set to RightsService::grant.
 * The itemChanged handler is connected only after fill, and it pushes a node's check state down to
 * its children.
 */
#include "users/ui/TFrmqxfp.h"

#include "base/Prompter.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "users/RightsService.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Function nodes carry their function number; module nodes none.
constexpr int NumberRole = Qt::UserRole + 1;
} // namespace

TFrmqxfp::TFrmqxfp(qint64 operatorNumber, const QString& operatorName, QWidget* parent)
    : QDialog(parent), m_operator(operatorNumber), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("TFrmqxfp"));
    setWindowTitle(QStringLiteral("权限分配"));
    resize(420, 560);
    auto* box = new QGroupBox(QStringLiteral("当前用户：") + operatorName.trimmed(), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxLayout = new QVBoxLayout(box);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    boxLayout->addWidget(m_tree);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TFrmqxfp::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A DatabaseError while filling is shown, and the dialog still opens with whatever part of the
    // tree was built.
    try {
        fill();
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
    // attached after filling, so building the tree ticks nothing by itself
    connect(m_tree, &QTreeWidget::itemChanged, this, &TFrmqxfp::itemChanged);
}

void TFrmqxfp::fill()
{
    auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("当前用户权限")});
    const auto modules = RightsService::functionTree();
    // With no modules the root stays alone in the tree, and only the info message is shown.
    if (modules.isEmpty()) {
        ShowInfo(QStringLiteral("还未初始化菜单，请执行'功能初始化功能'"));
        return;
    }
    const QSet<int> granted = RightsService::granted(m_operator);
    for (const auto& m : modules) {
        auto* module = new QTreeWidgetItem(root, {m.caption});
        module->setFlags(module->flags() | Qt::ItemIsUserCheckable);
        bool any = false;
        for (const auto& f : m.functions) {
            auto* function = new QTreeWidgetItem(module, {f.caption});
            function->setFlags(function->flags() | Qt::ItemIsUserCheckable);
            function->setData(0, NumberRole, f.number);
            const bool held = granted.contains(f.number);
            function->setCheckState(0, held ? Qt::Checked : Qt::Unchecked);
            // A module starts ticked when at least one of its functions is granted; for example,
            // one granted function out of five ticks the module.
            any = any || held;
        }
        module->setCheckState(0, any ? Qt::Checked : Qt::Unchecked);
    }
    m_tree->expandAll();
}

void TFrmqxfp::itemChanged(QTreeWidgetItem* item)
{
    // a node with children passes its new state to each of them
    const Qt::CheckState state = item->checkState(0);
    // Each child's setCheckState fires itemChanged again, so a module's state reaches every level
    // below it. A child's change is never passed back up to its module.
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, state);
}

QSet<int> TFrmqxfp::ticked() const
{
    QSet<int> numbers;
    // Walks every item in the tree. The root and the module nodes carry no NumberRole data, so
    // only function numbers are collected and a module's own tick counts for nothing.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, NumberRole).isValid() && (*it)->checkState(0) == Qt::Checked)
            numbers.insert((*it)->data(0, NumberRole).toInt());
    return numbers;
}

void TFrmqxfp::confirm()
{
    // The whole ticked set goes to RightsService::grant at once.
    ShowOutcome(RightsService::grant(m_operator, ticked()));
    accept();
}
