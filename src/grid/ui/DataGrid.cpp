/*
 * Shows the rows of a SQL-backed list model in a table, with a footer row of totals, an optional
 * overlay for frozen leading columns, sorting by title click, saved column layouts, spreadsheet
 * export and print preview. setQuery feeds SqlListModel, which the main view and the frozen
 * overlay share along with one selection model. syncFrozen copies the main header's order,
 * visibility and widths onto the overlay, and updateFrozenGeometry places it over the left of the
 * list. Event filters on the view, viewports, header viewports and corner button turn Enter, right
 * clicks and context menus into rowActivated, the options menu and the column chooser. Layout
 * changes end by resyncing the overlay and repainting the footer.
 */
#include "grid/ui/DataGrid.h"

#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/Prompter.h"
#include "db/Database.h"
#include "grid/SheetExport.h"
#include "grid/ui/GridHeader.h"
#include "grid/ui/TFrmExcelFileEdit.h"
#include "grid/ui/TFrmSetColumn.h"
#include "report/ui/ReportPreview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

// Paints each cell with the colours of the grid's style hook.
class StyledCellDelegate : public QStyledItemDelegate
{
public:
    // Keeps only a pointer to the grid; the delegate is parented to a view the grid owns, so the
    // grid outlives it.
    StyledCellDelegate(const DataGrid* grid, QObject* parent)
        : QStyledItemDelegate(parent), m_grid(grid)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // Read before the flag is cleared below, so the style hook still learns whether the row is
        // selected.
        const bool selected = o.state & QStyle::State_Selected;
        const DataGrid::CellColours c = m_grid->cellStyle()(index, selected, o.palette);
        p->fillRect(o.rect, c.background);
        // Clearing the selected state stops the base painter drawing its own highlight over the
        // colours the hook chose; the hook alone decides how selection looks.
        o.state &= ~QStyle::State_Selected;
        o.backgroundBrush = c.background;
        o.palette.setColor(QPalette::Text, c.text);
        QStyledItemDelegate::paint(p, o, index);
    }

private:
    const DataGrid* m_grid;
};

// The footer row under the list, its cells aligned with the columns above (frozen ones stay
// in place).
class FooterBar : public QWidget
{
public:
    // Parented to the grid, which also places it in its layout under the view.
    FooterBar(DataGrid* grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    // Draws the scrolling columns first at their main-header positions, then the frozen ones on
    // top at the overlay's positions, so a frozen cell covers whatever scrolled under it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(236, 236, 236));
        const QTableView* view = m_grid->view();
        const QTableView* frozen = m_grid->frozenView();
        const QHeaderView* h = view->horizontalHeader();
        // Header viewport positions start after the row-number header and the frame, so this shift
        // lines footer cells up with the columns above.
        const int offset =
            (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0) +
            view->frameWidth();
        auto cell = [&](int c, int x) {
            const QRect r(x, 0, h->sectionSize(c), height());
            p.setPen(QColor(200, 200, 200));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            // Numeric columns are right-aligned, matching where figures sit in the cells.
            const bool right = m_grid->model()->columns().at(c).isNumeric();
            p.drawText(r.adjusted(4, 0, -4, 0),
                       Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft),
                       m_grid->footerText(c));
        };
        QList<int> frozenColumns;
        for (int c = 0; c < m_grid->model()->columnCount(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            // A column counts as frozen only while the overlay is visible and shows it; otherwise
            // it is painted with the scrolling columns.
            if (frozen && frozen->isVisible() && !frozen->isColumnHidden(c)) {
                frozenColumns << c;
                continue;
            }
            cell(c, offset + h->sectionViewportPosition(c));
        }
        for (int c : frozenColumns) {
            // Blanks the cell area first because the first pass may already have drawn a scrolled
            // column at the same x.
            p.fillRect(QRect(offset + frozen->horizontalHeader()->sectionViewportPosition(c), 0,
                             h->sectionSize(c), height()),
                       QColor(236, 236, 236));
            cell(c, offset + frozen->horizontalHeader()->sectionViewportPosition(c));
        }
    }

private:
    DataGrid* m_grid;
};

