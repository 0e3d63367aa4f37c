/*
 * Lists units in a DataGrid with searches by number and by name, and opens TFrmSjlrDwxx to add or
 * edit units. Add, edit, delete, row activation and print run inside guarded(), which turns a
 * DatabaseError into one fixed message instead of letting it leave the slot. Every query goes
 * through load(), which keeps UnitService's columns and the idbh key column. Opening the list is
 * logged through UnitService, and the saved column layout from Grid.ini is then applied.
 * createTdwFrm returns a new instance to callers that only need a QDialog.
 */
#include "refdata/ui/TdwFrm.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "grid/ui/TMyStatusBar.h"
#include "refdata/UnitService.h"
#include "refdata/ui/TFrmSjlrDwxx.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Title shared by every prompt box on this screen.
const QString Caption = QStringLiteral("提示信息");
} // namespace

TdwFrm::TdwFrm(QWidget* parent)
    : QDialog(parent), m_grid(new DataGrid(this)), m_number(new QLineEdit(this)),
      m_name(new QLineEdit(this)), m_status(new TMyStatusBar(this)),
      m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TdwFrm"));
    setWindowTitle(QStringLiteral("单位信息"));
    resize(960, 600);
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    // button() accepts either a member function or a lambda as its slot; the flat buttons form the
    // tool row in the order they are made.
    auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setFlat(true);
        toolbar->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    // Add, edit and delete run inside guarded, so a DatabaseError from the editor or the service
    // ends in a message.
    button("添加", [this] { guarded([this] { addUnits(); }); });
    button("修改", [this] { guarded([this] { editUnit(); }); });
    button("删除", [this] { guarded([this] { deleteUnit(); }); });
    button("打印", &TdwFrm::print);
    button("保存格式", &TdwFrm::saveLayout);
    button("关闭", &QDialog::reject);
    toolbar->addStretch();
    layout->addLayout(toolbar);
    auto* search = new QHBoxLayout;
    m_number->setObjectName(QStringLiteral("EdtDwbh"));
    LimitInput(m_number, 8);
    m_name->setObjectName(QStringLiteral("EdtDwmc"));
    LimitInput(m_name, 50);
    search->addWidget(new QLabel(QStringLiteral("单位编号："), this));
    search->addWidget(m_number);
    auto* byNumber = new QPushButton(QStringLiteral("查询"), this);
    search->addWidget(byNumber);
    search->addWidget(new QLabel(QStringLiteral("单位名称："), this));
    search->addWidget(m_name);
    auto* byName = new QPushButton(QStringLiteral("查询"), this);
    search->addWidget(byName);
    auto* all = new QPushButton(QStringLiteral("全部"), this);
    search->addWidget(all);
    layout->addLayout(search);
    m_grid->setReadOnly(true);
    m_grid->setFrozenColumns(UnitService::FrozenColumns);
    // Unit ids are left out of the grid sums.
    m_grid->setSumExcludedFields({QStringLiteral("idbh")});
    layout->addWidget(m_grid);
    // The first panel carries the 提示信息 label; the other two start empty.
    m_status->addPanel(QStringLiteral("提示信息："), 100);
    m_status->addPanel(QString(), 300);
    m_status->addPanel(QString(), 120);
    m_progress->setValue(0);
    m_status->setFillingControl(m_progress);
    layout->addWidget(m_status);
    // Enter in a search box runs its search; Enter on a focused button presses it; no button
    // is the default (Enter in a box once opened the editor) and Esc does not close the list.
    ListScreenKeys* keys = ListScreenKeys::install(this);
    keys->addSearch(m_number, byNumber);
    keys->addSearch(m_name, byName);
    connect(byNumber, &QPushButton::clicked, this, &TdwFrm::searchByNumber);
    connect(byName, &QPushButton::clicked, this, &TdwFrm::searchByName);
    connect(all, &QPushButton::clicked, this, &TdwFrm::showAll);
    // Activating a row opens the editor for it, the same as 修改.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { guarded([this] { editUnit(); }); });

    const auto q = UnitService::all();
    load(q.sql, q.values);
    // The opening is logged only after the first load has been set up.
    UnitService::logOpened();
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), UnitService::LayoutSection);
}

