#include "vouchers/ui/TfrmZybx.h"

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
const QString Ask = QStringLiteral("提示");

bool ask(const QString& question)
{
    return ShowMessageBox(question, Ask, PromptIcon::Information,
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

QLineEdit* TfrmZybx::box(const char* name, bool enabled)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setEnabled(enabled);
    return e;
}

TfrmZybx::TfrmZybx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmZybx"));
    setWindowTitle(QStringLiteral("医疗费用报销"));
    resize(1000, 720);

    auto* banner = new QLabel(QStringLiteral("医疗费用报销"), this);
    banner->setObjectName(QStringLiteral("lblBanner"));
    banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 8);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);

    // 数据定位
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbFylx"));
    m_idNumber = box("edtSfzh", true);
    LimitInput(m_idNumber, 20);
    CharacterFilter::install(m_idNumber, CharacterFilter::Digits);
    m_searchId = new QPushButton(QStringLiteral("查 询(&F)"), this);
    m_searchId->setObjectName(QStringLiteral("BitBtn2"));
    m_searchName = box("edtCxXm", true);
    LimitInput(m_searchName, 8);
    m_searchByName = new QPushButton(QStringLiteral("查 询(&F)"), this);
    m_searchByName->setObjectName(QStringLiteral("BitBtn1"));
    auto* locate = new QGroupBox(QStringLiteral("数据定位"), this);
    auto* locateRow = new QHBoxLayout(locate);
    locateRow->addWidget(new QLabel(QStringLiteral("费用类型"), this));
    locateRow->addWidget(m_type);
    locateRow->addWidget(new QLabel(QStringLiteral("身份证号"), this));
    locateRow->addWidget(m_idNumber);
    locateRow->addWidget(m_searchId);
    locateRow->addWidget(new QLabel(QStringLiteral("姓        名"), this));
    locateRow->addWidget(m_searchName);
    locateRow->addWidget(m_searchByName);
    locateRow->addStretch();

    // 医疗信息
    m_name = box("edtXm", false);
    m_category = box("edtRylb", false);
    m_birth = box("edtCssj", false);
    m_startYear = box("edtGl", false);
    m_hospital = new QComboBox(this);
    m_hospital->setObjectName(QStringLiteral("lcbYymc"));
    m_hospitalType = box("edtYylx", false);
    m_department = box("edtKs", true);
    m_doctor = box("edtYs", true);
    m_diagnosis = box("edtRyzd", true);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dtpRysj"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_previous = box("edtYwzf", false);
    m_saveHeader = new QPushButton(QStringLiteral("报销总帐录入"), this);
    m_saveHeader->setObjectName(QStringLiteral("Button1"));
    m_addLine = new QPushButton(QStringLiteral("费用明细录入"), this);
    m_addLine->setObjectName(QStringLiteral("Button6"));
    // the fields are capped at their columns' widths
    for (const auto& [edit, column] :
         {std::pair{m_department, "ks"}, std::pair{m_doctor, "ys"}, std::pair{m_diagnosis, "ryzd"}})
        LimitInput(
            edit,
            Schema::table(QStringLiteral("zyzz"))->column(QString::fromLatin1(column))->width);

    auto* info = new QGroupBox(QStringLiteral("医疗信息"), this);
    auto* g = new QGridLayout(info);
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    g->addWidget(label("姓    名"), 0, 0);
    g->addWidget(m_name, 0, 1);
    g->addWidget(label("人员类别"), 0, 2);
    g->addWidget(m_category, 0, 3);
    g->addWidget(label("出生时间"), 0, 4);
    g->addWidget(m_birth, 0, 5);
    g->addWidget(label("参保年份"), 0, 6);
    g->addWidget(m_startYear, 0, 7);
    g->addWidget(label("医院名称"), 1, 0);
    g->addWidget(m_hospital, 1, 1, 1, 3);
    g->addWidget(label("医院类型"), 1, 4);
    g->addWidget(m_hospitalType, 1, 5);
    g->addWidget(label("科   室"), 1, 6);
    g->addWidget(m_department, 1, 7);
    g->addWidget(label("医    师"), 2, 0);
    g->addWidget(m_doctor, 2, 1);
    g->addWidget(label("病情诊断"), 2, 2);
    g->addWidget(m_diagnosis, 2, 3);
    g->addWidget(label("费用时间"), 2, 4);
    g->addWidget(m_date, 2, 5);
    g->addWidget(label("以往自付"), 2, 6);
    g->addWidget(m_previous, 2, 7);
    auto* headerButtons = new QHBoxLayout;
    headerButtons->addStretch();
    headerButtons->addWidget(m_saveHeader);
    headerButtons->addWidget(m_addLine);
    g->addLayout(headerButtons, 3, 0, 1, 8);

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

    // the lines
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

    // totals
    auto* totals = new QHBoxLayout;
    for (const auto& [column, text, name] :
         {std::tuple{"ylfy", "总医疗费用", "edtZylfy"}, std::tuple{"zffy", "自费金额", "edtZffy"},
          std::tuple{"ylzf", "乙类自付", "edtYlzf"}, std::tuple{"zff", "比例自付", "edtBlzf"},
          std::tuple{"bxfy", "报销金额", "edtBxje"}, std::tuple{"zfje", "自付金额", "edtZfje"}}) {
        QLineEdit* e = box(name, false);
        m_totals.insert(QString::fromLatin1(column), e);
        QLabel* l = label(text);
        totals->addWidget(l);
        totals->addWidget(e);
        // the self-paid cost is kept but not shown
        if (QLatin1String(column) == QLatin1String("zffy")) {
            l->hide();
            e->hide();
        }
    }

    m_preview = new QPushButton(QStringLiteral("报销预览"), this);
    m_preview->setObjectName(QStringLiteral("Button2"));
    m_settle = new QPushButton(QStringLiteral("费用报销"), this);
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
    setTabOrder(m_hospital, m_department);
    setTabOrder(m_department, m_doctor);
    setTabOrder(m_doctor, m_diagnosis);
    setTabOrder(m_diagnosis, m_date);
    setTabOrder(m_date, m_saveHeader);

    connect(m_searchId, &QPushButton::clicked, this, &TfrmZybx::searchByIdNumber);
    connect(m_searchByName, &QPushButton::clicked, this, &TfrmZybx::searchByName);
    connect(m_saveHeader, &QPushButton::clicked, this, &TfrmZybx::saveHeader);
    connect(m_addLine, &QPushButton::clicked, this, &TfrmZybx::addLine);
    connect(m_preview, &QPushButton::clicked, this, &TfrmZybx::preview);
    connect(m_settle, &QPushButton::clicked, this, &TfrmZybx::settle);
    connect(m_print, &QPushButton::clicked, this, &TfrmZybx::print);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_hospital, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_hospitalType->setText(i < 0 ? QString() : m_hospital->itemData(i).toString());
    });
    connect(m_lines->view(), &QTableView::doubleClicked, this, &TfrmZybx::deleteLine);
    if (m_lines->frozenView())
        connect(m_lines->frozenView(), &QTableView::doubleClicked, this, &TfrmZybx::deleteLine);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // what the screen shows when it opens
    try {
        for (const VoucherSession::Hospital& h : VoucherSession::hospitals())
            m_hospital->addItem(h.mc, h.yylx);
        m_type->addItems(VoucherSession::expenseTypes());
    } catch (const DatabaseError& e) {
        showDatabaseError(e);
    }
    m_hospital->setCurrentIndex(-1);
    m_type->setCurrentIndex(m_type->count() > 0 ? 0 : -1);
    m_date->setDate(Clock::today());
    m_lines->setQuery(VoucherSession::linesOf(0).sql, VoucherSession::linesOf(0).values,
                      VoucherSession::lineColumns(), QStringLiteral("zymxbh"));
    m_lines->setFrozenColumns(3);
    m_lines->setColumnVisible(m_lines->model()->columnOf(QStringLiteral("zfbl")), false);
    updateButtons();
    m_idNumber->setFocus();
}

