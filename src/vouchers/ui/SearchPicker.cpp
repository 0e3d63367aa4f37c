/*
 * Shared base of the pickers. Each box built by searchBox reruns its own query on every text
 * change and passes the result to showList, which replaces the read-only grid's rows and makes the
 * first row current. The event filter turns Enter in a box into a move to the grid. Activating a
 * row, or pressing the button built by boxRow, calls choose, which stores the current row's key
 * column and accepts the dialog.
 */
#include "vouchers/ui/SearchPicker.h"

#include "base/ui/InputLimit.h"
#include "grid/ui/DataGrid.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

SearchPicker::SearchPicker(const QList<GridColumn>& columns, const QString& key, QWidget* parent)
    : QDialog(parent), m_grid(new DataGrid(this)), m_columns(columns), m_key(key)
{
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    connect(m_grid, &DataGrid::rowActivated, this, &SearchPicker::choose);
}

QLineEdit* SearchPicker::searchBox(const char* name, int limit,
                                   std::function<PickerQueries::Query(const QString&)> query)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    LimitInput(box, limit);
    // Clearing a box also runs its query, with the empty text, so whichever box changed last
    // decides what the list shows.
    connect(box, &QLineEdit::textChanged, this,
            [this, query](const QString& t) { showList(query(t)); });
    // Enter in this box is caught by eventFilter below rather than reaching the dialog.
    box->installEventFilter(this);
    return box;
}

QGridLayout* SearchPicker::boxRow(const QList<std::pair<const char*, QLineEdit*>>& boxes,
                                  const char* buttonCaption, const char* buttonName)
{
    auto* row = new QGridLayout;
    int column = 0;
    for (const auto& [text, box] : boxes) {
        row->addWidget(new QLabel(QString::fromUtf8(text), this), 0, column++);
        row->addWidget(box, 0, column++);
    }
    auto* button = new QPushButton(QString::fromUtf8(buttonCaption), this);
    button->setObjectName(QString::fromLatin1(buttonName));
    // Kept off so this button never becomes the default one that Enter would press. It chooses
    // only when clicked.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &SearchPicker::choose);
    row->addWidget(button, 0, column);
    return row;
}

void SearchPicker::showList(const PickerQueries::Query& q)
{
    // A row becomes current only when the query succeeded and returned rows. After a failure or an
    // empty result nothing is current, and choose then does nothing.
    if (m_grid->setQuery(q.sql, q.values, m_columns, m_key) && m_grid->model()->rowCount() > 0)
        m_grid->setCurrentRow(0);
}

void SearchPicker::choose()
{
    // With no current row the dialog stays open and m_chosen keeps its previous value (0 before
    // any choice).
    if (m_grid->currentRow() < 0)
        return;
    m_chosen = m_grid->currentValue(m_key).toLongLong();
    accept();
}

bool SearchPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // For the boxes this filter watches, Enter only moves the focus to the list. Returning
            // true consumes the key, so QDialog never acts on it.
            m_grid->view()->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
