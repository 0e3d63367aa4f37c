#include "vouchers/ui/TfrmMzbx.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/ui/CharacterFilter.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "refdata/ItemService.h"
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
    picker->move(box->mapToGlobal(QPoint(0, box->height())));
}
} // namespace

QLineEdit* TfrmMzbx::box(const char* name, bool enabled)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(enabled);
    return e;
}

TfrmMzbx::TfrmMzbx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMzbx"));
    setWindowTitle(QStringLiteral("门诊报销"));
    resize(1000, 700);

    auto* banner = new QLabel(QStringLiteral("门诊报销"), this);
    banner->setObjectName(QStringLiteral("lblBanner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 8);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };

    // 数据定位
    m_number = box("edtGrbh", true);
    LimitInput(m_number, 10);
    CharacterFilter::install(m_number, CharacterFilter::Digits);
    m_searchNumber = new QPushButton(QStringLiteral("查 询(&F)"), this);
    m_searchNumber->setObjectName(QStringLiteral("BitBtn2"));
    m_searchName = box("edtCxXm", true);
    LimitInput(m_searchName, 8);
    m_searchByName = new QPushButton(QStringLiteral("查 询(&F)"), this);
    m_searchByName->setObjectName(QStringLiteral("BitBtn1"));
    auto* locate = new QGroupBox(QStringLiteral("数据定位"), this);
    auto* locateRow = new QHBoxLayout(locate);
    locateRow->addWidget(label("个人编号"));
    locateRow->addWidget(m_number);
    locateRow->addWidget(m_searchNumber);
    locateRow->addWidget(label("姓        名"));
    locateRow->addWidget(m_searchName);
    locateRow->addWidget(m_searchByName);
    locateRow->addStretch();

    // 住院信息: the person found, then the header
    m_name = box("edtXm", false);
    m_position = box("edtZgsf", false);
    m_category = box("edtRylb", false);
    m_idNumber = box("edtGmsfhm", false);
    m_reimbursed = box("edtMzlj", false);
    m_birth = box("edtCssj", false);
    m_hospital = new QComboBox(this);
    m_hospital->setObjectName(QStringLiteral("lcbYymc"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dtpMzsj"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_saveHeader = new QPushButton(QStringLiteral("门诊总帐录入"), this);
    m_saveHeader->setObjectName(QStringLiteral("Button1"));
    m_addLine = new QPushButton(QStringLiteral("门诊明细录入"), this);
    m_addLine->setObjectName(QStringLiteral("Button6"));
    auto* info = new QGroupBox(QStringLiteral("住院信息"), this);
    auto* g = new QGridLayout(info);
    g->addWidget(label("姓    名"), 0, 0);
    g->addWidget(m_name, 0, 1);
    g->addWidget(label("职    位"), 0, 2);
    g->addWidget(m_position, 0, 3);
    g->addWidget(label("人员类别"), 0, 4);
    g->addWidget(m_category, 0, 5);
    g->addWidget(label("身份证号"), 1, 0);
    g->addWidget(m_idNumber, 1, 1);
    g->addWidget(label("以往报销"), 1, 2);
    g->addWidget(m_reimbursed, 1, 3);
    g->addWidget(label("出生时间"), 1, 4);
    g->addWidget(m_birth, 1, 5);
    g->addWidget(label("医院名称"), 2, 0);
    g->addWidget(m_hospital, 2, 1, 1, 3);
    g->addWidget(label("门诊时间"), 2, 4);
    g->addWidget(m_date, 2, 5);
    auto* headerButtons = new QHBoxLayout;
    headerButtons->addStretch();
    headerButtons->addWidget(m_saveHeader);
    headerButtons->addWidget(m_addLine);
    g->addLayout(headerButtons, 3, 0, 1, 6);

    // line entry
    m_itemName = box("edtXmmc", true);
    m_itemName->setReadOnly(true);
    m_spec = box("edtGg", false);
    m_form = box("edtJx", false);
    m_price = box("edtDj", true);
    LimitInput(m_price, 15);
    CharacterFilter::install(m_price, CharacterFilter::Decimal);
    m_quantity = box("edtSl", true);
    LimitInput(m_quantity, 10);
    CharacterFilter::install(m_quantity, CharacterFilter::Digits);
    m_total = box("edtZj", false);
    auto* entry = new QHBoxLayout;
    for (const auto& [text, w] : {std::pair{" 项目名称", m_itemName}, std::pair{" 规格", m_spec},
                                  std::pair{"剂型", m_form}, std::pair{" 单价", m_price},
                                  std::pair{" 数量", m_quantity}, std::pair{"总价", m_total}}) {
        entry->addWidget(label(text));
        entry->addWidget(w, w == m_itemName ? 3 : 1);
    }

    m_lines = new DataGrid(this);
    m_lines->setObjectName(QStringLiteral("DBGridEh1"));
    m_lines->setReadOnly(true);
    m_lines->setCellStyle([this](const QModelIndex& index, bool selected, const QPalette& palette) {
        DataGrid::CellColours c = DataGrid::stripedCell(index, selected, palette);
        const QColor colour = ItemClassColour(
            m_lines->model()->value(index.row(), QStringLiteral("xmlb")).toString());
        if (colour.isValid())
            c.text = colour;
        return c;
    });

    // the five totals, all shown
    auto* totals = new QHBoxLayout;
    for (const auto& [column, text, name] :
         {std::tuple{"ylfy", "总医疗费用", "edtZylfy"}, std::tuple{"zffy", "自费金额", "edtZffy"},
          std::tuple{"bxfy", "报销金额", "edtBxje"}, std::tuple{"zff", "比例自付", "edtBlzf"},
          std::tuple{"ylzf", "乙类自付", "edtYlzf"}}) {
        QLineEdit* e = box(name, false);
        m_totals.insert(QString::fromLatin1(column), e);
        totals->addWidget(label(text));
        totals->addWidget(e);
    }

    m_preview = new QPushButton(QStringLiteral("报销预览"), this);
    m_preview->setObjectName(QStringLiteral("Button2"));
    m_settle = new QPushButton(QStringLiteral("门诊报销"), this);
    m_settle->setObjectName(QStringLiteral("Button5"));
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("Button3"));
    m_close = new QPushButton(QStringLiteral(" 退出"), this);
    m_close->setObjectName(QStringLiteral("Button4"));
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

    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(m_hospital, m_date);
    setTabOrder(m_date, m_saveHeader);

    connect(m_searchNumber, &QPushButton::clicked, this, &TfrmMzbx::searchByNumber);
    connect(m_searchByName, &QPushButton::clicked, this, &TfrmMzbx::searchByName);
    connect(m_saveHeader, &QPushButton::clicked, this, &TfrmMzbx::saveHeader);
    connect(m_addLine, &QPushButton::clicked, this, &TfrmMzbx::addLine);
    connect(m_preview, &QPushButton::clicked, this, &TfrmMzbx::preview);
    connect(m_settle, &QPushButton::clicked, this, &TfrmMzbx::settle);
    connect(m_print, &QPushButton::clicked, this, &TfrmMzbx::print);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lines->view(), &QTableView::doubleClicked, this, &TfrmMzbx::deleteLine);
    if (m_lines->frozenView())
        connect(m_lines->frozenView(), &QTableView::doubleClicked, this, &TfrmMzbx::deleteLine);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    try {
        for (const VoucherSession::Hospital& h : VoucherSession::hospitals())
            m_hospital->addItem(h.mc, h.yylx);
    } catch (const DatabaseError& e) {
        showDatabaseError(e);
    }
    m_hospital->setCurrentIndex(-1);
    m_date->setDate(Clock::today());
    showLines();
    m_lines->setFrozenColumns(3);
    updateButtons();
    m_number->setFocus();
}

void TfrmMzbx::updateButtons()
{
    m_saveHeader->setEnabled(m_session.canSaveHeader());
    m_addLine->setEnabled(m_session.canAddLine());
    m_preview->setEnabled(m_session.canPreview());
    m_settle->setEnabled(m_session.canSettle());
    m_print->setEnabled(m_session.canPrint());
}

void TfrmMzbx::searchByNumber()
{
    search(OutpatientVoucherSession::SearchBy::PersonNo, m_number);
}

void TfrmMzbx::searchByName()
{
    search(OutpatientVoucherSession::SearchBy::Name, m_searchName);
}

void TfrmMzbx::search(OutpatientVoucherSession::SearchBy by, QLineEdit* from)
{
    m_session.startSearch();
    updateButtons();
    VoucherSession::PersonSearch found;
    try {
        found = OutpatientVoucherSession::findPersons(by, from->text());
    } catch (const DatabaseError& e) {
        showDatabaseError(e);
        return;
    }
    if (found.count == 0) {
        ShowInfo(QStringLiteral("没有找到相应的人员，请检查输入是否正确"));
        showPerson();
        from->setFocus();
        return;
    }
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

void TfrmMzbx::loadPerson(qint64 idbh, QLineEdit* from)
{
    const ServiceOutcome loaded = m_session.loadPerson(idbh);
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
    // the person's open outpatient voucher comes back with its lines, whatever its year
    if (m_session.visitDate().isValid())
        m_date->setDate(m_session.visitDate());
    m_hospital->setCurrentIndex(m_hospital->findText(m_session.hospital()));
    clearTotals();
    clearLineEntry();
    showLines();
    updateButtons();
    openItemPicker();
}

void TfrmMzbx::showPerson()
{
    const VoucherPerson& p = m_session.person();
    const bool loaded = m_session.state() != OutpatientVoucherSession::State::NoVoucher;
    m_name->setText(loaded ? p.xm : QString());
    m_position->setText(loaded ? p.zgsf : QString());
    m_category->setText(loaded ? p.rylb : QString());
    m_idNumber->setText(loaded ? p.gmsfhm : QString());
    m_reimbursed->setText(loaded ? p.mzlj.toText() : QString());
    m_birth->setText(loaded ? p.cssj.left(10) : QString());
}

void TfrmMzbx::prepareNew()
{
    m_number->clear();
    m_searchName->clear();
    clearTotals();
    clearLineEntry();
    m_date->setDate(Clock::today());
    m_hospital->setCurrentIndex(-1);
    showLines();
    updateButtons();
    dropHospitals();
}

void TfrmMzbx::showLines()
{
    const OutpatientVoucherSession::Query q =
        OutpatientVoucherSession::linesOf(m_session.serialNumber());
    m_lines->setQuery(q.sql, q.values, OutpatientVoucherSession::lineColumns(),
                      QStringLiteral("mzmxbh"));
}

void TfrmMzbx::clearLineEntry()
{
    m_item.reset();
    for (QLineEdit* e : {m_itemName, m_spec, m_form, m_price, m_quantity, m_total})
        e->clear();
}

void TfrmMzbx::clearTotals()
{
    for (QLineEdit* e : std::as_const(m_totals))
        e->clear();
}

void TfrmMzbx::showTotals()
{
    const auto& p = m_session.preview();
    if (!p) {
        clearTotals();
        return;
    }
    for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it)
        it.value()->setText(
            OutpatientVoucherSession::amountText(AccumulatorSet::amountOf(p->amounts, it.key())));
}

void TfrmMzbx::saveHeader()
{
    if (!m_session.canSaveHeader() || !ask(QStringLiteral("是否录入门诊总帐？")))
        return;
    const QString hospital = m_hospital->currentIndex() < 0 ? QString() : m_hospital->currentText();
    const ServiceOutcome saved = m_session.saveHeader(hospital, m_date->date());
    ShowOutcome(saved);
    updateButtons();
    if (!saved.ok) {
        if (saved.focus == QLatin1String("yymc"))
            m_hospital->setFocus();
        else if (saved.focus == QLatin1String("mzsj"))
            m_date->setFocus();
        return;
    }
    showLines();
    openItemPicker();
}

void TfrmMzbx::pickItem()
{
    if (m_picking || m_session.serialNumber() <= 0 ||
        m_session.state() == OutpatientVoucherSession::State::Settled)
        return;
    m_picking = true;
    TfrmSelectYlxm picker(this);
    placeUnder(&picker, m_itemName);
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
    m_price->setText(QString::number(item->dj.toDouble(), 'g', 15));
    m_total->setText(QStringLiteral("0"));
    m_quantity->setText(QStringLiteral("0"));
    m_quantity->setFocus();
    m_quantity->selectAll();
}

void TfrmMzbx::addLine()
{
    // an empty quantity adds nothing
    if (m_quantity->text().trimmed().isEmpty() &&
        m_session.state() != OutpatientVoucherSession::State::New)
        return;
    if (m_session.state() != OutpatientVoucherSession::State::New &&
        m_session.state() != OutpatientVoucherSession::State::Settled && !m_item) {
        ShowInfo(QStringLiteral("请先选择医疗项目"));
        return;
    }
    LineRule::Amounts amounts;
    const ServiceOutcome added = m_session.addLine(m_item.value_or(PickedItem{}), m_price->text(),
                                                   m_quantity->text(), &amounts);
    if (!added.ok) {
        ShowOutcome(added);
        if (added.focus == QLatin1String("dj"))
            m_price->setFocus();
        else if (added.focus == QLatin1String("sl"))
            m_quantity->setFocus();
        showLines();
        updateButtons();
        return;
    }
    m_total->setText(OutpatientVoucherSession::amountText(amounts.medicalCost));
    showLines();
    clearTotals();
    updateButtons();
    if (ask(QStringLiteral("是否继续添加明细？"))) {
        clearLineEntry();
        openItemPicker();
        return;
    }
    m_session.finishLines();
    updateButtons();
    m_preview->setFocus();
}

void TfrmMzbx::deleteLine()
{
    const int row = m_lines->currentRow();
    if (row < 0 || m_session.state() == OutpatientVoucherSession::State::Settled ||
        !ask(QStringLiteral("是否删除此笔门诊明细记录？")))
        return;
    const qint64 lineNo = m_lines->currentValue(QStringLiteral("mzmxbh")).toLongLong();
    const ServiceOutcome deleted = m_session.deleteLine(lineNo);
    if (!deleted.ok)
        ShowOutcome(deleted);
    showLines();
    clearTotals();
    updateButtons();
}

void TfrmMzbx::preview()
{
    const ServiceOutcome shown = m_session.runPreview();
    if (!shown.ok)
        ShowOutcome(shown);
    else if (!shown.message.isEmpty())
        // the cap under the limit: the answer does not matter
        ShowMessageBox(shown.message, QStringLiteral("提示"), PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel);
    showTotals();
    updateButtons();
    if (shown.ok)
        m_settle->setFocus();
}

void TfrmMzbx::settle()
{
    if (!m_session.canSettle() || !ask(QStringLiteral("是否结算此次门诊报销？")))
        return;
    const ServiceOutcome settled = m_session.settle();
    ShowOutcome(settled);
    if (settled.ok) {
        m_lines->setQuery(OutpatientVoucherSession::linesOf(0).sql,
                          OutpatientVoucherSession::linesOf(0).values,
                          OutpatientVoucherSession::lineColumns(), QStringLiteral("mzmxbh"));
        updateButtons();
        m_print->setFocus();
        return;
    }
    showTotals();
    if (m_session.state() == OutpatientVoucherSession::State::NoVoucher)
        showLines();
    updateButtons();
    if (m_preview->isEnabled())
        m_preview->setFocus();
}

void TfrmMzbx::print()
{
    if (m_session.canPrint())
        m_printer.print(m_session.serialNumber(), true, QString(), this);
}

void TfrmMzbx::openItemPicker()
{
    // the picker opens once the event that asked for it is done
    m_itemName->setFocus();
    QTimer::singleShot(0, this, [this] { pickItem(); });
}

void TfrmMzbx::dropHospitals()
{
    m_hospital->setFocus();
    QTimer::singleShot(0, this, [this] {
        if (m_hospital->hasFocus() && m_hospital->count() > 0 && !m_hospital->view()->isVisible())
            m_hospital->showPopup();
    });
}

bool TfrmMzbx::enterIn(QWidget* w)
{
    if (w == m_number)
        m_searchNumber->setFocus();
    else if (w == m_searchName)
        m_searchByName->setFocus();
    else if (w == m_hospital)
        m_date->setFocus();
    else if (w == m_date || m_date->isAncestorOf(w))
        m_saveHeader->setFocus();
    else if (w == m_price)
        m_quantity->setFocus();
    else if (w == m_quantity)
        addLine();
    else
        return EnterToNextFilter::pressFocusedButton(this);
    return true;
}

bool TfrmMzbx::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && w->window() == this &&
            !(w == m_hospital && m_hospital->view()->isVisible()))
            return enterIn(w);
    }
    if (event->type() == QEvent::FocusIn) {
        // the operator entering a box (not the window getting the keyboard back) opens the
        // item picker or drops the hospital list down
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool entered = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason;
        if (w == m_itemName && (entered || reason == Qt::MouseFocusReason))
            openItemPicker();
        else if (w == m_hospital && entered)
            dropHospitals();
    }
    return QDialog::eventFilter(watched, event);
}