void TfrmZybx::updateButtons()
{
    m_saveHeader->setEnabled(m_session.canSaveHeader());
    m_addLine->setEnabled(m_session.canAddLine());
    m_preview->setEnabled(m_session.canPreview());
    m_settle->setEnabled(m_session.canSettle());
    m_print->setEnabled(m_session.canPrint());
    m_type->setEnabled(!m_session.expenseTypeLocked());
}

void TfrmZybx::searchByIdNumber()
{
    search(VoucherSession::SearchBy::IdNumber, m_idNumber);
}

void TfrmZybx::searchByName()
{
    search(VoucherSession::SearchBy::Name, m_searchName);
}

void TfrmZybx::search(VoucherSession::SearchBy by, QLineEdit* from)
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
    if (found.count == 0) {
        ShowInfo(QStringLiteral("没有找到相应的人员，请检查输入是否正确"));
        from->setFocus();
        return;
    }
    qint64 person = found.onlyPerson;
    if (found.count > 1) {
        TfrmSelectGr picker({found.query.sql, found.query.values}, this);
        placeUnder(&picker, m_searchName);
        // leaving the picker without a choice ends the search
        if (picker.exec() != QDialog::Accepted || picker.chosenPerson() == 0) {
            from->setFocus();
            return;
        }
        person = picker.chosenPerson();
    }
    loadPerson(person, from);
}

