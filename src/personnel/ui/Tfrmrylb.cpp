/*
 * Changes a person's category. Typing into the number or name box runs categorySearch with that
 * text and reloads the grid. Every search and every change of the current row clears the edit flag
 * and fills name, unit and category from the row. Choosing a category from the list sets the flag
 * when a row is current, and save stores it only while the flag is set, refreshing the grid on
 * success. The category list is read once, at construction.
 */
#include "personnel/ui/Tfrmrylb.h"

#include "base/Prompter.h"
#include "base/ui/CharacterFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "personnel/PersonnelService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The field names match those showCurrentRow and save read from the current row.
const QList<GridColumn>& columns()
{
    static const QList<GridColumn> c{
        GridColumn::integer("idbh", "个人编号"), GridColumn::text("xm", "姓名", 80),
        GridColumn::text("dwmc", "单位名称", 200), GridColumn::text("rylb", "人员类别", 120)};
    return c;
}
} // namespace

Tfrmrylb::Tfrmrylb(QWidget* parent) : QDialog(parent), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("Tfrmrylb"));
    setWindowTitle(QStringLiteral("人员类别修改"));
    resize(620, 480);
    auto* layout = new QVBoxLayout(this);
    auto* find = new QGroupBox(QStringLiteral("人员信息"), this);
    auto* findLayout = new QHBoxLayout(find);
    m_number = new QLineEdit(find);
    m_number->setObjectName(QStringLiteral("edNumber"));
    // The number box takes at most 10 digits; the name box below at most 8 characters.
    LimitInput(m_number, 10);
    CharacterFilter::install(m_number, CharacterFilter::Digits);
    m_name = new QLineEdit(find);
    m_name->setObjectName(QStringLiteral("edName"));
    LimitInput(m_name, 8);
    findLayout->addWidget(new QLabel(QStringLiteral("编    号"), find));
    findLayout->addWidget(m_number);
    findLayout->addWidget(new QLabel(QStringLiteral("姓    名"), find));
    findLayout->addWidget(m_name);
    layout->addWidget(find);

    m_grid->setReadOnly(true);
    layout->addWidget(m_grid, 1);

    auto* panel = new QFormLayout;
    m_xm = new QLineEdit(this);
    m_xm->setObjectName(QStringLiteral("edXm"));
    // Name and unit are display-only; only the category can be changed.
    m_xm->setEnabled(false);
    m_dwmc = new QLineEdit(this);
    m_dwmc->setObjectName(QStringLiteral("edDwmc"));
    m_dwmc->setEnabled(false);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("cbRylb"));
    panel->addRow(QStringLiteral("姓         名"), m_xm);
    panel->addRow(QStringLiteral("单位名称"), m_dwmc);
    panel->addRow(QStringLiteral("人员类别"), m_category);
    layout->addLayout(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("btnSave"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // When the categories cannot be read, an error is shown and the list stays empty, so save only
    // ever meets a blank category.
    try {
        m_category->addItems(PersonnelService::categories());
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
    m_category->setCurrentIndex(-1);
    search(1, QString()); // an empty list with its columns
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), QStringLiteral("rylbxg"));

    // the box's text as it stands: the input limit may have changed it during the signal
    connect(m_number, &QLineEdit::textChanged, this, [this] {
        // Clearing a box does not search, so the grid keeps its last list.
        if (!m_number->text().isEmpty())
            search(1, m_number->text());
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        if (!m_name->text().isEmpty())
            search(2, m_name->text());
    });
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { showCurrentRow(); });
    // choosing a category puts the current row into edit state
    connect(m_category, &QComboBox::activated, this, [this] {
        // activated fires only on the user's choice, not on the setCurrentIndex in showCurrentRow,
        // so displaying a row never sets the flag.
        if (m_grid->currentRow() >= 0)
            m_editing = true;
    });
    connect(saveButton, &QPushButton::clicked, this, &Tfrmrylb::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ListScreenKeys::install(this);
}

void Tfrmrylb::search(int mode, const QString& text)
{
    // a new search drops a pending edit
    m_editing = false;
    // Mode 1 searches by number, 2 by name.
    const PersonnelService::Search s =
        PersonnelService::categorySearch(PersonnelService::SearchMode(mode), text);
    m_grid->setQuery(s.sql, s.values, columns(), QStringLiteral("idbh"));
    showCurrentRow();
}

void Tfrmrylb::showCurrentRow()
{
    // Moving to another row drops a pending edit, so a category chosen for one person is never
    // saved onto the next.
    m_editing = false;
    const bool row = m_grid->currentRow() >= 0;
    m_xm->setText(row ? m_grid->currentValue(QStringLiteral("xm")).toString() : QString());
    m_dwmc->setText(row ? m_grid->currentValue(QStringLiteral("dwmc")).toString() : QString());
    // findText gives -1 when the row's category is not in the list, which leaves the list blank.
    m_category->setCurrentIndex(
        row ? m_category->findText(m_grid->currentValue(QStringLiteral("rylb")).toString()) : -1);
}

void Tfrmrylb::save()
{
    const QString category = m_category->currentText();
    // With a blank category the service is called with person 0 and no name, and its outcome is
    // shown; nothing else happens.
    if (category.trimmed().isEmpty()) {
        ShowOutcome(PersonnelService::changeCategory(0, QString(), category));
        return;
    }
    // Without a pending edit or a current row, save does nothing and shows nothing.
    if (!m_editing || m_grid->currentRow() < 0)
        return;
    const ServiceOutcome o = PersonnelService::changeCategory(
        m_grid->currentValue(QStringLiteral("idbh")).toLongLong(),
        m_grid->currentValue(QStringLiteral("xm")).toString(), category);
    ShowOutcome(o);
    if (o.ok)
        m_grid->refresh();
    // The flag is cleared after a successful save and kept after a failed one, so the same choice
    // can be saved again.
    m_editing = !o.ok && m_editing;
}
