/*
 * Lets the operator stop or resume one person's reimbursement. The constructor builds a search
 * group of three radio buttons, each paired with an input box, a read-only grid and a detail
 * panel, and gives the grid an empty search first so that its columns exist. chooseMode enables
 * only the box of the chosen mode, and find hands that box's text to PersonnelService::stopSearch
 * and loads the statement into the grid. Every change of the current row goes through
 * showCurrentRow, which copies the row into the panel and decides which of the two action buttons
 * is enabled. stop and resume call the service and, on success, refresh the grid and return to the
 * same row.
 */
#include "personnel/ui/TFrmRsbdRytb.h"

#include "base/ui/CharacterFilter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "grid/ui/DataGrid.h"
#include "personnel/PersonnelService.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Panel boxes are created disabled, so they only display the current row; m_reason is the one
// panel box left editable.
QLineEdit* box(QWidget* parent, const char* name, int width, bool enabled = true)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    LimitInput(e, width);
    e->setEnabled(enabled);
    return e;
}

QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps a focused button from becoming the dialog's default, so Enter in a box does not press
    // it.
    b->setAutoDefault(false);
    return b;
}

const QList<GridColumn>& columns()
{
    // Built once; the field names must match those that showCurrentRow and currentPerson read from
    // the current row.
    static const QList<GridColumn> c{
        GridColumn::integer("idbh", "编号"),         GridColumn::text("xm", "姓名", 80),
        GridColumn::integer("dwid", "单位编号"),     GridColumn::text("xb", "性别", 40),
        GridColumn::text("gmsfhm", "身份证号", 150), GridColumn::text("rylb", "人员类别"),
        GridColumn::text("sfzf", "是否止付", 60),    GridColumn::text("zfyy", "止付原因", 200)};
    return c;
}
} // namespace

TFrmRsbdRytb::TFrmRsbdRytb(QWidget* parent) : TFrmTemplate1(parent), m_grid(new DataGrid(this))
{
    setObjectName(QStringLiteral("TFrmRsbdRytb"));
    setWindowTitle(QStringLiteral("人员止付"));
    setFixedSize(760, 560);
    auto* layout = new QVBoxLayout(this);

    auto* locate = new QGroupBox(QStringLiteral("数据定位"), this);
    auto* locateLayout = new QHBoxLayout(locate);
    m_byNumber = new QRadioButton(QStringLiteral("按编号"), locate);
    m_byNumber->setObjectName(QStringLiteral("rbNumber"));
    m_byName = new QRadioButton(QStringLiteral("按姓名"), locate);
    m_byName->setObjectName(QStringLiteral("rbName"));
    m_byIdCard = new QRadioButton(QStringLiteral("按身份证号"), locate);
    m_byIdCard->setObjectName(QStringLiteral("rbIdCard"));
    m_number = box(locate, "edNumber", 10);
    // The number box accepts digits only.
    CharacterFilter::install(m_number, CharacterFilter::Digits);
    m_name = box(locate, "edName", 10);
    m_idCard = box(locate, "edIdCard", 18);
    locateLayout->addWidget(m_byNumber);
    locateLayout->addWidget(m_number);
    locateLayout->addWidget(m_byName);
    locateLayout->addWidget(m_name);
    locateLayout->addWidget(m_byIdCard);
    locateLayout->addWidget(m_idCard, 1);
    layout->addWidget(locate);

    auto* results = new QGroupBox(QStringLiteral("查询结果"), this);
    auto* resultsLayout = new QVBoxLayout(results);
    m_grid->setParent(results);
    m_grid->setReadOnly(true);
    resultsLayout->addWidget(m_grid);
    layout->addWidget(results, 1);

    auto* panel = new QHBoxLayout;
    auto* fields = new QFormLayout;
    m_bh = box(this, "edBh", 10, false);
    m_dwid = box(this, "edDwid", 10, false);
    m_xm = box(this, "edXm", 8, false);
    m_xb = box(this, "edXb", 2, false);
    m_sfzf = box(this, "edSfzf", 2, false);
    m_reason = box(this, "edReason", 40);
    fields->addRow(QStringLiteral("编号"), m_bh);
    fields->addRow(QStringLiteral("单位编号"), m_dwid);
    fields->addRow(QStringLiteral("姓名"), m_xm);
    fields->addRow(QStringLiteral("性别"), m_xb);
    fields->addRow(QStringLiteral("是否止付"), m_sfzf);
    fields->addRow(QStringLiteral("止付原因"), m_reason);
    panel->addLayout(fields, 1);
    auto* buttons = new QVBoxLayout;
    m_stop = button(this, QStringLiteral("止付"), "btnStop");
    m_resume = button(this, QStringLiteral("取消止付"), "btnResume");
    auto* findButton = button(this, QStringLiteral("查 找"), "btnFind");
    auto* back = button(this, QStringLiteral("返 回"), "btnBack");
    for (QPushButton* b : {m_stop, m_resume, findButton, back})
        buttons->addWidget(b);
    buttons->addStretch();
    panel->addLayout(buttons);
    layout->addLayout(panel);

    // the grid is set up once, empty, so that its columns show before the first search
    const PersonnelService::Search none =
        PersonnelService::stopSearch(PersonnelService::SearchMode::Number, QStringLiteral("0"));
    m_grid->setQuery(none.sql, none.values, columns(), QStringLiteral("idbh"));
    // Number and name stay visible when the grid scrolls sideways.
    m_grid->setFrozenColumns(2);
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), QStringLiteral("rsbdrytb"));

    // The mode numbers 1 to 3 equal the SearchMode values Number, Name and IdCard, which find
    // casts m_mode to directly.
    connect(m_byNumber, &QRadioButton::clicked, this, [this] { chooseMode(1); });
    connect(m_byName, &QRadioButton::clicked, this, [this] { chooseMode(2); });
    connect(m_byIdCard, &QRadioButton::clicked, this, [this] { chooseMode(3); });
    connect(findButton, &QPushButton::clicked, this, &TFrmRsbdRytb::find);
    connect(m_stop, &QPushButton::clicked, this, &TFrmRsbdRytb::stop);
    connect(m_resume, &QPushButton::clicked, this, &TFrmRsbdRytb::resume);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { showCurrentRow(); });
    auto* keys = ListScreenKeys::install(this);
    keys->addSearch(m_number, findButton);
    keys->addSearch(m_name, findButton);
    keys->addSearch(m_idCard, findButton);
    // Starts in number mode; with no current row yet, stop is disabled and resume enabled.
    chooseMode(1);
    showCurrentRow();
}

