/*
 * Builds the voucher entry dialog that both kind screens share, and drives a VoucherSession from
 * it. The constructor creates the common widgets. The subclass then places its header fields with
 * placeFields, and finishLayout assembles the window, connects the buttons and loads the
 * hospitals. The operator works through search, loadPerson, saveHeader, a loop of pickItem and
 * addLine, then preview, settle and print. Each step asks the session and then refreshes the grid,
 * totals and button enabling from its state. An event filter on every child routes Enter, Escape,
 * Delete and focus entries into these steps.
 */
#include "vouchers/ui/VoucherScreen.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/ui/CharacterFilter.h"
#include "base/ui/DateBox.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "refdata/ItemService.h"
#include "refdata/ui/ItemClassStyle.h"
#include "vouchers/ui/TfrmSelectGr.h"
#include "vouchers/ui/TfrmSelectYlxm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// True only when the operator answers OK; any other answer counts as no.
bool ask(const QString& question)
{
    return ShowMessageBox(question, QStringLiteral("提示"), PromptIcon::Information,
                          PromptButton::Ok | PromptButton::Cancel) == PromptButton::Ok;
}

void showDatabaseError(const DatabaseError& e)
{
    ShowErrorBox(e.text(), QStringLiteral("错误信息"));
}

// Places a picker under the box it was opened from.
void placeUnder(QDialog* picker, QWidget* box)
{
    // The box's bottom-left corner is mapped to screen coordinates because the picker is its own
    // window.
    picker->move(box->mapToGlobal(QPoint(0, box->height())));
}

QPushButton* button(const char* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// Every box is parented to the dialog, so the event filter that finishLayout installs on all
// children reaches it.
QLineEdit* VoucherScreen::box(const char* name, bool enabled)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(enabled);
    return e;
}

QLabel* VoucherScreen::label(const char* text)
{
    return new QLabel(QString::fromUtf8(text), this);
}

// Creates the shared widgets but lays none out and connects nothing; a subclass must add its
// header fields to m_info and then call finishLayout.
VoucherScreen::VoucherScreen(const Setup& setup, QWidget* parent)
    : QDialog(parent), m_setup(setup), m_session(setup.kind)
{
    setObjectName(QString::fromLatin1(setup.objectName));
    setWindowTitle(QString::fromUtf8(setup.title));

    // 数据定位
    m_number = box(setup.numberName, true);
    LimitInput(m_number, setup.numberLimit);
    // an ID number ends in X (or x) where its check digit is 10
    CharacterFilter::install(m_number, setup.numberSearch == VoucherSession::SearchBy::IdNumber
                                           ? CharacterFilter::Digits + QStringLiteral("Xx")
                                           : CharacterFilter::Digits);
    m_searchNumber = button("查 询(&F)", "BitBtn2", this);
    m_searchName = box("edtCxXm", true);
    LimitInput(m_searchName, 8);
    m_searchByName = button("查 询(&F)", "BitBtn1", this);
    // The row stays a bare layout until finishLayout gives it to its group box.
    m_locateRow = new QHBoxLayout;
    m_locateRow->addWidget(label(setup.numberLabel));
    m_locateRow->addWidget(m_number);
    m_locateRow->addWidget(m_searchNumber);
    m_locateRow->addWidget(label("姓        名"));
    m_locateRow->addWidget(m_searchName);
    m_locateRow->addWidget(m_searchByName);
    m_locateRow->addStretch();

    // the header: the subclass places its fields in m_info
    m_info = new QGridLayout;
    m_hospital = new QComboBox(this);
    m_hospital->setObjectName(QStringLiteral("lcbYymc"));
    m_date = NewDateBox(this, setup.dateName);
    // The caption comes from the kind's traits through the session, which the initializer list has
    // already built.
    m_saveHeader = new QPushButton(traits().headerButton, this);
    m_saveHeader->setObjectName(QStringLiteral("Button1"));
    m_addLine = button(setup.addLineCaption, "Button6", this);

    // line entry
    m_itemName = box("edtXmmc", true);
    // The item name is only ever filled from the picker; entering it opens the picker (see
    // eventFilter).
    m_itemName->setReadOnly(true);
    m_spec = box("edtGg", false);
    m_form = box("edtJx", false);
    m_price = box("edtDj", true);
    LimitInput(m_price, 15);
    // The price takes decimals, while the quantity takes digits only, so quantities are whole
    // numbers.
    CharacterFilter::install(m_price, CharacterFilter::Decimal);
    m_quantity = box("edtSl", true);
    LimitInput(m_quantity, 10);
    CharacterFilter::install(m_quantity, CharacterFilter::Digits);
    // The total is read-only; addLine writes the line's medical cost into it.
    m_total = box("edtZj", false);

    m_lines = new DataGrid(this);
    m_lines->setObjectName(QStringLiteral("DBGridEh1"));
    m_lines->setReadOnly(true);
    ColourRowsByItemClass(m_lines);

    m_preview = button("报销预览", "Button2", this);
    m_settle = button(setup.settleCaption, "Button5", this);
    m_print = button("打印", "Button3", this);
    m_close = button(" 退出", "Button4", this);
}

