/*
 * A person-list dialog: the constructor builds a unit lookup, a locate group of four text boxes
 * and a category drop-down, a read-only DataGrid and the export, layout and print buttons, then
 * loads an empty list and fills the lookups. Three paths put a list on the grid: choosing a unit
 * (unitChosen, also reached through chooseUnit), listAll and find. Each hands a PersonQueryService
 * statement to DataGrid::setQuery and, only when that succeeds, records in m_listedUnit which unit
 * the list was made for. printJob reads m_listedUnit to name the unit on the printout, and
 * m_filling keeps the lookup from running a query while fillLookups rebuilds it.
 */
#include "queries/ui/TFrmCBDWRYQK.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "queries/PersonQueryService.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("提示信息");
// The same file holds the column layout that prepareColumns reads and saveLayout writes.
const QString GridFile = QStringLiteral("Grid.ini");

// Every result this screen reports (export, layout) goes through this one information box titled
// with Caption.
void info(const QString& text)
{
    ShowMessageBox(text, Caption, PromptIcon::Information);
}
} // namespace

// Every widget is a child of the dialog, so Qt deletes them with it; the layout runs top to bottom
// as unit row, locate group, grid, buttons.
TFrmCBDWRYQK::TFrmCBDWRYQK(QWidget* parent)
    : QDialog(parent), m_unit(new QComboBox(this)), m_category(new QComboBox(this)),
      m_number(new QLineEdit(this)), m_name(new QLineEdit(this)), m_position(new QLineEdit(this)),
      m_unitNumber(new QLineEdit(this)), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TFrmCBDWRYQK"));
    setWindowTitle(QStringLiteral("单位人员情况"));
    resize(1100, 680);
    auto* layout = new QVBoxLayout(this);
    // Installed before the locate boxes so that each of them can be registered on it with
    // addSearch below.
    ListScreenKeys* keys = ListScreenKeys::install(this);

    // The object name given here is what button() looks up, e.g. "BitBtn6" finds the 查找 button.
    auto makeButton = [this](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };

    // the unit lookup: number and short name in the drop-down, the name in the box
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请选择单位："), this));
    m_unit->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_unit->setMinimumWidth(220);
    // The drop-down is a two-column table so the open list shows number and short name side by
    // side, while the closed box shows only model column 1.
    auto* units = new QTableView(m_unit);
    units->horizontalHeader()->hide();
    units->verticalHeader()->hide();
    units->setSelectionBehavior(QAbstractItemView::SelectRows);
    units->setEditTriggers(QAbstractItemView::NoEditTriggers);
    units->horizontalHeader()->setStretchLastSection(true);
    units->setShowGrid(false);
    units->setMinimumWidth(300);
    // Starts with no rows; fillLookups adds one row per unit, column 0 the number and column 1 the
    // name.
    m_unit->setModel(new QStandardItemModel(0, 2, m_unit));
    m_unit->setView(units);
    m_unit->setModelColumn(1);
    top->addWidget(m_unit);
    top->addWidget(makeButton("查询全部单位", "BitBtn1", [this] { listAll(); }));
    top->addStretch();
    layout->addLayout(top);
    // Fires on every index change, including those fillLookups makes; unitChosen ignores those
    // while m_filling is set.
    connect(m_unit, &QComboBox::currentIndexChanged, this, &TFrmCBDWRYQK::unitChosen);

    // the locate group
    auto* locate = new QGroupBox(QStringLiteral("数据定位"), this);
    auto* grid = new QGridLayout(locate);
    auto* findButton = makeButton("查找", "BitBtn6", [this] { find(); });
    const struct
    {
        QLineEdit* box;
        const char* name;
        const char* label;
        int maxLength;
    } boxes[] = {{m_number, "EdtIdbh", "编        号", 8},
                 {m_name, "EdtXm", "姓        名", 10},
                 {m_position, "EdtZgsf", "职        位", 8},
                 {m_unitNumber, "EdtDwid", "单位编号", 10}};
    // at places three label/box pairs per grid row: label at column (at % 3) * 2, box one to its
    // right. The unit number box (at = 3) lands on row 1, columns 0 and 1.
    int at = 0;
    for (const auto& b : boxes) {
        b.box->setObjectName(QString::fromLatin1(b.name));
        LimitInput(b.box, b.maxLength);
        grid->addWidget(new QLabel(QString::fromUtf8(b.label), locate), at / 3, (at % 3) * 2);
        grid->addWidget(b.box, at / 3, (at % 3) * 2 + 1);
        keys->addSearch(b.box, findButton);
        ++at;
    }
    // The category drop-down continues the same count, so at = 4 puts it on row 1, columns 2 and
    // 3.
    m_category->setObjectName(QStringLiteral("DBLookupComboboxEh2"));
    grid->addWidget(new QLabel(QStringLiteral("人员类别"), locate), at / 3, (at % 3) * 2);
    grid->addWidget(m_category, at / 3, (at % 3) * 2 + 1);
    // Column 6 lies past the three label/box pairs, which use columns 0 to 5.
    grid->addWidget(findButton, 1, 6);
    layout->addWidget(locate);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    m_grid->setFrozenColumns(4);
    m_grid->view()->verticalHeader()->hide(); // no row indicator
    // The footer gives no sum for the idbh column.
    m_grid->setSumExcludedFields({QStringLiteral("idbh")});
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(makeButton("导出", "BitBtn2", [this] { exportList(); }));
    buttons->addWidget(makeButton("格式", "BitBtn3", [this] { saveLayout(); }));
    buttons->addWidget(makeButton("打印", "BitBtn4", [this] { print(); }));
    buttons->addWidget(makeButton("返回", "BitBtn5", [this] { reject(); }));
    layout->addLayout(buttons);

    // the list stays empty until a unit is chosen or a query is run
    const auto empty = PersonQueryService::none();
    // An empty list that still sets the grid's columns and its key idbh before any unit is chosen.
    m_grid->setQuery(empty.sql, empty.values, PersonQueryService::columns(),
                     QStringLiteral("idbh"));
    // A database failure while filling the lookups is reported but does not stop the dialog from
    // opening.
    try {
        fillLookups();
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
    // Runs after setQuery, once the grid has its columns to lay out.
    m_grid->prepareColumns(GridFile, QStringLiteral("dwryqk"));
}