void TFrmRsbdRytb::showEvent(QShowEvent* event)
{
    TFrmTemplate1::showEvent(event);
    // Every time the dialog is shown it goes back to number mode, which clears the name and ID
    // boxes.
    chooseMode(1);
}

void TFrmRsbdRytb::chooseMode(int mode)
{
    m_mode = mode;
    const QList<std::pair<QRadioButton*, QLineEdit*>> pairs{
        {m_byNumber, m_number}, {m_byName, m_name}, {m_byIdCard, m_idCard}};
    for (int i = 0; i < pairs.size(); ++i) {
        // mode is 1-based and i 0-based: for mode 2 only i = 1 is checked and enabled, and the
        // other two boxes are cleared, so no old text from another mode stays behind.
        const bool chosen = i + 1 == mode;
        pairs[i].first->setChecked(chosen);
        pairs[i].second->setEnabled(chosen);
        if (chosen)
            pairs[i].second->setFocus();
        else
            pairs[i].second->clear();
    }
}

void TFrmRsbdRytb::find()
{
    // Any m_mode other than 1 or 2 falls through to the ID box.
    QLineEdit* typed = m_mode == 1 ? m_number : m_mode == 2 ? m_name : m_idCard;
    const PersonnelService::Search s =
        PersonnelService::stopSearch(PersonnelService::SearchMode(m_mode), typed->text());
    // A refused search shows its message, returns the focus to the box and leaves the grid on its
    // previous list.
    if (!s.refusal.ok) {
        ShowOutcome(s.refusal);
        typed->setFocus();
        return;
    }
    m_grid->setQuery(s.sql, s.values, columns(), QStringLiteral("idbh"));
    showCurrentRow();
}

qint64 TFrmRsbdRytb::currentPerson() const
{
    // Without a current row this yields 0, which stop and resume pass on to the service.
    return m_grid->currentRow() < 0 ? 0 : m_grid->currentValue(QStringLiteral("idbh")).toLongLong();
}

void TFrmRsbdRytb::showCurrentRow()
{
    const bool row = m_grid->currentRow() >= 0;
    // Every panel box gets an empty string when there is no current row.
    const auto value = [this, row](const char* field) {
        return row ? m_grid->currentValue(QString::fromLatin1(field)).toString() : QString();
    };
    m_bh->setText(value("idbh"));
    m_dwid->setText(value("dwid"));
    m_xm->setText(value("xm"));
    m_xb->setText(value("xb"));
    m_sfzf->setText(value("sfzf"));
    m_reason->setText(value("zfyy"));
    // a person who is not stopped (also one never set) can be stopped; otherwise resumed
    const bool stoppable = row && !PersonnelService::isStopped(value("sfzf"));
    // A reason can be typed only for a person who can be stopped; resume is enabled whenever stop
    // is not, even with no row.
    m_reason->setReadOnly(!stoppable);
    m_stop->setEnabled(stoppable);
    m_resume->setEnabled(!stoppable);
}

void TFrmRsbdRytb::stop()
{
    const ServiceOutcome o = PersonnelService::stop(currentPerson(), m_reason->text());
    ShowOutcome(o);
    // The focus goes to the reason box only when the outcome points at the reason field.
    if (o.focus == PersonnelService::ReasonField)
        m_reason->setFocus();
    if (!o.ok)
        return;
    // The row index is kept because refresh reloads the list; after it the same row is chosen
    // again and the panel shows the new stop state.
    const int row = m_grid->currentRow();
    m_grid->refresh();
    m_grid->setCurrentRow(row);
    showCurrentRow();
}

void TFrmRsbdRytb::resume()
{
    const ServiceOutcome o = PersonnelService::resume(currentPerson());
    ShowOutcome(o);
    // A resume refusal that points at the number field puts the focus into the number search box.
    if (o.focus == PersonnelService::NumberField)
        m_number->setFocus();
    if (!o.ok)
        return;
    const int row = m_grid->currentRow();
    m_grid->refresh();
    m_grid->setCurrentRow(row);
    showCurrentRow();
}
