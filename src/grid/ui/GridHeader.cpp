/*
 * Draws the grid's column titles on one or two levels, reading each title from the model's
 * horizontal header data. setTwoLevel switches the mode, which changes the height sizeHint
 * reports. paintSection splits each title into group and own text. For a grouped title it draws
 * the whole group cell across the span groupSpan finds, clipped to its own section, so the
 * neighbouring sections together show one cell.
 */
#include "grid/ui/GridHeader.h"

#include "grid/SqlListModel.h"

#include <QPainter>
#include <QStyleOptionHeader>

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
}

void GridHeader::setTwoLevel(bool twoLevel)
{
    if (m_twoLevel == twoLevel)
        return;
    m_twoLevel = twoLevel;
    updateGeometry();
    viewport()->update();
}

QString GridHeader::titleAt(int logical) const
{
    return model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
}

// Walks out from the section in both directions, stepping over hidden sections and stopping at the
// first shown one with another group. For example, visual titles "门诊费用|a", "门诊费用|b" (hidden),
// "门诊费用|c", "其他" give {0, 2} for section 0. A title without a group spans only itself.
QPair<int, int> GridHeader::groupSpan(int visual) const
{
    const QString group = GridColumn::splitTitle(titleAt(logicalIndex(visual))).first;
    int first = visual;
    int last = visual;
    if (group.isEmpty())
        return {first, last};
    auto sameGroup = [&](int v) {
        const int l = logicalIndex(v);
        return !isSectionHidden(l) && GridColumn::splitTitle(titleAt(l)).first == group;
    };
    for (int v = visual - 1; v >= 0; --v) {
        if (isSectionHidden(logicalIndex(v)))
            continue;
        if (!sameGroup(v))
            break;
        first = v;
    }
    for (int v = visual + 1; v < count(); ++v) {
        if (isSectionHidden(logicalIndex(v)))
            continue;
        if (!sameGroup(v))
            break;
        last = v;
    }
    return {first, last};
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Two text lines with 6 pixels each: a font 14 pixels high gives 40.
    if (m_twoLevel)
        s.setHeight(2 * (fontMetrics().height() + 6));
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_twoLevel) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const auto [group, own] = GridColumn::splitTitle(titleAt(logicalIndex));
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        opt.sortIndicator = sortIndicatorOrder() == Qt::AscendingOrder
                                ? QStyleOptionHeader::SortDown
                                : QStyleOptionHeader::SortUp;
    painter->save();
    // Each section draws the full group cell, but the clip keeps only its slice; save and restore
    // keep that clip from reaching the next section.
    painter->setClipRect(rect);
    QRect lower = rect;
    if (!group.isEmpty()) {
        // The group cell spans its columns; each section paints its own slice of it.
        const auto [first, last] = groupSpan(visualIndex(logicalIndex));
        // Viewport positions include the horizontal scroll, so the group cell stays over its
        // columns while the list scrolls.
        const int left = sectionViewportPosition(this->logicalIndex(first));
        const int right = sectionViewportPosition(this->logicalIndex(last)) +
                          sectionSize(this->logicalIndex(last));
        QStyleOptionHeader top = opt;
        top.rect = QRect(left, rect.top(), right - left, rect.height() / 2);
        top.text = group;
        top.sortIndicator = QStyleOptionHeader::None;
        style()->drawControl(QStyle::CE_Header, &top, painter, this);
        lower.setTop(rect.top() + rect.height() / 2);
    }
    // Without a group the own text takes the full height, and only this lower cell carries the
    // sort indicator.
    opt.rect = lower;
    opt.text = own;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
}