QPushButton* TFrmCBDWRYQK::button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

// Both items of a unit row carry the unit number in UserRole, so itemData finds it whichever model
// column the box reads.
void TFrmCBDWRYQK::fillLookups()
{
    // filling the lookups chooses nothing
    m_filling = true;
    auto* model = static_cast<QStandardItemModel*>(m_unit->model());
    model->removeRows(0, model->rowCount());
    for (const auto& [number, name] : PersonQueryService::units()) {
        auto* n = new QStandardItem(QString::number(number));
        n->setData(number, Qt::UserRole);
        auto* text = new QStandardItem(name);
        text->setData(number, Qt::UserRole);
        model->appendRow({n, text});
    }
    // Leaves no unit chosen, so the list stays empty until the user picks one.
    m_unit->setCurrentIndex(-1);
    m_category->clear();
    m_category->addItems(PersonQueryService::categories());
    m_category->setCurrentIndex(-1);
    m_filling = false;
}

// A linear scan by unit number; the text returned is that of model column 1, the name.
QString TFrmCBDWRYQK::unitName(qint64 unit) const
{
    for (int i = 0; i < m_unit->count(); ++i)
        if (m_unit->itemData(i, Qt::UserRole).toLongLong() == unit)
            return m_unit->itemText(i);
    return {};
}

// Choosing the current index again emits no currentIndexChanged, so in that case unitChosen is
// called directly to run the query anew.
bool TFrmCBDWRYQK::chooseUnit(qint64 unit)
{
    for (int i = 0; i < m_unit->count(); ++i)
        if (m_unit->itemData(i, Qt::UserRole).toLongLong() == unit) {
            if (m_unit->currentIndex() == i)
                unitChosen(i); // the same unit again: listed anew
            else
                m_unit->setCurrentIndex(i);
            return true;
        }
    return false;
}