void TfrmZybx::loadPerson(qint64 idbh, QLineEdit* from)
{
    const ServiceOutcome loaded = m_session.loadPerson(idbh, m_type->currentText());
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
    // the person's open voucher of the year and type comes back with its lines
    const VoucherHeaderInput& h = m_session.header();
    m_department->setText(h.department);
    m_doctor->setText(h.doctor);
    m_diagnosis->setText(h.diagnosis);
    m_type->setCurrentText(m_session.expenseType());
    if (h.expenseDate.isValid())
        m_date->setDate(h.expenseDate);
    m_hospital->setCurrentIndex(m_hospital->findText(h.hospital));
    clearTotals();
    clearLineEntry();
    showLines();
    updateButtons();
    openItemPicker();
}

void TfrmZybx::showPerson()
{
    const VoucherPerson& p = m_session.person();
    const bool loaded = m_session.state() != VoucherSession::State::NoVoucher;
    m_name->setText(loaded ? p.xm : QString());
    m_category->setText(loaded ? p.rylb : QString());
    m_birth->setText(loaded ? p.cssj.left(10) : QString());
    m_startYear->setText(loaded ? QString::number(p.startYear) : QString());
    m_previous->setText(loaded ? p.previous.toText() : QString());
}

void TfrmZybx::prepareNew()
{
    m_idNumber->clear();
    m_searchName->clear();
    m_department->clear();
    m_doctor->clear();
    m_diagnosis->clear();
    clearTotals();
    clearLineEntry();
    m_date->setDate(Clock::today());
    m_hospital->setCurrentIndex(-1);
    showLines();
    updateButtons();
    dropHospitals();
}

void TfrmZybx::showLines()
{
    const VoucherSession::Query q = VoucherSession::linesOf(m_session.serialNumber());
    m_lines->setQuery(q.sql, q.values, VoucherSession::lineColumns(), QStringLiteral("zymxbh"));
}

void TfrmZybx::clearLineEntry()
{
    m_item.reset();
    for (QLineEdit* e : {m_itemName, m_spec, m_form, m_price, m_quantity, m_total})
        e->clear();
}

void TfrmZybx::clearTotals()
{
    for (QLineEdit* e : std::as_const(m_totals))
        e->clear();
}

void TfrmZybx::showTotals()
{
    const auto& p = m_session.preview();
    if (!p) {
        clearTotals();
        return;
    }
    for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it)
        it.value()->setText(AccumulatorSet::amountOf(p->amounts, it.key()).toText());
}

