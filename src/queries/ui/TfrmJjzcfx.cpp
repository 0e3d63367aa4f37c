/*
 * A fund-expense analysis dialog: on first show it fills the year, unit and expense-type lookups
 * and runs analyse, which asks FundAnalysisService::analyse for an Analysis built from those four
 * boxes and keeps it in m_analysis; draw then rebuilds every chart and table from it. Five tabs
 * hold charts made by addChart and figures tables made by addTable, found again by object name
 * through chart() and table(). Table rows and chart bars or slices carry a Slice, and a
 * double-click, Enter or click passes it to openVouchers, which opens a voucher list for each
 * voucher kind that has matching vouchers. Export and print work on the last successful analysis;
 * printDocument lays its charts out as pictures and its tables as framed cells on pages.
 */
#include "queries/ui/TfrmJjzcfx.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "policy/YearParameterService.h"
#include "queries/ui/TfrmMzqkcx.h"
#include "queries/ui/TfrmZyqkcx.h"
#include "report/ui/ReportPreview.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace FundAnalysisService;

namespace {
const QString Caption = QStringLiteral("提示信息");
const QString GridFile = QStringLiteral("Grid.ini");
// The role on a row's first-column item that holds the row's Slice as a QVariantMap.
const int SliceRole = Qt::UserRole + 1;

// Shades and patterns that stay apart on a black-and-white printout: the reimbursed parts
// solid, the self-paid parts hatched, each expense type its own grey.
QColor shade(int i)
{
    static const QColor shades[] = {QColor(0x1F, 0x4E, 0x79), QColor(0x80, 0x80, 0x80),
                                    QColor(0x40, 0x40, 0x40), QColor(0x2E, 0x75, 0xB6),
                                    QColor(0xA0, 0xA0, 0xA0), QColor(0x60, 0x60, 0x60)};
    // Six shades in a cycle: i = 7 gives the same shade as i = 1.
    return shades[i % 6];
}

Qt::BrushStyle hatch(int i)
{
    static const Qt::BrushStyle styles[] = {Qt::BDiagPattern, Qt::FDiagPattern,
                                            Qt::DiagCrossPattern, Qt::HorPattern,
                                            Qt::VerPattern, Qt::CrossPattern};
    // Six patterns in the same cycle, so shade(i) and hatch(i) pair up the same way for any i.
    return styles[i % 6];
}

void styleSet(QBarSet* set, const QColor& colour, Qt::BrushStyle style)
{
    set->setBrush(QBrush(colour, style));
    // A thin black outline keeps neighbouring bars apart when their fills print alike.
    set->setPen(QPen(Qt::black, 0.8));
}

// A value axis from 0 to a round number above its largest value (10 when everything is 0, so
// that its whole-number labels stay apart).
void fromZero(QValueAxis* axis)
{
    axis->setMin(0);
    // Written as !(max >= 1) so that a NaN maximum is replaced as well as any maximum below 1.
    if (!(axis->max() >= 1))
        axis->setMax(10);
    // Rounds both ends to tidy values after the maximum is set.
    axis->applyNiceNumbers();
}

// A chart emptied of its series and axes before it is drawn again.
void clearChart(QChart* c)
{
    // removeAllSeries also deletes the series; the axes are removed as well so that each redraw
    // attaches only its own new axes.
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes())
        c->removeAxis(axis);
}

double yuan(Money m)
{
    return m.toDouble();
}

QTableWidgetItem* cell(const QString& text, bool number)
{
    auto* item = new QTableWidgetItem(text);
    // No ItemIsEditable flag, so the cells can be selected but never edited.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return item;
}

// Only fields that are set are written; hospital and category are tested with isNull, so a blank
// but non-null name (a hospital left unfilled) is still carried as a criterion.
QVariantMap sliceData(const Slice& s)
{
    QVariantMap m;
    m.insert(QStringLiteral("month"), s.month);
    m.insert(QStringLiteral("type"), s.type);
    if (!s.hospital.isNull())
        m.insert(QStringLiteral("hospital"), s.hospital);
    if (s.unit)
        m.insert(QStringLiteral("unit"), *s.unit);
    if (!s.category.isNull())
        m.insert(QStringLiteral("category"), s.category);
    return m;
}

// Mirrors sliceData: an absent key leaves a null string or an empty optional, so such a slice does
// not restrict by that field.
Slice sliceFrom(const QVariantMap& m)
{
    Slice s;
    s.month = m.value(QStringLiteral("month")).toString();
    s.type = m.value(QStringLiteral("type")).toString();
    if (m.contains(QStringLiteral("hospital")))
        s.hospital = m.value(QStringLiteral("hospital")).toString();
    if (m.contains(QStringLiteral("unit")))
        s.unit = m.value(QStringLiteral("unit")).toLongLong();
    if (m.contains(QStringLiteral("category")))
        s.category = m.value(QStringLiteral("category")).toString();
    return s;
}