namespace {
// Maps the model's footer kind to the stored layout type; None leaves the switch and becomes
// FooterType::None.
FooterType footerTypeOf(GridColumn::Footer f)
{
    switch (f) {
    case GridColumn::Footer::Sum:
        return FooterType::Sum;
    case GridColumn::Footer::Count:
        return FooterType::Count;
    case GridColumn::Footer::Static:
        return FooterType::StaticText;
    case GridColumn::Footer::None:
        break;
    }
    return FooterType::None;
}

// The footers the grid computes; the stores' average and field value show nothing.
GridColumn::Footer footerFromType(FooterType type)
{
    switch (type) {
    case FooterType::Sum:
        return GridColumn::Footer::Sum;
    case FooterType::Count:
        return GridColumn::Footer::Count;
    case FooterType::StaticText:
        return GridColumn::Footer::Static;
    case FooterType::None:
    case FooterType::Average:
    case FooterType::FieldValue:
        break;
    }
    return GridColumn::Footer::None;
}

// Applied to both the main view and the overlay so they paint, select and size rows alike; rows
// are whole-row, multi-select and never editable.
void setUpView(QTableView* v, const DataGrid* grid)
{
    v->setItemDelegate(new StyledCellDelegate(grid, v));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font height plus 6 pixels of padding.
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->horizontalHeader()->setSectionsClickable(true);
    v->horizontalHeader()->setSortIndicatorShown(true);
}
} // namespace

DataGrid::CellColours DataGrid::stripedCell(const QModelIndex& index, bool selected,
                                            const QPalette& palette)
{
    // Selected rows get the palette's tooltip background with red text, whatever their parity.
    if (selected)
        return {palette.color(QPalette::ToolTipBase), QColor(Qt::red)};
    // record numbers count from 1: the first row is odd, white
    return {index.row() % 2 == 0 ? QColor(Qt::white) : QColor(244, 241, 255), QColor(Qt::black)};
}

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), m_cellStyle(&DataGrid::stripedCell)
{
    setObjectName(QStringLiteral("DBGridEh1"));
    m_model = new SqlListModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("DBGridEh1"));
    // The custom header is installed before the model so it sees the model's columns from the
    // start.
    m_header = new GridHeader(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    setUpView(m_view, this);
    m_header->setSectionsMovable(true);
    // Filters: the view for Enter, its viewport for context menus and resizes, the header viewport
    // for right clicks, and the corner button for left clicks.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_header->viewport()->installEventFilter(this);
    // The corner button is taken as the first button child of the view; if none exists at
    // construction, the left-click menu is simply not wired.
    if (auto* corner = m_view->findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    m_footer = new FooterBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    // Built here so m_saveEntry exists before setReadOnly can be called.
    buildOptionsMenu();

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::sortByTitle);
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { Q_EMIT rowActivated(i.row()); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { Q_EMIT currentRowChanged(i.row()); });
    // A resized or moved column must be mirrored onto the overlay, and footer cells move with it.
    auto columnsChanged = [this] {
        syncFrozen();
        m_footer->update();
    };
    connect(m_header, &QHeaderView::sectionResized, this, columnsChanged);
    connect(m_header, &QHeaderView::sectionMoved, this, columnsChanged);
    // Horizontal scrolling shifts column positions, so the footer repaints to stay aligned.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
    // A retitle can add or remove a '|' and so change the header's level count.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] {
        updateTitleLevels();
        syncFrozen();
    });
}

