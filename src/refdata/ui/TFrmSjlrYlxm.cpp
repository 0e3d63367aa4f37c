/*
 * Lists the medical item catalogue in a read-only grid fed by ItemService queries. A search row
 * for name, class and pinyin code sits above the grid, and a progress bar for the spreadsheet
 * import sits below it. The constructor builds the screen and puts its own tool buttons after the
 * template's, with its own 关闭 last. It then loads every item and applies the column layout saved
 * in Grid.ini. The template's add, edit and delete tags open the TFrmSjlrYlxmXx editor modally,
 * and the grid is refreshed after a save. Search and show-all both go through load(), so every
 * query keeps the same columns and the "bh" key.
 */
#include "refdata/ui/TFrmSjlrYlxm.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "refdata/ItemService.h"
#include "refdata/ui/ItemClassStyle.h"
#include "refdata/ui/RunSheetImport.h"
#include "refdata/ui/TFrmSjlrYlxmXx.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Title shared by every prompt box on this screen.
const QString Caption = QStringLiteral("提示信息");
// One section name serves both prepareColumns and saveLayout, so the layout this screen saves is
// the one it reads at the next opening.
const QString& Section = ItemService::LayoutSection;
} // namespace

TFrmSjlrYlxm::TFrmSjlrYlxm(QWidget* parent)
    : TFrmTemplateEdit(parent), m_name(new QLineEdit(this)), m_class(new QComboBox(this)),
      m_pinyin(new QLineEdit(this)), m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TFrmSjlrYlxm"));
    setWindowTitle(QStringLiteral("医疗项目"));
    // resizable, with minimise and maximise
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(621, 320);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(1000, 600);
    // Gives the template a factory for an item editor on new items (number 0), parented to the
    // widget the template passes in.
    setEditDialog([](QWidget* p) { return new TFrmSjlrYlxmXx(0, p); });

    // the template's 关闭 gives way to this screen's, after the other buttons
    for (QAction* a : toolBar()->actions())
        if (toolBar()->widgetForAction(a) == button(CloseTag))
            a->setVisible(false); // a tool bar shows its widgets through their actions
    // Each extra button is text-only and named so toolButton() can find it. It is appended after
    // the template's buttons and wired to a member of this screen. Adding 关闭 last puts it at the
    // end of the row.
    auto tool = [&](const char* text, const char* name, void (TFrmSjlrYlxm::*slot)()) {
        auto* b = new QToolButton(toolBar());
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolBar()->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
    };
    tool("打印", "BtnPrint", &TFrmSjlrYlxm::print);
    tool("保存格式", "BtnSaveLayout", &TFrmSjlrYlxm::saveLayout);
    tool("导出", "BtnExport", &TFrmSjlrYlxm::exportList);
    tool("导入", "BtnImport", &TFrmSjlrYlxm::importSheet);
    tool("关闭", "BtnClose", &QDialog::reject);

    auto* row = new QHBoxLayout(searchPanel());
    row->setContentsMargins(6, 2, 6, 2);
    m_name->setObjectName(QStringLiteral("EdtMc"));
    LimitInput(m_name, 40);
    m_class->setObjectName(QStringLiteral("CmbXmlb"));
    // The blank first entry and 全部 are both offered; search() passes whichever text is chosen to
    // ItemService::search unchanged.
    m_class->addItems({QString(), QStringLiteral("全部"), QStringLiteral("甲类药品"),
                       QStringLiteral("乙类药品")});
    m_pinyin->setObjectName(QStringLiteral("EdtPybh"));
    LimitInput(m_pinyin, 12);
    m_search = new QPushButton(QStringLiteral("查 询"), searchPanel());
    m_search->setObjectName(QStringLiteral("BtnSearch"));
    m_all = new QPushButton(QStringLiteral("全部显示"), searchPanel());
    m_all->setObjectName(QStringLiteral("BtnAll"));
    row->addWidget(new QLabel(QStringLiteral("名称："), searchPanel()));
    row->addWidget(m_name);
    row->addWidget(new QLabel(QStringLiteral("项目类别："), searchPanel()));
    row->addWidget(m_class);
    row->addWidget(new QLabel(QStringLiteral("拼音编号："), searchPanel()));
    row->addWidget(m_pinyin);
    row->addWidget(m_search);
    row->addWidget(m_all);
    row->addStretch();
    // Neither button is auto-default, so Enter in a search box is not taken as a click; the event
    // filter decides what Enter does instead.
    for (QPushButton* b : {m_search, m_all})
        b->setAutoDefault(false);
    connect(m_search, &QPushButton::clicked, this, &TFrmSjlrYlxm::search);
    connect(m_all, &QPushButton::clicked, this, &TFrmSjlrYlxm::showAll);
    // Enter walks name → class list → pinyin → grid
    for (QWidget* w : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_class),
                       static_cast<QWidget*>(m_pinyin)})
        w->installEventFilter(this);

    // The progress bar goes at the bottom of the dialog's layout, after whatever the template
    // placed there; importSheet hands it to RunSheetImport.
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    layout()->addWidget(m_progress);

    grid()->setReadOnly(true);
    grid()->setFrozenColumns(ItemService::FrozenColumns);
    grid()->setSortRule(DataGrid::SortRule::AscendingThenDescending);
    // Sums over item numbers or self-pay ratios mean nothing, so these two columns are left out.
    grid()->setSumExcludedFields({QStringLiteral("bh"), QStringLiteral("zfbl")});
    grid()->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // the text colour of every cell follows the row's class
    ColourRowsByItemClass(grid());
    // The screen opens with the whole catalogue; the saved layout for Section is applied
    // afterwards.
    const auto q = ItemService::all();
    load(q.sql, q.values);
    grid()->prepareColumns(QStringLiteral("Grid.ini"), Section);
    m_name->setFocus();
}

