/*
 * Turns a report template and bound data into pages of draw operations. Layout walks the bands in
 * a fixed order, keeps a vertical cursor in millimetres, and starts a new page whenever a band
 * would reach into the footer. Text objects are expanded as they are drawn: each [expression] is
 * evaluated against the current master and detail rows and then formatted. [Pages] writes a mark,
 * which run() replaces with the page count once every page exists.
 */
#include "report/ReportLayout.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "report/ReportCapitalFigures.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <optional>

namespace {
// Stands for the page count until the last page is known.
const QChar PagesMark(0xE000);
constexpr double Epsilon = 1e-6;

// An amount as Money when the value is one (or a number that can be read as one).
std::optional<Money> asMoney(const QVariant& v)
{
    // A Money value passes through. Any other non-null value is tried first as a number and then
    // as amount text, and either conversion may yield no amount.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return Money::fromText(v.toString().trimmed());
    return Money::fromDouble(d);
}

bool isDateFormat(const QString& f)
{
    // Any format containing 'y' or 'd' counts as a date format, and it is checked before the
    // numeric forms.
    return f.contains(QLatin1Char('y')) || f.contains(QLatin1Char('d'));
}

QString formatValue(const QVariant& v, const QString& format)
{
    if (v.isNull())
        return {};
    const bool money = v.metaType() == QMetaType::fromType<Money>();
    if (!format.isEmpty() && isDateFormat(format)) {
        const QString s = v.toString().trimmed();
        // The text is read first as a date-time, then its first ten characters as a date at
        // midnight; text that reads as neither is printed trimmed and unformatted.
        QDateTime dt = QDateTime::fromString(s, QLatin1String(DateText::DateTimeFormat));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s.left(10), QLatin1String(DateText::DateFormat)),
                           QTime(0, 0));
        return dt.isValid() ? dt.toString(format) : s;
    }
    if (!format.isEmpty() && format.startsWith(QLatin1Char('0'))) {
        const int dot = int(format.indexOf(QLatin1Char('.')));
        // The decimals are the characters after the dot: "0.00" has its dot at 1 and a size of 4,
        // so 4 - 1 - 1 = 2, while "0" has none.
        const int decimals = dot < 0 ? 0 : int(format.size()) - dot - 1;
        if (money && decimals == 2)
            return v.value<Money>().toText();
        bool ok = false;
        const double d = money ? v.value<Money>().toDouble() : v.toDouble(&ok);
        if (!money && !ok)
            return v.toString();
        // With two decimals, a double is printed through Money as amounts are, and falls back to
        // the general form when it cannot become Money.
        if (decimals == 2) {
            if (const auto m = Money::fromDouble(d))
                return m->toText();
            return GeneralNumberText(d);
        }
        return QString::number(d, 'f', decimals);
    }
    if (money)
        return v.value<Money>().toText();
    if (v.metaType().id() == QMetaType::Double)
        return GeneralNumberText(v.toDouble());
    return v.toString();
}

// LayoutReport builds a fresh Layout for each call, because run() appends to doc and moves the
// cursor without resetting either.
class Layout
{
public:
    Layout(const ReportTemplate& t, const ReportData& d) : t(t), data(d)
    {
        doc.page = t.page;
        master = t.band(ReportBandType::Master);
        detail = t.band(ReportBandType::Detail);
        header = t.band(ReportBandType::PageHeader);
        footer = t.band(ReportBandType::PageFooter);
        detailHeader = t.band(ReportBandType::DetailHeader);
    }

