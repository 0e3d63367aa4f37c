#include "vouchers/ui/TfrmSelectYlxm.h"

#include "base/ui/InputLimit.h"
#include "grid/ui/DataGrid.h"
#include "refdata/ItemService.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmSelectYlxm::TfrmSelectYlxm(QWidget* parent)
    : QDialog(parent), m_grid(new DataGrid(this)), m_pinyin(new QLineEdit(this)),
      m_name(new QLineEdit(this)), m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setObjectName(QStringLiteral("TfrmSelectYlxm"));
    setWindowTitle(QStringLiteral("选择医疗项目"));
    setFixedSize(820, 460);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    // the text colour of a row follows its item class
    m_grid->setCellStyle([this](const QModelIndex& index, bool selected, const QPalette& palette) {
        DataGrid::CellColours c = DataGrid::stripedCell(index, selected, palette);
        const QColor colour =
            ItemClassColour(m_grid->model()->value(index.row(), QStringLiteral("xmlb")).toString());
        if (colour.isValid())
            c.text = colour;
        return c;
    });
    m_pinyin->setObjectName(QStringLiteral("edtPybh"));
    LimitInput(m_pinyin, 12);
    m_name->setObjectName(QStringLiteral("edtMc"));
    LimitInput(m_name, 40);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("医疗项目拼音编号"), this), 0, 0);
    boxes->addWidget(m_pinyin, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("医疗项目名称"), this), 0, 2);
    boxes->addWidget(m_name, 0, 3);
    boxes->addWidget(m_ok, 0, 4);
    layout->addLayout(boxes);

    connect(m_pinyin, &QLineEdit::textChanged, this,
            [this](const QString& t) { showList(PickerQueries::itemsByPinyin(t)); });
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& t) { showList(PickerQueries::itemsByName(t)); });
    connect(m_grid, &DataGrid::rowActivated, this, &TfrmSelectYlxm::choose);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSelectYlxm::choose);
    for (QWidget* w : {static_cast<QWidget*>(m_pinyin), static_cast<QWidget*>(m_name)})
        w->installEventFilter(this);
    showList(PickerQueries::itemsByPinyin(QString()));
    m_pinyin->setFocus();
}

void TfrmSelectYlxm::showList(const PickerQueries::Query& q)
{
    if (m_grid->setQuery(q.sql, q.values, PickerQueries::itemColumns(), QStringLiteral("bh")) &&
        m_grid->model()->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

void TfrmSelectYlxm::choose()
{
    if (m_grid->currentRow() < 0)
        return;
    m_chosen = m_grid->currentValue(QStringLiteral("bh")).toLongLong();
    accept();
}

bool TfrmSelectYlxm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_grid->view()->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