void DataGrid::buildOptionsMenu()
{
    m_options = new QMenu(this);
    m_options->setObjectName(QStringLiteral("OptionsMenu"));
    // Each entry runs its action and then emits menuAction with its caption, so outside code can
    // react after the built-in behaviour.
    auto entry = [this](const char* caption, std::function<void()> action) {
        const QString text = QString::fromUtf8(caption);
        QAction* a = m_options->addAction(text);
        connect(a, &QAction::triggered, this, [this, text, action] {
            action();
            Q_EMIT menuAction(text);
        });
        return a;
    };
    // Prints the shown columns with the window title as heading and today's date; a database error
    // while reading rows is reported instead of printed.
    entry("打印表格", [this] {
        try {
            ListPrintJob job;
            job.heading = window()->windowTitle();
            job.operatorLine =
                QStringLiteral("日期：") + Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
            printPreview(printJob(job));
        } catch (const DatabaseError& e) {
            ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        }
    });
    m_options->addSeparator();
    entry("恢复表格格式", [this] { restoreUserLayout(); });
    // Kept so setReadOnly can disable saving.
    m_saveEntry = entry("保存表格格式", [this] { saveUserLayout(); });
    m_options->addSeparator();
    entry("显示/隐藏列", [this] { showColumnDialog(); });
    m_options->addSeparator();
    // Both a cancelled dialog and a failed write end in the same message, with the writer's reason
    // appended when it gave one.
    entry("导出表格", [this] {
        QString error;
        if (exportToSheet(window()->windowTitle(), &error))
            ShowInfo(QStringLiteral("导出EXCEL文件成功！"));
        else // with the reason when writing failed
            ShowInfo(QStringLiteral("导出EXCEL文件操作被用户取消或发生错误！") +
                     (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
    });
}

bool DataGrid::setQuery(const QString& sql, const QVariantList& values,
                        const QList<GridColumn>& columns, const QString& keyOrder,
                        const ListTotals& totals)
{
    // The columns are the same only if the count matches and every field is equal at the same
    // position; a reordered field list counts as different.
    const bool sameColumns = [&] {
        if (columns.size() != m_model->columns().size())
            return false;
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).field != m_model->columns().at(i).field)
                return false;
        return true;
    }();
    // A new search on the same columns keeps the operator's layout and titles.
    QList<GridColumn> shown = columns;
    // For example, re-running a search over the same five fields keeps the current titles and
    // footers, and the widths stay because they are reset only below.
    if (sameColumns)
        for (int i = 0; i < shown.size(); ++i) {
            shown[i].title = m_model->columns().at(i).title;
            shown[i].footer = m_model->columns().at(i).footer;
            shown[i].footerText = m_model->columns().at(i).footerText;
        }
    try {
        // On a database error the box is shown and false returned, skipping the width, header and
        // row resets that follow.
        m_model->setQuery(sql, values, shown, keyOrder, totals);
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        return false;
    }
    if (!sameColumns)
        for (int i = 0; i < columns.size(); ++i)
            m_view->setColumnWidth(i, columns.at(i).width);
    updateTitleLevels();
    syncFrozen();
    // A fresh query result carries no sort, so the marker is cleared in both headers.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    if (m_frozen)
        m_frozen->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
    return true;
}

void DataGrid::setFooterRowShown(bool shown)
{
    // Remembered so restoreUserLayout can drop every footer while the row is hidden.
    m_footerShown = shown;
    m_footer->setVisible(shown);
}