void TfrmZybx::saveHeader()
{
    if (!m_session.canSaveHeader() || !ask(QStringLiteral("是否录入报销总帐？")))
        return;
    VoucherHeaderInput in;
    in.hospital = m_hospital->currentIndex() < 0 ? QString() : m_hospital->currentText();
    in.department = m_department->text();
    in.doctor = m_doctor->text();
    in.diagnosis = m_diagnosis->text();
    in.expenseDate = m_date->date();
    const ServiceOutcome saved = m_session.saveHeader(in);
    ShowOutcome(saved);
    updateButtons();
    if (!saved.ok) {
        const QHash<QString, QWidget*> fields = {{QStringLiteral("yymc"), m_hospital},
                                                 {QStringLiteral("ks"), m_department},
                                                 {QStringLiteral("ys"), m_doctor},
                                                 {QStringLiteral("ryzd"), m_diagnosis},
                                                 {QStringLiteral("rysj"), m_date}};
        if (QWidget* f = fields.value(saved.focus))
            f->setFocus();
        return;
    }
    showLines();
    openItemPicker();
}

void TfrmZybx::pickItem()
{
    if (m_picking || m_session.serialNumber() <= 0)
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
    m_quantity->setText(QStringLiteral("1"));
    // the quantity is typed next, over the preset one
    m_quantity->setFocus();
    m_quantity->selectAll();
}

void TfrmZybx::addLine()
{
    if (m_session.state() != VoucherSession::State::New && !m_item) {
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
        updateButtons();
        return;
    }
    m_total->setText(amounts.medicalCost.toText());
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

void TfrmZybx::deleteLine()
{
    const int row = m_lines->currentRow();
    if (row < 0 || !ask(QStringLiteral("是否删除此笔费用明细记录？")))
        return;
    const qint64 lineNo = m_lines->currentValue(QStringLiteral("zymxbh")).toLongLong();
    const ServiceOutcome deleted = m_session.deleteLine(lineNo);
    if (!deleted.ok)
        ShowOutcome(deleted);
    showLines();
    clearTotals();
    updateButtons();
}

void TfrmZybx::preview()
{
    const ServiceOutcome shown = m_session.runPreview();
    ShowOutcome(shown);
    showTotals();
    updateButtons();
    if (shown.ok)
        m_settle->setFocus();
}

void TfrmZybx::settle()
{
    if (!m_session.canSettle() || !ask(QStringLiteral("是否结算此次报销？")))
        return;
    const ServiceOutcome settled = m_session.settle();
    ShowOutcome(settled);
    if (settled.ok) {
        showLines();
        updateButtons();
        m_print->setFocus();
        return;
    }
    showTotals();
    if (m_session.state() == VoucherSession::State::NoVoucher)
        showLines();
    updateButtons();
    if (m_preview->isEnabled())
        m_preview->setFocus();
}

void TfrmZybx::print()
{
    if (m_session.canPrint())
        m_printer.print(m_session.lastSettled(), false, QString(), this);
}

void TfrmZybx::openItemPicker()
{
    // the picker opens once the event that asked for it is done
    m_itemName->setFocus();
    QTimer::singleShot(0, this, [this] { pickItem(); });
}

void TfrmZybx::dropHospitals()
{
    m_hospital->setFocus();
    QTimer::singleShot(0, this, [this] {
        if (m_hospital->hasFocus() && m_hospital->count() > 0 && !m_hospital->view()->isVisible())
            m_hospital->showPopup();
    });
}

bool TfrmZybx::enterIn(QWidget* w)
{
    if (w == m_idNumber)
        searchByIdNumber();
    else if (w == m_searchName)
        searchByName();
    else if (w == m_hospital)
        m_department->setFocus();
    else if (w == m_department)
        m_doctor->setFocus();
    else if (w == m_doctor)
        m_diagnosis->setFocus();
    else if (w == m_diagnosis)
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

bool TfrmZybx::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && w->window() == this &&
            !(w == m_hospital && m_hospital->view()->isVisible()))
            return enterIn(w);
        // Esc does not close the screen in the middle of a claim; " 退出" does
        if (key->key() == Qt::Key_Escape && w->window() == this)
            return true;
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