void TFrmCBDWRYQK::unitChosen(int index)
{
    // Skips rebuilds, a cleared box (index -1) and a unit whose name is blank.
    if (m_filling || index < 0 || m_unit->currentText().trimmed().isEmpty())
        return;
    const auto q = PersonQueryService::byUnit(m_unit->itemData(index, Qt::UserRole).toLongLong());
    // m_listedUnit changes only on success, so a failed query leaves the printout naming the unit
    // of the list still shown.
    if (m_grid->setQuery(q.sql, q.values, PersonQueryService::columns(), QStringLiteral("idbh"),
                         q.totals))
        m_listedUnit = q.unit;
}

void TFrmCBDWRYQK::listAll()
{
    const auto q = PersonQueryService::all();
    if (m_grid->setQuery(q.sql, q.values, PersonQueryService::columns(), QStringLiteral("idbh"),
                         q.totals))
        m_listedUnit = 0;
    // the unit lookup keeps its choice
    m_number->clear();
    m_name->clear();
    m_position->clear();
    m_unitNumber->clear();
    m_category->setCurrentIndex(-1);
}

void TFrmCBDWRYQK::find()
{
    PersonQueryService::Criteria c;
    c.number = m_number->text();
    c.name = m_name->text();
    c.position = m_position->text();
    c.category = m_category->currentText();
    c.unitNumber = m_unitNumber->text();
    ServiceOutcome refusal;
    // Returns nothing and fills refusal when a box's text is refused; no query is run then.
    const auto q = PersonQueryService::byCriteria(c, &refusal);
    if (!q) {
        ShowOutcome(refusal);
        (refusal.focus == QLatin1String("dwid") ? m_unitNumber : m_number)->setFocus();
        return;
    }
    if (m_grid->setQuery(q->sql, q->values, PersonQueryService::columns(), QStringLiteral("idbh"),
                         q->totals))
        m_listedUnit = q->unit;
}

void TFrmCBDWRYQK::exportList()
{
    // Nothing to export in an empty list.
    if (m_grid->model()->totalRows() == 0)
        return;
    const auto path = Prompter::instance().saveFileName(
        QStringLiteral("导出"), QStringLiteral("单位人员情况.xlsx"), QStringLiteral("*.xlsx"));
    if (!path)
        return;
    QString file = *path;
    // .xlsx is appended unless the name already ends in .xlsx or .csv, in any case: "list" becomes
    // "list.xlsx", "a.CSV" stays as it is.
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) &&
        !file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    // every row of the list, whatever is selected
    QString error;
    // The success message shows the folder of the file, not its name.
    if (m_grid->exportAllTo(file, &error))
        info(QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") +
             QFileInfo(file).absolutePath());
    else
        info(QStringLiteral("导出失败！") +
             (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
}

void TFrmCBDWRYQK::saveLayout()
{
    if (m_grid->saveLayout(GridFile, QStringLiteral("Dwryqk")))
        info(QStringLiteral("列表格式保存成功！"));
    else
        info(QStringLiteral("列表格式保存失败！稍候重试！"));
}

ListPrintJob TFrmCBDWRYQK::printJob() const
{
    ListPrintJob job;
    job.heading = PersonQueryService::printHeading(OperatorContext::current().organizationName);
    job.headingPointSize = 14.25; // 19 pixels
    // the title names the unit the list was made for, not what the lookup shows now
    QString unit;
    // With m_listedUnit 0 the unit stays empty; a unit missing from the lookup or with a blank
    // name is shown by its number, e.g. 1203 gives "1203".
    if (m_listedUnit != 0) {
        unit = unitName(m_listedUnit);
        if (unit.trimmed().isEmpty())
            unit = QString::number(m_listedUnit);
    }
    job.title = PersonQueryService::printTitle(unit);
    job.operatorLine = QStringLiteral("操作员：") + OperatorContext::current().operatorName +
                       QStringLiteral("   日期：") +
                       Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    // The heading, title and operator line set here go to the grid, and the job it returns is what
    // is printed.
    return m_grid->printJob(job);
}

void TFrmCBDWRYQK::print()
{
    // A database error while building or previewing the printout is shown in an error box instead
    // of leaving the method.
    try {
        m_grid->printPreview(printJob());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}
