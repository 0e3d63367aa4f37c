/*
 * Provides a designated-hospital list dialog and the editor dialog it opens. The list dialog runs
 * a query in a DataGrid and stores that query in a function-local static, so a reopened dialog
 * starts from the last search or show-all. Adding or modifying opens TfrmDdyljgMx and refreshes
 * the grid only when the editor's saved() count is above zero. The editor keeps its line edits in
 * m_edits keyed by field name, fills the type drop-down before showing a record, and on confirm
 * either closes (modify) or clears itself for the next hospital (add).
 */
#include "refdata/ui/TfrmDdyljg.h"

#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "base/Prompter.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ListScreenKeys.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "grid/ListPrint.h"
#include "grid/ui/DataGrid.h"
#include "refdata/HospitalService.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Caption for the export and layout-save message boxes.
const QString Caption = QStringLiteral("提示信息");

HospitalService::ListQuery& keptQuery()
{
    // Initialised with all() on the first call only; it outlives each dialog, so the constructor
    // reopens with whatever load() stored last, until resetForNewRun() puts all() back.
    static HospitalService::ListQuery q = HospitalService::all();
    return q;
}

int widthOf(const char* column)
{
    // The width of the named column of table ddyljg, used as the input length cap for the matching
    // edit.
    return Schema::table(QStringLiteral("ddyljg"))->column(QString::fromLatin1(column))->width;
}
} // namespace

void TfrmDdyljg::resetForNewRun()
{
    keptQuery() = HospitalService::all();
}

TfrmDdyljg::TfrmDdyljg(QWidget* parent)
    : QDialog(parent), m_grid(new DataGrid(this)), m_name(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TfrmDdyljg"));
    setWindowTitle(QStringLiteral("定点医院管理"));
    resize(980, 560);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    // Adds one toolbar action with an object name, so the actions can be found by name; each slot
    // is a lambda calling a member.
    auto action = [&](const char* text, const char* name, auto slot) {
        bar->addAction(QString::fromUtf8(text), this, slot)
            ->setObjectName(QString::fromLatin1(name));
    };
    action("添加", "actAdd", [this] { addHospitals(); });
    action("删除", "actDelete", [this] { deleteHospital(); });
    action("修改", "actModify", [this] { modifyHospital(); });
    action("打印", "actPrint", [this] { print(); });
    action("保存格式", "actSaveLayout", [this] { saveLayout(); });
    action("关闭", "actClose", [this] { reject(); });
    layout->addWidget(bar);
    auto* search = new QHBoxLayout;
    m_name->setObjectName(QStringLiteral("EdtMc"));
    LimitInput(m_name, widthOf("mc"));
    search->addWidget(new QLabel(QStringLiteral("医院名称："), this));
    search->addWidget(m_name);
    auto button = [&](const char* text, const char* name, auto slot) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        search->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // The search button made by button() is handed to ListScreenKeys together with the name edit
    // it belongs to.
    ListScreenKeys::install(this)->addSearch(m_name,
                                             button("查 询", "btnSearch", &TfrmDdyljg::search));
    button("全部显示", "btnAll", &TfrmDdyljg::showAll);
    button("导出", "btnExport", &TfrmDdyljg::exportList);
    search->addStretch();
    layout->addLayout(search);
    m_grid->setReadOnly(true);
    // The bh and bxdj columns are excluded from the grid's sums.
    m_grid->setSumExcludedFields({QStringLiteral("bh"), QStringLiteral("bxdj")});
    layout->addWidget(m_grid);
    // Activating a row opens the editor, as 修改 does.
    connect(m_grid, &DataGrid::rowActivated, this, &TfrmDdyljg::modifyHospital);
    // Opens with the kept query (all hospitals on a first opening), then applies the column layout
    // saved in Grid.ini under HospitalService::LayoutSection.
    load(keptQuery().sql, keptQuery().values);
    m_grid->prepareColumns(QStringLiteral("Grid.ini"), HospitalService::LayoutSection);
}

