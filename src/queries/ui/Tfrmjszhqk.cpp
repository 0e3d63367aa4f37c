/*
 * Builds a read-only account screen for one person. On the left, a unit is chosen from the lookup
 * or by number, and the unit's persons are listed. Choosing a unit runs unitChosen, which queries
 * that unit's persons. Each change of the person row runs showCurrent, which reads the person,
 * fills the right-hand boxes and sets m_person. The archive tab lists m_person's archived years
 * over a chosen range and records what it listed, and printYears prints exactly that. m_filling
 * stops unitChosen from reacting while the code itself changes the lookup, and database errors are
 * shown in an error box.
 */
#include "queries/ui/Tfrmjszhqk.h"

#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/CharacterFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "queries/AccountHistoryService.h"
#include "report/ui/ReportUi.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every handler that catches a DatabaseError reports it through here.
void databaseError(const DatabaseError& e)
{
    ShowErrorBox(e.text(), QStringLiteral("错误信息"));
}
} // namespace

Tfrmjszhqk::Tfrmjszhqk(QWidget* parent)
    : QDialog(parent), m_unit(new QComboBox(this)), m_unitNumber(new QLineEdit(this)),
      m_personNumber(new QLineEdit(this)), m_persons(new DataGrid(this)),
      m_tabs(new QTabWidget(this)), m_fromYear(new QComboBox(this)), m_toYear(new QComboBox(this)),
      m_archive(new DataGrid(this))
{
    setObjectName(QStringLiteral("Tfrmjszhqk"));
    setWindowTitle(QStringLiteral("人员报销情况查询"));
    resize(1000, 600);
    ListScreenKeys* keys = ListScreenKeys::install(this);
    auto* layout = new QHBoxLayout(this);

    // A generic lambda, so slot can be a member pointer or a lambda; the object name is what
    // button() later searches for.
    auto makeButton = [this](QWidget* owner, const char* text, const char* name, auto slot) {
        auto* b = new QToolButton(owner);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };

    // left: the unit, the person number and the persons of the unit
    auto* left = new QVBoxLayout;
    auto* unitGroup = new QGroupBox(QStringLiteral("单位信息"), this);
    auto* unitLayout = new QGridLayout(unitGroup);
    m_unitNumber->setObjectName(QStringLiteral("Edit1"));
    m_personNumber->setObjectName(QStringLiteral("Edit2"));
    auto* unitSearch = makeButton(unitGroup, "查询", "SpeedButton1", [this] { searchUnit(); });
    auto* personSearch = makeButton(unitGroup, "查询", "SpeedButton2", [this] { searchPerson(); });
    // Both number boxes move into the unit group, take at most 10 characters and accept digits
    // only.
    for (QLineEdit* box : {m_unitNumber, m_personNumber}) {
        box->setParent(unitGroup);
        LimitInput(box, 10);
        CharacterFilter::install(box, CharacterFilter::Digits);
    }
    keys->addSearch(m_unitNumber, unitSearch);
    keys->addSearch(m_personNumber, personSearch);
    m_unit->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    m_unit->setParent(unitGroup);
    // The popup is a two-column table (number, name), while setModelColumn(1) shows only the name
    // in the closed box.
    auto* units = new QTableView(m_unit);
    units->horizontalHeader()->hide();
    units->verticalHeader()->hide();
    units->setSelectionBehavior(QAbstractItemView::SelectRows);
    units->setEditTriggers(QAbstractItemView::NoEditTriggers);
    units->horizontalHeader()->setStretchLastSection(true);
    units->setShowGrid(false);
    units->setMinimumWidth(300);
    m_unit->setModel(new QStandardItemModel(0, 2, m_unit));
    m_unit->setView(units);
    m_unit->setModelColumn(1);
    unitLayout->addWidget(new QLabel(QStringLiteral("单位编号："), unitGroup), 0, 0);
    unitLayout->addWidget(m_unitNumber, 0, 1);
    unitLayout->addWidget(unitSearch, 0, 2);
    unitLayout->addWidget(new QLabel(QStringLiteral("单位信息："), unitGroup), 1, 0);
    unitLayout->addWidget(m_unit, 1, 1, 1, 2);
    unitLayout->addWidget(new QLabel(QStringLiteral("个人编号："), unitGroup), 2, 0);
    unitLayout->addWidget(m_personNumber, 2, 1);
    unitLayout->addWidget(personSearch, 2, 2);
    left->addWidget(unitGroup);
    // Every index change, including those made by chooseUnit, queries the persons again unless
    // m_filling is set.
    connect(m_unit, &QComboBox::currentIndexChanged, this, &Tfrmjszhqk::unitChosen);

    auto* personGroup = new QGroupBox(QStringLiteral("人员信息"), this);
    auto* personLayout = new QVBoxLayout(personGroup);
    m_persons->setObjectName(QStringLiteral("DBGridEh1"));
    m_persons->setParent(personGroup);
    m_persons->setReadOnly(true);
    // The person number column is left out of the grid's sums.
    m_persons->setSumExcludedFields({QStringLiteral("idbh")});
    personLayout->addWidget(m_persons);
    left->addWidget(personGroup, 1);
    // Each move in the person list refreshes the right-hand boxes.
    connect(m_persons, &DataGrid::currentRowChanged, this, [this] { showCurrent(); });
    layout->addLayout(left, 2);

    // right: this year and the archived years
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* thisYear = new QWidget(m_tabs);
    thisYear->setObjectName(QStringLiteral("TabSheet1"));
    auto* thisLayout = new QVBoxLayout(thisYear);
    // Each box is stored in m_shown under its field name, which is how showCurrent, printAccount
    // and shown() find it; ClickFocus keeps it out of the Tab order.
    auto addShown = [this](QWidget* owner, QFormLayout* form, const char* field,
                           const char* label) {
        auto* e = new QLineEdit(owner);
        e->setObjectName(QStringLiteral("Shown_") + QString::fromLatin1(field));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        m_shown.insert(QString::fromLatin1(field), e);
        form->addRow(QString::fromUtf8(label), e);
    };
    auto* basic = new QGroupBox(QStringLiteral("人员基本信息"), thisYear);
    auto* basicForm = new QFormLayout(basic);
    const std::pair<const char*, const char*> basics[] = {
        {"idbh", "编             号"}, {"dwmc", "单位名称"}, {"xm", "姓             名"},
        {"xb", "性          别"},      {"rylb", "人员类别"}, {"cssj", "出 生 日 期"},
        {"gzsj", "工作日期"}};
    for (const auto& [field, label] : basics)
        addShown(basic, basicForm, field, label);
    basicForm->addRow(
        makeButton(basic, "打印人员报销信息", "SpeedButton5", [this] { printAccount(); }));
    thisLayout->addWidget(basic);
    auto* account = new QGroupBox(QStringLiteral("帐户信息"), thisYear);
    auto* accountForm = new QFormLayout(account);
    const std::pair<const char*, const char*> amounts[] = {{"mzlj", "门诊报销累计"},
                                                           {"mzkb", "门诊可报金额"},
                                                           {"zylj", "住院报销累计"},
                                                           {"zykb", "住院可报金额"}};
    for (const auto& [field, label] : amounts)
        addShown(account, accountForm, field, label);
    thisLayout->addWidget(account);
    thisLayout->addStretch();
    m_tabs->addTab(thisYear, QStringLiteral("当年报销情况"));

    auto* earlier = new QWidget(m_tabs);
    earlier->setObjectName(QStringLiteral("TabSheet2"));
    auto* earlierLayout = new QVBoxLayout(earlier);
    auto* range = new QHBoxLayout;
    m_fromYear->setObjectName(QStringLiteral("ComboBox1"));
    m_toYear->setObjectName(QStringLiteral("ComboBox2"));
    m_fromYear->setParent(earlier);
    m_toYear->setParent(earlier);
    range->addWidget(new QLabel(QStringLiteral("起始年份："), earlier));
    range->addWidget(m_fromYear);
    range->addWidget(new QLabel(QStringLiteral("截止年份："), earlier));
    range->addWidget(m_toYear);
    range->addWidget(makeButton(earlier, "查询", "SpeedButton3", [this] { queryYears(); }));
    range->addWidget(makeButton(earlier, "打印", "SpeedButton4", [this] { printYears(); }));
    range->addStretch();
    earlierLayout->addLayout(range);
    m_archive->setObjectName(QStringLiteral("DBGridEh2"));
    m_archive->setParent(earlier);
    m_archive->setReadOnly(true);
    // The first three columns stay in place when scrolling, and the year and person number columns
    // are not summed.
    m_archive->setFrozenColumns(3);
    m_archive->setSumExcludedFields({QStringLiteral("xtnd"), QStringLiteral("idbh")});
    earlierLayout->addWidget(m_archive, 1);
    m_tabs->addTab(earlier, QStringLiteral("历年报销情况"));
    layout->addWidget(m_tabs, 3);

    // both lists are empty until a unit and a person are chosen
    m_persons->setQuery(AccountHistoryService::personsOfUnit(0).sql,
                        AccountHistoryService::personsOfUnit(0).values,
                        AccountHistoryService::personColumns(), QStringLiteral("idbh"));
    const auto none = AccountHistoryService::archive(0, 1, 0);
    m_archive->setQuery(none.sql, none.values, AccountHistoryService::archiveColumns(),
                        QStringLiteral("xtnd"));
    // A failed read leaves the lookups as far as they got, and the screen still opens.
    try {
        fillLookups();
    } catch (const DatabaseError& e) {
        databaseError(e);
    }
    // No person row exists yet, so this clears every box and leaves m_person at 0.
    showCurrent();
}

