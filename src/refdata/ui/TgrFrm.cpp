/*
 * Lists the persons of a chosen unit. The unit drop-down holds a two-column model (number, name),
 * and each item carries the unit number in Qt::UserRole. Changing the selection calls showUnit(),
 * which loads that unit's list. Each change of the grid's current row calls showCurrent(), which
 * copies the row into read-only mirror edits and looks up the person's unit separately. Searching
 * by unit number selects the unit through chooseUnit(). Searching by person number finds the
 * person's unit, selects it, then moves to the person's row. Searching by name runs a name query.
 * Add, edit and import need a chosen unit. m_selecting keeps showUnit() silent while the drop-down
 * is refilled.
 */
#include "refdata/ui/TgrFrm.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "refdata/PersonService.h"
#include "refdata/ui/RunSheetImport.h"
#include "refdata/ui/TFrmSjlrGrXxEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Caption for every info() box.
const QString Caption = QStringLiteral("提示信息");
// One layout section for both prepareColumns() and saveLayout().
const QString& Section = PersonService::LayoutSection;

// Information box with the shared caption.
void info(const QString& text)
{
    ShowMessageBox(text, Caption, PromptIcon::Information);
}
} // namespace

TgrFrm::TgrFrm(QWidget* parent)
    : QDialog(parent), m_unit(new QComboBox(this)), m_grid(new DataGrid(this)),
      m_unitNumber(new QLineEdit(this)), m_personNumber(new QLineEdit(this)),
      m_name(new QLineEdit(this)), m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TgrFrm"));
    setWindowTitle(QStringLiteral("人员信息录入"));
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // Builds a toolbar button with an object name, for button(); the tag is set as a dynamic "tag"
    // property only when non-zero.
    auto action = [&](const char* text, const char* name, int tag, auto slot) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setAutoRaise(true);
        if (tag)
            b->setProperty("tag", tag);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    action("添加", "BtnAdd", 1, [this] { addPersons(); });
    action("修改", "BtnEdit", 3, [this] { editPerson(); });
    // persons are never deleted here
    action("删除", "BtnDelete", 2, [] {})->setEnabled(false);
    action("打印", "BtnPrint", 0, [this] { print(); });
    action("保存格式", "BtnSaveLayout", 0, [this] { saveLayout(); });
    action("导出", "BtnExport", 0, [this] { exportList(); });
    action("导入", "BtnImport", 0, [this] { importSheet(); });
    action("返回", "BtnClose", 0, [this] { reject(); });
    layout->addWidget(bar);

    // the unit selector: number and name in the drop-down, the name in the box
    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("请选择单位："), this));
    m_unit->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_unit->setMinimumWidth(220);
    // A table view as the popup shows the number and the name side by side; model column 1 puts
    // the name in the closed box.
    auto* units = new QTableView(m_unit);
    units->horizontalHeader()->hide();
    units->verticalHeader()->hide();
    units->setSelectionBehavior(QAbstractItemView::SelectRows);
    units->setEditTriggers(QAbstractItemView::NoEditTriggers);
    units->horizontalHeader()->setStretchLastSection(true);
    units->setShowGrid(false);
    // Starts with no rows and two columns; fillUnits() fills it.
    m_unit->setModel(new QStandardItemModel(0, 2, m_unit));
    m_unit->setView(units);
    m_unit->setModelColumn(1);
    units->setMinimumWidth(320);
    unitRow->addWidget(m_unit);
    unitRow->addStretch();
    layout->addLayout(unitRow);
    // Every selection change lists that unit's persons, unless showUnit() filters it out.
    connect(m_unit, &QComboBox::currentIndexChanged, this, &TgrFrm::showUnit);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    // The first PersonService::FrozenColumns columns stay fixed while scrolling sideways.
    m_grid->setFrozenColumns(PersonService::FrozenColumns);
    m_grid->setSumExcludedFields({QStringLiteral("idbh")});
    layout->addWidget(m_grid, 1);
    // Activating a row edits that person; moving the current row refreshes the mirror.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { editPerson(); });
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { showCurrent(); });

    // the mirror of the current row and the searches
    auto* lower = new QHBoxLayout;
    auto* shown = new QGridLayout;
    // The fields mirrored from the current row, each in a read-only edit keyed by field name in
    // m_mirror.
    const struct
    {
        const char* field;
        const char* label;
    } mirrored[] = {{"idbh", "编号"}, {"gmsfhm", "社会保障号"}, {"dwid", "单位编号"},
                    {"xm", "姓名"},   {"xb", "性别"},           {"rylb", "人员类别"}};
    int at = 0;
    for (const auto& m : mirrored) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Mirror_") + QString::fromLatin1(m.field));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        m_mirror.insert(QString::fromLatin1(m.field), e);
        // Two label/edit pairs per grid row: entry at goes to row at/2, with its label in column
        // (at%2)*2; e.g. xm (at 3) lands in row 1, label column 2, edit column 3.
        shown->addWidget(new QLabel(QString::fromUtf8(m.label), this), at / 2, (at % 2) * 2);
        shown->addWidget(e, at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    lower->addLayout(shown, 1);
    auto* find = new QGroupBox(QStringLiteral("数据定位"), this);
    auto* findLayout = new QGridLayout(find);
    ListScreenKeys* keys = ListScreenKeys::install(this);
    // Each search has its own edit, input cap and member slot.
    const struct
    {
        QLineEdit* box;
        const char* name;
        const char* label;
        int maxLength;
        void (TgrFrm::*search)();
    } searches[] = {{m_unitNumber, "EdtDwbh", "单位编号", 20, &TgrFrm::searchByUnitNumber},
                    {m_personNumber, "EdtRybh", "人员编号", 20, &TgrFrm::searchByPersonNumber},
                    {m_name, "EdtXm", "姓名", 10, &TgrFrm::searchByName}};
    int row = 0;
    for (const auto& s : searches) {
        s.box->setObjectName(QString::fromLatin1(s.name));
        LimitInput(s.box, s.maxLength);
        // The edits were created with the dialog as parent; they move into the group box here.
        s.box->setParent(find);
        auto* go = new QPushButton(QStringLiteral("查询"), find);
        go->setObjectName(QString::fromLatin1(s.name) + QStringLiteral("Search"));
        findLayout->addWidget(new QLabel(QString::fromUtf8(s.label), find), row, 0);
        findLayout->addWidget(s.box, row, 1);
        findLayout->addWidget(go, row, 2);
        // Registers each edit with its own 查询 button in ListScreenKeys.
        keys->addSearch(s.box, go);
        connect(go, &QPushButton::clicked, this, s.search);
        ++row;
    }
    lower->addWidget(find);
    layout->addLayout(lower);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    // an empty list until a unit is chosen or a search is run
    load(PersonService::byUnit(0).sql, PersonService::byUnit(0).values);
    // If fillUnits() throws, logOpened() is skipped and the error is shown; the dialog still
    // opens.
    try {
        fillUnits();
        PersonService::logOpened();
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
    // The saved column layout is applied after the initial query.
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), Section);
}

