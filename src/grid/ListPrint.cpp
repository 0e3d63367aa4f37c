#include "grid/ListPrint.h"

#include "base/AtomicFile.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <optional>

namespace {
constexpr double MarginMm = 2.0;

QFont bodyFont()
{
    QFont f;
    f.setPointSizeF(9);
    return f;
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

Metrics metricsFor(const ListPrintJob& job, QPagedPaintDevice& device)
{
    const QFontMetrics body(bodyFont(), &device);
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

ListPrint::Layout ListPrint::layout(const ListPrintJob& job, QPagedPaintDevice& device)
{
    const Metrics m = metricsFor(job, device);
    const int body = device.height() - m.header - m.footer;
    Layout l;
    l.rowsPerPage = std::max(1, body / m.line - 1); // one line for the column titles
    l.firstPageRows = std::max(1, (body - m.title) / m.line - 1);
    const int rows = int(job.rows.size());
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
    int total = 0;
    for (const auto& c : job.columns)
        total += std::max(1, c.width);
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
    PageWriter(const ListPrintJob& job, QPagedPaintDevice& device, QPainter& painter)
        : m_job(job), m_device(device), m_p(painter), m_m(metricsFor(job, device)),
          m_width(device.width()), m_heading(headingFont(job)), m_body(bodyFont()),
          m_titles(m_body), m_bodyMetrics(m_body, &device), m_title(titleText(job))
    {
        m_titles.setBold(true);
        m_titleMetrics.emplace(m_titles, &device);
        // Column widths are screen pixels (96 to the inch): printed at their size, or narrowed
        // in proportion when the columns are wider than the page, so that none is cut off.
        int total = 0;
        for (const auto& c : job.columns)
            total += std::max(1, c.width);
        m_scale = device.logicalDpiX() / 96.0;
        if (total * m_scale > m_width)
            m_scale = double(m_width) / total;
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

    void drawRow(const QStringList& cells, bool bold)
    {
        m_p.setFont(bold ? m_titles : m_body);
        const QFontMetrics& fm = bold ? *m_titleMetrics : m_bodyMetrics;
        int x = 0;
        for (int i = 0; i < m_job.columns.size(); ++i) {
            const int w = int(std::max(1, m_job.columns.at(i).width) * m_scale);
            const QRect cell(x, m_y, w, m_m.line);
            m_p.drawRect(cell);
            const bool right = m_job.columns.at(i).isNumeric() && !bold;
            // a text wider than its cell is cut with an ellipsis, never drawn over the next
            m_p.drawText(cell.adjusted(2, 0, -2, 0),
                         (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         fm.elidedText(cells.value(i), Qt::ElideRight, std::max(0, w - 4)));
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
    double m_scale = 1.0;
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
    PageWriter writer(job, device, p);
    int printed = 0;
    for (int page = 1; page <= l.pages; ++page) {
        if (progress && !progress(page, l.pages))
            break;
        if (page > 1)
            device.newPage();
        writer.drawTop(page);
        writer.drawColumnTitles();
        const int count = page == 1 ? l.firstPageRows : l.rowsPerPage;
        for (int r = printed; r < std::min<int>(int(job.rows.size()), printed + count); ++r)
            writer.drawRow(job.rows.at(r), false);
        printed += count;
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
