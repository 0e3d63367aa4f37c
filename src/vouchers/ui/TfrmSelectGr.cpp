/*
 * Builds the person picker. A name box of up to 8 characters and a digits-only number box of up to
 * 10 sit above the idbh-keyed grid, and each box reruns its own person query on change. The grid
 * starts with the caller's query, so the screen's search result stays visible until something is
 * typed.
 */
#include "vouchers/ui/TfrmSelectGr.h"

#include "base/ui/CharacterFilter.h"
#include "grid/ui/DataGrid.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmSelectGr::TfrmSelectGr(const PickerQueries::Query& initial, QWidget* parent)
    : SearchPicker(PickerQueries::personColumns(), QStringLiteral("idbh"), parent)
{
    setObjectName(QStringLiteral("TfrmSelectGr"));
    setWindowTitle(QStringLiteral("选择家属信息"));
    resize(760, 420);
    QLineEdit* name = searchBox("edtXm", 8, PickerQueries::personsByName);
    QLineEdit* number = searchBox("edtBh", 10, PickerQueries::personsByNumber);
    CharacterFilter::install(number, CharacterFilter::Digits);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(
        boxRow({{"姓        名：", name}, {"编        号：", number}}, "选择", "btnSelect"));
    layout->addWidget(grid(), 1);
    showList(initial);
    name->setFocus();
}
