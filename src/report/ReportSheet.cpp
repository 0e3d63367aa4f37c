/*
 * Turns a laid-out document into a grid of strings and writes it as a spreadsheet. `table` gathers
 * the left edges of all non-empty texts on every page into one set of column starts shared by all
 * pages. It then gathers each page's tops into row starts and places every text in the cell of the
 * row and column start it falls under. `write` checks the target, builds that grid and feeds it
 * row by row to the sheet writer.
 */
#include "report/ReportSheet.h"

#include "db/OutputTarget.h"
#include "sheets/SheetWriter.h"

#include <algorithm>

namespace {
constexpr double Level = 1.0; // mm: tops and left sides this close line up

// Sorted values grouped where they lie within Level of the previous one; the first of each.
QList<double> lines(QList<double> values)
{
    std::sort(values.begin(), values.end());
    QList<double> out;
    // Each value is compared with the last kept start, not with the value before it, so a slow
    // drift still splits: 10.0, 10.6, 11.4 and 30 give the starts 10.0, 11.4 and 30.
    for (double v : values)
        if (out.isEmpty() || v - out.last() > Level)
            out << v;
    return out;
}

qsizetype lineOf(const QList<double>& starts, double v)
{
    // Finds the last start at or below v + 0.5: with starts 10.0, 11.4 and 30, v = 10.6 gives
    // index 0. A value before the first start is clamped to 0.
    const auto at = std::upper_bound(starts.begin(), starts.end(), v + Level / 2);
    return std::max<qsizetype>(0, (at - starts.begin()) - 1);
}

// A text without the line breaks the layout put into it.
QString plain(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('\n'));
    return t;
}
} // namespace

QList<QStringList> ReportSheet::table(const ReportDocument& doc)
{
    QList<double> lefts;
    for (const ReportPage& page : doc.pages)
        for (const ReportDrawOp& op : page.ops)
            if (op.kind == ReportObjectKind::Text && !op.text.isEmpty())
                lefts << op.rect.left();
    const QList<double> columns = lines(lefts);
    QList<QStringList> out;
    for (const ReportPage& page : doc.pages) {
        QList<double> tops;
        for (const ReportDrawOp& op : page.ops)
            if (op.kind == ReportObjectKind::Text && !op.text.isEmpty())
                tops << op.rect.top();
        const QList<double> rows = lines(tops);
        if (rows.isEmpty())
            continue;
        // One empty row goes between pages; a page with no text is skipped and adds no separator.
        if (!out.isEmpty())
            out << QStringList();
        QList<QStringList> block(rows.size(), QStringList(columns.size(), QString()));
        for (const ReportDrawOp& op : page.ops) {
            if (op.kind != ReportObjectKind::Text || op.text.isEmpty())
                continue;
            QString& cell = block[lineOf(rows, op.rect.top())][lineOf(columns, op.rect.left())];
            cell += (cell.isEmpty() ? QString() : QStringLiteral(" ")) + plain(op.text);
        }
        out << block;
    }
    return out;
}

bool ReportSheet::write(const ReportDocument& doc, const QString& path, QString* error)
{
    if (const QString why = OutputTarget::problem(path); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    const QList<QStringList> rows = table(doc);
    // Grid rows other than the empty separators all have one cell per column, so width comes out
    // as the column count.
    qsizetype width = 0;
    for (const QStringList& r : rows)
        width = std::max(width, r.size());
    const QList<SheetColumn> columns(width, SheetColumn());
    qsizetype next = 0;
    return SheetWriter::write(
        path, columns,
        [&](QVariantList& row) {
            if (next >= rows.size())
                return false;
            row.clear();
            for (const QString& cell : rows.at(next++))
                row << (cell.isEmpty() ? QVariant() : QVariant(cell));
            return true;
        },
        error);
}