// Fills a figures table: titles, then rows of texts (numbers right-aligned), each row with the
// slice of its vouchers (none for a total row).
void fill(QTableWidget* t, const QStringList& titles, const QList<QStringList>& rows,
          const QList<std::optional<Slice>>& slices)
{
    // clear removes both the items and the header labels of the previous drawing.
    t->clear();
    t->setColumnCount(int(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < titles.size(); ++c) {
            // value(c) gives an empty text for a row shorter than the titles; it does not parse as
            // a number, so it aligns left.
            const QString text = rows.at(r).value(c);
            bool number = false;
            text.toDouble(&number);
            QTableWidgetItem* item = cell(text, number);
            // Only column 0 carries the slice, and only for rows that have one: rows past the end
            // of slices, such as a total row, and every row when slices is empty, get none.
            if (c == 0 && r < slices.size() && slices.at(r))
                item->setData(SliceRole, sliceData(*slices.at(r)));
            t->setItem(r, c, item);
        }
    t->resizeColumnsToContents();
}

QString count(qint64 n)
{
    return QString::number(n);
}

// A table of hospitals, units or person categories with their figures and a total row; each
// row lists its vouchers (the slice `of` gives).
void fillRanked(QTableWidget* t, const QString& title, const QList<Ranked>& list, bool units,
                const std::function<Slice(const Ranked&)>& of)
{
    // One slice per entry; the total row is appended after the loop, so it has none and
    // double-clicking it lists nothing. Three hospitals give four rows and three slices.
    QList<QStringList> rows;
    QList<std::optional<Slice>> slices;
    Figures all;
    for (const Ranked& r : list) {
        QStringList row{r.name};
        if (units)
            row.prepend(QString::number(r.id));
        rows << row + QStringList{count(r.figures.vouchers), r.figures.medical.toText(),
                                  r.figures.reimbursed.toText()};
        slices << of(r);
        all.add(r.figures);
    }
    QStringList total{QStringLiteral("合计")};
    // With units a number column comes first, and the total row needs an empty cell under it.
    if (units)
        total << QString();
    rows << total + QStringList{count(all.vouchers), all.medical.toText(),
                                all.reimbursed.toText()};
    QStringList titles{title};
    if (units)
        titles.prepend(QStringLiteral("单位编号"));
    fill(t, titles + QStringList{QStringLiteral("单据数"), QStringLiteral("医疗费用"),
                                 QStringLiteral("报销费用")},
         rows, slices);
}

// A chart drawn into a picture at a fixed size, for the printout.
std::shared_ptr<const QPicture> pictureOf(QChartView* view)
{
    // The chart is resized to 900 by 470 to render at a fixed size and then put back at its old
    // position and size, so the screen view is left as it was.
    auto picture = std::make_shared<QPicture>();
    QChart* chart = view->chart();
    const QSizeF old = chart->size();
    const QPointF at = chart->pos();
    const QRectF area(0, 0, 900, 470);
    chart->setGeometry(area);
    {
        // The painter lives in its own block so that it ends before the picture is handed out.
        QPainter p(picture.get());
        p.setRenderHint(QPainter::Antialiasing);
        view->scene()->render(&p, area, chart->mapRectToScene(chart->boundingRect()));
    }
    chart->setGeometry(QRectF(at, old));
    return picture;
}
} // namespace