void TfrmDdyljg::load(const QString& sql, const QVariantList& values)
{
    // The kept query is replaced before the grid runs it, so every search or show-all becomes the
    // starting list of the next opening; bh is passed as the grid's key column.
    keptQuery() = {sql, values};
    m_grid->setQuery(sql, values, HospitalService::columns(), QStringLiteral("bh"));
}

void TfrmDdyljg::search()
{
    // The name is passed as typed, without trimming.
    const auto q = HospitalService::byName(m_name->text());
    load(q.sql, q.values);
}

void TfrmDdyljg::showAll()
{
    const auto q = HospitalService::all();
    load(q.sql, q.values);
}

void TfrmDdyljg::addHospitals()
{
    // bh 0 opens the editor in add mode, which stays open across several saves; saved() counts
    // them, and the grid is refreshed once if any were made.
    TfrmDdyljgMx editor(0, this);
    editor.exec();
    if (editor.saved() > 0)
        m_grid->refresh();
}

void TfrmDdyljg::modifyHospital()
{
    // With no current row there is no bh to edit.
    if (m_grid->currentRow() < 0)
        return;
    // The row index is remembered so the cursor returns to the same position after the refresh; if
    // rows move, it lands on the same index, not the same hospital.
    const int row = m_grid->currentRow();
    TfrmDdyljgMx editor(m_grid->currentValue(QStringLiteral("bh")).toLongLong(), this);
    editor.exec();
    // In modify mode saved() stays 0 unless the editor saved, so a cancelled edit skips the
    // refresh.
    if (editor.saved() == 0)
        return;
    m_grid->refresh();
    m_grid->setCurrentRow(row);
}

