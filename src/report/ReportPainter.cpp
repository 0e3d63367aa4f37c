/*
 * Draws laid-out reports with QPainter in hundredths of a millimetre, so that the preview, the
 * printer and PDF files all go through drawOp. paintPage, paintOp and paintAll each set up a
 * transform and hand the operations to drawOp. textWidth, lineHeight and wrapLines measure with
 * the same fonts, so measured lines break the same way when drawn. Painting and measuring first
 * call ensureFonts.
 */
#include "report/ReportPainter.h"

#include "db/OutputTarget.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTextLayout>

namespace {
// Painting happens in hundredths of a millimetre, so fonts get an integer pixel size that is
// accurate at every zoom.
constexpr double Units = 100.0;

QFont fontOf(const ReportFont& f)
{
    QFont font(f.family);
    // Points become hundredths of a millimetre: 10 pt is 10 × 25.4 / 72 ≈ 3.53 mm, which gives a
    // pixel size of 353, and the size is never below 1.
    font.setPixelSize(qMax(1, qRound(f.size * 25.4 / 72.0 * Units)));
    font.setBold(f.bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

QRectF scaled(const QRectF& r)
{
    return QRectF(r.x() * Units, r.y() * Units, r.width() * Units, r.height() * Units);
}

void drawOp(QPainter& p, const ReportDrawOp& op)
{
    QPen pen(Qt::black);
    pen.setWidthF(op.lineWidth * Units);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF r = scaled(op.rect);
    // A picture is scaled by the smaller of the two ratios so it fits the box, centred across and
    // aligned to the top; its bounding rectangle's corner is moved to the origin, and it lies
    // under the frame and the text.
    if (op.picture && !op.picture->boundingRect().isEmpty()) {
        const QRectF from = op.picture->boundingRect();
        const double scale = qMin(r.width() / from.width(), r.height() / from.height());
        p.save();
        p.translate(r.x() + (r.width() - from.width() * scale) / 2, r.y());
        p.scale(scale, scale);
        p.translate(-from.topLeft());
        p.drawPicture(0, 0, *op.picture);
        p.restore();
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }
    // Lines and rectangles get no frame sides and no text.
    switch (op.kind) {
    case ReportObjectKind::Line:
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    case ReportObjectKind::Rect:
        p.drawRect(r);
        return;
    case ReportObjectKind::Text:
        break;
    }
    if (op.frame & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (op.frame & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (op.frame & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (op.frame & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (op.text.isEmpty())
        return;
    p.setFont(fontOf(op.font));
    int flags = Qt::AlignVCenter | Qt::TextWordWrap;
    flags |= op.align == ReportHAlign::Center  ? Qt::AlignHCenter
             : op.align == ReportHAlign::Right ? Qt::AlignRight
                                               : Qt::AlignLeft;
    // a little padding inside a frame
    const double pad = ReportPainter::TextPadding * Units;
    p.drawText(r.adjusted(pad, 0, -pad, 0), flags, op.text);
}
} // namespace

void ReportPainter::ensureFonts()
{
    // This runs once per process: done is set before trying, so a font that fails to load is never
    // tried again.
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QFontDatabase::families().contains(ReportFont::defaultFamily()))
        return;
    // The first listed file that exists and loads ends the search.
    for (const char* file : {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                             "/usr/share/fonts/wqy-zenhei/wqy-zenhei.ttc"})
        if (QFileInfo::exists(QString::fromLatin1(file)) &&
            QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0)
            return;
}

double ReportPainter::textWidth(const ReportFont& font, const QString& text)
{
    ensureFonts();
    // The width is measured in hundredths and divided back to millimetres.
    return QFontMetricsF(fontOf(font)).horizontalAdvance(text) / Units;
}

double ReportPainter::lineHeight(const ReportFont& font)
{
    ensureFonts();
    return QFontMetricsF(fontOf(font)).lineSpacing() / Units;
}

QStringList ReportPainter::wrapLines(const ReportFont& font, const QString& text, double width)
{
    ensureFonts();
    // a hair narrower than the box, so that the painter never breaks a measured line again
    const double room = std::max(1.0, (width - 2 * TextPadding) * Units - 2);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // An empty paragraph stays an empty line, so joining the lines with "\n" keeps blank
        // lines.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, fontOf(font));
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

void ReportPainter::paintPage(QPainter& p, const ReportDocument& doc, int pageIndex,
                              const QRectF& target)
{
    if (pageIndex < 0 || pageIndex >= doc.pages.size())
        return;
    ensureFonts();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(target.topLeft());
    // Page units map onto the target: a 210 mm page is 21000 units, so an 840-pixel target scales
    // by 0.04.
    p.scale(target.width() / (doc.page.width * Units), target.height() / (doc.page.height * Units));
    for (const auto& op : doc.pages.at(pageIndex).ops)
        drawOp(p, op);
    p.restore();
}

void ReportPainter::paintOp(QPainter& p, const ReportDrawOp& op, double pixelsPerMm)
{
    ensureFonts();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // For example, at 4 pixels per mm the scale is 4 / 100 = 0.04.
    p.scale(pixelsPerMm / Units, pixelsPerMm / Units);
    drawOp(p, op);
    p.restore();
}

bool ReportPainter::paintAll(QPagedPaintDevice& device, const ReportDocument& doc)
{
    // A 297 × 210 page becomes a 210 × 297 portrait size turned to landscape.
    const auto orientation =
        doc.page.width > doc.page.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    // QPageSize is always portrait; the orientation turns it
    const QPageSize portrait(
        QSizeF(qMin(doc.page.width, doc.page.height), qMax(doc.page.width, doc.page.height)),
        QPageSize::Millimeter);
    device.setPageLayout(QPageLayout(portrait, orientation, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&device))
        return false;
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        // The page's full rectangle, in device pixels at the device's logical resolution, becomes
        // the target, so each report page fills the sheet.
        const QRect page = device.pageLayout().fullRectPixels(device.logicalDpiX());
        paintPage(p, doc, i, QRectF(0, 0, page.width(), page.height()));
    }
    return p.end();
}

bool ReportPainter::writePdf(const ReportDocument& doc, const QString& path, QString* error)
{
    return OutputTarget::writePdf(
        path,
        [&doc](QPdfWriter& pdf) {
            // The resolution is set before paintAll, so the page rectangle it measures is in
            // 1200-dpi pixels.
            pdf.setResolution(1200);
            return paintAll(pdf, doc);
        },
        error);
}