void DataGrid::refresh()
{
    // For example, if row 7 was current and the reload yields 5 rows, row 4 becomes current. No
    // current row (-1) becomes row 0. An empty result gives min(0, -1) = -1, which clears the
    // selection.
    const int row = currentRow();
    try {
        m_model->refresh();
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
        return;
    }
    // keep the row the operator was on, or the nearest one
    setCurrentRow(std::min(std::max(row, 0), m_model->rowCount() - 1));
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // Clearing the index is paired with an explicit -1 signal so listeners learn that no row is
    // current.
    if (row < 0) {
        m_view->setCurrentIndex({});
        Q_EMIT currentRowChanged(-1);
        return;
    }
    // The model loads rows in batches; this fetches until the requested row is loaded or nothing
    // remains.
    while (row >= m_model->rowCount() && m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_view->selectRow(row);
    m_view->setCurrentIndex(m_model->index(row, 0));
}

QVariant DataGrid::currentValue(const QString& field) const
{
    return m_model->value(currentRow(), field);
}

void DataGrid::setCellStyle(CellStyle style)
{
    // An empty function falls back to the striped style, so cellStyle() always has something to
    // call; both viewports repaint to show it.
    m_cellStyle = style ? std::move(style) : CellStyle(&DataGrid::stripedCell);
    m_view->viewport()->update();
    if (m_frozen)
        m_frozen->viewport()->update();
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // a read-only grid keeps no per-user layout, so its entry is not offered
    m_saveEntry->setEnabled(!readOnly);
}

// With AscendingThenDescending, clicks on one column alternate ascending and descending. With the
// other rule, the third click on the same column clears the sort. A click on a new column always
// starts ascending.
void DataGrid::sortByTitle(int column)
{
    // The header toggles its own marker on a click, so the marker is reset from the model's actual
    // sort in both headers.
    auto showMarker = [this] {
        const int c = m_model->sortColumn();
        m_header->setSortIndicator(c, m_model->sortOrder());
        if (m_frozen)
            m_frozen->horizontalHeader()->setSortIndicator(c, m_model->sortOrder());
    };
    // With no query, no rows or no column, nothing is sorted and only the marker is corrected.
    if (m_model->sql().isEmpty() || m_model->totalRows() == 0 || column < 0) {
        showMarker(); // the header may have flipped its marker on the click
        return;
    }
    const bool here = m_model->sortColumn() == column;
    const bool ascending = here && m_model->sortOrder() == Qt::AscendingOrder;
    try {
        if (m_sortRule == SortRule::AscendingThenDescending || !here)
            m_model->sort(column, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
        else if (ascending)
            m_model->sort(column, Qt::DescendingOrder);
        else
            m_model->clearSort();
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
    // Runs even after a failed sort, so the marker and current row match whatever order the model
    // kept.
    showMarker();
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
}

QString DataGrid::footerText(int column) const
{
    // Shares the print code's footer text so the screen and the printout show the same totals.
    return ListPrint::footerText(*m_model, column);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Main and overlay header viewports are treated alike, and so are both cell viewports.
    const bool header = watched == m_header->viewport() ||
                        (m_frozen && watched == m_frozen->horizontalHeader()->viewport());
    const bool cells =
        watched == m_view->viewport() || (m_frozen && watched == m_frozen->viewport());
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_view) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter activates the current row like a double click and is consumed; without a
            // current row it passes on to the view.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentRow() >= 0) {
                Q_EMIT rowActivated(currentRow());
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A left release on the view's corner button also opens the options menu.
        const bool corner = qobject_cast<QAbstractButton*>(watched) &&
                            watched->parent() == m_view && e->button() == Qt::LeftButton;
        if ((header && e->button() == Qt::RightButton) || corner) {
            // the options menu, only over an open result
            if (!m_model->sql().isEmpty())
                m_options->popup(e->globalPosition().toPoint());
            // Consumed only for the header; the corner button still gets its release and finishes
            // its own click.
            return header;
        }
        break;
    }
    case QEvent::ContextMenu:
        if (header)
            return true; // the titles have the options menu instead
        // The chooser exists only after prepareColumns and is rebuilt each time so its ticks match
        // the current visibility.
        if (cells && m_chooser) {
            rebuildChooser();
            m_chooser->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::Resize:
        // The overlay's height follows the main viewport.
        if (watched == m_view->viewport())
            updateFrozenGeometry();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateFrozenGeometry();
}

void DataGrid::updateTitleLevels()
{
    // A '|' in any title switches both headers to two levels; otherwise both stay single-level.
    bool two = false;
    for (const GridColumn& c : m_model->columns())
        two = two || c.title.contains(QLatin1Char('|'));
    m_header->setTwoLevel(two);
    if (m_frozen)
        static_cast<GridHeader*>(m_frozen->horizontalHeader())->setTwoLevel(two);
}

void DataGrid::setFrozenColumns(int count)
{
    // Negative counts become 0. The overlay is created on the first positive count and never
    // destroyed; a later 0 only hides it through syncFrozen.
    m_frozenCount = std::max(0, count);
    if (m_frozenCount > 0 && !m_frozen) {
        // An overlay view over the left part of the list showing the leading columns; it
        // shares the model and the selection, and scrolls vertically with the list.
        m_frozen = new QTableView(m_view);
        m_frozen->setObjectName(QStringLiteral("frozenColumns"));
        m_frozen->setHorizontalHeader(new GridHeader(m_frozen));
        m_frozen->setModel(m_model);
        // Sharing the selection model makes a selection made in either view highlight in both.
        m_frozen->setSelectionModel(m_view->selectionModel());
        setUpView(m_frozen, this);
        m_frozen->verticalHeader()->hide();
        // Without focus, keyboard input and the current index stay with the main view.
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setFrameShape(QFrame::NoFrame);
        // The overlay shows no scrollbars; its vertical position follows the main view through the
        // two-way link below, which stops because setValue with an unchanged value emits nothing.
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Keeps the main viewport beneath the overlay so the frozen cells stay on top.
        m_view->viewport()->stackUnder(m_frozen);
        m_frozen->viewport()->installEventFilter(this);
        m_frozen->horizontalHeader()->viewport()->installEventFilter(this);
        connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged,
                m_view->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged,
                m_frozen->verticalScrollBar(), &QScrollBar::setValue);
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this,
                &DataGrid::sortByTitle);
        // resizing a frozen column resizes the list's column under it
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int column, int, int size) {
                    // m_syncing blocks the echo of syncFrozen's own width changes; only a width
                    // the operator drags on the overlay is copied back.
                    if (!m_syncing && !m_frozen->isColumnHidden(column) &&
                        m_view->columnWidth(column) != size)
                        m_view->setColumnWidth(column, size);
                });
        connect(m_frozen, &QTableView::doubleClicked, this,
                [this](const QModelIndex& i) { Q_EMIT rowActivated(i.row()); });
        connect(m_header, &QHeaderView::geometriesChanged, this, &DataGrid::updateFrozenGeometry);
        updateTitleLevels();
    }
    syncFrozen();
    m_footer->update();
}

