/*
 * Moves one person from one unit to another. The old and new unit boxes are both filled from
 * PersonnelService::units, and the person box is refilled from unitPersons of the chosen old unit
 * each time the old unit's index changes. The person box keeps the number and the name in two
 * model columns shown through a table view, while the unit boxes keep their key in the item data.
 * chosen turns a box's current selection back into a Choice, and confirm checks the three choices,
 * asks the question, transfers and on success reloads the person list.
 */
#include "personnel/ui/TfrmDwdd.h"

#include "base/Prompter.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Both roles sit above Qt::UserRole, which addItem uses for a unit box's key, so they never
// overwrite it.
enum Role
{
    KeyRole = Qt::UserRole + 1,
    ExtraRole
};

// A drop-down list over choices: the box shows the text, the open list also the extra column
// (the person's number before the name).
QComboBox* lookup(QWidget* parent, const char* name, bool numberFirst)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(220);
    if (numberFirst) {
        // Column 0 holds the number and column 1 the name; with model column 1, the closed box
        // shows the name and its current text is the name.
        auto* model = new QStandardItemModel(0, 2, box);
        box->setModel(model);
        // The table view lets the open list show both columns as one row with no headers.
        auto* view = new QTableView(box);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        box->setView(view);
        box->setModelColumn(1);
    }
    return box;
}

void fill(QComboBox* box, const QList<PersonnelService::Choice>& choices, bool numberFirst)
{
    // Blocking signals keeps the refill of the old unit box from triggering loadPersons in the
    // middle; resetting to index -1 also emits nothing.
    box->blockSignals(true);
    box->clear();
    // The default combo model is also a QStandardItemModel, so numberFirst alone decides which
    // branch a box takes.
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()); model && numberFirst) {
        model->setRowCount(0);
        for (const PersonnelService::Choice& c : choices) {
            auto* number = new QStandardItem(QString::number(c.key));
            auto* name = new QStandardItem(c.text);
            // The name item carries the key and the extra, since it is the item at the box's model
            // column that chosen reads.
            name->setData(c.key, KeyRole);
            name->setData(c.extra, ExtraRole);
            model->appendRow({number, name});
        }
        if (auto* view = qobject_cast<QTableView*>(box->view()))
            view->resizeColumnsToContents();
    } else {
        for (const PersonnelService::Choice& c : choices) {
            // The key goes into the item data and the extra onto the item just appended.
            box->addItem(c.text, c.key);
            box->setItemData(box->count() - 1, c.extra, ExtraRole);
        }
    }
    // Nothing is preselected, so chosen returns nothing until the user picks.
    box->setCurrentIndex(-1);
    box->blockSignals(false);
}
} // namespace

TfrmDwdd::TfrmDwdd(QWidget* parent)
    : QDialog(parent), m_old(lookup(this, "cbOldUnit", false)),
      m_new(lookup(this, "cbNewUnit", false)), m_person(lookup(this, "cbPerson", true))
{
    setObjectName(QStringLiteral("TfrmDwdd"));
    setWindowTitle(QStringLiteral("单位调动"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("老单位："), m_old);
    form->addRow(QStringLiteral("新单位："), m_new);
    form->addRow(QStringLiteral("人    员："), m_person);
    layout->addLayout(form);
    const DialogButtons buttons =
        AddDialogButtons(this, layout, QStringLiteral("取消"), QStringLiteral("确认调动"));
    buttons.ok->setObjectName(QStringLiteral("btnConfirm"));
    connect(buttons.ok, &QPushButton::clicked, this, &TfrmDwdd::confirm);
    EnterToNextFilter::install(this, buttons.ok);
    connect(m_old, &QComboBox::currentIndexChanged, this, [this] { loadPersons(); });
    setFixedSize(sizeHint());
    // Units are loaded once; a database failure shows an error and leaves both unit boxes empty.
    loadUnits();
}

void TfrmDwdd::loadUnits()
{
    try {
        const auto units = PersonnelService::units();
        fill(m_old, units, false);
        fill(m_new, units, false);
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
}

void TfrmDwdd::loadPersons()
{
    // Without an old unit the person list is emptied.
    const auto unit = chosen(m_old);
    try {
        fill(m_person,
             unit ? PersonnelService::unitPersons(unit->key) : QList<PersonnelService::Choice>{},
             true);
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
}

std::optional<PersonnelService::Choice> TfrmDwdd::chosen(QComboBox* box) const
{
    const int i = box->currentIndex();
    // Index -1 or a blank text both count as nothing chosen.
    if (i < 0 || box->currentText().trimmed().isEmpty())
        return std::nullopt;
    const QModelIndex item = box->model()->index(i, box->modelColumn());
    // Person box: the key comes from the name item's KeyRole; unit boxes: from the item data set
    // by addItem.
    const QVariant key = box == m_person ? item.data(KeyRole) : box->itemData(i);
    return PersonnelService::Choice{key.toLongLong(), box->currentText().trimmed(),
                                    item.data(ExtraRole).toString()};
}

void TfrmDwdd::confirm()
{
    const PersonnelService::Transfer t{chosen(m_old), chosen(m_new), chosen(m_person)};
    const ServiceOutcome checked = PersonnelService::checkTransfer(t);
    if (!checked.ok) {
        ShowOutcome(checked);
        // the list that lacks a choice opens
        if (checked.focus == PersonnelService::OldUnitField)
            m_old->showPopup();
        else if (checked.focus == PersonnelService::NewUnitField)
            m_new->showPopup();
        else if (checked.focus == PersonnelService::PersonField)
            m_person->showPopup();
        return;
    }
    // Anything but Ok leaves the three choices as they are.
    if (ShowMessageBox(PersonnelService::TransferQuestion, QStringLiteral("提示"),
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    // The outcome of the transfer is shown whether or not it succeeded.
    const ServiceOutcome moved = PersonnelService::transfer(t);
    ShowOutcome(moved);
    if (moved.ok)
        loadPersons(); // the person leaves the old unit's list
}
