/*
 * Shows the lines of one voucher, picked by its lsh, in a read-only grid. VoucherQueryService
 * supplies the voucher kind's query, columns and line key. Cells are coloured by their item-class
 * text, and a double-click in the main or the frozen view accepts the dialog. showEvent centres
 * the window on its screen.
 */
#include "queries/ui/VoucherLinesScreen.h"

#include "grid/ui/DataGrid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

VoucherLinesScreen::VoucherLinesScreen(VoucherKind kind, qint64 lsh, QWidget* parent)
    : QDialog(parent), m_grid(new DataGrid(this))
{
    setFixedSize(1040, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    // lsh and the line key are identifiers, so they stay out of the footer sums.
    m_grid->setSumExcludedFields({QStringLiteral("lsh"), VoucherQueryService::lineKey(kind)});
    // the outpatient lines have no footer row
    m_grid->setFooterRowShown(kind == VoucherKind::General);
    layout->addWidget(m_grid);
    m_grid->setCellStyle([](const QModelIndex& index, bool selected, const QPalette& palette) {
        DataGrid::CellColours c = DataGrid::stripedCell(index, selected, palette);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text == QStringLiteral("甲类药品"))
            c.text = Qt::darkGreen;
        else if (text == QStringLiteral("乙类药品"))
            c.text = Qt::blue;
        else if (text == QStringLiteral("自费"))
            c.text = Qt::red;
        return c;
    });
    const auto q = VoucherQueryService::lines(kind, lsh);
    m_grid->setQuery(q.sql, q.values, VoucherQueryService::lineColumns(kind),
                     VoucherQueryService::lineKey(kind));
    connect(m_grid->view(), &QTableView::doubleClicked, this, &QDialog::accept);
    // The frozen view may not exist, so its double-click is connected only when it does.
    if (m_grid->frozenView())
        connect(m_grid->frozenView(), &QTableView::doubleClicked, this, &QDialog::accept);
}

void VoucherLinesScreen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // screen() can be null before the dialog is placed, so the primary screen is used instead. For
    // example, a 1920x1040 available area and a 1040x420 window give a top-left of (440, 310).
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
