/*
 * Builds the item picker. The bh-keyed grid has its rows coloured by item class. Below it sit a
 * pinyin box (up to 12 characters) and a name box (up to 40), each rerunning its own item query on
 * change.
 */
#include "vouchers/ui/TfrmSelectYlxm.h"

#include "grid/ui/DataGrid.h"
#include "refdata/ItemService.h"
#include "refdata/ui/ItemClassStyle.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmSelectYlxm::TfrmSelectYlxm(QWidget* parent)
    : SearchPicker(PickerQueries::itemColumns(), QStringLiteral("bh"), parent)
{
    setObjectName(QStringLiteral("TfrmSelectYlxm"));
    setWindowTitle(QStringLiteral("选择医疗项目"));
    setFixedSize(820, 460);
    // the text colour of a row follows its item class
    ColourRowsByItemClass(grid());
    QLineEdit* pinyin = searchBox("edtPybh", 12, PickerQueries::itemsByPinyin);
    QLineEdit* name = searchBox("edtMc", 40, PickerQueries::itemsByName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid(), 1);
    layout->addLayout(
        boxRow({{"医疗项目拼音编号", pinyin}, {"医疗项目名称", name}}, "确定", "btnOK"));
    // The pinyin query with an empty text fills the list before anything is typed.
    showList(PickerQueries::itemsByPinyin(QString()));
    pinyin->setFocus();
}