QToolButton* Tfrmjszhqk::button(const char* name) const
{
    // Searches all descendants by object name, such as "SpeedButton3", and returns null when none
    // matches.
    return findChild<QToolButton*>(QString::fromLatin1(name));
}

void Tfrmjszhqk::fillLookups()
{
    // While set, removing the rows and resetting the index below do not run unitChosen.
    m_filling = true;
    auto* model = static_cast<QStandardItemModel*>(m_unit->model());
    model->removeRows(0, model->rowCount());
    for (const auto& [number, name] : AccountHistoryService::units()) {
        auto* n = new QStandardItem(QString::number(number));
        n->setData(number, Qt::UserRole);
        auto* text = new QStandardItem(name);
        // QComboBox::itemData reads the shown column (1), so the number must be on the name item
        // too; chooseUnit and unitChosen rely on it.
        text->setData(number, Qt::UserRole);
        model->appendRow({n, text});
    }
    // No unit is chosen after a refill.
    m_unit->setCurrentIndex(-1);
    m_filling = false;
    // the years in order: the first is the earliest, the last the latest
    m_fromYear->clear();
    m_toYear->clear();
    for (int year : AccountHistoryService::archivedYears()) {
        m_fromYear->addItem(QString::number(year));
        m_toYear->addItem(QString::number(year));
    }
    // With years 2019, 2020 and 2021 the range starts at 2019 (index 0) and ends at 2021 (index
    // 2); with no years both boxes get index -1.
    m_fromYear->setCurrentIndex(m_fromYear->count() > 0 ? 0 : -1);
    m_toYear->setCurrentIndex(m_toYear->count() - 1);
}