// Walks the main header in visual order, moving each overlay section to the same visual slot. The
// first m_frozenCount visible columns are shown in the overlay and all others hidden there. For
// example, with a count of 2, visual order [3, 0, 1] and column 0 hidden, the overlay shows
// columns 3 and 1.
void DataGrid::syncFrozen()
{
    if (!m_frozen)
        return;
    QHeaderView* fh = m_frozen->horizontalHeader();
    // The flag is restored when the function returns.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    int shown = 0;
    for (int v = 0; v < m_header->count(); ++v) {
        const int l = m_header->logicalIndex(v);
        if (fh->visualIndex(l) != v)
            fh->moveSection(fh->visualIndex(l), v);
        const bool frozen = !m_header->isSectionHidden(l) && shown < m_frozenCount;
        m_frozen->setColumnHidden(l, !frozen);
        if (frozen) {
            ++shown;
            m_frozen->setColumnWidth(l, m_header->sectionSize(l));
        }
    }
    // A count above zero with every column hidden still hides the overlay.
    m_frozen->setVisible(m_frozenCount > 0 && shown > 0);
    updateFrozenGeometry();
}

void DataGrid::updateFrozenGeometry()
{
    if (!m_frozen)
        return;
    // The overlay is exactly as wide as the frozen columns measured on the main header; for
    // example, 80 and 120 pixels give 200.
    int width = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_frozen->isColumnHidden(c))
            width += m_header->sectionSize(c);
    m_frozen->horizontalHeader()->setFixedHeight(m_header->height());
    // Placed after the row-number header and frame, and tall enough to cover both the main header
    // and the viewport.
    m_frozen->setGeometry(m_view->verticalHeader()->width() + m_view->frameWidth(),
                          m_view->frameWidth(), width,
                          m_view->viewport()->height() + m_header->height());
}

