/*
 * Implements the list screens that cancel or restore general and outpatient vouchers; the four
 * subclasses differ only in kind and action. The constructor takes captions, layout section and
 * footers from VoucherCancelService::member, builds a criteria panel that depends on whether this
 * is the general cancel screen, fills the lookup lists, and opens the grid on an empty query so
 * Grid.ini can lay out its columns. search and searchAll load rows and keep the query in m_last.
 * act runs the service on the current row's lsh, then reloads with m_last. Activating a row calls
 * the line-detail callback.
 */
#include "vouchers/ui/VoucherCancelScreens.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/ui/CharacterFilter.h"
#include "base/ui/DateBox.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {
// The first entry of the general cancel screen's filter lists. criteria reads index 0 of any list,
// this or a blank, as no filter.
const QString All = QStringLiteral("全部");

VoucherCancelScreen::LineDetail& lineDetail()
{
    // One callback serves every screen. setLineDetail replaces it for all of them, and while it is
    // unset, activating a row does nothing.
    static VoucherCancelScreen::LineDetail show;
    return show;
}

QComboBox* comboBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(120);
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    LimitInput(edit, width);
    return edit;
}

// Fills a list: a first entry ("全部" or blank), then the rows' texts with their keys.
void fill(QComboBox* box, const QString& first, const QString& sql)
{
    box->clear();
    // The first entry has a null key. For the unit list, criteria turns that into unitKey 0.
    box->addItem(first, QVariant());
    try {
        QSqlQuery q = OpenQuerySql(sql);
        while (q.next())
            box->addItem(q.value(1).toString(), q.value(0));
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
    // After a read failure, the list keeps the first entry and any rows read before the error, and
    // index 0 stays selected.
    box->setCurrentIndex(0);
}
} // namespace

void VoucherCancelScreen::setLineDetail(LineDetail show)
{
    lineDetail() = std::move(show);
}

VoucherCancelScreen::VoucherCancelScreen(Kind kind, Action action, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_member(VoucherCancelService::member(kind, action)),
      m_generalCancel(kind == Kind::General && action == Action::Cancel), m_grid(new DataGrid(this))
{
    setWindowTitle(m_member.caption);
    resize(1100, 680);
    buildPanel();
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setFrozenColumns(m_member.frozenColumns);
    // buildPanel must run first, because it installs the vertical layout this cast relies on.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_grid, 1);
    connect(m_grid, &DataGrid::rowActivated, this, [this] { showLines(); });

    fillLookups();
    // the list stays empty until a query; its columns are there for the saved layout
    const auto none = VoucherCancelService::all(kind, action);
    // A false condition appended to the all-rows query gives the grid its columns but no rows.
    // m_last stays empty, so act does nothing until a search.
    m_grid->setQuery(none.sql + QStringLiteral(" and 1 = 0"), none.values,
                     VoucherCancelService::columns(kind, action), QStringLiteral("lsh"));
    m_grid->setFooterRowShown(m_member.footers);
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), m_member.layoutSection);
}