TfrmJjzcfx::TfrmJjzcfx(QWidget* parent)
    : QDialog(parent), m_fromYear(new QComboBox(this)), m_toYear(new QComboBox(this)),
      m_unit(new QComboBox(this)), m_type(new QComboBox(this)), m_tabs(new QTabWidget(this)),
      m_persons(new DataGrid(this))
{
    setObjectName(QStringLiteral("TfrmJjzcfx"));
    setWindowTitle(QStringLiteral("基金支出分析"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 820);
    // Here Escape closes the dialog.
    ListScreenKeys::install(this, ListScreenKeys::Escape::Closes);
    auto* layout = new QVBoxLayout(this);

    auto makeButton = [this](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps focused buttons from turning into the dialog's default for Enter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* top = new QHBoxLayout;
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        // The buddy makes the &Y, &E, &U and &T shortcuts move focus to the box beside the label.
        l->setBuddy(buddy);
        top->addWidget(l);
        top->addWidget(buddy);
    };
    m_fromYear->setObjectName(QStringLiteral("fromYear"));
    m_toYear->setObjectName(QStringLiteral("toYear"));
    m_unit->setObjectName(QStringLiteral("unit"));
    m_type->setObjectName(QStringLiteral("type"));
    m_unit->setMinimumWidth(200);
    label(QStringLiteral("起始年度(&Y)："), m_fromYear);
    label(QStringLiteral("截止年度(&E)："), m_toYear);
    label(QStringLiteral("单位(&U)："), m_unit);
    label(QStringLiteral("费用类型(&T)："), m_type);
    top->addStretch();
    top->addWidget(makeButton(QStringLiteral("统计(&S)"), "analyse", [this] { analyse(); }));
    top->addWidget(makeButton(QStringLiteral("导出(&X)"), "export", [this] { exportWorkbook(); }));
    top->addWidget(makeButton(QStringLiteral("打印(&P)"), "print", [this] { print(); }));
    top->addWidget(makeButton(QStringLiteral("关闭(&C)"), "close", [this] { reject(); }));
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    // a tab of charts over their tables, side by side
    auto page = [&](const QString& title, const QStringList& charts, const QStringList& tables) {
        auto* w = new QWidget(m_tabs);
        auto* split = new QSplitter(Qt::Vertical, w);
        auto* chartRow = new QWidget(split);
        auto* chartLayout = new QHBoxLayout(chartRow);
        chartLayout->setContentsMargins(0, 0, 0, 0);
        for (const QString& c : charts)
            chartLayout->addWidget(addChart(c, chartRow));
        auto* tableRow = new QWidget(split);
        auto* tableLayout = new QHBoxLayout(tableRow);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        for (const QString& t : tables)
            tableLayout->addWidget(addTable(t, tableRow));
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        auto* l = new QVBoxLayout(w);
        l->addWidget(split);
        m_tabs->addTab(w, title);
        return l;
    };
    page(QStringLiteral("按月(&1)"), {QStringLiteral("monthsChart")}, {QStringLiteral("monthsTable")});
    page(QStringLiteral("医院与单位(&2)"),
         {QStringLiteral("hospitalsChart"), QStringLiteral("unitsChart")},
         {QStringLiteral("hospitalsTable"), QStringLiteral("unitsTable")});
    page(QStringLiteral("人员类别与项目类别(&3)"),
         {QStringLiteral("categoriesChart"), QStringLiteral("classesChart")},
         {QStringLiteral("categoriesTable"), QStringLiteral("classesTable")});

    // the persons near their limits: the counts, then the list of those over 80 %
    {
        auto* w = new QWidget(m_tabs);
        auto* l = new QVBoxLayout(w);
        auto* row = new QHBoxLayout;
        QTableWidget* counts = addTable(QStringLiteral("limitsTable"), w);
        counts->setMaximumHeight(130);
        row->addWidget(counts, 1, Qt::AlignTop);
        QChartView* chart = addChart(QStringLiteral("limitsChart"), w);
        chart->setMinimumHeight(260);
        row->addWidget(chart, 1);
        l->addLayout(row);
        m_limitNote = new QLabel(w);
        m_limitNote->setObjectName(QStringLiteral("limitNote"));
        m_limitNote->setWordWrap(true);
        l->addWidget(m_limitNote);
        // m_persons was created with the dialog as parent and is moved onto this tab here.
        m_persons->setParent(w);
        m_persons->setObjectName(QStringLiteral("nearLimitGrid"));
        l->addWidget(m_persons, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(makeButton(QStringLiteral("导出名单(&O)"), "exportPersons", [this] {
            // Nothing happens for an empty list, and a failure that comes back without error text
            // shows no message.
            if (m_persons->model()->totalRows() == 0)
                return;
            QString error;
            if (m_persons->exportToSheet(QStringLiteral("接近支付限额人员"), &error))
                ShowMessageBox(QStringLiteral("导出EXCEL文件成功！"), Caption,
                               PromptIcon::Information);
            else if (!error.isEmpty())
                ShowMessageBox(QStringLiteral("导出失败！\n") + error, Caption,
                               PromptIcon::Information);
        }));
        buttons->addWidget(makeButton(QStringLiteral("打印名单(&R)"), "printPersons", [this] {
            ListPrintJob job;
            job.heading = QStringLiteral("接近支付限额人员名单（%1年度）")
                              .arg(m_analysis ? m_analysis->limitYear : 0);
            job.operatorLine = QStringLiteral("操作员：") +
                               OperatorContext::current().operatorName +
                               QStringLiteral("   日期：") +
                               Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
            try {
                m_persons->printPreview(m_persons->printJob(job));
            } catch (const DatabaseError& e) {
                ShowErrorBox(e.text(), QStringLiteral("错误信息"));
            }
        }));
        l->addLayout(buttons);
        m_tabs->addTab(w, QStringLiteral("接近限额(&4)"));
    }
    {
        QVBoxLayout* l = page(QStringLiteral("同期对比(&5)"), {QStringLiteral("ytdChart")},
                              {QStringLiteral("ytdTable")});
        // The comparison text sits under the splitter in the page's outer layout.
        m_ytdText = new QLabel(l->parentWidget());
        m_ytdText->setObjectName(QStringLiteral("ytdText"));
        m_ytdText->setWordWrap(true);
        m_ytdText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(m_ytdText);
    }
}

TfrmJjzcfx::~TfrmJjzcfx() = default;

// Each table gets this dialog as event filter for Enter, and is kept in m_tables so that table()
// can find it by name.
QTableWidget* TfrmJjzcfx::addTable(const QString& objectName, QWidget* parent)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(objectName);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setHighlightSections(false);
    t->installEventFilter(this);
    // A row without a slice (a total row, or any row of the tables filled without slices) opens
    // nothing.
    connect(t, &QTableWidget::cellDoubleClicked, this, [this, t](int row, int) {
        if (const auto s = sliceOfRow(t, row))
            openVouchers(*s);
    });
    m_tables << t;
    return t;
}

QChartView* TfrmJjzcfx::addChart(const QString& objectName, QWidget* parent)
{
    auto* chart = new QChart;
    chart->setObjectName(objectName);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of the chart; it is kept in m_charts so that chart() and
    // printDocument can find it.
    auto* view = new QChartView(chart, parent);
    view->setObjectName(objectName + QStringLiteral("View"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(240);
    // The charts never take keyboard focus, which stays with the boxes and tables.
    view->setFocusPolicy(Qt::NoFocus);
    m_charts << view;
    return view;
}

// A linear search by object name, nullptr when none matches; the draw methods rely on the names
// given in the constructor.
QTableWidget* TfrmJjzcfx::table(const QString& objectName) const
{
    for (QTableWidget* t : m_tables)
        if (t->objectName() == objectName)
            return t;
    return nullptr;
}

QChart* TfrmJjzcfx::chart(const QString& objectName) const
{
    for (QChartView* v : m_charts)
        if (v->chart()->objectName() == objectName)
            return v->chart();
    return nullptr;
}

std::optional<Slice> TfrmJjzcfx::sliceOfRow(QTableWidget* table, int row) const
{
    const QTableWidgetItem* item = table->item(row, 0);
    // With no current row (row -1) item is null, so nothing is returned.
    if (!item || !item->data(SliceRole).isValid())
        return std::nullopt;
    return sliceFrom(item->data(SliceRole).toMap());
}

void TfrmJjzcfx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show loads the lookups and analyses; later shows keep what is on screen.
    if (m_opened)
        return;
    m_opened = true;
    try {
        fillLookups();
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        // When the lookups fail, no analysis is run and m_analysis stays empty, so export, print
        // and openVouchers do nothing.
        return;
    }
    analyse();
    m_toYear->setFocus();
}

bool TfrmJjzcfx::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row of a figures table lists its vouchers
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* t = qobject_cast<QTableWidget*>(watched);
        if (t && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (const auto s = sliceOfRow(t, t->currentRow()))
                openVouchers(*s);
            // Enter is consumed even on a row without a slice; other keys and other objects go on
            // to QDialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmJjzcfx::fillLookups()
{
    const QList<int> years = FundAnalysisService::years();
    const int current = YearParameterService::currentYear().toInt();
    for (QComboBox* box : {m_fromYear, m_toYear}) {
        box->clear();
        for (int y : years)
            box->addItem(QString::number(y), y);
        // The current parameter year is preferred, else the last listed year; when it is not in
        // the list the last index is used. For years 2021, 2022, 2023 and current year 2024,
        // findData gives -1 and index 2 (2023) is chosen; with no years the index is -1.
        const int at = box->findData(current > 0 ? current : (years.isEmpty() ? 0 : years.last()));
        box->setCurrentIndex(at >= 0 ? at : int(years.size()) - 1);
    }
    m_unit->clear();
    // "全部" carries no data, so criteria() leaves the unit empty when it is chosen.
    m_unit->addItem(VoucherQueryService::All);
    for (const auto& [id, name] : VoucherQueryService::units())
        m_unit->addItem(QStringLiteral("%1 %2").arg(id).arg(name), id);
    m_type->clear();
    m_type->addItem(VoucherQueryService::All);
    QStringList types = VoucherQueryService::expenseTypes();
    // The outpatient type is offered even when the expense-type list lacks it.
    if (!types.contains(OutpatientType))
        types << OutpatientType;
    m_type->addItems(types);
}

Criteria TfrmJjzcfx::criteria() const
{
    Criteria c;
    c.fromYear = m_fromYear->currentData().toInt();
    c.toYear = m_toYear->currentData().toInt();
    // Only the unit box is read by data; the expense type goes by its text, "全部" included.
    if (m_unit->currentData().isValid())
        c.unit = m_unit->currentData().toLongLong();
    c.expenseType = m_type->currentText();
    return c;
}

bool TfrmJjzcfx::analyse()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ServiceOutcome failure;
    auto result = FundAnalysisService::analyse(criteria(), &failure);
    // The wait cursor is restored before any message is shown.
    QApplication::restoreOverrideCursor();
    // On failure m_analysis keeps the previous result, so the charts and tables on screen stay as
    // they were.
    if (!result) {
        ShowOutcome(failure);
        if (failure.focus == QLatin1String("toYear"))
            m_toYear->setFocus();
        else if (failure.focus == QLatin1String("unit"))
            m_unit->setFocus();
        else
            m_fromYear->setFocus();
        return false;
    }
    // draw reads only m_analysis, so it must be replaced before drawing.
    m_analysis = std::move(result);
    draw();
    return true;
}

void TfrmJjzcfx::draw()
{
    drawMonths();
    drawRanked();
    drawShares();
    drawLimits();
    drawYearToDate();
    const Analysis& a = *m_analysis;
    // The status line sums the whole analysis; the print layout keeps only its first sentence.
    const Figures t = a.total();
    m_status->setText(
        QStringLiteral("已结算未撤销单据 %1 张，医疗费用 %2 元，报销 %3 元，自付 %4 元（按结算月份统计；"
                       "门诊单据计入费用类型“门诊”）。点击图中的柱或饼块、或在表中按回车，可列出其单据。")
            .arg(t.vouchers)
            .arg(t.medical.toText(), t.reimbursed.toText(), t.selfPaid().toText()));
}

void TfrmJjzcfx::drawMonths()
{
    const Analysis& a = *m_analysis;
    QChart* c = chart(QStringLiteral("monthsChart"));
    clearChart(c);
    // Month labels carry the year when the range spans years or holds more than 12 months: 2023 to
    // 2023 with 12 months gives labels without year.
    const bool withYear = a.criteria.fromYear != a.criteria.toYear || a.monthAxis.size() > 12;
    QStringList labels;
    for (const QString& m : a.monthAxis)
        labels << monthLabel(m, withYear);
    auto* bars = new QStackedBarSeries;
    int i = 0;
    // Every reimbursed set comes first and every self-paid set after it; each type keeps the same
    // shade index in both, solid for reimbursed and hatched for self-paid.
    for (const QString& type : a.types) {
        auto* set = new QBarSet(type + QStringLiteral("报销"));
        // The set's type property is what the click handler reads to limit the vouchers.
        set->setProperty("type", type);
        for (const QString& m : a.monthAxis)
            *set << yuan(a.month(m, type).reimbursed);
        styleSet(set, shade(i++), Qt::SolidPattern);
        bars->append(set);
    }
    i = 0;
    for (const QString& type : a.types) {
        auto* set = new QBarSet(type + QStringLiteral("自付"));
        set->setProperty("type", type);
        for (const QString& m : a.monthAxis)
            *set << yuan(a.month(m, type).selfPaid());
        styleSet(set, shade(i), hatch(i));
        ++i;
        bars->append(set);
    }
    connect(bars, &QStackedBarSeries::clicked, this, [this](int index, QBarSet* set) {
        // index is the bar's position on the month axis; a click after the analysis is gone or out
        // of range does nothing.
        if (!m_analysis || index < 0 || index >= m_analysis->monthAxis.size())
            return;
        Slice s;
        s.month = m_analysis->monthAxis.at(index);
        s.type = set->property("type").toString();
        openVouchers(s);
    });
    c->addSeries(bars);
    auto* before = new QLineSeries;
    before->setName(QStringLiteral("上年同期医疗费用"));
    // The line's x values are the category positions 0 to n-1, so each point sits over its month's
    // bar.
    for (int k = 0; k < a.monthAxis.size(); ++k)
        before->append(k, yuan(a.previousMonth(a.monthAxis.at(k)).medical));
    QPen pen(Qt::black, 2, Qt::DashLine);
    before->setPen(pen);
    before->setPointsVisible(true);
    c->addSeries(before);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTitleText(QStringLiteral("元"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    // Both the bars and the previous-year line are attached to the same two axes.
    for (QAbstractSeries* s : c->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    double top = 0;
    // The axis top is the largest monthly medical total of either year, with 10 % headroom: 50000
    // gives 55000 before fromZero rounds it.
    for (const QString& m : a.monthAxis)
        top = qMax(top, qMax(yuan(a.month(m).medical), yuan(a.previousMonth(m).medical)));
    y->setRange(0, top * 1.1);
    fromZero(y);
    c->setTitle(QStringLiteral("按月报销与自付（按费用类型），虚线为上年同期"));

    QStringList titles{QStringLiteral("月份")};
    for (const QString& t : a.types)
        titles << t + QStringLiteral("报销") << t + QStringLiteral("自付");
    titles << QStringLiteral("单据数") << QStringLiteral("医疗费用") << QStringLiteral("报销费用")
           << QStringLiteral("自付费用") << QStringLiteral("上年同期医疗费用")
           << QStringLiteral("上年同期报销");
    QList<QStringList> rows;
    QList<std::optional<Slice>> slices;
    for (const QString& m : a.monthAxis) {
        QStringList row{monthLabel(m, withYear)};
        for (const QString& t : a.types) {
            const Figures f = a.month(m, t);
            row << f.reimbursed.toText() << f.selfPaid().toText();
        }
        const Figures f = a.month(m);
        const Figures b = a.previousMonth(m);
        row << count(f.vouchers) << f.medical.toText() << f.reimbursed.toText()
            << f.selfPaid().toText() << b.medical.toText() << b.reimbursed.toText();
        rows << row;
        Slice s;
        s.month = m;
        // A month row's slice sets only the month, so it lists vouchers of every type in that
        // month.
        slices << s;
    }
    const Figures f = a.total();
    QStringList total{QStringLiteral("合计")};
    // A type's total sums the month entries of that type; the previous-year totals sum a.previous.
    for (const QString& t : a.types) {
        Figures ft;
        for (const auto& m : a.months)
            if (m.type == t)
                ft.add(m.figures);
        total << ft.reimbursed.toText() << ft.selfPaid().toText();
    }
    Figures before2;
    for (const auto& m : a.previous)
        before2.add(m.figures);
    total << count(f.vouchers) << f.medical.toText() << f.reimbursed.toText()
          << f.selfPaid().toText() << before2.medical.toText() << before2.reimbursed.toText();
    rows << total;
    fill(table(QStringLiteral("monthsTable")), titles, rows, slices);
}

void TfrmJjzcfx::drawRanked()
{
    const Analysis& a = *m_analysis;
    auto bars = [&](const QString& name, const QString& title, const QList<Ranked>& list,
                    bool units) {
        QChart* c = chart(name);
        clearChart(c);
        auto* series = new QHorizontalBarSeries;
        auto* set = new QBarSet(QStringLiteral("报销费用"));
        styleSet(set, shade(0), Qt::SolidPattern);
        QStringList labels;
        QList<Slice> slices;
        // the largest at the top: the axis runs upwards
        const int n = int(qMin<qsizetype>(10, list.size()));
        for (int k = n - 1; k >= 0; --k) {
            const Ranked& r = list.at(k);
            *set << yuan(r.figures.reimbursed);
            // A unit without a name is labelled by its number; any other blank label becomes
            // "（未填）".
            QString label = units ? (r.name.isEmpty() ? QString::number(r.id) : r.name) : r.name;
            if (label.isEmpty())
                label = QStringLiteral("（未填）");
            // two bars may not share a label on the axis
            while (labels.contains(label))
                label += QLatin1Char(' ');
            labels << label;
            Slice s;
            if (units)
                s.unit = r.id;
            else
                s.hospital = r.name;
            // slices is filled in the same order as the bars, so the click index picks the
            // matching slice: with 12 entries, slices[0] is list[9].
            slices << s;
        }
        series->append(set);
        series->setLabelsVisible(true);
        series->setLabelsFormat(QStringLiteral("@value"));
        // Twelve significant digits keep large yuan values from being shown in exponent form.
        series->setLabelsPrecision(12);
        series->setLabelsPosition(QAbstractBarSeries::LabelsInsideBase);
        connect(series, &QHorizontalBarSeries::clicked, this, [this, slices](int index, QBarSet*) {
            if (index >= 0 && index < slices.size())
                openVouchers(slices.at(index));
        });
        c->addSeries(series);
        auto* y = new QBarCategoryAxis;
        y->append(labels);
        auto* x = new QValueAxis;
        x->setLabelFormat(QStringLiteral("%.0f"));
        c->addAxis(y, Qt::AlignLeft);
        c->addAxis(x, Qt::AlignBottom);
        series->attachAxis(y);
        series->attachAxis(x);
        fromZero(x);
        c->legend()->setVisible(false);
        c->setTitle(title);
    };
    bars(QStringLiteral("hospitalsChart"), QStringLiteral("报销费用前十位医院（元）"), a.hospitals,
         false);
    bars(QStringLiteral("unitsChart"), QStringLiteral("报销费用前十位单位（元）"), a.units, true);

    // The tables list every entry, not only the top ten the charts show.
    fillRanked(table(QStringLiteral("hospitalsTable")), QStringLiteral("医院名称"), a.hospitals,
               false, [](const Ranked& r) {
                   Slice s;
                   s.hospital = r.name;
                   return s;
               });
    fillRanked(table(QStringLiteral("unitsTable")), QStringLiteral("单位名称"), a.units, true,
               [](const Ranked& r) {
                   Slice s;
                   s.unit = r.id;
                   return s;
               });
}

void TfrmJjzcfx::drawShares()
{
    const Analysis& a = *m_analysis;
    auto pie = [&](const QString& name, const QString& title, const QList<QPair<QString, Money>>& parts,
                   bool categories) {
        QChart* c = chart(name);
        clearChart(c);
        auto* series = new QPieSeries;
        Money sum;
        for (const auto& p : parts)
            sum += p.second;
        int i = 0;
        for (const auto& p : parts) {
            // Parts of zero or below get no slice; the share is the part over the sum of every
            // part: 300 and 100 give 75.0% and 25.0%.
            if (p.second.cents() <= 0)
                continue;
            const double share = sum.cents() > 0 ? 100.0 * double(p.second.cents()) / double(sum.cents()) : 0;
            const QString percent = QStringLiteral("%1%").arg(share, 0, 'f', 1);
            // the slice shows its share, the legend names it (below)
            QPieSlice* slice = series->append(percent, yuan(p.second));
            // Even slices are solid, odd ones hatched in their own pattern.
            slice->setBrush(QBrush(shade(i), i % 2 ? hatch(i) : Qt::SolidPattern));
            slice->setPen(QPen(Qt::black, 0.8));
            // small slices are named by the legend only: their labels would overlap
            slice->setLabelVisible(share >= 4.0);
            slice->setProperty("percent", percent);
            slice->setProperty("name", p.first);
            ++i;
        }
        // Only the category pie lists vouchers on click; the item-class pie has no such handler.
        if (categories)
            connect(series, &QPieSeries::clicked, this, [this](QPieSlice* slice) {
                Slice s;
                s.category = slice->property("name").toString();
                openVouchers(s);
            });
        // room around the pie for the slices' labels
        series->setPieSize(0.62);
        c->addSeries(series);
        const QList<QLegendMarker*> markers = c->legend()->markers(series);
        const QList<QPieSlice*> slices = series->slices();
        // The legend has one marker per slice in the same order, so each marker is relabelled with
        // its slice's name and share.
        for (int k = 0; k < markers.size() && k < slices.size(); ++k) {
            const QString name = slices.at(k)->property("name").toString();
            markers.at(k)->setLabel((name.isEmpty() ? QStringLiteral("（未填）") : name) +
                                    QLatin1Char(' ') + slices.at(k)->label());
        }
        c->legend()->setVisible(true);
        c->legend()->setAlignment(Qt::AlignRight);
        c->setTitle(title);
    };
    QList<QPair<QString, Money>> parts;
    for (const Ranked& r : a.categories)
        parts << qMakePair(r.name, r.figures.reimbursed);
    pie(QStringLiteral("categoriesChart"), QStringLiteral("报销费用按人员类别"), parts, true);
    parts.clear();
    for (const ItemClass& k : a.itemClasses)
        parts << qMakePair(k.name, k.medical);
    pie(QStringLiteral("classesChart"), QStringLiteral("明细医疗费用按项目类别"), parts, false);

    fillRanked(table(QStringLiteral("categoriesTable")), QStringLiteral("人员类别"), a.categories,
               false, [](const Ranked& r) {
                   Slice s;
                   s.category = r.name;
                   return s;
               });
    QList<QStringList> rows;
    qint64 lines = 0;
    Money medical, reimbursable;
    for (const ItemClass& k : a.itemClasses) {
        rows << QStringList{k.name, count(k.lines), k.medical.toText(), k.reimbursable.toText()};
        lines += k.lines;
        medical += k.medical;
        reimbursable += k.reimbursable;
    }
    rows << QStringList{QStringLiteral("合计"), count(lines), medical.toText(),
                        reimbursable.toText()};
    // The item-class table is filled without slices, so its rows open no vouchers.
    fill(table(QStringLiteral("classesTable")),
         {QStringLiteral("项目类别"), QStringLiteral("明细数"), QStringLiteral("医疗费用"),
          QStringLiteral("进入报销费用")},
         rows, {});
}

void TfrmJjzcfx::drawLimits()
{
    const Analysis& a = *m_analysis;
    QList<QStringList> rows;
    for (const LimitUse& l : a.nearLimit)
        rows << QStringList{l.type, l.limit.toText(), count(l.counts[0]), count(l.counts[1]),
                            count(l.counts[2])};
    fill(table(QStringLiteral("limitsTable")),
         {QStringLiteral("限额类型"), QStringLiteral("支付限额"), QStringLiteral("已用50%及以上"),
          QStringLiteral("已用80%及以上"), QStringLiteral("已用100%")},
         rows, {});
    QChart* c = chart(QStringLiteral("limitsChart"));
    clearChart(c);
    auto* series = new QBarSeries;
    int i = 0;
    // Set i reads counts[i], so the thresholds and each entry's counts share one order; only the
    // second set is solid.
    for (int percent : Thresholds) {
        auto* set = new QBarSet(percent == 100 ? QStringLiteral("已用100%")
                                               : QStringLiteral("已用%1%及以上").arg(percent));
        for (const LimitUse& l : a.nearLimit)
            *set << l.counts[i];
        styleSet(set, shade(i), i == 1 ? Qt::SolidPattern : hatch(i));
        series->append(set);
        ++i;
    }
    series->setLabelsVisible(true);
    c->addSeries(series);
    auto* x = new QBarCategoryAxis;
    for (const LimitUse& l : a.nearLimit)
        x->append(l.type);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    fromZero(y);
    c->setTitle(QStringLiteral("%1年度接近支付限额的人数").arg(a.limitYear));

    QString note = QStringLiteral("按%1年度的人员报销累计（门诊：门诊报销累计对门诊支付限额；住院：住院报销累计对住院支付限额）计数，"
                                  "达到限额的该比例即计入。下表列出已用80%及以上的人员。")
                       .arg(a.limitYear);
    // The note falls back first to there being no accumulators for the year, then to there being
    // no limits set.
    if (!a.limitAccumulators)
        note = QStringLiteral("%1年度尚无人员报销累计。").arg(a.limitYear);
    else if (a.nearLimit.isEmpty())
        note = QStringLiteral("%1年度未设支付限额（年度设置）。").arg(a.limitYear);
    m_limitNote->setText(note);
    const auto q = nearLimitPersons(a.criteria);
    // The persons list is queried anew on every draw with the analysis criteria.
    m_persons->setQuery(q.sql, q.values, nearLimitColumns(), QStringLiteral("idbh"), q.totals);
}

void TfrmJjzcfx::drawYearToDate()
{
    const Analysis& a = *m_analysis;
    const YearToDate& y = a.yearToDate;
    QChart* c = chart(QStringLiteral("ytdChart"));
    clearChart(c);
    auto* series = new QBarSeries;
    auto* set = new QBarSet(QStringLiteral("报销费用"));
    *set << yuan(y.thisYear.reimbursed) << yuan(y.lastYear.reimbursed)
         << yuan(y.lastYearFull.reimbursed) << yuan(y.projected);
    styleSet(set, shade(0), Qt::SolidPattern);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(12);
    c->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append({QStringLiteral("本年至今"), QStringLiteral("上年同期"), QStringLiteral("上年全年"),
               QStringLiteral("本年全年预计")});
    auto* v = new QValueAxis;
    v->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(v, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(v);
    fromZero(v);
    c->legend()->setVisible(false);
    c->setTitle(QStringLiteral("%1年度报销费用：至今与上年同期（元）").arg(y.year));
    const QString asOf = y.asOf.toString(QStringLiteral("yyyy-MM-dd"));
    fill(table(QStringLiteral("ytdTable")),
         {QStringLiteral("项目"), QStringLiteral("单据数"), QStringLiteral("医疗费用"),
          QStringLiteral("报销费用")},
         {{QStringLiteral("本年至今（至%1）").arg(asOf), count(y.thisYear.vouchers),
           y.thisYear.medical.toText(), y.thisYear.reimbursed.toText()},
          {QStringLiteral("上年同期"), count(y.lastYear.vouchers), y.lastYear.medical.toText(),
           y.lastYear.reimbursed.toText()},
          {QStringLiteral("上年全年"), count(y.lastYearFull.vouchers),
           y.lastYearFull.medical.toText(), y.lastYearFull.reimbursed.toText()},
          {QStringLiteral("本年全年预计"), QString(), QString(), y.projected.toText()}},
         {});
    QString change;
    // The change is given only when last year's same period is above zero: 110 against 100 gives
    // "增加10.0%".
    if (y.lastYear.reimbursed.cents() > 0)
        change = QStringLiteral("，比上年同期%1%2%")
                     .arg(y.thisYear.reimbursed >= y.lastYear.reimbursed ? QStringLiteral("增加")
                                                                        : QStringLiteral("减少"))
                     .arg(qAbs(100.0 * double(y.thisYear.reimbursed.cents() -
                                              y.lastYear.reimbursed.cents()) /
                               double(y.lastYear.reimbursed.cents())),
                          0, 'f', 1);
    m_ytdText->setText(QStringLiteral("%1年度至%2报销 %3 元%4。预计方法：%5。")
                           .arg(y.year)
                           .arg(asOf, y.thisYear.reimbursed.toText(), change, y.method));
}

QString TfrmJjzcfx::describe(const Slice& s) const
{
    const Criteria& c = m_analysis->criteria;
    // The description starts with the year span, then adds month, expense types, hospital, units
    // and category: types equal to "全部" or blank are left out, and both the analysis's and the
    // slice's type or unit appear when set.
    QStringList parts{c.fromYear == c.toYear
                          ? QStringLiteral("%1年度").arg(c.toYear)
                          : QStringLiteral("%1—%2年度").arg(c.fromYear).arg(c.toYear)};
    if (!s.month.isEmpty())
        parts << QStringLiteral("%1结算").arg(monthLabel(s.month, true));
    for (const QString& type : {c.expenseType, s.type})
        if (!type.trimmed().isEmpty() && type != VoucherQueryService::All)
            parts << type;
    if (!s.hospital.isNull())
        parts << s.hospital;
    for (const auto& unit : {c.unit, s.unit})
        if (unit)
            parts << QStringLiteral("单位%1").arg(*unit);
    if (!s.category.isNull())
        parts << s.category;
    parts << QStringLiteral("已结算未撤销");
    return parts.join(QStringLiteral("，"));
}

bool TfrmJjzcfx::openVouchers(const Slice& slice)
{
    if (!m_analysis)
        return false;
    const Criteria& c = m_analysis->criteria;
    int shown = 0;
    try {
        // Each voucher kind is checked in turn, so both lists can open one after the other.
        for (VoucherKind kind : {VoucherKind::General, VoucherKind::Outpatient}) {
            const auto q = FundAnalysisService::vouchers(kind, c, slice);
            // A kind is skipped when it has no query for the slice or its statement, counted as a
            // subquery, finds no rows.
            if (!q ||
                QueryScalar(QStringLiteral("select count(*) from (%1) x").arg(q->sql), q->values)
                        .toLongLong() == 0)
                continue;
            std::unique_ptr<VoucherQueryScreen> screen;
            if (kind == VoucherKind::General)
                screen = std::make_unique<TfrmZyqkcx>(this);
            else
                screen = std::make_unique<TfrmMzqkcx>(this);
            screen->showList(*q, describe(slice));
            // Each screen is modal; the next kind is checked only after it closes.
            screen->exec();
            ++shown;
        }
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        // A database error stops the loop and returns false, even when a list was already shown.
        return false;
    }
    if (shown == 0)
        ShowMessageBox(QStringLiteral("没有对应的单据"), Caption, PromptIcon::Information);
    return shown > 0;
}

void TfrmJjzcfx::exportWorkbook()
{
    if (!m_analysis)
        return;
    const auto path = Prompter::instance().saveFileName(
        QStringLiteral("导出"), QStringLiteral("基金支出分析.xlsx"), QStringLiteral("*.xlsx"));
    if (!path)
        return;
    QString file = *path;
    // Only .xlsx is appended here; any other ending keeps .xlsx added after it.
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QString error;
    if (writeWorkbook(*m_analysis, file, &error))
        ShowMessageBox(QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") +
                           QFileInfo(file).absolutePath(),
                       Caption, PromptIcon::Information);
    else
        ShowMessageBox(QStringLiteral("导出失败！\n") + error, Caption, PromptIcon::Information);
}

ReportDocument TfrmJjzcfx::printDocument() const
{
    ReportDocument doc;
    if (!m_analysis)
        return doc;
    const Analysis& a = *m_analysis;
    const ReportPageSetup& page = doc.page;
    const double left = page.left;
    const double width = page.width - page.left - page.right;
    const double bottom = page.height - page.bottom;
    // y is the cursor down the current page; the document starts with one empty page.
    double y = page.top;
    doc.pages << ReportPage{};
    auto newPage = [&] {
        doc.pages << ReportPage{};
        y = page.top;
    };
    auto text = [&](const QString& t, double height, double size, bool bold,
                    ReportHAlign align = ReportHAlign::Left) {
        // An item that would cross the bottom margin starts a new page before it is placed.
        if (y + height > bottom)
            newPage();
        ReportDrawOp op;
        op.rect = QRectF(left, y, width, height);
        op.text = t;
        op.font.size = size;
        op.font.bold = bold;
        op.align = align;
        doc.pages.last().ops << op;
        y += height;
    };
    auto picture = [&](QChart* c, double height) {
        QChartView* view = nullptr;
        for (QChartView* v : m_charts)
            if (v->chart() == c)
                view = v;
        // A chart without a view draws nothing and leaves y as it is.
        if (!view)
            return;
        if (y + height > bottom)
            newPage();
        ReportDrawOp op;
        op.kind = ReportObjectKind::Rect;
        op.frame = FrameNone;
        op.lineWidth = 0;
        op.rect = QRectF(left, y, width, height);
        op.picture = pictureOf(view);
        op.kind = ReportObjectKind::Text;
        doc.pages.last().ops << op;
        y += height + 2;
    };
    // a figures table as framed cells, the first column wider; at most `limit` rows and the
    // last (total) row
    auto grid = [&](QTableWidget* t, int limit = -1) {
        const int columns = t->columnCount();
        if (columns == 0)
            return;
        const double rowHeight = 5;
        // The first column is 1.6 times an even share, but at most 40: a width of 180 with 5
        // columns gives 40 for it and 35 for each other.
        const double first = qMin(40.0, width / columns * 1.6);
        const double other = columns > 1 ? (width - first) / (columns - 1) : 0;
        auto row = [&](const QStringList& cells, bool bold) {
            if (y + rowHeight > bottom)
                newPage();
            double x = left;
            for (int c = 0; c < columns; ++c) {
                ReportDrawOp op;
                const double w = c == 0 ? first : other;
                op.rect = QRectF(x, y, w, rowHeight);
                op.text = cells.value(c);
                // Tables of more than 8 columns print in a smaller font.
                op.font.size = columns > 8 ? 6.5 : 8;
                op.font.bold = bold;
                op.frame = FrameAll;
                op.align = c == 0 ? ReportHAlign::Left : ReportHAlign::Right;
                doc.pages.last().ops << op;
                x += w;
            }
            y += rowHeight;
        };
        QStringList titles;
        for (int c = 0; c < columns; ++c)
            titles << t->horizontalHeaderItem(c)->text();
        row(titles, true);
        const int rows = t->rowCount();
        for (int r = 0; r < rows; ++r) {
            // Rows from limit up to the second-to-last are skipped, so the last (total) row always
            // prints: 15 rows with limit 10 print rows 0 to 9 and 14.
            if (limit >= 0 && r >= limit && r < rows - 1)
                continue;
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
            // The last row is printed in bold as the total.
            row(cells, r == rows - 1);
        }
        y += 4;
    };
    const QString span = a.criteria.fromYear == a.criteria.toYear
                             ? QStringLiteral("%1年度").arg(a.criteria.toYear)
                             : QStringLiteral("%1—%2年度").arg(a.criteria.fromYear).arg(a.criteria.toYear);
    text(OperatorContext::current().organizationName + QStringLiteral("基金支出分析"), 9, 16, true,
         ReportHAlign::Center);
    text(QStringLiteral("%1　单位：%2　费用类型：%3　操作员：%4　日期：%5")
             .arg(span, m_unit->currentText(), m_type->currentText(),
                  OperatorContext::current().operatorName,
                  Clock::today().toString(QStringLiteral("yyyy-MM-dd"))),
         6, 9, false, ReportHAlign::Center);
    // Only the status text's first sentence is printed, without the click hint.
    text(m_status->text().section(QStringLiteral("。"), 0, 0) + QStringLiteral("。"), 10, 8.5, false);
    picture(chart(QStringLiteral("monthsChart")), 100);
    grid(table(QStringLiteral("monthsTable")));
    // Each group of charts and tables starts on a fresh page.
    newPage();
    picture(chart(QStringLiteral("hospitalsChart")), 95);
    grid(table(QStringLiteral("hospitalsTable")), 10);
    picture(chart(QStringLiteral("unitsChart")), 95);
    grid(table(QStringLiteral("unitsTable")), 10);
    newPage();
    picture(chart(QStringLiteral("categoriesChart")), 90);
    grid(table(QStringLiteral("categoriesTable")));
    picture(chart(QStringLiteral("classesChart")), 90);
    grid(table(QStringLiteral("classesTable")));
    newPage();
    text(QStringLiteral("%1年度接近支付限额的人数").arg(a.limitYear), 7, 11, true);
    grid(table(QStringLiteral("limitsTable")));
    text(m_limitNote->text(), 10, 8.5, false);
    text(QStringLiteral("本年至今与上年同期"), 7, 11, true);
    picture(chart(QStringLiteral("ytdChart")), 90);
    grid(table(QStringLiteral("ytdTable")));
    text(m_ytdText->text(), 14, 8.5, false);
    return doc;
}

void TfrmJjzcfx::print()
{
    if (!m_analysis)
        return;
    // The preview is modal and prints the document built from the last analysis.
    ReportPreview preview(printDocument(), this);
    preview.setFileBaseName(QStringLiteral("基金支出分析"));
    preview.exec();
}
