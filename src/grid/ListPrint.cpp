/*
 * Lays a print job of display texts out as a report document of draw operations. Column widths are
 * measured first, from the titles, the rows and the footer row, and are then cut into bands that
 * each fit the page width. The Writer walks the bands in turn: it starts a page with the heading,
 * the title, the footer texts and the column titles, then places every row, splitting a row that
 * is taller than a fresh page. Page texts are filled in only after every page exists, because they
 * need the page count. The functions at the end build a job from a SqlListModel: the shown columns
 * under a stored layout, the footer texts and the rows.
 */
#include "grid/ListPrint.h"

#include "base/DataFolder.h"
#include "grid/LayoutStore.h"
#include "report/ReportPainter.h"

#include <algorithm>
#include <optional>

namespace {
// The sides of an A4 page.
constexpr double A4Short = 210;
constexpr double A4Long = 297;
// The narrowest a column gets, so that a column whose cells are all empty still prints as a
// visible cell.
constexpr double LeastColumnMm = 6;
// The line width of every frame this layout draws.
constexpr double FrameLine = 0.1;
// The texts of a cell take their width, the painter's padding on both sides and a little air.
constexpr double CellAir = 2 * ReportPainter::TextPadding + 0.4;

// A report font of the given point size, regular unless bold.
ReportFont font(double points, bool bold = false)
{
    ReportFont f;
    f.size = points;
    f.bold = bold;
    return f;
}

// Measures of one layout; the line heights stay zero until the Writer fills them from the painter,
// so a default Fonts only serves to measure widths, as defaultPageAndWidths uses it.
struct Fonts
{
    ReportFont body = font(ListPrint::BodyPoints);
    ReportFont bold = font(ListPrint::BodyPoints, true);
    ReportFont heading;
    double line = 0;        // a line of body text
    double boldLine = 0;    // a line of the column titles
    double air = 0;         // above and below the lines of a cell
    double headingLine = 0; // the heading, with air
};

// The widths of the columns: each as wide as its title and its widest text (footer included),
// at most MaxColumnMm and the page's width; a group title gets the room of its columns.
QList<double> columnWidths(const ListPrintJob& job, const Fonts& f, double pageWidth)
{
    // Each column starts as wide as the lower part of its title, measured in bold as the titles
    // print.
    const qsizetype n = job.columns.size();
    QList<double> widest(n, 0.0);
    for (qsizetype i = 0; i < n; ++i)
        widest[i] = ReportPainter::textWidth(
            f.bold, GridColumn::splitTitle(job.columns.at(i).title).second);
    // A multi-line cell counts by its widest line; empty cells are skipped, and cells past the
    // job's column count are ignored.
    auto measure = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < n && i < cells.size(); ++i)
            if (!cells.at(i).isEmpty())
                for (const QString& line : cells.at(i).split(QLatin1Char('\n')))
                    widest[i] = std::max(widest[i], ReportPainter::textWidth(f.body, line));
    };
    for (const QStringList& row : job.rows)
        measure(row);
    measure(job.footer);
    // No column is ever wider than the page, even when the page is narrower than MaxColumnMm.
    const double most = std::min(ListPrint::MaxColumnMm, pageWidth);
    QList<double> widths;
    // For example, a widest text of 20 mm gives 20 + CellAir, an empty column gives LeastColumnMm,
    // and a 100 mm text gives 60 on a page at least that wide.
    for (double w : widest)
        widths << std::clamp(w + CellAir, LeastColumnMm, most);
    // the columns of a group share the room its title needs
    for (qsizetype i = 0; i < n;) {
        const QString group = GridColumn::splitTitle(job.columns.at(i).title).first;
        qsizetype end = i + 1;
        while (!group.isEmpty() && end < n &&
               GridColumn::splitTitle(job.columns.at(end).title).first == group)
            ++end;
        if (!group.isEmpty()) {
            double span = 0;
            for (qsizetype k = i; k < end; ++k)
                span += widths.at(k);
            // The missing room is shared evenly, with each share still capped at `most`. For
            // example, a group title that needs 50 mm over columns of 15 and 20 mm (span 35) adds
            // 7.5 to each, giving 22.5 and 27.5.
            const double need = std::min(ReportPainter::textWidth(f.bold, group) + CellAir,
                                         ListPrint::MaxColumnMm * double(end - i));
            if (need > span)
                for (qsizetype k = i; k < end; ++k)
                    widths[k] = std::min(most, widths.at(k) + (need - span) / double(end - i));
        }
        // Jumps past the whole run, so the next pass starts at the first column of a new group.
        i = end;
    }
    return widths;
}