// Describes the columns in visual order. A hidden column keeps its designed width rather than its
// collapsed section size. The footer field is filled only for sums and the footer value only for
// static text; align is 1 for numeric columns and 0 otherwise.
QList<ColumnLayout> DataGrid::layout() const
{
    QList<ColumnLayout> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int i = m_header->logicalIndex(v);
        const GridColumn& c = m_model->columns().at(i);
        ColumnLayout l;
        l.field = c.field;
        l.title = c.title;
        l.visible = !m_header->isSectionHidden(i);
        l.width = l.visible ? m_header->sectionSize(i) : c.width;
        l.footerType = footerTypeOf(c.footer);
        l.footerField = c.footer == GridColumn::Footer::Sum ? c.field : QString();
        l.footerValue = c.footer == GridColumn::Footer::Static ? c.footerText : QString();
        l.footerAlign = c.isNumeric() ? 1 : 0;
        l.readOnly = m_readOnly;
        out << l;
    }
    return out;
}

void DataGrid::applyLayout(const QList<ColumnLayout>& stored)
{
    // Stored entries are combined with the model's designed columns before anything is applied.
    const QList<ColumnLayout> merged =
        LayoutStore::merge(LayoutStore::designed(m_model->columns()), stored);
    for (int v = 0; v < merged.size(); ++v) {
        const ColumnLayout& l = merged.at(v);
        // Entries whose field the current model lacks are skipped.
        const int i = m_model->columnOf(l.field);
        if (i < 0)
            continue;
        // Each kept entry is moved to the visual slot matching its place in the merged list, in
        // list order.
        m_header->moveSection(m_header->visualIndex(i), v);
        m_view->setColumnWidth(i, l.width);
        m_view->setColumnHidden(i, !l.visible);
        m_model->setColumnTitle(i, l.title);
    }
    syncFrozen();
    m_footer->update();
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    m_view->setColumnHidden(column, !visible);
    syncFrozen();
    m_footer->update();
}

void DataGrid::setColumnTitle(int column, const QString& title)
{
    m_model->setColumnTitle(column, title);
}

void DataGrid::restoreLayout(const QString& fileName, const QString& section)
{
    // An absent section leaves the current layout as it is.
    if (const auto stored = LayoutStore::readSection(DataFolder::filePath(fileName), section))
        applyLayout(*stored);
}

bool DataGrid::saveLayout(const QString& fileName, const QString& section) const
{
    return LayoutStore::writeSection(DataFolder::filePath(fileName), section, layout());
}

void DataGrid::prepareColumns(const QString& fileName, const QString& section)
{
    restoreLayout(fileName, section);
    // The chooser menu is made once; from then on a right click over the cells offers it.
    if (!m_chooser) {
        m_chooser = new QMenu(this);
        m_chooser->setObjectName(QStringLiteral("pmField"));
    }
    rebuildChooser();
}

void DataGrid::rebuildChooser()
{
    // Clearing drops the previous actions and their connections before the items are rebuilt.
    m_chooser->clear();
    // one ticked item per visible column, in the order shown
    for (int v = 0; v < m_header->count(); ++v) {
        const int i = m_header->logicalIndex(v);
        QAction* a = m_chooser->addAction(m_model->columns().at(i).title);
        a->setCheckable(true);
        a->setChecked(!m_header->isSectionHidden(i));
        // The logical index is captured, so a tick still targets the right column after columns
        // are moved.
        connect(a, &QAction::toggled, this, [this, i](bool on) { setColumnVisible(i, on); });
    }
}

// Keys a user layout by the form's class name plus this grid's object name, or by the parent's
// object name when the grid is its own window.
QString DataGrid::gridKey() const
{
    const QWidget* form = window();
    if (form && form != this)
        return QString::fromLatin1(form->metaObject()->className()) + objectName();
    return (parentWidget() ? parentWidget()->objectName() : QString()) + objectName();
}

bool DataGrid::saveUserLayout()
{
    // A read-only grid never writes a user layout.
    if (m_readOnly)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = LayoutStore::writeUser(gridKey(), layout());
    QApplication::restoreOverrideCursor();
    return ok;
}