QToolButton* TFrmSjlrYlxm::toolButton(const QString& name) const
{
    // findChild searches all descendants, so a tool button made in the constructor is found by its
    // object name, e.g. "BtnPrint". It returns null for a name no button has.
    return findChild<QToolButton*>(name);
}

void TFrmSjlrYlxm::load(const QString& sql, const QVariantList& values)
{
    // Every query uses ItemService's column list and "bh" as the key column, which editItem and
    // deleteItem read through currentValue.
    grid()->setQuery(sql, values, ItemService::columns(), QStringLiteral("bh"));
}

bool TFrmSjlrYlxm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only plain Enter counts. The keypad modifier is masked out, so keypad Enter also
        // qualifies, while Shift+Enter or Ctrl+Enter passes on to the template.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (watched == m_name) {
                m_class->setFocus();
                // Opening the popup at once lets the class be chosen by keyboard right after the
                // name.
                m_class->showPopup();
                // Returning true consumes the key, so the watched widget does not act on it as
                // well.
                return true;
            }
            if (watched == m_class) {
                m_pinyin->setFocus();
                return true;
            }
            if (watched == m_pinyin) {
                grid()->view()->setFocus();
                return true;
            }
        }
    }
    // Other keys, other events and other watched objects go to the template's filter.
    return TFrmTemplateEdit::eventFilter(watched, event);
}

void TFrmSjlrYlxm::search()
{
    // The name is kept for a further search, but the pinyin code is cleared after each search.
    const auto q = ItemService::search(m_name->text(), m_pinyin->text(), m_class->currentText());
    load(q.sql, q.values);
    m_pinyin->clear();
}

// The class box is left as it is; only the two text boxes are cleared.
void TFrmSjlrYlxm::showAll()
{
    const auto q = ItemService::all();
    load(q.sql, q.values);
    m_name->clear();
    m_pinyin->clear();
}

