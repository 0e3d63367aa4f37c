#include "grid/ListPrint.h"

#include "base/AtomicFile.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

namespace {
constexpr double MarginMm = 2.0;
constexpr double BodyPoints = 9;
constexpr double SmallestPoints = 5; // below this a list is unreadable: cut texts instead

QFont bodyFont(double points = BodyPoints)
{
    QFont f;
    f.setPointSizeF(points);
    return f;
}

// Cells whose texts must print whole: every cell of a numeric column, number-like texts of the
// others, and the footer row.
bool mustPrintWhole(const GridColumn& c, const QString& text)
{
    return !text.isEmpty() && (c.isNumeric() || ListPrint::isNumberText(text));
}

// The widest text of each column that must print whole, at a font's metrics (0 for none).
QList<double> widestWhole(const ListPrintJob& job, const QFontMetricsF& fm)
{
    QList<double> widest(job.columns.size(), 0.0);
    auto measure = [&](const QStringList& cells, bool footer) {
        for (int i = 0; i < job.columns.size() && i < cells.size(); ++i)
            if (footer ? !cells.at(i).isEmpty() : mustPrintWhole(job.columns.at(i), cells.at(i)))
                widest[i] = std::max(widest[i], fm.horizontalAdvance(cells.at(i)));
    };
    for (const QStringList& row : job.rows)
        measure(row, false);
    measure(job.footer, true);
    return widest;
}

QFont headingFont(const ListPrintJob& job)
{
    QFont f;
    f.setPointSizeF(job.headingPointSize);
    return f;
}

// Heights in device units of the parts of a page.
struct Metrics
{
    int line = 0;   // a row (and the column titles)
    int header = 0; // the page header with the heading
    int title = 0;  // the title block of the first page
    int footer = 0; // the page footer
    int heading = 0;
    int titleLine = 0;
};

Metrics metricsFor(const ListPrintJob& job, QPagedPaintDevice& device, double bodyPoints)
{
    const QFontMetrics body(bodyFont(bodyPoints), &device);
    const QFontMetrics heading(headingFont(job), &device);
    Metrics m;
    m.line = body.height() + body.height() / 3;
    m.heading = heading.height() + heading.height() / 2;
    m.titleLine = m.line;
    const bool headingInHeader = !job.heading.isEmpty() && !job.headingAsTitle;
    m.header = headingInHeader ? m.heading : m.line / 2;
    if (job.headingAsTitle && !job.heading.isEmpty())
        m.title += m.heading;
    QString title = job.title;
    if (job.style == ListPrintJob::Style::Title && title.isEmpty())
        title = job.operatorLine;
    if (!title.isEmpty())
        m.title += m.titleLine;
    m.footer = job.style == ListPrintJob::Style::Footer ? m.line : 0;
    return m;
}

QString titleText(const ListPrintJob& job)
{
    if (job.style == ListPrintJob::Style::Title && job.title.isEmpty())
        return job.operatorLine;
    return job.title;
}
} // namespace

bool ListPrint::isNumberText(const QString& text)
{
    bool digit = false;
    for (QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringLiteral(" -+.,:/()%Xx￥").contains(c))
            return false;
    }
    return digit;
}

ListPrint::Fit ListPrint::fit(const ListPrintJob& job, QPagedPaintDevice& device)
{
    const int page = device.width();
    const double pad = device.logicalDpiX() / 25.4 * 1.2; // 0.6 mm each side of a text
    const double scale = device.logicalDpiX() / 96.0;     // widths are screen pixels
    Fit f;
    // measured once; text widths follow the font size closely enough (a little slack below)
    const QList<double> wholeAtBody = widestWhole(job, QFontMetricsF(bodyFont(), &device));
    for (double points = BodyPoints;; points = std::max(SmallestPoints, points * 0.9)) {
        f.pointSize = points;
        QList<double> whole;
        for (double w : wholeAtBody)
            whole << w * points / BodyPoints * (points < BodyPoints ? 1.05 : 1.0);
        // each column at its designed width, widened to its widest whole text
        QList<double> want, least;
        double wanted = 0, leastTotal = 0;
        for (int i = 0; i < job.columns.size(); ++i) {
            const double l = whole.at(i) > 0 ? whole.at(i) + 2 * pad : 0.0;
            want << std::max(std::max(1, job.columns.at(i).width) * scale, l);
            least << l;
            wanted += want.last();
            leastTotal += l;
        }
        f.widths.clear();
        if (wanted <= page) {
            for (double w : want)
                f.widths << int(w);
            return f;
        }
        if (leastTotal <= page) {
            // narrow the columns above their least width in proportion; what they must show
            // whole stays whole
            const double spare = page - leastTotal;
            const double room = wanted - leastTotal;
            for (int i = 0; i < want.size(); ++i)
                f.widths << std::max(
                    1, int(least.at(i) + (want.at(i) - least.at(i)) * spare / std::max(1.0, room)));
            return f;
        }
        if (points <= SmallestPoints) {
            // even the smallest font cannot hold them: every column in proportion
            for (double w : want)
                f.widths << std::max(1, int(w * page / wanted));
            return f;
        }
    }
}