// The columns of each page across: the first from the first column on, the others the frozen
// columns and as many of the rest as fit. Frozen columns that take more than half the page are
// not repeated (the rest would hardly have room).
QList<QList<int>> bands(const QList<double>& widths, int frozen, double pageWidth)
{
    const int n = int(widths.size());
    // An out-of-range frozen count means no columns or all columns are frozen.
    frozen = std::clamp(frozen, 0, n);
    double frozenWidth = 0;
    for (int i = 0; i < frozen; ++i)
        frozenWidth += widths.at(i);
    const bool repeat = frozenWidth <= pageWidth / 2;
    QList<QList<int>> out;
    int next = 0;
    while (next < n) {
        QList<int> band;
        double used = 0;
        // The first band already starts at column 0, so the frozen columns are copied in only from
        // the second band on.
        if (!out.isEmpty() && repeat)
            for (int i = 0; i < frozen; ++i) {
                band << i;
                used += widths.at(i);
            }
        const qsizetype fixed = band.size();
        // The `band.size() == fixed` test takes at least one new column into each band, so the
        // loop always advances even when a column is wider than the room left. For example, page
        // 200 with widths 60 each and 1 frozen column gives {0,1,2}, then {0,3}.
        while (next < n && (band.size() == fixed || used + widths.at(next) <= pageWidth + 1e-6)) {
            band << next;
            used += widths.at(next++);
        }
        out << band;
    }
    // A job without columns still gets one empty band, so that it prints one page.
    if (out.isEmpty())
        out << QList<int>();
    return out;
}

// One row of cells as lines of text, and the most lines of a cell.
struct Row
{
    // One list of lines per column of the band, in band order rather than by job column index.
    QList<QStringList> cells;
    int lines = 1;
};

class Writer
{
public:
    // `widths`: the columns' widths when already measured for a page as wide
    Writer(const ListPrintJob& job, const ReportPageSetup& page,
           std::optional<QList<double>> widths = std::nullopt)
        : m_job(job)
    {
        // m_right and m_bottom are the page coordinates of the printable area's right and bottom
        // edges, not the margins themselves.
        m_doc.page = page;
        m_left = page.left;
        m_right = page.width - page.right;
        m_top = page.top;
        m_bottom = page.height - page.bottom;
        m_f.heading = font(job.headingPointSize);
        m_f.line = ReportPainter::lineHeight(m_f.body);
        m_f.boldLine = ReportPainter::lineHeight(m_f.bold);
        m_f.air = m_f.line / 6;
        m_f.headingLine = ReportPainter::lineHeight(m_f.heading) * 1.5;
        // Widths passed in are used as they are; otherwise they are measured for this page's
        // printable width.
        m_widths = widths ? *widths : columnWidths(job, m_f, m_right - m_left);
        for (const auto& c : job.columns)
            m_twoLevel = m_twoLevel || !GridColumn::splitTitle(c.title).first.isEmpty();
        m_title = job.title;
        // A title-style job without a title prints its operator line as the title.
        if (job.style == ListPrintJob::Style::Title && m_title.isEmpty())
            m_title = job.operatorLine;
        // Footer style reserves one line plus air at the bottom; the footer rectangle starts at
        // the lowered m_bottom, so rows stop above it.
        if (job.style == ListPrintJob::Style::Footer)
            m_bottom -= m_f.line + m_f.air;
    }

    ReportDocument run()
    {
        // A title-style job without rows has no pages at all, whereas a footer-style job without
        // rows still prints its headed pages.
        if (m_job.rows.isEmpty() && m_job.style == ListPrintJob::Style::Title)
            return m_doc;
        // The footer row prints only under rows, once after the last row of each band.
        const bool footerRow = !m_job.footer.isEmpty() && !m_job.rows.isEmpty();
        for (const QList<int>& band : bands(m_widths, m_job.frozenColumns, m_right - m_left)) {
            m_band = band;
            startPage();
            for (const QStringList& cells : m_job.rows)
                place(row(cells));
            if (footerRow)
                place(row(m_job.footer));
        }
        // The centred placeholders named pageText get their text only now, because the page count
        // is known only after every band has been laid out; i + 1 makes the page number 1-based.
        const int count = int(m_doc.pages.size());
        for (int i = 0; i < count; ++i)
            for (auto& op : m_doc.pages[i].ops)
                if (op.name == QLatin1String("pageText"))
                    op.text = ListPrint::pageText(m_job, i + 1, count);
        return m_doc;
    }

private:
    ReportDrawOp text(const QRectF& r, const QString& t, const ReportFont& f, ReportHAlign align,
                      int frame = FrameNone)
    {
        ReportDrawOp op;
        op.rect = r;
        op.text = t;
        op.font = f;
        op.align = align;
        op.frame = frame;
        op.lineWidth = FrameLine;
        return op;
    }
    // Appends to the latest page, so startPage must have run first.
    void add(const ReportDrawOp& op) { m_doc.pages.last().ops << op; }

