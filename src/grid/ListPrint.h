#pragma once

#include "grid/SqlListModel.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

// A list to print, in one of two styles:
// - footer style: a page footer on every page with the operator-and-date line on the right and
//   the page text "第&[Page]页 共&[Pages]页" (number and count substituted) in the centre;
// - title style: no page footer; the title (the operator-and-date line) is printed once above
//   the rows, and an empty list prints nothing.
// The heading goes to the centre of every page header, or (headingAsTitle) once above the
// rows.
struct ListPrintJob
{
    enum class Style
    {
        Footer,
        Title
    };
    Style style = Style::Footer;
    QString heading;
    double headingPointSize = 8.25; // 11 pixels
    bool headingAsTitle = false;
    QString title;        // printed once above the rows
    QString operatorLine; // footer style: e.g. "操作员：张三   日期：2026-01-05"
    QString pageText = QStringLiteral("第&[Page]页 共&[Pages]页");
    // Printed columns, in order; a title "上级|下级" prints on two levels.
    QList<GridColumn> columns;
    int frozenColumns = 0;   // the leading columns repeated on every page across
    QList<QStringList> rows; // display texts
    QStringList footer;      // the footer row's texts; empty for none
};

// Lays a list out as a report document, which the report painter prints, previews and saves
// as PDF. Nothing is cut and nothing fitted to the page width: every column is as wide as its
// title and its widest text, up to MaxColumnMm; a longer text wraps inside its cell and the
// row grows. Columns that do not fit the page go on in further pages across ("bands"), the
// frozen leading columns repeated on each; all the rows of one band print before the next
// band begins, so that every page reads as a table of its own. The column titles (on two levels
// where titles are grouped) head every page, the footer row follows the last row of each band.
// The page text counts every page. Margins are 2 mm, body text 9 points, no colours.
namespace ListPrint {
constexpr double MaxColumnMm = 60;
constexpr double MarginMm = 2;
constexpr double BodyPoints = 9;

// The pages of the job on a page (size and margins), or on the page it prints on by itself:
// A4 with 2 mm margins, across when its columns are wider than upright. A title-style list
// without rows has no pages.
ReportDocument layout(const ListPrintJob& job, const ReportPageSetup& page);
ReportDocument layout(const ListPrintJob& job);
QString pageText(const ListPrintJob& job, int page, int pages);
// The operator-and-date line of the footer style ("操作员：张三   日期：2026-01-05") and the
// title of the title style ("操作员：张三   打印日期：" and the date as the screen shows it).
QString footerLine(const QString& operatorName, const QDate& today);
QString titleLine(const QString& operatorName, const QString& date);
// The job's columns (the model's columns at `shown`, in that order), how many lead frozen, the
// footer row as the list shows it, and every row of the model's result in its order, added to
// a job that already holds the heading, style and texts.
ListPrintJob withRows(ListPrintJob job, const SqlListModel& model, const QList<int>& shown,
                      int frozen);
// The footer text of a column: the static text, the count or the sum; a list without any
// footer shows "共 N 条" in its first column.
QString footerText(const SqlListModel& model, int column);
// The model's columns a list shows under a stored layout section (LayoutStore::readSection of
// a settings file in the data folder), in their order, re-titled as stored; every column in
// the designed order when the section is missing.
QList<int> shownColumns(SqlListModel& model, const QString& fileName, const QString& section);
// Prints to a PDF file through the report painter (ReportPainter::writePdf, which refuses what
// OutputTarget refuses); false with the reason in `error`. `pages` gets the page count.
bool printToPdf(const ListPrintJob& job, const QString& path, int* pages = nullptr,
                QString* error = nullptr);
} // namespace ListPrint