void VoucherCancelScreen::buildPanel()
{
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    auto* boxes = new QGridLayout;
    int cell = 0;
    // Places four label-and-box pairs per grid row. For example, cell 5 goes to row 5/4 = 1, label
    // column (5%4)*2 = 2, box column 3.
    auto add = [&](const char* label, QWidget* w) {
        const int row = cell / 4;
        const int col = (cell % 4) * 2;
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(w);
        boxes->addWidget(l, row, col, Qt::AlignRight);
        boxes->addWidget(w, row, col + 1);
        ++cell;
    };
    m_personNo = lineEdit(this, "Edit1", 10);
    m_name = lineEdit(this, "Edit2", 8);
    m_unitNo = lineEdit(this, "Edit4", 10);
    m_unit = comboBox(this, "DBLookupComboboxEh1");
    m_hospital = comboBox(this, "DBLookupComboboxEh2");
    m_category = comboBox(this, "ComboBox1");
    m_start = NewDateBox(this, "DateTimePicker1", Clock::today());
    m_end = NewDateBox(this, "DateTimePicker2", Clock::today());
    m_unsettled = new QCheckBox(QStringLiteral("是否包含未结算"), this);
    m_unsettled->setObjectName(QStringLiteral("CheckBox1"));
    add("编        号：", m_personNo);
    add("姓        名：", m_name);
    if (m_generalCancel) {
        add("人员类别：", m_category);
        add("单位编号：", m_unitNo);
        add("单位名称：", m_unit);
        add("医院名称：", m_hospital);
        m_hospitalType = comboBox(this, "ComboBox2");
        m_expenseType = comboBox(this, "ComboBox3");
        add("医院类型：", m_hospitalType);
        add("费用类型：", m_expenseType);
        // Enter in the number box shows the person's name; digits only
        CharacterFilter::install(m_personNo, CharacterFilter::Digits);
        // Enter in the person number box fills the name box from the person number.
        connect(m_personNo, &QLineEdit::returnPressed, this, [this] { lookUpName(); });
        CharacterFilter::install(m_unitNo, CharacterFilter::Digits);
        // Enter in the unit number box selects that unit in the unit list.
        connect(m_unitNo, &QLineEdit::returnPressed, this, [this] { selectUnitByNumber(); });
    } else {
        m_position = lineEdit(this, "Edit3", 20);
        add("职        位：", m_position);
        add("单位编号：", m_unitNo);
        add("单位名称：", m_unit);
        add("医院名称：", m_hospital);
        add("人员类别：", m_category);
    }
    add("开始时间：", m_start);
    add("结束时间：", m_end);
    panel->addLayout(boxes, 1);
    auto* checks = new QVBoxLayout;
    // The other screens use dates only when this box is checked. The general cancel screen always
    // uses them.
    if (!m_generalCancel) {
        m_byDate = new QCheckBox(QStringLiteral("是否按时间查询"), this);
        m_byDate->setObjectName(QStringLiteral("CheckBox2"));
        checks->addWidget(m_byDate);
    }
    checks->addWidget(m_unsettled);
    panel->addLayout(checks);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(130);
        buttons->addWidget(b);
        return b;
    };
    m_searchButton = button(QStringLiteral("查询"), "SpeedButton1");
    QPushButton* all = button(QStringLiteral("查询全部"), "SpeedButton4");
    m_actionButton = button(m_member.button, "SpeedButton2");
    QPushButton* save = button(QStringLiteral("保存格式"), "SpeedButton3");
    panel->addLayout(buttons);
    outer->addLayout(panel, 0);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    connect(all, &QPushButton::clicked, this, [this] { searchAll(); });
    connect(m_actionButton, &QPushButton::clicked, this, [this] { act(); });
    connect(save, &QPushButton::clicked, this, [this] { saveLayout(); });
    ListScreenKeys* keys = ListScreenKeys::install(this);
    keys->addSearch(m_name, m_searchButton);
    // m_position exists only on the non-general screens.
    if (m_position)
        keys->addSearch(m_position, m_searchButton);
}

void VoucherCancelScreen::fillLookups()
{
    fill(m_unit, QString(), QStringLiteral("select idbh, dwjc from dwxx order by idbh"));
    fill(m_hospital, QString(), QStringLiteral("select bh, mc from ddyljg order by bh"));
    // The category list starts with "全部" on the general cancel screen and with a blank entry
    // elsewhere.
    fill(m_category, m_generalCancel ? All : QString(),
         QStringLiteral("select idbh, rylb from rylb order by idbh"));
    if (m_generalCancel) {
        fill(m_hospitalType, All, QStringLiteral("select bh, yylx from yylx order by bh"));
        fill(m_expenseType, All, QStringLiteral("select bh, fylx from fylx order by bh"));
    }
}

VoucherCancelService::Criteria VoucherCancelScreen::criteria() const
{
    VoucherCancelService::Criteria c;
    c.personNo = m_personNo->text();
    c.name = m_name->text();
    c.position = m_position ? m_position->text() : QString();
    c.unitNo = m_unitNo->text();
    // The blank first entry has a null key, which gives 0 here.
    c.unitKey = m_unit->currentData().toLongLong();
    c.hospital = m_hospital->currentIndex() > 0 ? m_hospital->currentText() : QString();
    c.category = m_category->currentIndex() > 0 ? m_category->currentText() : QString();
    if (m_generalCancel) {
        c.hospitalType =
            m_hospitalType->currentIndex() > 0 ? m_hospitalType->currentText() : QString();
        c.expenseType =
            m_expenseType->currentIndex() > 0 ? m_expenseType->currentText() : QString();
    }
    // With no date check box (general cancel), the dates always apply.
    c.useDates = m_byDate ? m_byDate->isChecked() : true;
    c.start = m_start->date();
    c.end = m_end->date();
    c.includeUnsettled = m_unsettled->isChecked();
    return c;
}