    void startPage()
    {
        m_doc.pages << ReportPage();
        const double width = m_right - m_left;
        m_y = m_top;
        // The heading repeats on every page unless it is printed as a title; without it, half a
        // line of air opens the page.
        if (!m_job.heading.isEmpty() && !m_job.headingAsTitle) {
            add(text(QRectF(m_left, m_y, width, m_f.headingLine), m_job.heading, m_f.heading,
                     ReportHAlign::Center));
            m_y += m_f.headingLine;
        } else {
            m_y += (m_f.line + m_f.air) / 2;
        }
        // Counts pages over the whole document, so the heading-as-title and the title print only
        // above the first band, not above every band.
        if (m_doc.pages.size() == 1) {
            if (m_job.headingAsTitle && !m_job.heading.isEmpty()) {
                add(text(QRectF(m_left, m_y, width, m_f.headingLine), m_job.heading, m_f.heading,
                         ReportHAlign::Center));
                m_y += m_f.headingLine;
            }
            if (!m_title.isEmpty()) {
                add(text(QRectF(m_left, m_y, width, m_f.line + m_f.air), m_title, m_f.body,
                         ReportHAlign::Left));
                m_y += m_f.line + m_f.air;
            }
        }
        // The empty centred text is the page-text placeholder that run fills in; the operator line
        // shares the same rectangle, aligned right.
        if (m_job.style == ListPrintJob::Style::Footer) {
            const QRectF footer(m_left, m_bottom, width, m_f.line + m_f.air);
            ReportDrawOp page = text(footer, QString(), m_f.body, ReportHAlign::Center);
            page.name = QStringLiteral("pageText");
            add(page);
            add(text(footer, m_job.operatorLine, m_f.body, ReportHAlign::Right));
        }
        columnTitles();
        // Resetting the count marks the page as fresh, which place relies on to split a row that
        // does not fit.
        m_rowsOnPage = 0;
    }

    // Lines plus air above and below; for example, 3 body lines of height h give 3h + h/3, since
    // the air is h/6.
    double height(int lines, double line) const { return lines * line + 2 * m_f.air; }

    // The lines of a title in a box of a width.
    int titleLines(const QString& t, double width) const
    {
        return int(ReportPainter::wrapLines(m_f.bold, t, width).size());
    }

    // The column titles of the band: grouped titles on two levels, the group's text spanning
    // its neighbouring columns; titles without a group fill both levels.
    void columnTitles()
    {
        struct Cell
        {
            double x = 0, width = 0;
            QString text;
            bool upper = false; // the group's text
            bool whole = false; // a title without a group, over both levels
        };
        QList<Cell> cells;
        double x = m_left;
        QString previous;
        qsizetype groupCell = -1;
        for (const int c : m_band) {
            const auto [group, own] = GridColumn::splitTitle(m_job.columns.at(c).title);
            const double w = m_widths.at(c);
            // A new group cell opens when the group text differs from the previous column's, and
            // it widens with each following column of the same run.
            if (!group.isEmpty() && (groupCell < 0 || group != previous)) {
                groupCell = cells.size();
                cells << Cell{x, 0, group, true, false};
            }
            if (!group.isEmpty())
                cells[groupCell].width += w;
            previous = group;
            // Every column gets its own lower cell, which covers both levels only when the job has
            // groups and this column has none.
            cells << Cell{x, w, own, false, m_twoLevel && group.isEmpty()};
            x += w;
        }
        int upperLines = 1, lowerLines = 1, wholeLines = 1;
        for (const Cell& cell : cells) {
            const int n = titleLines(cell.text, cell.width);
            int& slot = cell.upper ? upperLines : cell.whole ? wholeLines : lowerLines;
            slot = std::max(slot, n);
        }
        // Without groups there is no upper level, and every title is a single row of height
        // `lower`.
        double upper = m_twoLevel ? height(upperLines, m_f.boldLine) : 0;
        double lower = height(lowerLines, m_f.boldLine);
        // `lower` grows so that an ungrouped title, spanning both levels, fits its lines. For
        // example, with one upper line and three whole lines, lower is at least two bold line
        // heights.
        lower = std::max(lower, height(wholeLines, m_f.boldLine) - upper);
        for (const Cell& cell : cells) {
            const QRectF r = cell.upper   ? QRectF(cell.x, m_y, cell.width, upper)
                             : cell.whole ? QRectF(cell.x, m_y, cell.width, upper + lower)
                                          : QRectF(cell.x, m_y + upper, cell.width, lower);
            // The title is wrapped here and joined with newlines, so the painter receives the same
            // lines that were counted above.
            add(text(r, ReportPainter::wrapLines(m_f.bold, cell.text, cell.width).join('\n'),
                     m_f.bold, ReportHAlign::Center, FrameAll));
        }
        m_y += upper + lower;
    }