QToolButton* TgrFrm::button(const QString& name) const
{
    // Finds a toolbar button by object name, e.g. "BtnDelete"; nullptr when there is none.
    return findChild<QToolButton*>(name);
}

void TgrFrm::fillUnits()
{
    // filling the list selects nothing: no unit is chosen until the operator chooses one
    m_selecting = true;
    // The cast relies on the QStandardItemModel set in the constructor.
    auto* model = static_cast<QStandardItemModel*>(m_unit->model());
    model->removeRows(0, model->rowCount());
    for (const auto& [number, name] : PersonService::units()) {
        auto* n = new QStandardItem(QString::number(number));
        // The number goes into UserRole on both items; currentData() and itemData() read model
        // column 1, the name item, so that copy is the one unit() and chooseUnit() see.
        n->setData(number, Qt::UserRole);
        auto* text = new QStandardItem(name);
        text->setData(number, Qt::UserRole);
        model->appendRow({n, text});
    }
    // Clearing the selection may emit currentIndexChanged(-1); m_selecting and the index check in
    // showUnit() both ignore it.
    m_unit->setCurrentIndex(-1);
    m_selecting = false;
}

qint64 TgrFrm::unit() const
{
    // No selection gives 0, which unitChosen() and importSheet() treat as no unit.
    return m_unit->currentIndex() < 0 ? 0 : m_unit->currentData(Qt::UserRole).toLongLong();
}