void TFrmSjlrYlxm::ToolButtonClick(int tag)
{
    switch (tag) {
    case AddTag:
        addItems();
        break;
    case DeleteTag:
        deleteItem();
        break;
    case EditTag:
        editItem();
        break;
    default:
        // Tags not handled here, such as the template's own buttons, keep the template's
        // behaviour.
        TFrmTemplateEdit::ToolButtonClick(tag);
        break;
    }
}

void TFrmSjlrYlxm::addItems()
{
    TFrmSjlrYlxmXx editor(0, this);
    // The editor stays open across several new items and emits itemSaved for each one. Connecting
    // that signal to refresh makes each new row appear while the editor is still open.
    connect(&editor, &TFrmSjlrYlxmXx::itemSaved, grid(), &DataGrid::refresh);
    editor.exec();
}

void TFrmSjlrYlxm::editItem()
{
    if (grid()->currentRow() < 0)
        return;
    // The row position is taken before the editor runs and selected again after the refresh. If
    // the order changed, that position may hold a different item.
    const int row = grid()->currentRow();
    TFrmSjlrYlxmXx editor(grid()->currentValue(QStringLiteral("bh")).toLongLong(), this);
    // The editor accepts only after saving an existing item, so a closed or cancelled editor
    // leaves the grid untouched.
    if (editor.exec() != QDialog::Accepted)
        return;
    grid()->refresh();
    grid()->setCurrentRow(row);
}

void TFrmSjlrYlxm::deleteItem()
{
    // Nothing is deleted on an empty grid or when no row is current.
    if (grid()->model()->totalRows() == 0 || grid()->currentRow() < 0)
        return;
    if (ShowMessageBox(QStringLiteral("您确定要删除吗？"), Caption, PromptIcon::Question,
                       PromptButton::Yes | PromptButton::No) == PromptButton::No)
        return;
    try {
        // A database error is shown and the grid keeps its rows.
        ItemService::remove(grid()->currentValue(QStringLiteral("bh")).toLongLong());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
        return;
    }
    grid()->refresh();
}

ListPrintJob TFrmSjlrYlxm::printJob() const
{
    const OperatorContext& c = OperatorContext::current();
    // ItemService supplies the print settings, filled with the current organisation, operator and
    // today's date, and the grid adds its rows and columns.
    return grid()->printJob(
        ItemService::printJob(c.organizationName, c.operatorName, Clock::today()));
}

void TFrmSjlrYlxm::print()
{
    // An empty list is not previewed.
    if (grid()->model()->totalRows() == 0)
        return;
    try {
        grid()->printPreview(printJob());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}

void TFrmSjlrYlxm::saveLayout()
{
    // Saves the current column layout to the same Grid.ini section the constructor reads.
    if (grid()->saveLayout(QStringLiteral("Grid.ini"), Section))
        ShowMessageBox(QStringLiteral("显示格式保存成功！"), Caption, PromptIcon::Information);
    else
        ShowMessageBox(QStringLiteral("显示格式保存失败！"), Caption, PromptIcon::Information);
}

void TFrmSjlrYlxm::exportList()
{
    QString error;
    // exportToSheet fills error when it has a reason, and that text is added on its own line only
    // when it is not empty. A cancelled export and a failed one share the same message.
    if (grid()->exportToSheet(QStringLiteral("医疗项目信息"), &error))
        ShowInfo(QStringLiteral("导出EXCEL文件成功！"));
    else
        ShowInfo(QStringLiteral("导出EXCEL文件操作被用户取消或发生错误！") +
                 (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
}

void TFrmSjlrYlxm::importSheet()
{
    // RunSheetImport drives m_progress and returns an optional report. With no report, or a report
    // showing nothing written, the grid is not reloaded.
    const auto report =
        RunSheetImport(this, m_progress, &ItemService::importSheet, &ItemService::importOutcome);
    // the catalogue shows what was imported
    if (report && report->written())
        grid()->refresh();
}
