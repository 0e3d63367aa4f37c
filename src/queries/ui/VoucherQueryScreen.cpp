/*
 * Base of the voucher query dialogs. The constructor makes the shared criteria boxes and the list;
 * a subclass adds its own boxes with place() and then calls finish(). finish() lays everything
 * out, adds the four buttons and the print menu, and attaches an empty query that only carries the
 * columns. The first showEvent sets both dates to today, fills the unit and hospital lookups and
 * prepares the saved column layout. A list given to showList before then waits in m_pending until
 * that first show. query() turns the boxes into criteria and loads the SQL the service returns,
 * while showLines and printVoucher read the lsh of the current row.
 */
#include "queries/ui/VoucherQueryScreen.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/DateBox.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("提示信息");
// prepareColumns and saveLayout both use this file, under the screen's own m_section.
const QString LayoutFile = QStringLiteral("Grid.ini");
} // namespace

VoucherQueryScreen::VoucherQueryScreen(VoucherKind kind, const QString& section, QWidget* parent)
    : QDialog(parent), m_panel(new QGridLayout), m_buttons(new QHBoxLayout), m_kind(kind),
      m_section(section), m_grid(new DataGrid(this)), m_number(new QLineEdit(this)),
      m_name(new QLineEdit(this)), m_unitNumber(new QLineEdit(this)), m_unit(new QComboBox(this)),
      m_hospital(new QComboBox(this)), m_from(NewDateBox(this, "DateTimePicker1")),
      m_to(NewDateBox(this, "DateTimePicker2")),
      m_unsettled(new QCheckBox(QStringLiteral("是否包含未结算"), this))
{
    resize(1100, 680);
    m_number->setObjectName(QStringLiteral("Edit1"));
    // LimitInput caps the boxes at 18 for the two number boxes and 8 for the name.
    LimitInput(m_number, 18);
    m_name->setObjectName(QStringLiteral("Edit2"));
    LimitInput(m_name, 8);
    m_unitNumber->setObjectName(QStringLiteral("Edit4"));
    LimitInput(m_unitNumber, 18);
    m_unit->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_unit->setMinimumWidth(140);
    m_hospital->setObjectName(QStringLiteral("DBLookupComboboxEh2"));
    m_hospital->setMinimumWidth(160);
    m_unsettled->setObjectName(QStringLiteral("CheckBox1"));
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    // lsh, ybnd, grbh and gl are kept out of the footer sums.
    m_grid->setSumExcludedFields({QStringLiteral("lsh"), QStringLiteral("ybnd"),
                                  QStringLiteral("grbh"), QStringLiteral("gl")});
}

// Each logical column takes two grid columns, label then box; column 1, for example, puts its
// label in grid column 2 and its box in grid column 3. The buddy lets the label's mnemonic move
// focus to the box.
void VoucherQueryScreen::place(int row, int column, const QString& label, QWidget* box)
{
    auto* l = new QLabel(label, this);
    l->setBuddy(box);
    m_panel->addWidget(l, row, column * 2, Qt::AlignRight);
    m_panel->addWidget(box, row, column * 2 + 1);
}

QPushButton* VoucherQueryScreen::addButton(const char* objectName, const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(objectName));
    m_buttons->addWidget(b);
    return b;
}

QPushButton* VoucherQueryScreen::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