void TfrmDdyljg::deleteHospital()
{
    // An empty list or no selection leaves nothing to delete.
    if (m_grid->model()->totalRows() == 0 || m_grid->currentRow() < 0)
        return;
    // Any answer but Ok cancels the delete.
    if (ShowMessageBox(QStringLiteral("是否确定删除指定的定点医院？"), QStringLiteral("提示"),
                       PromptIcon::Information,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
        return;
    const ServiceOutcome removed =
        HospitalService::remove(m_grid->currentValue(QStringLiteral("bh")).toLongLong());
    // The outcome is shown whether or not it succeeded; only a success refreshes the list.
    ShowOutcome(removed);
    if (removed.ok)
        m_grid->refresh();
}

ListPrintJob TfrmDdyljg::printJob() const
{
    // The print heading takes the organisation and operator names from the operator context, plus
    // today's date.
    const OperatorContext& c = OperatorContext::current();
    return m_grid->printJob(
        HospitalService::printJob(c.organizationName, c.operatorName, Clock::today()));
}

void TfrmDdyljg::print()
{
    // An empty list is not previewed.
    if (m_grid->model()->totalRows() == 0)
        return;
    // A DatabaseError while building or previewing the job is shown in an error box instead of
    // propagating.
    try {
        m_grid->printPreview(printJob());
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}

void TfrmDdyljg::exportList()
{
    // Proposed file name: the organisation name followed by the fixed suffix.
    const QString proposed =
        OperatorContext::current().organizationName + QStringLiteral("定点医院信息.xlsx");
    const auto path = Prompter::instance().saveFileName(QStringLiteral("导出"), proposed,
                                                        QStringLiteral("*.xlsx"));
    // No path means the save dialog was cancelled.
    if (!path)
        return;
    QString file = *path;
    // A .xlsx or .csv ending in any case is kept; any other name gets .xlsx, e.g. "list.txt"
    // becomes "list.txt.xlsx" and "a.CSV" stays as is.
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) &&
        !file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QString error;
    // The failure message adds the error detail on a new line only when the grid gave one.
    if (!m_grid->exportTo(file, &error)) {
        ShowMessageBox(QStringLiteral("导出失败！") +
                           (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                       Caption, PromptIcon::Information);
        return;
    }
    // The success message shows the folder of the file, not the file itself.
    ShowMessageBox(QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") +
                       QFileInfo(file).absolutePath(),
                   Caption, PromptIcon::Information);
}

void TfrmDdyljg::saveLayout()
{
    // Writes to the same Grid.ini section the constructor reads, so the saved layout applies at
    // the next opening.
    if (m_grid->saveLayout(QStringLiteral("Grid.ini"), HospitalService::LayoutSection))
        ShowMessageBox(QStringLiteral("显示格式保存成功！"), Caption, PromptIcon::Information);
    else
        ShowMessageBox(QStringLiteral("显示格式保存失败！稍候重试！"), Caption,
                       PromptIcon::Information);
}

// bh 0 means add mode; any other value is the hospital being modified.
TfrmDdyljgMx::TfrmDdyljgMx(qint64 bh, QWidget* parent) : QDialog(parent), m_bh(bh)
{
    setObjectName(QStringLiteral("TfrmDdyljgMx"));
    setWindowTitle(bh == 0 ? QStringLiteral("新增定点医院") : QStringLiteral("修改定点医院"));
    auto* group = new QGroupBox(QStringLiteral("医院基础信息"), this);
    auto* form = new QFormLayout(group);
    // maxLength 0 means no cap. Each edit is registered in m_edits under its object name, which is
    // how edit() and the focus field of a failed save find it.
    auto field = [&](const char* name, const char* label, int maxLength) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        if (maxLength > 0)
            LimitInput(e, maxLength);
        form->addRow(QString::fromUtf8(label), e);
        m_edits.insert(e->objectName(), e);
        return e;
    };
    // The number is display-only; it is never read back in confirm().
    QLineEdit* number = field("bh", "医院编号", 0);
    number->setEnabled(false);
    number->setFocusPolicy(Qt::NoFocus); // skipped by Tab and Enter
    field("mc", "医院名称", widthOf("mc"));
    // bxdj has a fixed cap of 9 instead of a schema width.
    field("bxdj", "医院等级", 9);
    field("khyh", "开户银行", widthOf("khyh"));
    field("yhzh", "银行帐号", widthOf("yhzh"));
    field("tel", "联系电话", widthOf("tel"));
    field("lxr", "联  系  人", widthOf("lxr"));
    // The drop-downs are made after the edits, so that Tab and Enter reach them after 联系人.
    m_type = new QComboBox(group);
    m_sfyy = new QComboBox(group);
    m_sfzx = new QComboBox(group);
    m_type->setObjectName(QStringLiteral("yylx"));
    // Widens the popup list beyond the box.
    m_type->view()->setMinimumWidth(150);
    form->addRow(QStringLiteral("医院类型"), m_type);
    // Both boxes hold 是 and 否; confirm() stores the chosen text as it is.
    for (QComboBox* box : {m_sfyy, m_sfzx})
        box->addItems({QStringLiteral("是"), QStringLiteral("否")});
    m_sfyy->setObjectName(QStringLiteral("sfyy"));
    m_sfzx->setObjectName(QStringLiteral("sfzx"));
    form->addRow(QStringLiteral("是否医院"), m_sfyy);
    form->addRow(QStringLiteral("是否注销"), m_sfzx);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    // Enter in 是否注销 moves to 确定, where Enter saves.
    m_ok = AddDialogButtons(this, layout, QStringLiteral("取消"), QStringLiteral("确定"),
                            EnterToNextFilter::AtLastField::FocusConfirm)
               .ok;
    // Only the confirm slot is connected; a save does not close the dialog by itself.
    connect(m_ok, &QPushButton::clicked, this, &TfrmDdyljgMx::confirm);
    // Types are filled first because showHospital() looks the record's type up in that list. On a
    // DatabaseError the dialog still opens, with whatever was filled.
    try {
        fillTypes();
        showHospital(bh);
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
    edit(QStringLiteral("mc"))->setFocus();
}

void TfrmDdyljgMx::fillTypes()
{
    // Index 0 is a blank entry with empty data, meaning no type. Each item shows "number  type"
    // but carries only the type text as data, so that text is what gets saved.
    m_type->clear();
    m_type->addItem(QString(), QString());
    for (const auto& [number, type] : HospitalService::hospitalTypes())
        m_type->addItem(QStringLiteral("%1  %2").arg(number).arg(type), type);
}

void TfrmDdyljgMx::showHospital(qint64 bh)
{
    // A default Hospital stays in place for bh 0, or when load() finds nothing, so the form shows
    // blank fields.
    Hospital h;
    if (bh != 0)
        if (const auto loaded = HospitalService::load(bh))
            h = *loaded;
    // A bh of 0 is shown as an empty box.
    edit(QStringLiteral("bh"))->setText(h.bh == 0 ? QString() : QString::number(h.bh));
    edit(QStringLiteral("mc"))->setText(h.mc);
    edit(QStringLiteral("bxdj"))->setText(h.bxdj);
    edit(QStringLiteral("khyh"))->setText(h.khyh);
    edit(QStringLiteral("yhzh"))->setText(h.yhzh);
    edit(QStringLiteral("tel"))->setText(h.tel);
    edit(QStringLiteral("lxr"))->setText(h.lxr);
    // The lookup uses the trimmed type against the item data.
    int type = m_type->findData(h.yylx.trimmed());
    if (type < 0 && !h.yylx.trimmed().isEmpty()) {
        // a type no longer in the list is still shown and kept
        m_type->addItem(h.yylx.trimmed(), h.yylx.trimmed());
        type = m_type->count() - 1;
    }
    // Not found with an empty type gives -1, which max turns into the blank item at index 0.
    m_type->setCurrentIndex(std::max(0, type));
    // A blank sfyy shows 是 and a blank sfzx shows 否.
    m_sfyy->setCurrentText(h.sfyy.trimmed().isEmpty() ? QStringLiteral("是") : h.sfyy.trimmed());
    m_sfzx->setCurrentText(h.sfzx.trimmed().isEmpty() ? QStringLiteral("否") : h.sfzx.trimmed());
}

void TfrmDdyljgMx::confirm()
{
    Hospital h;
    // m_bh decides below whether add() or modify() is called.
    h.bh = m_bh;
    h.mc = edit(QStringLiteral("mc"))->text();
    // The blank item yields an empty string.
    h.yylx = m_type->currentData().toString();
    h.bxdj = edit(QStringLiteral("bxdj"))->text();
    h.khyh = edit(QStringLiteral("khyh"))->text();
    h.yhzh = edit(QStringLiteral("yhzh"))->text();
    h.tel = edit(QStringLiteral("tel"))->text();
    h.lxr = edit(QStringLiteral("lxr"))->text();
    h.sfyy = m_sfyy->currentText();
    h.sfzx = m_sfzx->currentText();
    const ServiceOutcome stored = m_bh == 0 ? HospitalService::add(h) : HospitalService::modify(h);
    ShowOutcome(stored);
    // On failure, focus goes to the field named by stored.focus: "yylx" is the drop-down, and any
    // other name is looked up in m_edits; an unknown name gives nullptr, and then nothing is
    // focused.
    if (!stored.ok) {
        if (stored.focus == QLatin1String("yylx"))
            m_type->setFocus();
        else if (QLineEdit* e = edit(stored.focus))
            e->setFocus();
        return;
    }
    // Counted so that the list dialog knows whether to refresh.
    ++m_saved;
    if (m_bh != 0) {
        accept();
        return;
    }
    // In add mode m_bh stays 0, so the next confirm adds again.
    showHospital(0); // an empty row for the next hospital
    edit(QStringLiteral("mc"))->setFocus();
}
