/*
 * Builds the general voucher query on the shared query screen. The constructor places three
 * drop-down lists (category, hospital type, expense type) and a cancelled switch beside the base
 * fields. It also adds export and close buttons, limits both number boxes to digits and wires
 * their Enter keys. The drop-down lists are read from the database on the first show, and each
 * list starts with the "all" entry. criteria() adds the drop-down texts and the cancelled state to
 * the base criteria. Export writes the grid's full list to a file the user picks, and the two
 * overrides give the general print templates and lines dialog.
 */
#include "queries/ui/TfrmZyqkcx.h"

#include "base/Prompter.h"
#include "base/ui/CharacterFilter.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "queries/ui/TfrmZymxqkcx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Caption = QStringLiteral("提示信息");

// Puts VoucherQueryService::All first and selects it, so a freshly filled list starts on "all"
// rather than on a specific value.
void fill(QComboBox* box, const QStringList& values)
{
    box->clear();
    box->addItem(VoucherQueryService::All);
    box->addItems(values);
    box->setCurrentIndex(0);
}
} // namespace

TfrmZyqkcx::TfrmZyqkcx(QWidget* parent)
    : VoucherQueryScreen(VoucherKind::General,
                         VoucherQueryService::layoutSection(VoucherKind::General), parent),
      m_category(new QComboBox(this)), m_hospitalType(new QComboBox(this)),
      m_expenseType(new QComboBox(this)),
      m_cancelled(new QCheckBox(QStringLiteral("已撤销单据"), this))
{
    setObjectName(QStringLiteral("TfrmZyqkcx"));
    setWindowTitle(QStringLiteral("报销情况查询"));
    m_category->setObjectName(QStringLiteral("ComboBox1"));
    m_hospitalType->setObjectName(QStringLiteral("ComboBox2"));
    m_expenseType->setObjectName(QStringLiteral("ComboBox3"));
    m_cancelled->setObjectName(QStringLiteral("CheckBox2"));

    place(0, 0, QStringLiteral("编        号："), numberEdit());
    place(0, 1, QStringLiteral("姓        名："), nameEdit());
    place(0, 2, QStringLiteral("人员类别："), m_category);
    place(1, 0, QStringLiteral("单位编号："), unitNumberEdit());
    place(1, 1, QStringLiteral("单位名称："), unitLookup());
    place(1, 2, QStringLiteral("医院类型："), m_hospitalType);
    place(2, 0, QStringLiteral("医院名称："), hospitalLookup());
    place(2, 1, QStringLiteral("费用类型："), m_expenseType);
    m_panel->addWidget(unsettledBox(), 2, 5);
    place(3, 0, QStringLiteral("开始时间："), fromDate());
    place(3, 1, QStringLiteral("结束时间："), toDate());
    m_panel->addWidget(m_cancelled, 3, 5);

    finish({QStringLiteral("N3"), QStringLiteral("N2"), QStringLiteral("N1")});
    // Export is the one extra button of this screen; the outpatient screen has only close.
    auto* exportButton = addButton("SpeedButton5", QStringLiteral("导出"));
    connect(exportButton, &QPushButton::clicked, this, &TfrmZyqkcx::exportList);
    auto* close = addButton("BtnClose", QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    grid()->setFrozenColumns(VoucherQueryService::frozenColumns(VoucherKind::General));

    // the number boxes take digits; Enter looks up the name, or selects the unit
    CharacterFilter::install(numberEdit(), CharacterFilter::Digits);
    CharacterFilter::install(unitNumberEdit(), CharacterFilter::Digits);
    // Enter in the person number box fills the name box; Enter in the unit number box goes to the
    // base screen's unit selection.
    connect(numberEdit(), &QLineEdit::returnPressed, this, &TfrmZyqkcx::lookUpName);
    connect(unitNumberEdit(), &QLineEdit::returnPressed, this,
            &VoucherQueryScreen::selectUnitByNumber);
}

void TfrmZyqkcx::showEvent(QShowEvent* event)
{
    VoucherQueryScreen::showEvent(event);
    // Filled once only, so later shows keep the user's choices in the three lists.
    if (m_filled)
        return;
    m_filled = true;
    try {
        fill(m_category, VoucherQueryService::categories());
        fill(m_hospitalType, VoucherQueryService::hospitalTypes());
        fill(m_expenseType, VoucherQueryService::expenseTypes());
    } catch (const DatabaseError& e) {
        ShowErrorBox(QStringLiteral("数据读取失败：") + e.text(), QStringLiteral("错误信息"));
    }
}

VoucherCriteria TfrmZyqkcx::criteria() const
{
    VoucherCriteria c = VoucherQueryScreen::criteria();
    c.category = m_category->currentText();
    c.hospitalType = m_hospitalType->currentText();
    c.expenseType = m_expenseType->currentText();
    c.cancelled = m_cancelled->isChecked();
    return c;
}

void TfrmZyqkcx::lookUpName()
{
    // A blank or whitespace-only number does nothing, so no database read and no message happen.
    if (numberEdit()->text().trimmed().isEmpty())
        return;
    try {
        const auto name = VoucherQueryService::personName(numberEdit()->text());
        // No name comes back, so a notice is shown and the name box keeps whatever it held.
        if (!name) {
            ShowMessageBox(QStringLiteral("个人编号只能是数字！"), Caption,
                           PromptIcon::Information);
            return;
        }
        nameEdit()->setText(*name);
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
}

void TfrmZyqkcx::exportList()
{
    // An empty list opens no save dialog at all.
    if (grid()->model()->totalRows() == 0)
        return;
    const auto path = Prompter::instance().saveFileName(
        QStringLiteral("导出"), QStringLiteral("报销情况查询.xlsx"), QStringLiteral("*.xlsx"));
    // The user cancelled the save dialog.
    if (!path)
        return;
    QString file = *path;
    // Case-insensitive check: "list.XLSX" and "list.csv" are kept as typed, "list" becomes
    // "list.xlsx", and "list.txt" becomes "list.txt.xlsx".
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) &&
        !file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QString error;
    // The grid's error text is added on its own line only when it is not empty; otherwise the
    // message is just the failure line.
    if (!grid()->exportAllTo(file, &error)) {
        ShowMessageBox(QStringLiteral("导出失败！") +
                           (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                       Caption, PromptIcon::Information);
        return;
    }
    // The success message names the folder the file went to, not the file itself.
    ShowMessageBox(QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") +
                       QFileInfo(file).absolutePath(),
                   Caption, PromptIcon::Information);
}

QString TfrmZyqkcx::voucherTemplate(bool withLines) const
{
    return withLines ? QStringLiteral("报销单据加明细.rmf") : QStringLiteral("报销单据.rmf");
}

void TfrmZyqkcx::openLines(qint64 lsh)
{
    // A modal dialog on the stack: exec blocks until it closes, and the dialog is destroyed when
    // this method returns.
    TfrmZymxqkcx lines(lsh, this);
    lines.exec();
}