bool Tfrmjszhqk::chooseUnit(qint64 unit)
{
    // A linear search on the stored unit number; the index is set only when it differs, and true
    // is returned either way.
    for (int i = 0; i < m_unit->count(); ++i)
        if (m_unit->itemData(i, Qt::UserRole).toLongLong() == unit) {
            if (m_unit->currentIndex() != i)
                m_unit->setCurrentIndex(i);
            return true;
        }
    return false;
}

void Tfrmjszhqk::unitChosen(int index)
{
    // Ignored while refilling, when nothing is selected, or when the chosen entry's name is blank.
    if (m_filling || index < 0 || m_unit->currentText().trimmed().isEmpty())
        return;
    const auto q =
        AccountHistoryService::personsOfUnit(m_unit->itemData(index, Qt::UserRole).toLongLong());
    m_persons->setQuery(q.sql, q.values, AccountHistoryService::personColumns(),
                        QStringLiteral("idbh"));
    showCurrent();
}

void Tfrmjszhqk::showCurrent()
{
    // The two available amounts are cleared first, so every early return below leaves them blank.
    m_shown.value(QStringLiteral("mzkb"))->clear();
    m_shown.value(QStringLiteral("zykb"))->clear();
    if (m_persons->currentRow() < 0) {
        // an empty list shows nobody, so nothing is printed for a person no longer listed
        m_person = 0;
        for (QLineEdit* e : std::as_const(m_shown))
            e->clear();
        return;
    }
    const qint64 idbh = m_persons->currentValue(QStringLiteral("idbh")).toLongLong();
    std::optional<AccountHistoryService::AccountPerson> p;
    try {
        p = AccountHistoryService::person(idbh);
    } catch (const DatabaseError& e) {
        databaseError(e);
        return;
    }
    // No such person: the other boxes and m_person keep their previous values.
    if (!p)
        return;
    m_person = p->idbh;
    const std::pair<const char*, QString> texts[] = {{"idbh", QString::number(p->idbh)},
                                                     {"dwmc", p->dwmc},
                                                     {"xm", p->xm},
                                                     {"xb", p->xb},
                                                     {"rylb", p->rylb},
                                                     {"cssj", p->cssj},
                                                     {"gzsj", p->gzsj},
                                                     {"mzlj", p->mzlj.toText()},
                                                     {"zylj", p->zylj.toText()}};
    for (const auto& [field, text] : texts)
        m_shown.value(QString::fromLatin1(field))->setText(text);
    // the limits as read at login
    const OperatorContext& context = OperatorContext::current();
    m_shown.value(QStringLiteral("mzkb"))
        ->setText(AccountHistoryService::available(context.outpatientLimit, p->mzlj).toText());
    m_shown.value(QStringLiteral("zykb"))
        ->setText(AccountHistoryService::available(context.generalLimit, p->zylj).toText());
}