// With cellsPerRow 4, two plain fields fill row 0 (label 0, field 1, label 2, field 3) before the
// next row starts. The hospital list takes four cells with its label. Starting at column 2, it
// ends at column 5 and the row still wraps after it.
void VoucherScreen::placeFields(const QList<std::pair<const char*, QWidget*>>& fields,
                                int cellsPerRow)
{
    int row = 0, column = 0;
    for (const auto& [text, w] : fields) {
        m_info->addWidget(label(text), row, column);
        const int span = w == m_hospital ? 3 : 1;
        m_info->addWidget(w, row, column + 1, 1, span);
        column += 1 + span;
        // Using >= makes a field that runs past the row end still close that row.
        if (column >= cellsPerRow) {
            column = 0;
            ++row;
        }
    }
}

// Must run once, after the subclass has filled m_info. The event filter goes only on children that
// exist at this moment, so widgets created later are not filtered.
void VoucherScreen::finishLayout()
{
    auto* banner = new QLabel(windowTitle(), this);
    banner->setObjectName(QStringLiteral("lblBanner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 8);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);

    auto* locate = new QGroupBox(QStringLiteral("数据定位"), this);
    // The group boxes take over m_locateRow and m_info, which had no parent widget until here.
    locate->setLayout(m_locateRow);
    auto* info = new QGroupBox(QString::fromUtf8(m_setup.infoCaption), this);
    info->setLayout(m_info);
    auto* headerButtons = new QHBoxLayout;
    headerButtons->addStretch();
    headerButtons->addWidget(m_saveHeader);
    headerButtons->addWidget(m_addLine);
    // The button row goes below the last row the subclass used and spans all of its columns.
    m_info->addLayout(headerButtons, m_info->rowCount(), 0, 1, m_info->columnCount());

    auto* entry = new QHBoxLayout;
    for (const auto& [text, w] : {std::pair{" 项目名称", m_itemName}, std::pair{" 规格", m_spec},
                                  std::pair{"剂型", m_form}, std::pair{" 单价", m_price},
                                  std::pair{" 数量", m_quantity}, std::pair{"总价", m_total}}) {
        entry->addWidget(label(text));
        entry->addWidget(w, w == m_itemName ? 3 : 1);
    }

    auto* totals = new QHBoxLayout;
    for (const Total& t : m_setup.totals) {
        QLineEdit* e = box(t.name, false);
        // Each box is keyed by its header column, so showTotals can fetch that column's amount.
        m_totals.insert(QString::fromLatin1(t.column), e);
        QLabel* l = label(t.caption);
        totals->addWidget(l);
        totals->addWidget(e);
        // Hidden totals are still created and keyed, so showTotals fills them as well.
        l->setVisible(t.shown);
        e->setVisible(t.shown);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton* b : {m_preview, m_settle, m_print, m_close})
        bottom->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(locate);
    layout->addWidget(info);
    layout->addLayout(entry);
    layout->addWidget(m_lines, 1);
    layout->addLayout(totals);
    layout->addLayout(bottom);

    // No button is default or auto-default, so Enter never fires a button on its own; eventFilter
    // routes it instead.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Tab leaves the date for the header button, the same place Enter sends it in enterIn.
    setTabOrder(m_date, m_saveHeader);

    connect(m_searchNumber, &QPushButton::clicked, this, &VoucherScreen::searchByNumber);
    connect(m_searchByName, &QPushButton::clicked, this, &VoucherScreen::searchByName);
    connect(m_saveHeader, &QPushButton::clicked, this, &VoucherScreen::saveHeader);
    connect(m_addLine, &QPushButton::clicked, this, &VoucherScreen::addLine);
    connect(m_preview, &QPushButton::clicked, this, &VoucherScreen::preview);
    connect(m_settle, &QPushButton::clicked, this, &VoucherScreen::settle);
    connect(m_print, &QPushButton::clicked, this, &VoucherScreen::print);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // what the screen shows when it opens
    try {
        // Each hospital's yylx is stored as item data behind its name; a database error leaves the
        // list empty.
        for (const VoucherSession::Hospital& h : VoucherSession::hospitals())
            m_hospital->addItem(h.mc, h.yylx);
    } catch (const DatabaseError& e) {
        showDatabaseError(e);
    }
    // No hospital is selected at first; saveHeader turns index -1 into an empty name.
    m_hospital->setCurrentIndex(-1);
    m_date->setDate(Clock::today());
    // Serial number 0 gives the grid its columns but no voucher's lines.
    showLines(0);
    m_lines->setFrozenColumns(3);
    // a double-click or Delete on a line, in the frozen columns too, deletes it
    for (QTableView* v : {m_lines->view(), m_lines->frozenView()})
        if (v)
            connect(v, &QTableView::doubleClicked, this, &VoucherScreen::deleteLine);
    // Installed on each child so that eventFilter sees keys and focus changes in every box and in
    // both grid views.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    updateButtons();
    m_number->setFocus();
}

const VoucherKindTraits& VoucherScreen::traits() const
{
    return m_session.traits();
}

// All enabling comes from the session; buttonsUpdated then lets the subclass adjust its own
// widgets.
void VoucherScreen::updateButtons()
{
    m_saveHeader->setEnabled(m_session.canSaveHeader());
    m_addLine->setEnabled(m_session.canAddLine());
    m_preview->setEnabled(m_session.canPreview());
    m_settle->setEnabled(m_session.canSettle());
    m_print->setEnabled(m_session.canPrint());
    buttonsUpdated();
}

void VoucherScreen::searchByNumber()
{
    search(m_setup.numberSearch, m_number);
}

void VoucherScreen::searchByName()
{
    search(VoucherSession::SearchBy::Name, m_searchName);
}

// The buttons are refreshed right after startSearch, so they match the session even when the
// lookup fails or finds nobody.
void VoucherScreen::search(VoucherSession::SearchBy by, QLineEdit* from)
{
    m_session.startSearch();
    updateButtons();
    VoucherSession::PersonSearch found;
    try {
        found = VoucherSession::findPersons(by, from->text());
    } catch (const DatabaseError& e) {
        showDatabaseError(e);
        return;
    }
    // Nobody found: an ID-number problem, if any, is added on a second line, and the person boxes
    // are refreshed from the session.
    if (found.count == 0) {
        ShowInfo(QStringLiteral("没有找到相应的人员，请检查输入是否正确") +
                 (found.idNumberProblem.isEmpty() ? QString()
                                                  : QStringLiteral("\n") + found.idNumberProblem));
        showPerson();
        from->setFocus();
        return;
    }
    // One match is loaded directly; several open the person picker on the search's own statement,
    // placed under the name box whichever search was used.
    qint64 person = found.onlyPerson;
    if (found.count > 1) {
        TfrmSelectGr picker({found.query.sql, found.query.values}, this);
        placeUnder(&picker, m_searchName);
        // leaving the picker without a choice loads no person
        if (picker.exec() != QDialog::Accepted || picker.chosenPerson() == 0) {
            showPerson();
            from->setFocus();
            return;
        }
        person = picker.chosenPerson();
    }
    loadPerson(person, from);
}

// A refused load leaves focus in the search box. A person without an open voucher gets a blank
// header through prepareNew. A reopened voucher refills the header, date, hospital and lines and
// goes straight to item picking.
void VoucherScreen::loadPerson(qint64 idbh, QLineEdit* from)
{
    const ServiceOutcome loaded = m_session.loadPerson(idbh, expenseType());
    showPerson();
    if (!loaded.ok) {
        ShowOutcome(loaded);
        updateButtons();
        from->setFocus();
        return;
    }
    if (!m_session.reopened()) {
        prepareNew();
        return;
    }
    // the person's open voucher comes back with its header and lines
    const VoucherHeaderInput& h = m_session.header();
    showHeaderFields(h);
    // An invalid stored date keeps whatever the date box already held.
    if (h.expenseDate.isValid())
        m_date->setDate(h.expenseDate);
    // A name missing from the list gives findText -1, which leaves no hospital selected.
    m_hospital->setCurrentIndex(m_hospital->findText(h.hospital));
    clearTotals();
    clearLineEntry();
    showLines(m_session.serialNumber());
    updateButtons();
    openItemPicker();
}

void VoucherScreen::showPerson()
{
    // Boxes are blanked while the session has no voucher, so a failed search does not leave the
    // previous person showing.
    const bool loaded = m_session.state() != VoucherSession::State::NoVoucher;
    for (const auto& [box, text] : personFields(m_session.person()))
        box->setText(loaded ? text : QString());
}

// Clears both search boxes and the header for a fresh voucher, then opens the hospital list as the
// first header step.
void VoucherScreen::prepareNew()
{
    m_number->clear();
    m_searchName->clear();
    showHeaderFields({});
    clearTotals();
    clearLineEntry();
    m_date->setDate(Clock::today());
    m_hospital->setCurrentIndex(-1);
    showLines(m_session.serialNumber());
    updateButtons();
    dropHospitals();
}

void VoucherScreen::showLines(qint64 lsh)
{
    const VoucherSession::Query q = VoucherSession::linesOf(m_setup.kind, lsh);
    // The grid receives a fresh statement each time, along with the kind's line-number column,
    // which deleteLine reads back.
    m_lines->setQuery(q.sql, q.values, traits().lineColumns, traits().lineNo);
}

void VoucherScreen::clearLineEntry()
{
    m_item.reset();
    for (QLineEdit* e : {m_itemName, m_spec, m_form, m_price, m_quantity, m_total})
        e->clear();
}

void VoucherScreen::clearTotals()
{
    for (QLineEdit* e : std::as_const(m_totals))
        e->clear();
}

// Without a preview result the totals are blanked; otherwise each box shows its column's amount,
// formatted by the kind's traits.
void VoucherScreen::showTotals()
{
    const auto& p = m_session.preview();
    if (!p) {
        clearTotals();
        return;
    }
    for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it)
        it.value()->setText(traits().amountText(AccumulatorSet::amountOf(p->amounts, it.key())));
}

// Saves only after the operator confirms, and confirms again if a voucher in force may repeat the
// claim. On refusal, focus goes to the named field: yymc to the hospital list, the kind's visit
// column to the date, and anything else to the subclass's headerField, which may be null.
void VoucherScreen::saveHeader()
{
    if (!m_session.canSaveHeader() || !ask(traits().headerQuestion))
        return;
    VoucherHeaderInput in = headerInput();
    // Index -1 sends an empty hospital name rather than whatever text the box holds.
    in.hospital = m_hospital->currentIndex() < 0 ? QString() : m_hospital->currentText();
    in.expenseDate = m_date->date();
    if (!goesOnIfDuplicate(&in))
        return;
    const ServiceOutcome saved = m_session.saveHeader(in);
    ShowOutcome(saved);
    updateButtons();
    if (!saved.ok) {
        QWidget* field = saved.focus == QLatin1String("yymc")  ? m_hospital
                         : saved.focus == traits().visitColumn ? m_date
                                                               : headerField(saved.focus);
        if (field)
            field->setFocus();
        return;
    }
    showLines(m_session.serialNumber());
    openItemPicker();
}

void VoucherScreen::pickItem()
{
    // m_picking blocks a second picker while one runs modally; focus changes during exec can queue
    // another pickItem. Nothing opens before a voucher is saved (serial number 0 or less) or once
    // it is settled.
    if (m_picking || m_session.serialNumber() <= 0 ||
        m_session.state() == VoucherSession::State::Settled)
        return;
    m_picking = true;
    TfrmSelectYlxm picker(this);
    placeUnder(&picker, m_itemName);
    // Cancelling, or a chosen item of 0 or less, counts as no choice.
    const bool chosen = picker.exec() == QDialog::Accepted && picker.chosenItem() > 0;
    m_picking = false;
    std::optional<PickedItem> item;
    if (chosen) {
        try {
            item = VoucherSession::loadItem(picker.chosenItem());
        } catch (const DatabaseError& e) {
            showDatabaseError(e);
        }
    }
    if (!item) {
        // no (further) item: the lines are done
        m_session.finishLines();
        updateButtons();
        m_preview->setFocus();
        return;
    }
    m_item = item;
    m_itemName->setText(item->mc);
    m_spec->setText(item->gg);
    m_form->setText(item->jx);
    // Format 'g' with 15 digits drops trailing zeros, so 12.50 shows as 12.5.
    m_price->setText(QString::number(item->dj.toDouble(), 'g', 15));
    // The total reads 0 until the line is written.
    m_total->setText(QStringLiteral("0"));
    m_quantity->setText(traits().presetQuantity);
    // the price may be changed first; Enter then moves to the quantity, typed over the preset
    m_price->setFocus();
    m_price->selectAll();
    m_quantity->selectAll();
}

// Without a picked item, any state but New or Settled opens the picker instead. Outside New, an
// empty quantity returns silently. Otherwise the session gets the item, or an empty PickedItem
// when none was picked, and its outcome decides.
void VoucherScreen::addLine()
{
    const VoucherSession::State state = m_session.state();
    // without a picked item the button picks one; an empty quantity adds nothing
    if (state != VoucherSession::State::New && state != VoucherSession::State::Settled && !m_item) {
        openItemPicker();
        return;
    }
    if (m_quantity->text().trimmed().isEmpty() && state != VoucherSession::State::New)
        return;
    LineRule::Amounts amounts;
    // amounts receives the line's computed amounts; only medicalCost is shown.
    const ServiceOutcome added = m_session.addLine(m_item.value_or(PickedItem{}), m_price->text(),
                                                   m_quantity->text(), &amounts);
    // On refusal, focus goes to the box the outcome names (dj for price, sl for quantity), and the
    // grid and buttons are still refreshed from the session.
    if (!added.ok) {
        ShowOutcome(added);
        if (added.focus == QLatin1String("dj"))
            m_price->setFocus();
        else if (added.focus == QLatin1String("sl"))
            m_quantity->setFocus();
        showLines(m_session.serialNumber());
        updateButtons();
        return;
    }
    m_total->setText(traits().amountText(amounts.medicalCost));
    // the item's line is written: the button does not add it again
    m_item.reset();
    showLines(m_session.serialNumber());
    // A new line makes the totals of an earlier preview out of date.
    clearTotals();
    updateButtons();
    // Yes clears the entry and picks the next item; no ends the lines and moves on to the preview.
    if (ask(QStringLiteral("是否继续添加明细？"))) {
        clearLineEntry();
        openItemPicker();
        return;
    }
    m_session.finishLines();
    updateButtons();
    m_preview->setFocus();
}

void VoucherScreen::deleteLine()
{
    const int row = m_lines->currentRow();
    if (row < 0 || m_session.state() == VoucherSession::State::Settled)
        return;
    const qint64 lineNo = m_lines->currentValue(traits().lineNo).toLongLong();
    if (!ask(traits().deleteQuestion +
             QStringLiteral("\n%1（明细编号 %2）")
                 .arg(m_lines->currentValue(QStringLiteral("xmmc")).toString())
                 .arg(lineNo)))
        return;
    const ServiceOutcome deleted = m_session.deleteLine(lineNo);
    // A refused delete still refreshes the grid, clears the totals and updates the buttons.
    if (!deleted.ok)
        ShowOutcome(deleted);
    showLines(m_session.serialNumber());
    clearTotals();
    updateButtons();
}

void VoucherScreen::preview()
{
    const ServiceOutcome shown = m_session.runPreview();
    // Only when the kind sets capAsksOkCancel does a successful preview with a message use an
    // OK/Cancel box; every other outcome goes through ShowOutcome.
    if (m_setup.capAsksOkCancel && shown.ok && !shown.message.isEmpty())
        // the cap under the limit: the answer does not matter
        ShowMessageBox(shown.message, QStringLiteral("提示"), PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel);
    else
        ShowOutcome(shown);
    // Totals are refreshed after a failure too; they blank when the session holds no preview.
    showTotals();
    updateButtons();
    if (shown.ok)
        m_settle->setFocus();
}

void VoucherScreen::settle()
{
    // Three gates in order: the session must allow settling, the operator confirms, and any
    // duplicate found before settlement must be accepted.
    if (!m_session.canSettle() || !ask(traits().settleQuestion) || !goesOnIfDuplicate(nullptr))
        return;
    const ServiceOutcome settled = m_session.settle();
    ShowOutcome(settled);
    // settled or let go: the voucher's lines leave the grid
    showLines(settled.ok ? 0 : m_session.serialNumber());
    if (settled.ok) {
        updateButtons();
        m_print->setFocus();
        return;
    }
    // After a failed settlement the totals are shown again, and focus goes back to the preview if
    // it is still enabled.
    showTotals();
    updateButtons();
    if (m_preview->isEnabled())
        m_preview->setFocus();
}

// No duplicate means go on; a found one needs OK in a warning box. A database error in the check
// is shown and counts as stop.
bool VoucherScreen::goesOnIfDuplicate(const VoucherHeaderInput* header)
{
    std::optional<DuplicateClaim> duplicate;
    try {
        duplicate = header ? m_session.duplicateOf(*header) : m_session.duplicateBeforeSettlement();
    } catch (const DatabaseError& e) {
        showDatabaseError(e);
        return false;
    }
    return !duplicate ||
           ShowMessageBox(duplicate->text(traits()) + QStringLiteral("，是否继续？"),
                          QStringLiteral("提示"), PromptIcon::Warning,
                          PromptButton::Ok | PromptButton::Cancel) == PromptButton::Ok;
}

void VoucherScreen::print()
{
    // Prints the last settled voucher with an empty template name; the outpatient flag is the
    // opposite of the kind's general().
    if (m_session.canPrint())
        m_printer.print(m_session.lastSettled(), !traits().general(), QString(), this);
}

void VoucherScreen::openItemPicker()
{
    // the picker opens once the event that asked for it is done
    m_itemName->setFocus();
    // A zero timer queues pickItem, so its modal exec does not run inside the click, key or focus
    // handler that asked for it.
    QTimer::singleShot(0, this, [this] { pickItem(); });
}

void VoucherScreen::dropHospitals()
{
    m_hospital->setFocus();
    // The popup opens only if the list still has focus when the queued call runs, holds items and
    // is not already open; moving away first cancels it.
    QTimer::singleShot(0, this, [this] {
        if (m_hospital->hasFocus() && m_hospital->count() > 0 && !m_hospital->view()->isVisible())
            m_hospital->showPopup();
    });
}

// The subclass's header fields get the first say. Enter then moves focus rather than pressing:
// from a search box to its button, from the date or its inner editor to the header button, from
// price to quantity. Enter in the quantity adds the line. Anything else goes to
// EnterToNextFilter::pressFocusedButton, whose result decides whether the key is consumed.
bool VoucherScreen::enterIn(QWidget* w)
{
    if (enterInHeader(w))
        return true;
    if (w == m_number)
        m_searchNumber->setFocus();
    else if (w == m_searchName)
        m_searchByName->setFocus();
    else if (w == m_date || m_date->isAncestorOf(w))
        m_saveHeader->setFocus();
    else if (w == m_price) {
        m_quantity->setFocus();
        m_quantity->selectAll();
    } else if (w == m_quantity)
        addLine();
    else
        return EnterToNextFilter::pressFocusedButton(this);
    return true;
}

bool VoucherScreen::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter, with no modifier but the keypad's, is taken only inside this window and not while
        // the hospital popup is open, so choosing from the list still works.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && w->window() == this &&
            !(w == m_hospital && m_hospital->view()->isVisible()))
            return enterIn(w);
        // With escapeKeepsOpen, Escape is consumed before QDialog can reject the screen.
        if (m_setup.escapeKeepsOpen && key->key() == Qt::Key_Escape && w->window() == this)
            return true;
        // Delete in either grid view deletes the current line.
        if (key->key() == Qt::Key_Delete && w &&
            (w == m_lines->view() || w == m_lines->frozenView())) {
            deleteLine();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        // the operator entering a box (not the window getting the keyboard back) opens the
        // item picker or drops the hospital list down
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool entered = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason;
        // A mouse click also opens the item picker; on the hospital list a click is left to the
        // list itself.
        if (w == m_itemName && (entered || reason == Qt::MouseFocusReason))
            openItemPicker();
        else if (w == m_hospital && entered)
            dropHospitals();
    }
    // Only the keys handled above are consumed; all other events pass on.
    return QDialog::eventFilter(watched, event);
}
