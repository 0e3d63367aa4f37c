/*
 * Draws one template object as a rectangle item in the designer's scene, in millimetres times the
 * designer's Scale, placed relative to its band rectangle. Moves are snapped through itemChange,
 * and resizes go through the bottom-right handle in the mouse handlers; neither touches the
 * template directly. On release the new geometry goes to objectDragged, which records an undo step
 * and later rebuilds the scene, replacing this item. The item keeps its own copy of the object, so
 * painting during a drag uses the live size with the stored text and style.
 */
#include "report/ui/ReportObjectItem.h"

#include "report/ReportPainter.h"
#include "report/ui/ReportDesigner.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

// The rectangle has its origin at (0, 0) and only the scaled size; the offset lives in pos(),
// which is what snapping and the release report use.
ReportObjectItem::ReportObjectItem(ReportDesigner* designer, int band, int index,
                                   const ReportObject& object, QGraphicsItem* parent)
    : QGraphicsRectItem(QRectF(QPointF(0, 0), object.rect.size() * ReportDesigner::Scale), parent),
      m_designer(designer), m_band(band), m_index(index), m_object(object),
      m_line(object.kind == ReportObjectKind::Line)
{
    setPos(object.rect.topLeft() * ReportDesigner::Scale);
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
}

// A square 1.5 mm (6 scene units) wide, inside the bottom-right corner.
QRectF ReportObjectItem::handle() const
{
    const double s = ReportDesigner::Scale * 1.5;
    const QRectF r = rect();
    return QRectF(r.right() - s, r.bottom() - s, s, s);
}

// Uses the item's current size, so the drawing follows a resize; the origin is zero because the
// painter is already in item coordinates.
ReportDrawOp ReportObjectItem::drawOp() const
{
    ReportObject o = m_object;
    // the size being dragged
    o.rect.setSize(rect().size() / ReportDesigner::Scale);
    return DrawOpOf(o, QPointF(0, 0), o.text);
}

void ReportObjectItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = rect();
    // The dotted outline keeps boxes without a full frame visible; lines skip it.
    if (!m_line && m_object.frame != FrameAll) {
        // the box of an object without a full frame, which prints nothing
        p->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
    }
    ReportPainter::paintOp(*p, drawOp(), ReportDesigner::Scale);
    if (isSelected()) {
        p->setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->fillRect(handle(), QColor(0x1e, 0x6f, 0xd9));
    }
}

QVariant ReportObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Snaps every position change, including each step of a drag.
    if (change == ItemPositionChange)
        return ReportDesigner::snap(value.toPointF());
    return QGraphicsRectItem::itemChange(change, value);
}

void ReportObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressPos = pos();
    // Resizing starts only on an item that is already selected, pressed inside the handle; the
    // press is accepted without the base handler, so the item does not move.
    m_resizing = isSelected() && handle().contains(event->pos());
    if (m_resizing) {
        event->accept();
        return;
    }
    QGraphicsRectItem::mousePressEvent(event);
}

void ReportObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // The corner snaps to the grid, with a minimum of 1 mm for boxes and 0 for lines, so a line
    // can stay flat.
    const QPointF corner = ReportDesigner::snap(event->pos());
    prepareGeometryChange();
    setRect(QRectF(QPointF(0, 0), QSizeF(qMax(corner.x(), m_line ? 0.0 : ReportDesigner::Scale),
                                         qMax(corner.y(), m_line ? 0.0 : ReportDesigner::Scale))));
}

void ReportObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsRectItem::mouseReleaseEvent(event);
    // The base handler runs first so the last move is applied; a plain click that neither moves
    // nor resizes only selects.
    const bool resized = m_resizing;
    m_resizing = false;
    if (resized || pos() != m_pressPos)
        m_designer->objectDragged(m_band, m_index, QRectF(pos(), rect().size()));
}