void Tfrmjszhqk::searchUnit()
{
    // A blank unit number does nothing.
    if (m_unitNumber->text().trimmed().isEmpty())
        return;
    ServiceOutcome refusal;
    // The text is checked and turned into a number; on refusal, the outcome is shown and nothing
    // changes.
    const auto unit =
        AccountHistoryService::number(m_unitNumber->text(), QStringLiteral("单位编号"), &refusal);
    if (!unit) {
        ShowOutcome(refusal);
        return;
    }
    if (!chooseUnit(*unit)) {
        // the lookup is left without a unit; the list stays as it was
        m_filling = true;
        m_unit->setCurrentIndex(-1);
        m_filling = false;
        ShowInfo(QStringLiteral("没有编号为%1的单位！").arg(*unit));
    }
    // After any valid unit search, found or not, the person number box is emptied so the two
    // searches do not mix.
    m_personNumber->clear();
}

void Tfrmjszhqk::searchPerson()
{
    if (m_personNumber->text().trimmed().isEmpty())
        return;
    ServiceOutcome refusal;
    const auto idbh =
        AccountHistoryService::number(m_personNumber->text(), QStringLiteral("个人编号"), &refusal);
    if (!idbh) {
        ShowOutcome(refusal);
        return;
    }
    // The unit number box is emptied once the number is valid, even if no person is found.
    m_unitNumber->clear();
    try {
        const auto unit = AccountHistoryService::unitOf(*idbh);
        // chooseUnit lists the person's unit through unitChosen before the row lookup; when that
        // unit is already chosen, the list is not queried again.
        if (!unit || !chooseUnit(*unit)) {
            ShowInfo(QStringLiteral("没有编号为%1的人员！").arg(*idbh));
            return;
        }
        // the person's row in the list as it is shown, sorted by a title or not
        m_persons->setCurrentRow(m_persons->model()->rowOfKey(*idbh));
    } catch (const DatabaseError& e) {
        databaseError(e);
        return;
    }
    // The right-hand boxes are refreshed for the row just chosen.
    showCurrent();
}

void Tfrmjszhqk::queryYears()
{
    // Years can only be listed for a person being shown.
    if (m_person == 0)
        return;
    ServiceOutcome refusal;
    // The two year texts are checked together; on refusal, the outcome is shown and the grid keeps
    // its old listing.
    const auto range = AccountHistoryService::yearRange(m_fromYear->currentText(),
                                                        m_toYear->currentText(), &refusal);
    if (!range) {
        ShowOutcome(refusal);
        return;
    }
    const auto q = AccountHistoryService::archive(m_person, range->first, range->second);
    // The listed person and years are recorded only when the query succeeds, so printYears always
    // matches what the grid shows.
    if (!m_archive->setQuery(q.sql, q.values, AccountHistoryService::archiveColumns(),
                             QStringLiteral("xtnd")))
        return;
    m_listedPerson = m_person;
    m_listedFrom = range->first;
    m_listedTo = range->second;
}

void Tfrmjszhqk::printYears()
{
    // The print uses the recorded listing, not the current person, so after moving to another
    // person it still prints the years on screen.
    if (m_archive->model()->totalRows() == 0 || m_listedPerson == 0)
        return;
    QString why;
    bool ok = false;
    // A thrown database error becomes the message, and it is shown the same way as a refusal.
    try {
        ok = AccountHistoryService::prepareHistory(m_report, m_listedPerson, m_listedFrom,
                                                   m_listedTo, &why);
    } catch (const DatabaseError& e) {
        why = e.text();
    }
    if (!ok) {
        ShowErrorBox(why, QStringLiteral("错误信息"));
        return;
    }
    ReportUi::preview(m_report, this);
}

void Tfrmjszhqk::printAccount()
{
    // Nothing is printed until a person has been shown.
    if (m_person == 0)
        return;
    QString why;
    bool ok = false;
    try {
        // The available amounts are passed as the texts shown in the boxes, so the printout
        // carries the same figures as the screen.
        ok = AccountHistoryService::prepareAccountSheet(
            m_report, m_person, m_shown.value(QStringLiteral("mzkb"))->text(),
            m_shown.value(QStringLiteral("zykb"))->text(), &why);
    } catch (const DatabaseError& e) {
        why = e.text();
    }
    if (!ok) {
        ShowErrorBox(why, QStringLiteral("错误信息"));
        return;
    }
    ReportUi::preview(m_report, this);
}