// The four standard buttons are appended here, so any button a subclass added through addButton
// before this call sits to their left.
void VoucherQueryScreen::finish(const QStringList& printOrder)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addLayout(m_panel, 1);
    auto* side = new QVBoxLayout;
    side->addLayout(m_buttons);
    side->addStretch();
    top->addLayout(side);
    layout->addLayout(top);
    // The grid gets stretch 1, so it takes the height the criteria row leaves.
    layout->addWidget(m_grid, 1);

    auto* search = addButton("SpeedButton1", QStringLiteral("查询"));
    auto* all = addButton("SpeedButton4", QStringLiteral("查询全部"));
    auto* print = addButton("SpeedButton2", QStringLiteral("打印"));
    auto* save = addButton("SpeedButton3", QStringLiteral("保存格式"));
    connect(search, &QPushButton::clicked, this, &VoucherQueryScreen::query);
    connect(all, &QPushButton::clicked, this, &VoucherQueryScreen::queryAll);
    connect(save, &QPushButton::clicked, this, &VoucherQueryScreen::saveLayout);

    // the print menu, in the screen's own order, just below the button
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // "N1" adds the list print and "N2" the voucher with lines; any other entry adds the voucher
    // without lines. Each entry therefore adds exactly one action, named after the entry so it can
    // be found by objectName.
    for (const QString& entry : printOrder) {
        QAction* a = nullptr;
        if (entry == QLatin1String("N1")) {
            a = m_printMenu->addAction(QStringLiteral("打印列表"), this,
                                       &VoucherQueryScreen::printList);
        } else if (entry == QLatin1String("N2")) {
            a = m_printMenu->addAction(QStringLiteral("打印明细结算单"), this,
                                       [this] { printVoucher(true); });
        } else {
            a = m_printMenu->addAction(QStringLiteral("打印总帐结算单"), this,
                                       [this] { printVoucher(false); });
        }
        a->setObjectName(entry);
    }
    // The menu pops up at the button's bottom-left corner, mapped to global coordinates.
    connect(print, &QPushButton::clicked, this,
            [this, print] { m_printMenu->popup(print->mapToGlobal(QPoint(0, print->height()))); });

    ListScreenKeys::install(this);
    // rowActivated opens the current row's lines; the viewport filter below handles a list with no
    // rows.
    connect(m_grid, &DataGrid::rowActivated, this, &VoucherQueryScreen::showLines);
    // a double-click on an empty list opens an empty detail too
    m_grid->view()->viewport()->installEventFilter(this);
    // the columns and their saved layout show before the first query
    m_grid->setQuery(QString(), {}, VoucherQueryService::columns(m_kind), QStringLiteral("lsh"));
}

void VoucherQueryScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_opened limits the set-up to the first show, so showing the screen again keeps the dates
    // and lookups as the user left them.
    if (m_opened)
        return;
    m_opened = true;
    const QDate today = Clock::today();
    m_from->setDate(today);
    m_to->setDate(today);
    // A database error while filling the lookups is reported and the screen still opens, with the
    // lookups possibly only partly filled.
    try {
        fillLookups();
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
    // The saved layout is prepared before any pending list is loaded.
    m_grid->prepareColumns(LayoutFile, m_section);
    if (m_pending) {
        load(*m_pending);
        m_pending.reset();
    }
}

void VoucherQueryScreen::showList(const VoucherQueryService::ListQuery& q, const QString& note)
{
    // The note is appended to the current caption in full-width brackets; each call appends again,
    // so two calls show two notes.
    setWindowTitle(windowTitle() + QStringLiteral("（") + note + QStringLiteral("）"));
    // Before the first show the query is only held, and a second call before then replaces the
    // first.
    if (m_opened)
        load(q);
    else
        m_pending = q;
}

void VoucherQueryScreen::fillLookups()
{
    // Both lookups start with a blank item. The blank unit has no item data, which chosenUnit
    // reads as no unit. Unit pairs are (key, name): the name is shown and the key is stored as the
    // item data.
    m_unit->clear();
    m_unit->addItem(QString());
    for (const auto& u : VoucherQueryService::units())
        m_unit->addItem(u.second, u.first);
    m_hospital->clear();
    m_hospital->addItem(QString());
    m_hospital->addItems(VoucherQueryService::hospitals());
}

