#pragma once

#include "report/ReportLayout.h"

#include <QWidget>

// The pages of a laid-out report one below the other (or one page alone), drawn by the report
// painter at a zoom. A found text can be marked on its page; the mark is not part of the page.
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);

    void setDocument(const ReportDocument& doc);
    const ReportDocument& document() const { return m_doc; }
    // 1.0 draws a millimetre as a millimetre of the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // -1 shows every page one below the other; a page index shows that page alone.
    void setSinglePage(int index);
    int singlePage() const { return m_single; }
    // The area a page takes in this widget (empty for a page not shown).
    QRect pageRect(int index) const;
    // Marks an area of a page (mm); an empty rectangle clears the mark.
    void setMark(int page, const QRectF& rectMm);
    int markedPage() const { return m_markPage; }
    // The marked area in this widget (empty without a mark or when its page is not shown).
    QRect markRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pageSize() const;
    void relayout();
    ReportDocument m_doc;
    double m_zoom = 1.0;
    int m_single = -1;
    int m_markPage = -1;
    QRectF m_mark;
};