ListPrint::Layout ListPrint::layout(const ListPrintJob& job, QPagedPaintDevice& device)
{
    const Metrics m = metricsFor(job, device, fit(job, device).pointSize);
    const int body = device.height() - m.header - m.footer;
    Layout l;
    l.rowsPerPage = std::max(1, body / m.line - 1); // one line for the column titles
    l.firstPageRows = std::max(1, (body - m.title) / m.line - 1);
    // the footer row prints under the last row, as one more row
    const int rows = int(job.rows.size()) + (job.footer.isEmpty() || job.rows.isEmpty() ? 0 : 1);
    if (rows == 0)
        l.pages = job.style == ListPrintJob::Style::Title ? 0 : 1;
    else if (rows <= l.firstPageRows)
        l.pages = 1;
    else
        l.pages = 1 + (rows - l.firstPageRows + l.rowsPerPage - 1) / l.rowsPerPage;
    return l;
}

bool ListPrint::prefersLandscape(const ListPrintJob& job)
{
    // screen pixels: the designed widths, widened to the widest texts printed whole
    const QList<double> whole = widestWhole(job, QFontMetricsF(bodyFont()));
    double total = 0;
    for (int i = 0; i < job.columns.size(); ++i)
        total += std::max(double(std::max(1, job.columns.at(i).width)), whole.at(i) + 10);
    // wider than the printable width of a portrait A4 page (206 mm at 96 pixels to the inch)
    return total > 206.0 / 25.4 * 96.0;
}

QString ListPrint::pageText(const ListPrintJob& job, int page, int pages)
{
    QString t = job.pageText;
    t.replace(QStringLiteral("&[Pages]"), QString::number(pages));
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    return t;
}

namespace {
// Draws the parts of the pages of one list on a device that is being painted.
class PageWriter
{
public:
    PageWriter(const ListPrintJob& job, QPagedPaintDevice& device, QPainter& painter,
               const ListPrint::Fit& fit)
        : m_job(job), m_device(device), m_p(painter), m_m(metricsFor(job, device, fit.pointSize)),
          m_width(device.width()), m_heading(headingFont(job)), m_body(bodyFont(fit.pointSize)),
          m_titles(m_body), m_bodyMetrics(m_body, &device), m_title(titleText(job)),
          m_widths(fit.widths)
    {
        m_titles.setBold(true);
        m_titleMetrics.emplace(m_titles, &device);
    }

    // The heading in the page header and, on the first page, the title block.
    void drawTop(int page)
    {
        if (!m_job.heading.isEmpty() && !m_job.headingAsTitle) {
            m_p.setFont(m_heading);
            m_p.drawText(QRect(0, 0, m_width, m_m.heading), Qt::AlignCenter, m_job.heading);
        }
        m_y = m_m.header;
        if (page != 1)
            return;
        if (m_job.headingAsTitle && !m_job.heading.isEmpty()) {
            m_p.setFont(m_heading);
            m_p.drawText(QRect(0, m_y, m_width, m_m.heading), Qt::AlignCenter, m_job.heading);
            m_y += m_m.heading;
        }
        if (!m_title.isEmpty()) {
            m_p.setFont(m_body);
            m_p.drawText(QRect(0, m_y, m_width, m_m.titleLine), Qt::AlignLeft | Qt::AlignVCenter,
                         m_title);
            m_y += m_m.titleLine;
        }
    }