void TgrFrm::load(const QString& sql, const QVariantList& values)
{
    // idbh is the key column. The mirror is redrawn because the list has just been replaced.
    m_grid->setQuery(sql, values, PersonService::columns(), QStringLiteral("idbh"));
    showCurrent();
}

void TgrFrm::showUnit(int index)
{
    // Ignores refills and cleared selections.
    if (m_selecting || index < 0)
        return;
    const auto q = PersonService::byUnit(unit());
    load(q.sql, q.values);
}

bool TgrFrm::chooseUnit(qint64 number)
{
    // A linear scan by the number in UserRole. Reselecting the current index would emit no change,
    // so showUnit() is called directly to list the unit again.
    for (int i = 0; i < m_unit->count(); ++i)
        if (m_unit->itemData(i, Qt::UserRole).toLongLong() == number) {
            if (m_unit->currentIndex() == i)
                showUnit(i); // the same unit again: listed anew
            else
                m_unit->setCurrentIndex(i);
            return true;
        }
    return false;
}

void TgrFrm::showCurrent()
{
    // With no current row, every mirror edit is cleared.
    const bool none = m_grid->currentRow() < 0;
    for (auto it = m_mirror.cbegin(); it != m_mirror.cend(); ++it) {
        // Fields that are not list columns are skipped here; dwid is filled below.
        const int column = m_grid->model()->columnOf(it.key());
        if (column >= 0)
            it.value()->setText(
                none ? QString()
                     : m_grid->model()->displayText(column, m_grid->currentValue(it.key())));
    }
    // the unit is not a column of the list
    QString unitText;
    if (!none) {
        // A database lookup on every row change; a failure leaves the unit box empty, as the catch
        // below says.
        try {
            if (const auto u = PersonService::unitOf(
                    m_grid->currentValue(QStringLiteral("idbh")).toLongLong()))
                unitText = QString::number(*u);
        } catch (const DatabaseError&) {
            // the mirror stays empty; the list itself reports database failures
        }
    }
    m_mirror.value(QStringLiteral("dwid"))->setText(unitText);
}

void TgrFrm::searchByUnitNumber()
{
    // Empty, non-numeric or unknown input each show a message and keep focus with the text still
    // there; the box is cleared only after a unit was chosen.
    const QString typed = m_unitNumber->text().trimmed();
    if (typed.isEmpty()) {
        info(QStringLiteral("请输入单位编号！"));
        m_unitNumber->setFocus();
        return;
    }
    bool ok = false;
    // For example "12a" fails the conversion, while " 7 " becomes 7 after the trim above.
    const qint64 number = typed.toLongLong(&ok);
    if (!ok) {
        info(QStringLiteral("单位编号只能是数字！"));
        m_unitNumber->setFocus();
        return;
    }
    if (!chooseUnit(number)) {
        info(QStringLiteral("没有编号为%1的单位！").arg(number));
        m_unitNumber->setFocus();
        return;
    }
    m_unitNumber->clear();
}

void TgrFrm::searchByPersonNumber()
{
    const QString typed = m_personNumber->text().trimmed();
    if (typed.isEmpty()) {
        info(QStringLiteral("请输入职工编号！"));
        m_personNumber->setFocus();
        return;
    }
    bool ok = false;
    const qint64 number = typed.toLongLong(&ok);
    if (!ok) {
        info(QStringLiteral("职工编号只能是数字！"));
        m_personNumber->setFocus();
        return;
    }
    try {
        // the person's unit is found by its number: two units may share a name
        const auto personUnit = PersonService::unitOf(number);
        // Not found covers both a person with no unit and a unit missing from the drop-down.
        if (!personUnit || !chooseUnit(*personUnit)) {
            info(QStringLiteral("没有编号为%1的人员！").arg(number));
            m_personNumber->setFocus();
            return;
        }
        // the person's row in the list as it is shown, sorted by a title or not
        m_grid->setCurrentRow(m_grid->model()->rowOfKey(number));
        showCurrent();
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
        return;
    }
    // Reached only when the person was found; the error paths return earlier and keep the text.
    m_personNumber->clear();
}