void TdwFrm::load(const QString& sql, const QVariantList& values)
{
    m_grid->setQuery(sql, values, UnitService::columns(), QStringLiteral("idbh"));
}

// Only DatabaseError is caught, and its own text is not shown; other exceptions pass on.
void TdwFrm::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DatabaseError&) {
        ShowErrorBox(QStringLiteral("系统出错，请关闭此窗体！"), QStringLiteral("错误信息"));
    }
}

void TdwFrm::searchByNumber()
{
    // A blank or whitespace-only number is asked for again before any query runs.
    if (m_number->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入单位编号！"), Caption, PromptIcon::Information);
        m_number->setFocus();
        return;
    }
    const auto q = UnitService::byNumber(m_number->text());
    // byNumber gives no query when the text is not a number, e.g. "12a", and this is reported
    // instead of searched.
    if (!q) {
        ShowMessageBox(QStringLiteral("单位编号只能是数字！"), Caption, PromptIcon::Information);
        m_number->setFocus();
        return;
    }
    load(q->sql, q->values);
}

void TdwFrm::searchByName()
{
    // A blank name is asked for again. Otherwise the text goes to byName untrimmed, since it
    // supports fuzzy matching.
    if (m_name->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入单位名称，支持模糊查询！"), Caption,
                       PromptIcon::Information);
        m_name->setFocus();
        return;
    }
    const auto q = UnitService::byName(m_name->text());
    load(q.sql, q.values);
}

void TdwFrm::showAll()
{
    const auto q = UnitService::all();
    load(q.sql, q.values);
}

void TdwFrm::addUnits()
{
    TFrmSjlrDwxx editor(0, m_grid, this);
    editor.exec();
    // The grid is refreshed whatever the editor returned, since units may have been saved before
    // it was closed.
    m_grid->refresh();
}

void TdwFrm::editUnit()
{
    // The row position is kept so the same position is selected again after the refresh.
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    TFrmSjlrDwxx editor(m_grid->currentValue(QStringLiteral("idbh")).toLongLong(), m_grid, this);
    editor.exec();
    m_grid->refresh();
    m_grid->setCurrentRow(row);
}

void TdwFrm::deleteUnit()
{
    if (m_grid->currentRow() < 0)
        return;
    // Only Ok goes on; Cancel or closing the box stops here.
    if (ShowMessageBox(QStringLiteral("是否删除选定的单位信息?"), Caption, PromptIcon::Question,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    // The key of the current row, wherever the operator moved its column.
    const qint64 id = m_grid->currentValue(QStringLiteral("idbh")).toLongLong();
    // A refused delete comes back as a result other than Deleted. It is shown with UnitService's
    // text, and the grid is not reloaded.
    const auto result = UnitService::remove(id);
    if (result != UnitService::DeleteResult::Deleted) {
        ShowMessageBox(UnitService::refusalText(result), Caption, PromptIcon::Question);
        return;
    }
    m_grid->refresh();
}

void TdwFrm::saveLayout()
{
    // Saves the column layout to the same section the constructor reads.
    if (m_grid->saveLayout(QStringLiteral("Grid.ini"), UnitService::LayoutSection))
        ShowMessageBox(QStringLiteral("显示格式保存成功！"), Caption, PromptIcon::Information);
    else
        ShowMessageBox(QStringLiteral("显示格式保存失败！稍候重试！"), Caption,
                       PromptIcon::Information);
}

ListPrintJob TdwFrm::printJob() const
{
    const OperatorContext& c = OperatorContext::current();
    // UnitService supplies the print settings, filled with the current organisation, operator and
    // today's date.
    return m_grid->printJob(
        UnitService::printJob(c.organizationName, c.operatorName, Clock::today()));
}

void TdwFrm::print()
{
    // A DatabaseError while building the job or previewing ends in guarded's message.
    guarded([this] { m_grid->printPreview(printJob()); });
}

QDialog* createTdwFrm(QWidget* parent)
{
    // The caller receives the new dialog; Qt deletes it with parent when one is given.
    return new TdwFrm(parent);
}
