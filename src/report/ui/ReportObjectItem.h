#pragma once

#include "report/ReportLayout.h"

#include <QGraphicsRectItem>

class ReportDesigner;

// A template object on the designer's page: selectable, moved by dragging and resized by its
// bottom right handle, both snapped to the designer's grid. The change reaches the designer
// when the mouse is released. It is drawn by the report painter, as the preview and the PDF
// draw it (its text as written, fields in brackets), over a dotted outline of its box.
class ReportObjectItem : public QGraphicsRectItem
{
public:
    ReportObjectItem(ReportDesigner* designer, int band, int index, const ReportObject& object,
                     QGraphicsItem* parent);
    int band() const { return m_band; }
    int index() const { return m_index; }
    // What is drawn, at the item's origin (millimetres).
    ReportDrawOp drawOp() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF handle() const;
    ReportDesigner* m_designer;
    int m_band;
    int m_index;
    ReportObject m_object;
    bool m_line;
    bool m_resizing = false;
    QPointF m_pressPos;
};