    ReportDocument run()
    {
        startPage();
        // The master header is placed once; then, for each master row, come its band, the detail
        // header and the matching detail rows; after that come the summary and the last footer.
        if (const auto* b = t.band(ReportBandType::MasterHeader))
            place(*b);
        // Without a master band the loop runs once, so detail rows still print; a bound master
        // dataset with no rows prints no master or detail bands at all.
        const int masters = master ? rowsOf(master->dataset) : 1;
        for (int m = 0; m < masters; ++m) {
            masterRow = m;
            if (master)
                place(*master);
            if (!detail)
                continue;
            const QList<int> rows = detailRows(detail->dataset);
            // The detail header is placed even when the master row has no detail rows.
            if (detailHeader)
                place(*detailHeader);
            // inDetail tells place() to repeat the detail header after a page break. Resetting
            // detailRow to -1 afterwards keeps currentRow from using a stale detail row.
            inDetail = true;
            for (int r : rows) {
                detailRow = r;
                place(*detail);
            }
            inDetail = false;
            detailRow = -1;
        }
        if (const auto* b = t.band(ReportBandType::Summary))
            place(*b);
        finishPage();
        const QString count = QString::number(doc.pages.size());
        for (auto& p : doc.pages)
            for (auto& op : p.ops)
                op.text.replace(PagesMark, count);
        return doc;
    }

private:
    // Master rows to run over: the dataset's rows; one pass with empty fields when the band
    // names no dataset or one that is not bound.
    int rowsOf(const QString& name)
    {
        if (name.isEmpty())
            return 1;
        const ReportDataset* ds = data.dataset(name);
        if (!ds) {
            unknown(name);
            return 1;
        }
        return ds->rowCount();
    }

    // The rows of a dataset that belong to the current master row.
    QList<int> detailRows(const QString& name)
    {
        QList<int> rows;
        const ReportDataset* ds = data.dataset(name);
        if (!ds) {
            if (!name.isEmpty())
                unknown(name);
            return rows;
        }
        // Without a link, or when the link's master dataset is not bound, every row belongs to the
        // current master row.
        const ReportData::Link* link = data.linkOf(name);
        const ReportDataset* m = link ? data.dataset(link->master) : nullptr;
        if (!link || !m) {
            for (int i = 0; i < ds->rowCount(); ++i)
                rows << i;
            return rows;
        }
        // The key comes from the master's current row when the link's master is the master band's
        // dataset, and from its first row otherwise; keys compare as text, so 5 and "5" match.
        const QString key =
            m->value(masterRowOf(link->master), m->columnIndex(link->masterKey)).toString();
        const int col = ds->columnIndex(link->detailKey);
        for (int i = 0; i < ds->rowCount(); ++i)
            if (ds->value(i, col).toString() == key)
                rows << i;
        return rows;
    }

    int masterRowOf(const QString& name) const
    {
        return master && master->dataset.compare(name, Qt::CaseInsensitive) == 0 ? masterRow : 0;
    }

    // The row a field of the dataset reads: the current detail or master row, else the first
    // row that belongs to the current master row.
    int currentRow(const QString& name)
    {
        if (detail && detailRow >= 0 && detail->dataset.compare(name, Qt::CaseInsensitive) == 0)
            return detailRow;
        if (master && master->dataset.compare(name, Qt::CaseInsensitive) == 0)
            return masterRow;
        if (data.linkOf(name)) {
            const QList<int> rows = detailRows(name);
            // A linked dataset that belongs to neither band reads the first of its rows for the
            // current master row, or -1 (an empty value) when there is none; any other dataset
            // reads row 0.
            return rows.isEmpty() ? -1 : rows.first();
        }
        return 0;
    }

    void unknown(const QString& name)
    {
        if (!doc.unknownNames.contains(name))
            doc.unknownNames << name;
    }

    // A dataset and column named "ds.column" or ds."column"; nothing when it is unknown.
    std::optional<std::pair<const ReportDataset*, int>> field(const QString& ref)
    {
        // The name ends at the first dot. Without a dot, the whole reference is taken as the name
        // and the column is empty.
        const int dot = int(ref.indexOf(QLatin1Char('.')));
        const QString name = ref.left(dot).trimmed();
        QString column = dot < 0 ? QString() : ref.mid(dot + 1).trimmed();
        // Quotes are stripped only when they enclose the whole column, so ds."amount" reads the
        // column amount.
        if (column.size() >= 2 && column.startsWith(QLatin1Char('"')) &&
            column.endsWith(QLatin1Char('"')))
            column = column.mid(1, column.size() - 2);
        const ReportDataset* ds = data.dataset(name);
        if (!ds) {
            unknown(dot < 0 ? ref.trimmed() : name);
            return std::nullopt;
        }
        const int col = ds->columnIndex(column);
        if (col < 0) {
            unknown(name + QLatin1Char('.') + column);
            return std::nullopt;
        }
        return std::pair{ds, col};
    }