void TgrFrm::searchByName()
{
    // An empty name shows a prompt instead of searching.
    if (m_name->text().trimmed().isEmpty()) {
        info(QStringLiteral("请输入职工姓名，支持模糊查询！"));
        m_name->setFocus();
        return;
    }
    // The name is searched within the chosen unit; unit() is 0 when none is chosen.
    const auto q = PersonService::byName(m_name->text(), unit());
    load(q.sql, q.values);
    m_name->clear();
}

bool TgrFrm::unitChosen()
{
    // Both the box text and the number must be present.
    if (!m_unit->currentText().trimmed().isEmpty() && unit() != 0)
        return true;
    info(QStringLiteral("请先选择单位！"));
    m_unit->setFocus();
    return false;
}

void TgrFrm::addPersons()
{
    if (!unitChosen())
        return;
    // Person id 0 opens the editor for new persons, within the chosen unit.
    TFrmSjlrGrXxEdit editor(unit(), 0, this);
    // the list behind the editor shows each person as it is saved
    connect(&editor, &TFrmSjlrGrXxEdit::personSaved, m_grid, &DataGrid::refresh);
    editor.exec();
    // The mirror is refreshed after the editor closes, since the refreshes may have moved the
    // current row.
    showCurrent();
}

void TgrFrm::editPerson()
{
    // The row index is remembered to restore the cursor after the refresh.
    if (!unitChosen() || m_grid->currentRow() < 0)
        return;
    const int row = m_grid->currentRow();
    TFrmSjlrGrXxEdit editor(unit(), m_grid->currentValue(QStringLiteral("idbh")).toLongLong(),
                            this);
    // Only an accepted edit refreshes the list.
    if (editor.exec() != QDialog::Accepted)
        return;
    m_grid->refresh();
    m_grid->setCurrentRow(row);
    showCurrent();
}

ListPrintJob TgrFrm::printJob() const
{
    // The print heading uses the unit name shown in the box, the operator name and today's date.
    return m_grid->printJob(PersonService::printJob(
        m_unit->currentText(), OperatorContext::current().operatorName, Clock::today()));
}

void TgrFrm::print()
{
    // A DatabaseError while building or previewing is shown in an error box.
    try {
        m_grid->printPreview(printJob());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}

void TgrFrm::saveLayout()
{
    if (m_grid->saveLayout(QStringLiteral("Grid.ini"), Section))
        info(QStringLiteral("显示格式保存成功！"));
    else
        info(QStringLiteral("显示格式保存失败！稍候重试！"));
}

void TgrFrm::exportList()
{
    QString error;
    // The sheet is named after the unit. The failure message covers both a cancel and an error,
    // and adds the detail only when there is one.
    if (m_grid->exportToSheet(m_unit->currentText().trimmed() + QStringLiteral("人员信息"), &error))
        ShowInfo(QStringLiteral("导出EXCEL文件成功！"));
    else
        ShowInfo(QStringLiteral("导出EXCEL文件操作被用户取消或发生错误！") +
                 (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
}

void TgrFrm::importSheet()
{
    // The same test as unitChosen(), but with its own message and no focus change.
    if (m_unit->currentText().trimmed().isEmpty() || unit() == 0) {
        ShowInfo(QStringLiteral("尚未选择单位。"));
        return;
    }
    // The unit is captured by value, so the import writes into the unit chosen when it started.
    const qint64 into = unit();
    const auto report = RunSheetImport(
        this, m_progress,
        [into](const QString& path, const ImportOptions& options) {
            // The sheet path and options come from RunSheetImport; the target unit is fixed.
            return PersonService::importSheet(path, into, options);
        },
        &PersonService::importOutcome);
    // the unit's list shows what was imported
    if (report && report->written())
        chooseUnit(into);
}