bool VoucherQueryScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only a double-click on the list's viewport while the model has no rows is taken here.
    // showLines then finds no current row and opens the detail with lsh -1. The event is consumed;
    // every other event goes on to the base filter.
    if (watched == m_grid->view()->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        m_grid->model()->totalRows() == 0) {
        showLines();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<qint64> VoucherQueryScreen::chosenUnit() const
{
    const QVariant key = m_unit->currentData();
    // The blank first item carries no data, so an invalid variant means no unit is chosen.
    if (!key.isValid())
        return std::nullopt;
    return key.toLongLong();
}

VoucherCriteria VoucherQueryScreen::criteria() const
{
    // Starting from the service defaults keeps every field this screen does not fill at its
    // default; subclasses override criteria() for their own boxes.
    VoucherCriteria c = VoucherQueryService::defaults();
    c.personNumber = m_number->text();
    c.name = m_name->text();
    c.unitNumber = m_unitNumber->text();
    c.unit = chosenUnit();
    // The blank hospital item gives an empty text here.
    c.hospital = m_hospital->currentText();
    c.from = m_from->date();
    c.to = m_to->date();
    c.includeUnsettled = m_unsettled->isChecked();
    return c;
}

void VoucherQueryScreen::load(const VoucherQueryService::ListQuery& q)
{
    // Every load sets the SQL, its bound values, the kind's columns, the lsh key and the footer
    // totals that came with the query.
    m_grid->setQuery(q.sql, q.values, VoucherQueryService::columns(m_kind), QStringLiteral("lsh"),
                     q.totals);
}

void VoucherQueryScreen::query()
{
    ServiceOutcome refusal;
    // search returns no query when a criterion is refused, and fills refusal with the message and
    // the name of the box to focus.
    const auto q = VoucherQueryService::search(m_kind, criteria(), &refusal);
    if (!q) {
        ShowOutcome(refusal);
        // Only "personNumber" and "unitNumber" move the focus; any other focus value leaves it
        // where it was.
        if (refusal.focus == QLatin1String("personNumber"))
            m_number->setFocus();
        else if (refusal.focus == QLatin1String("unitNumber"))
            m_unitNumber->setFocus();
        return;
    }
    load(*q);
}

void VoucherQueryScreen::queryAll()
{
    load(VoucherQueryService::all(m_kind));
}

ListPrintJob VoucherQueryScreen::printJob() const
{
    // The service builds the job from the kind, the current operator's name and today's date, and
    // the grid's printJob returns the job that is previewed.
    return m_grid->printJob(VoucherQueryService::printJob(
        m_kind, OperatorContext::current().operatorName, Clock::today()));
}

void VoucherQueryScreen::printList()
{
    // An empty list prints nothing and shows no message.
    if (m_grid->model()->totalRows() == 0)
        return;
    try {
        m_grid->printPreview(printJob());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}

bool VoucherQueryScreen::printVoucher(bool withLines)
{
    // currentRow below zero means no row is current, as before any query; the message is shown and
    // false is returned.
    if (m_grid->currentRow() < 0) {
        ShowMessageBox(QStringLiteral("没有可打印的单据，请先查询并选择一张单据！"), Caption,
                       PromptIcon::Information);
        return false;
    }
    const qint64 lsh = m_grid->currentValue(QStringLiteral("lsh")).toLongLong();
    // The second argument is true only for the Outpatient kind; the subclass supplies the
    // template.
    return m_printer.print(lsh, m_kind == VoucherKind::Outpatient, voucherTemplate(withLines),
                           this);
}

void VoucherQueryScreen::saveLayout()
{
    // The result of saveLayout picks the success or the failure message; both use the information
    // icon.
    if (m_grid->saveLayout(LayoutFile, m_section))
        ShowMessageBox(QStringLiteral("显示格式保存成功！"), Caption, PromptIcon::Information);
    else
        ShowMessageBox(QStringLiteral("显示格式保存失败！稍候重试！"), Caption,
                       PromptIcon::Information);
}

void VoucherQueryScreen::showLines()
{
    // With no current row, -1 is passed to openLines.
    const qint64 lsh =
        m_grid->currentRow() < 0 ? -1 : m_grid->currentValue(QStringLiteral("lsh")).toLongLong();
    openLines(lsh);
}

void VoucherQueryScreen::selectUnitByNumber()
{
    // An empty or all-blank box does nothing and shows no message.
    const QString text = m_unitNumber->text().trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    const qint64 key = text.toLongLong(&ok);
    // The text is matched against the unit keys held as item data; text that is not a number, such
    // as "12a", counts as not found.
    const int at = ok ? m_unit->findData(key) : -1;
    if (at < 0) {
        // no such unit (any more): the number stays a criterion, so that the vouchers of a
        // deleted unit are still found by it
        ShowMessageBox(QStringLiteral("没有编号为%1的单位！").arg(text), Caption,
                       PromptIcon::Information);
        return;
    }
    m_unit->setCurrentIndex(at);
    // After a match the box is emptied, so criteria() no longer passes the number as unitNumber.
    m_unitNumber->clear();
}