    // `depth` counts the functions around the expression; a template built in the designer
    // is not checked as a loaded one is, so the limit holds here too.
    QVariant evaluate(const QString& expr, int depth = 0)
    {
        if (depth > ReportTemplate::MaxExpressionDepth ||
            expr.size() > ReportTemplate::MaxExpressionLength)
            return {};
        const QString e = expr.trimmed();
        // Page is the number of pages begun so far, which equals the current page because
        // startPage appends a page before anything is drawn on it.
        if (e.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
            return QString::number(doc.pages.size());
        if (e.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0)
            return QString(PagesMark);
        if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return Clock::todayText();
        const int open = int(e.indexOf(QLatin1Char('(')));
        // A call needs a name before the first '(' and a ')' at the end, and the argument is
        // everything between them: "Capital(Sum(d.amt))" has open at 7 and the argument
        // "Sum(d.amt)".
        if (open > 0 && e.endsWith(QLatin1Char(')'))) {
            const QString fn = e.left(open).trimmed();
            const QString arg = e.mid(open + 1, e.size() - open - 2);
            if (fn.compare(QLatin1String("Capital"), Qt::CaseInsensitive) == 0) {
                // Capital evaluates its argument as a full expression one level deeper, while Sum
                // takes its argument only as a field reference.
                const auto m = asMoney(evaluate(arg, depth + 1));
                return m ? ChineseCapitalAmount(*m) : QString();
            }
            if (fn.compare(QLatin1String("Sum"), Qt::CaseInsensitive) == 0)
                return sum(arg);
            unknown(fn);
            return {};
        }
        const auto f = field(e);
        if (!f)
            return {};
        const QString name = e.left(e.indexOf(QLatin1Char('.'))).trimmed();
        return f->first->value(currentRow(name), f->second);
    }

    QVariant sum(const QString& ref)
    {
        const auto f = field(ref);
        if (!f)
            return {};
        const QString name = ref.left(ref.indexOf(QLatin1Char('.'))).trimmed();
        Money total;
        // The sum runs over the detail rows of the current master row, or over all rows when the
        // dataset is not linked; values that read as no amount are skipped, and the result is
        // always Money.
        for (int r : detailRows(name))
            if (const auto m = asMoney(f->first->value(r, f->second)))
                total += *m;
        return QVariant::fromValue(total);
    }

    QString expand(const ReportObject& o)
    {
        const QString& s = o.text;
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c != QLatin1Char('[')) {
                out += c;
                continue;
            }
            // "[[" writes one "[" and skips both characters; a "]" outside an expression is copied
            // as it is.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('[')) {
                out += c;
                ++i;
                continue;
            }
            // the matching bracket, allowing brackets nested in the expression
            int depth = 0, j = i;
            for (; j < s.size(); ++j) {
                if (s.at(j) == QLatin1Char('['))
                    ++depth;
                else if (s.at(j) == QLatin1Char(']') && --depth == 0)
                    break;
            }
            // An unclosed "[" leaves the rest of the text unexpanded, bracket included.
            if (j >= s.size()) {
                out += s.mid(i);
                break;
            }
            // Every expression in the text is formatted with the object's single format.
            out += formatValue(evaluate(s.mid(i + 1, j - i - 1)), o.format);
            i = j;
        }
        return out;
    }

    double bottomLimit() const
    {
        // The footer's height is kept free at the foot of every page, because finishPage draws the
        // footer there.
        return t.page.height - t.page.bottom - (footer ? footer->height : 0);
    }

    void startPage()
    {
        // The page is appended before the header is drawn, because draw() writes to the last page.
        doc.pages.append(ReportPage{});
        y = t.page.top;
        if (header)
            draw(*header);
        // contentStart is the first y below the header. place() breaks a page only once the cursor
        // has moved past it, which is how a band too tall for any page still gets placed.
        contentStart = y;
    }

    void finishPage()
    {
        if (!footer)
            return;
        // The footer is pinned to the bottom margin rather than drawn at the cursor.
        y = t.page.height - t.page.bottom - footer->height;
        draw(*footer);
    }

    // Places a band at the current position, first moving to a new page when it does not fit
    // (a band taller than an empty page is placed all the same).
    void place(const ReportBand& b)
    {
        // Epsilon absorbs rounding in summed band heights. For example, a 297 mm page with a 10 mm
        // bottom margin and a 10 mm footer has a limit of 277, so a 6 mm band at y 272 ends at 278
        // and breaks the page, unless y is still at contentStart.
        if (y + b.height > bottomLimit() + Epsilon && y > contentStart + Epsilon) {
            finishPage();
            startPage();
            // After a break inside the detail loop the detail header repeats, unless the band
            // being placed is that header.
            if (inDetail && detailHeader && &b != detailHeader)
                draw(*detailHeader);
        }
        draw(b);
    }

    void draw(const ReportBand& b)
    {
        auto& ops = doc.pages.last().ops;
        for (const auto& o : b.objects) {
            // Objects are offset by the left margin and the cursor; only text objects are
            // expanded, so [Page] gets the page they land on.
            ops << DrawOpOf(o, QPointF(t.page.left + o.rect.x(), y + o.rect.y()),
                            o.kind == ReportObjectKind::Text ? expand(o) : QString());
        }
        // The cursor moves by the band's height, whatever the extent of its objects.
        y += b.height;
    }

    const ReportTemplate& t;
    const ReportData& data;
    ReportDocument doc;
    const ReportBand* master = nullptr;
    const ReportBand* detail = nullptr;
    const ReportBand* header = nullptr;
    const ReportBand* footer = nullptr;
    const ReportBand* detailHeader = nullptr;
    // The vertical cursor, in millimetres from the top of the page.
    double y = 0;
    double contentStart = 0;
    int masterRow = 0;
    int detailRow = -1;
    bool inDetail = false;
};

