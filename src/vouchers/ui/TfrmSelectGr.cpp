#include "vouchers/ui/TfrmSelectGr.h"

#include "base/ui/CharacterFilter.h"
#include "base/ui/InputLimit.h"
#include "grid/ui/DataGrid.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmSelectGr::TfrmSelectGr(const PickerQueries::Query& initial, QWidget* parent)
    : QDialog(parent), m_name(new QLineEdit(this)), m_number(new QLineEdit(this)),
      m_grid(new DataGrid(this)), m_choose(new QPushButton(QStringLiteral("选择"), this))
{
    setObjectName(QStringLiteral("TfrmSelectGr"));
    setWindowTitle(QStringLiteral("选择家属信息"));
    resize(760, 420);
    m_name->setObjectName(QStringLiteral("edtXm"));
    LimitInput(m_name, 8);
    m_number->setObjectName(QStringLiteral("edtBh"));
    LimitInput(m_number, 10);
    CharacterFilter::install(m_number, CharacterFilter::Digits);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    m_choose->setObjectName(QStringLiteral("btnSelect"));
    m_choose->setAutoDefault(false);

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("姓        名："), this), 0, 0);
    boxes->addWidget(m_name, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("编        号："), this), 0, 2);
    boxes->addWidget(m_number, 0, 3);
    boxes->addWidget(m_choose, 0, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(m_grid, 1);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& t) { showList(PickerQueries::personsByName(t)); });
    connect(m_number, &QLineEdit::textChanged, this,
            [this](const QString& t) { showList(PickerQueries::personsByNumber(t)); });
    connect(m_grid, &DataGrid::rowActivated, this, &TfrmSelectGr::choose);
    connect(m_choose, &QPushButton::clicked, this, &TfrmSelectGr::choose);
    for (QWidget* w : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_number)})
        w->installEventFilter(this);
    showList(initial);
    m_name->setFocus();
}

void TfrmSelectGr::showList(const PickerQueries::Query& q)
{
    if (m_grid->setQuery(q.sql, q.values, PickerQueries::personColumns(), QStringLiteral("idbh")) &&
        m_grid->model()->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

void TfrmSelectGr::choose()
{
    if (m_grid->currentRow() < 0)
        return;
    m_chosen = m_grid->currentValue(QStringLiteral("idbh")).toLongLong();
    accept();
}

bool TfrmSelectGr::eventFilter(QObject* watched, QEvent* event)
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