    Row row(const QStringList& texts) const
    {
        Row r;
        for (int c : m_band) {
            // value() yields an empty text for a missing cell, so a short row prints blank cells.
            const QString t = texts.value(c);
            const double w = m_widths.at(c);
            QStringList lines;
            // A single-line text that fits together with its padding stays whole; anything else is
            // wrapped to the column width.
            if (!t.contains(QLatin1Char('\n')) &&
                ReportPainter::textWidth(m_f.body, t) + CellAir <= w + 1e-6)
                lines << t;
            else
                lines = ReportPainter::wrapLines(m_f.body, t, w);
            r.lines = std::max(r.lines, int(lines.size()));
            r.cells << lines;
        }
        return r;
    }

    // Places a row; one taller than what is left of a fresh page goes on over the next pages.
    void place(Row r)
    {
        for (;;) {
            const double room = m_bottom - m_y;
            // The 1e-6 tolerance keeps rounding from sending a row that exactly fits onto the next
            // page.
            if (height(r.lines, m_f.line) <= room + 1e-6) {
                draw(r, r.lines);
                return;
            }
            // A row that does not fit under others moves whole to a new page, and the loop then
            // retries it there.
            if (m_rowsOnPage > 0) {
                startPage();
                continue;
            }
            const int fit = std::max(1, int((room - 2 * m_f.air) / m_f.line));
            draw(r, fit);
            // Cells with fewer lines than `fit` become empty and print blank on the following
            // pages.
            for (QStringList& lines : r.cells)
                lines = lines.mid(fit);
            r.lines -= fit;
            startPage();
        }
    }

    void draw(const Row& r, int lines)
    {
        const double h = height(lines, m_f.line);
        double x = m_left;
        for (qsizetype k = 0; k < m_band.size(); ++k) {
            const GridColumn& c = m_job.columns.at(m_band.at(k));
            const double w = m_widths.at(m_band.at(k));
            // A centred column wins over the numeric rule; other numbers align right and text
            // aligns left.
            const ReportHAlign align = c.centred       ? ReportHAlign::Center
                                       : c.isNumeric() ? ReportHAlign::Right
                                                       : ReportHAlign::Left;
            add(text(QRectF(x, m_y, w, h), r.cells.at(k).mid(0, lines).join(QLatin1Char('\n')),
                     m_f.body, align, FrameAll));
            x += w;
        }
        m_y += h;
        // Counting rows lets place tell a fresh page from one that already holds rows.
        ++m_rowsOnPage;
    }

    // A reference, so the job must outlive the Writer.
    const ListPrintJob& m_job;
    ReportDocument m_doc;
    Fonts m_f;
    QList<double> m_widths;
    // Indices into the job's columns for the band on the current page.
    QList<int> m_band;
    QString m_title;
    bool m_twoLevel = false;
    // m_y is the top of whatever is drawn next.
    double m_left = 0, m_right = 0, m_top = 0, m_bottom = 0, m_y = 0;
    int m_rowsOnPage = 0;
};
} // namespace

namespace {
// The page a job prints on by itself (A4, across when its columns are wider than upright) and
// the widths of its columns there.
std::pair<ReportPageSetup, QList<double>> defaultPageAndWidths(const ListPrintJob& job)
{
    ReportPageSetup page;
    // Starts upright on A4 with the fixed margins.
    page.left = page.top = page.right = page.bottom = ListPrint::MarginMm;
    page.width = A4Short;
    page.height = A4Long;
    // no column is wider than MaxColumnMm, less than either side of the page: the widths do
    // not depend on the page's orientation
    const QList<double> widths = columnWidths(job, Fonts(), A4Long - 2 * ListPrint::MarginMm);
    double total = 0;
    for (double w : widths)
        total += w;
    // Turns the page across when the columns together exceed the upright printable width of 206
    // mm.
    if (total > A4Short - 2 * ListPrint::MarginMm)
        std::swap(page.width, page.height);
    return {page, widths};
}
} // namespace

ReportDocument ListPrint::layout(const ListPrintJob& job, const ReportPageSetup& page)
{
    // Widths are measured for the given page's printable width.
    return Writer(job, page).run();
}

