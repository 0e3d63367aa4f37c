/*
 * Paints a laid-out report document as white pages on a dark background, either stacked with a
 * 12-pixel gap or one page alone, and overlays a highlight on a marked area. Page size in pixels
 * comes from the page size in millimetres, the screen's logical DPI and the zoom. pageRect,
 * sizeHint and markRect all derive from that size, so each setter that changes it calls relayout
 * to resize the widget and repaint. The mark is painted after the pages, over them.
 */
#include "report/ui/ReportPageView.h"

#include "report/ReportPainter.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
constexpr int Gap = 12;
} // namespace

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPageView"));
}

void ReportPageView::relayout()
{
    updateGeometry();
    resize(sizeHint());
    update();
}

void ReportPageView::setDocument(const ReportDocument& doc)
{
    m_doc = doc;
    // Keeps a single-page choice valid when the new document is shorter: it moves to the last
    // page, or to -1 for an empty document. The mark is cleared because it belonged to the old
    // pages.
    if (m_single >= m_doc.pages.size())
        m_single = m_doc.pages.isEmpty() ? -1 : int(m_doc.pages.size()) - 1;
    m_markPage = -1;
    relayout();
}

void ReportPageView::setZoom(double zoom)
{
    // The zoom is kept between 0.1 and 8.
    m_zoom = qBound(0.1, zoom, 8.0);
    relayout();
}

void ReportPageView::setSinglePage(int index)
{
    // An out-of-range index shows every page.
    m_single = index >= 0 && index < m_doc.pages.size() ? index : -1;
    relayout();
}

void ReportPageView::setMark(int page, const QRectF& rectMm)
{
    // An empty rectangle clears the mark by setting the page to -1; only a repaint is needed,
    // since the size does not change.
    m_markPage = rectMm.isEmpty() ? -1 : page;
    m_mark = rectMm;
    update();
}

QSize ReportPageView::pageSize() const
{
    // Logical DPI / 25.4 gives pixels per millimetre; at 96 DPI and zoom 1, a page 210 mm wide is
    // 794 px.
    const double pxPerMm = logicalDpiX() / 25.4 * m_zoom;
    return QSize(qRound(m_doc.page.width * pxPerMm), qRound(m_doc.page.height * pxPerMm));
}

QRect ReportPageView::pageRect(int index) const
{
    const QSize s = pageSize();
    if (m_single >= 0)
        return index == m_single ? QRect(QPoint(Gap, Gap), s) : QRect();
    // Page i starts at Gap + i × (page height + Gap).
    return QRect(QPoint(Gap, Gap + index * (s.height() + Gap)), s);
}

QRect ReportPageView::markRect() const
{
    const QRect page = m_markPage >= 0 ? pageRect(m_markPage) : QRect();
    if (page.isEmpty())
        return {};
    // Pixels per millimetre on each axis, taken from the shown page rectangle.
    const double x = page.width() / m_doc.page.width;
    const double y = page.height() / m_doc.page.height;
    return QRectF(page.left() + m_mark.left() * x, page.top() + m_mark.top() * y,
                  m_mark.width() * x, m_mark.height() * y)
        .toAlignedRect();
}

QSize ReportPageView::sizeHint() const
{
    const QSize s = pageSize();
    // Reserves at least one page slot, even for an empty document.
    const int n = m_single >= 0 ? 1 : qMax(1, int(m_doc.pages.size()));
    return QSize(s.width() + 2 * Gap, n * (s.height() + Gap) + Gap);
}

void ReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().dark());
    for (int i = 0; i < m_doc.pages.size(); ++i) {
        const QRect r = pageRect(i);
        // Skips pages that are not shown or lie outside the area being repainted.
        if (r.isEmpty() || !r.intersects(event->rect()))
            continue;
        // A dark copy offset by 3 pixels serves as the page's shadow.
        p.fillRect(r.translated(3, 3), Qt::darkGray);
        p.fillRect(r, Qt::white);
        ReportPainter::paintPage(p, m_doc, i, r);
    }
    if (const QRect mark = markRect(); !mark.isEmpty()) {
        p.fillRect(mark, QColor(255, 230, 0, 90));
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.drawRect(mark.adjusted(-1, -1, 1, 1));
    }
}