void VoucherCancelScreen::load(const VoucherCancelService::ListQuery& q)
{
    if (m_grid->setQuery(q.sql, q.values,
                         VoucherCancelService::columns(m_member.kind, m_member.action),
                         QStringLiteral("lsh")))
        m_last = q;
}

void VoucherCancelScreen::search()
{
    ServiceOutcome refusal;
    const auto q =
        VoucherCancelService::search(m_member.kind, m_member.action, criteria(), &refusal);
    if (!q) {
        ShowOutcome(refusal);
        (refusal.focus == QLatin1String("dwbh") ? m_unitNo : m_personNo)->setFocus();
        return;
    }
    load(*q);
}

void VoucherCancelScreen::searchAll()
{
    load(VoucherCancelService::all(m_member.kind, m_member.action));
}

void VoucherCancelScreen::act()
{
    // nothing to act on before a query or on an empty list
    if (!m_last || m_grid->currentRow() < 0)
        return;
    const qint64 lsh = m_grid->currentValue(QStringLiteral("lsh")).toLongLong();
    // The service's question is followed by the voucher's lsh, and Cancel leaves the voucher
    // untouched.
    if (ShowMessageBox(m_member.question + QString::number(lsh), QStringLiteral("提示"),
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) == PromptButton::Cancel)
        return;
    const ServiceOutcome done = VoucherCancelService::run(m_member.kind, m_member.action, lsh);
    // the list is read again with its last query, also after a refusal: it may be stale
    const int row = m_grid->currentRow();
    load(*m_last);
    m_grid->setCurrentRow(std::min(row, m_grid->model()->totalRows() - 1));
    // The outcome is shown after the reload, over the refreshed list.
    ShowOutcome(done);
}

void VoucherCancelScreen::saveLayout()
{
    if (m_grid->saveLayout(QStringLiteral("Grid.ini"), m_member.layoutSection))
        ShowInfo(QStringLiteral("显示格式保存成功！"));
    else
        ShowInfo(QStringLiteral("显示格式保存失败！稍候重试！"));
}

void VoucherCancelScreen::showLines()
{
    if (m_grid->currentRow() < 0)
        return;
    const qint64 lsh = m_grid->currentValue(QStringLiteral("lsh")).toLongLong();
    // An unset callback makes this a no-op.
    if (lineDetail())
        lineDetail()(this, m_member.kind, lsh);
}

void VoucherCancelScreen::lookUpName()
{
    try {
        // personName throws DatabaseError. A failure is shown and leaves the name box as it was.
        m_name->setText(VoucherCancelService::personName(m_personNo->text()));
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
}

void VoucherCancelScreen::selectUnitByNumber()
{
    const QString text = m_unitNo->text().trimmed();
    if (text.isEmpty())
        return;
    // An unknown number selects the blank first entry, which clears the unit filter.
    const int index = m_unit->findData(text.toLongLong());
    m_unit->setCurrentIndex(index < 0 ? 0 : index);
    // The number box is cleared, so the unit is held only by the list's selection.
    m_unitNo->clear();
}

TfrmZydjcx::TfrmZydjcx(QWidget* parent) : VoucherCancelScreen(Kind::General, Action::Cancel, parent)
{
    setObjectName(QStringLiteral("TfrmZydjcx"));
}

TfrmMzDjCx::TfrmMzDjCx(QWidget* parent)
    : VoucherCancelScreen(Kind::Outpatient, Action::Cancel, parent)
{
    setObjectName(QStringLiteral("TfrmMzDjCx"));
}

// The restore screens share the same panel as the cancel screen of their kind. Only the member's
// texts and the service's action differ.
TfrmMzDjCxHy::TfrmMzDjCxHy(QWidget* parent)
    : VoucherCancelScreen(Kind::Outpatient, Action::Restore, parent)
{
    setObjectName(QStringLiteral("TfrmMzDjCxHy"));
}

TfrmZydjcxHy::TfrmZydjcxHy(QWidget* parent)
    : VoucherCancelScreen(Kind::General, Action::Restore, parent)
{
    setObjectName(QStringLiteral("TfrmZydjcxHy"));
}