    void drawColumnTitles()
    {
        QStringList titles;
        for (const auto& c : m_job.columns)
            titles << c.title;
        drawRow(titles, true);
    }

    // A row of cells: the column titles (bold), a list row, or the footer row.
    void drawRow(const QStringList& cells, bool bold, bool footer = false)
    {
        m_p.setFont(bold ? m_titles : m_body);
        const QFontMetrics& fm = bold ? *m_titleMetrics : m_bodyMetrics;
        const int pad = std::max(2, int(m_device.logicalDpiX() / 25.4 * 0.6));
        int x = 0;
        for (int i = 0; i < m_job.columns.size(); ++i) {
            const int w = m_widths.value(i, 1);
            const QRect cell(x, m_y, w, m_m.line);
            if (footer)
                m_p.fillRect(cell, QColor(236, 236, 236));
            m_p.drawRect(cell);
            const GridColumn& c = m_job.columns.at(i);
            const bool right = c.isNumeric() && !bold;
            const QString text = cells.value(i);
            // Numbers, dates and the footer print whole (the column was made wide enough); a
            // longer text is cut with an ellipsis, never drawn over the next cell.
            const bool whole = footer || (!bold && mustPrintWhole(c, text));
            m_p.drawText(cell.adjusted(pad, 0, -pad, 0),
                         (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         whole ? text
                               : fm.elidedText(text, Qt::ElideRight, std::max(0, w - 2 * pad)));
            x += w;
        }
        m_y += m_m.line;
    }

    // The page number and the operator line of the footer style.
    void drawFooter(int page, int pages)
    {
        if (m_job.style != ListPrintJob::Style::Footer)
            return;
        m_p.setFont(m_body);
        const QRect footer(0, m_device.height() - m_m.footer, m_width, m_m.footer);
        m_p.drawText(footer, Qt::AlignCenter, ListPrint::pageText(m_job, page, pages));
        m_p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, m_job.operatorLine);
    }

private:
    const ListPrintJob& m_job;
    QPagedPaintDevice& m_device;
    QPainter& m_p;
    const Metrics m_m;
    const int m_width;
    const QFont m_heading;
    const QFont m_body;
    QFont m_titles;
    const QFontMetrics m_bodyMetrics;
    std::optional<QFontMetrics> m_titleMetrics;
    const QString m_title;
    const QList<int> m_widths;
    int m_y = 0;
};
} // namespace

bool ListPrint::print(const ListPrintJob& job, QPagedPaintDevice& device, Layout* used,
                      const PageProgress& progress)
{
    device.setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                          QPageLayout::Millimeter);
    const Layout l = layout(job, device);
    if (used)
        *used = l;
    if (l.pages == 0)
        return true;
    QPainter p;
    if (!p.begin(&device))
        return false;
    PageWriter writer(job, device, p, fit(job, device));
    const int rows = int(job.rows.size());
    const bool footerRow = !job.footer.isEmpty() && rows > 0;
    int printed = 0;
    for (int page = 1; page <= l.pages; ++page) {
        if (progress && !progress(page, l.pages))
            break;
        if (page > 1)
            device.newPage();
        writer.drawTop(page);
        writer.drawColumnTitles();
        const int count = page == 1 ? l.firstPageRows : l.rowsPerPage;
        const int end = printed + count;
        for (int r = printed; r < std::min(rows, end); ++r)
            writer.drawRow(job.rows.at(r), false);
        if (footerRow && printed <= rows && rows < end)
            writer.drawRow(job.footer, false, true);
        printed = end;
        writer.drawFooter(page, l.pages);
    }
    return p.end();
}

bool ListPrint::printToPdf(const ListPrintJob& job, const QString& path, Layout* used)
{
    AtomicFile file(path);
    if (!file.open())
        return false;
    bool printed = false;
    {
        QPdfWriter pdf(file.device());
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(prefersLandscape(job) ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait);
        pdf.setResolution(300);
        printed = print(job, pdf, used);
    }
    return printed && file.commit();
}