QString mm(double v)
{
    return QString::number(v, 'f', 1);
}
} // namespace

ReportDrawOp DrawOpOf(const ReportObject& o, const QPointF& at, const QString& text)
{
    ReportDrawOp op;
    op.kind = o.kind;
    op.name = o.name;
    // The object's size is kept and only its position moves to `at`; no picture is set here.
    op.rect = QRectF(at, o.rect.size());
    op.font = o.font;
    op.align = o.align;
    op.frame = o.frame;
    op.lineWidth = o.lineWidth;
    if (o.kind == ReportObjectKind::Text)
        op.text = text;
    return op;
}

ReportDocument LayoutReport(const ReportTemplate& report, const ReportData& data)
{
    return Layout(report, data).run();
}

QString ReportDocument::toText() const
{
    QString out;
    for (int i = 0; i < pages.size(); ++i) {
        // Each page line shows the size from the page setup; each op's text is printed between
        // bars, with its name, if any, after them.
        out += QStringLiteral("page %1 of %2 (%3 x %4 mm)\n")
                   .arg(i + 1)
                   .arg(pages.size())
                   .arg(mm(page.width), mm(page.height));
        for (const auto& op : pages.at(i).ops) {
            const QString at = mm(op.rect.x()) + QLatin1Char(',') + mm(op.rect.y());
            const QString size = mm(op.rect.width()) + QLatin1Char('x') + mm(op.rect.height());
            switch (op.kind) {
            case ReportObjectKind::Line:
                out += QStringLiteral("  line %1 %2\n").arg(at, size);
                break;
            case ReportObjectKind::Rect:
                out += QStringLiteral("  rect %1 %2\n").arg(at, size);
                break;
            case ReportObjectKind::Text: {
                QString style = QString::number(op.font.size);
                if (op.font.bold)
                    style += QStringLiteral(" bold");
                if (op.align == ReportHAlign::Center)
                    style += QStringLiteral(" center");
                else if (op.align == ReportHAlign::Right)
                    style += QStringLiteral(" right");
                if (op.frame)
                    style += QStringLiteral(" frame");
                out += QStringLiteral("  text %1 %2 %3 |%4|%5\n")
                           .arg(at, size, style, op.text,
                                op.name.isEmpty() ? QString() : QStringLiteral(" ") + op.name);
                break;
            }
            }
        }
    }
    if (!unknownNames.isEmpty())
        out += QStringLiteral("unknown: %1\n").arg(unknownNames.join(QStringLiteral(", ")));
    return out;
}

QStringList ReportDocument::texts() const
{
    QStringList t;
    for (const auto& p : pages)
        for (const auto& op : p.ops)
            if (op.kind == ReportObjectKind::Text)
                t << op.text;
    return t;
}