bool DataGrid::restoreUserLayout()
{
    auto stored = LayoutStore::readUser(gridKey());
    if (!stored)
        return false;
    // Stored widths are capped at the view width minus 6. For example, an 806-pixel view caps a
    // stored 1200 at 800; the cap is skipped while the view is 6 pixels or narrower.
    const int widest = m_view->width() - 6;
    for (ColumnLayout& c : *stored)
        if (widest > 0 && c.width > widest)
            c.width = widest;
    applyLayout(*stored);
    // Footers: numeric columns become sums unless excluded, the others take the stored footer.
    for (const ColumnLayout& s : *stored) {
        const int i = m_model->columnOf(s.field);
        if (i < 0)
            continue;
        const GridColumn& c = m_model->columns().at(i);
        // With the footer row hidden every footer is cleared; the exclusion list is matched
        // without regard to case.
        if (!m_footerShown)
            m_model->setColumnFooter(i, GridColumn::Footer::None, QString());
        else if (c.isNumeric() && !m_sumExcluded.contains(c.field, Qt::CaseInsensitive))
            m_model->setColumnFooter(i, GridColumn::Footer::Sum, QString());
        else
            m_model->setColumnFooter(i, footerFromType(s.footerType), s.footerValue);
    }
    // The rows are re-read after the footers change.
    refresh();
    return true;
}

void DataGrid::showColumnDialog()
{
    TFrmSetColumn dialog(this);
    dialog.exec();
}

// Logical indexes of the visible columns, in the order they appear on screen.
QList<int> DataGrid::shownColumns() const
{
    QList<int> out;
    for (int v = 0; v < m_header->count(); ++v)
        if (!m_header->isSectionHidden(m_header->logicalIndex(v)))
            out << m_header->logicalIndex(v);
    return out;
}

bool DataGrid::exportTo(const QString& path, QString* error) const
{
    const QList<int> at = shownColumns();
    QList<GridColumn> columns;
    for (int i : at)
        columns << m_model->columns().at(i);
    QModelIndexList selected = m_view->selectionModel()->selectedRows();
    // Two or more selected rows export only those rows, in row order; for example, a selection of
    // rows 9, 2 and 5 is written as 2, 5, 9. A single row or none exports the whole result.
    if (selected.size() >= 2) {
        std::sort(selected.begin(), selected.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        int next = 0;
        return SheetExport::write(
            path, columns,
            [&](QVariantList& row) {
                // Returning false tells the writer that no rows remain.
                if (next >= selected.size())
                    return false;
                const int r = selected.at(next++).row();
                row.clear();
                for (int i : at)
                    row << m_model->index(r, i).data(SqlListModel::ValueRole);
                return true;
            },
            error);
    }
    return exportAllTo(path, error);
}

bool DataGrid::exportAllTo(const QString& path, QString* error) const
{
    QList<GridColumn> columns;
    for (int i : shownColumns())
        columns << m_model->columns().at(i);
    // Re-runs the query with the model's order clause, so the file holds every row in the current
    // sort, not just the rows fetched so far.
    return SheetExport::writeQuery(path, m_model->sql(), m_model->values(), columns,
                                   m_model->orderClause(), error);
}

bool DataGrid::exportToSheet(const QString& defaultName, QString* error)
{
    const auto path = AskExportFile(defaultName, this);
    // A cancelled file dialog or an empty result returns false without setting an error text.
    if (!path || m_model->totalRows() == 0)
        return false;
    return exportTo(*path, error);
}

ListPrintJob DataGrid::printJob(ListPrintJob job) const
{
    // Passes the frozen count along with the shown columns and the model's rows.
    return ListPrint::withRows(std::move(job), *m_model, shownColumns(), m_frozenCount);
}

void DataGrid::printPreview(const ListPrintJob& job)
{
    ReportPreview preview(ListPrint::layout(job), this);
    preview.setFileBaseName(job.heading.isEmpty() ? window()->windowTitle() : job.heading);
    // the paper the operator sets up, the list's own margins
    preview.setRelayout([&job](const ReportPageSetup& page) {
        ReportPageSetup setup = page;
        setup.left = setup.top = setup.right = setup.bottom = ListPrint::MarginMm;
        return ListPrint::layout(job, setup);
    });
    // the spreadsheet of a list is its export: the printed columns and every row
    preview.setSheetWriter(
        [this](const QString& path, QString* error) { return exportAllTo(path, error); });
    preview.exec();
}