ReportDocument ListPrint::layout(const ListPrintJob& job)
{
    const auto [page, widths] = defaultPageAndWidths(job);
    // Reuses the widths already measured while choosing the page, instead of measuring them again.
    return Writer(job, page, widths).run();
}

QString ListPrint::pageText(const ListPrintJob& job, int page, int pages)
{
    // `page` is 1-based and `pages` is the document's total page count.
    QString t = job.pageText;
    t.replace(QStringLiteral("&[Pages]"), QString::number(pages));
    t.replace(QStringLiteral("&[Page]"), QString::number(page));
    return t;
}

bool ListPrint::printToPdf(const ListPrintJob& job, const QString& path, int* pages, QString* error)
{
    // The page count is reported even when nothing is written; a job with no pages returns true
    // without touching the file.
    const ReportDocument doc = layout(job);
    if (pages)
        *pages = int(doc.pages.size());
    // a list that prints nothing writes nothing
    return doc.pages.isEmpty() || ReportPainter::writePdf(doc, path, error);
}

QString ListPrint::footerLine(const QString& operatorName, const QDate& today)
{
    // The date is formatted as year-month-day.
    return QStringLiteral("操作员：") + operatorName + QStringLiteral("   日期：") +
           today.toString(QStringLiteral("yyyy-MM-dd"));
}

QString ListPrint::titleLine(const QString& operatorName, const QString& date)
{
    return QStringLiteral("操作员：") + operatorName + QStringLiteral("   打印日期：") + date;
}

ListPrintJob ListPrint::withRows(ListPrintJob job, const SqlListModel& model,
                                 const QList<int>& shown, int frozen)
{
    // Columns, rows and footer already in the job are replaced, while its other settings are kept.
    job.columns.clear();
    job.rows.clear();
    job.footer.clear();
    for (int i : shown)
        job.columns << model.columns().at(i);
    // The frozen count is limited to the number of shown columns.
    job.frozenColumns = std::clamp(frozen, 0, int(shown.size()));
    // A model without SQL yields only the columns, with no rows and no footer row.
    if (model.sql().isEmpty())
        return job;
    bool anyFooter = false;
    for (int i : shown) {
        job.footer << footerText(model, i);
        anyFooter = anyFooter || !job.footer.last().isEmpty();
    }
    // When every footer text is empty, the footer is dropped so that no blank footer row prints.
    if (!anyFooter)
        job.footer.clear();
    // Each row's cells follow `shown`; value() gives an invalid variant when the row is shorter.
    model.forEachRow([&](const QVariantList& row) {
        QStringList cells;
        for (int i : shown)
            cells << model.displayText(i, row.value(i));
        job.rows << cells;
        return true;
    });
    return job;
}

QString ListPrint::footerText(const SqlListModel& model, int column)
{
    const QList<GridColumn>& columns = model.columns();
    // When no column of the model has a footer, only column 0 gets a text, the row count, and
    // every other column is empty.
    const bool anyFooter = std::any_of(columns.begin(), columns.end(), [](const GridColumn& c) {
        return c.footer != GridColumn::Footer::None;
    });
    if (!anyFooter)
        return column == 0 ? QStringLiteral("共 %1 条").arg(model.totalRows()) : QString();
    const GridColumn& c = columns.at(column);
    switch (c.footer) {
    case GridColumn::Footer::None:
        return {};
    case GridColumn::Footer::Static:
        return c.footerText;
    case GridColumn::Footer::Count:
        return QString::number(model.totalRows());
    case GridColumn::Footer::Sum:
        // Sum leaves the switch to compute the column's sum below.
        break;
    }
    const QVariant sum = model.footerSum(column);
    // A null sum shows as 0 in the column's own display format.
    return model.displayText(column, sum.isNull() ? QVariant(0) : sum);
}

QList<int> ListPrint::shownColumns(SqlListModel& model, const QString& fileName,
                                   const QString& section)
{
    // A missing section merges with an empty stored list, which keeps the designed order.
    const auto stored = LayoutStore::readSection(DataFolder::filePath(fileName), section);
    QList<int> shown;
    for (const ColumnLayout& l : LayoutStore::merge(LayoutStore::designed(model.columns()),
                                                    stored.value_or(QList<ColumnLayout>()))) {
        const int i = model.columnOf(l.field);
        // Fields the model does not know, and hidden columns, are left out.
        if (i < 0 || !l.visible)
            continue;
        // Changes the model itself, so the stored titles also reach whatever prints from the model
        // afterwards.
        model.setColumnTitle(i, l.title);
        shown << i;
    }
    return shown;
}
