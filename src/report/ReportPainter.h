#pragma once

#include "report/ReportLayout.h"

#include <QString>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;

// The one painter of laid-out reports, for the preview, the printer and PDF files.
namespace ReportPainter {
// Draws one page so that the whole page fills `target` (device coordinates of the painter).
void paintPage(QPainter& painter, const ReportDocument& doc, int pageIndex, const QRectF& target);
// Draws one operation with `pixelsPerMm` painter units to the millimetre (the designer's
// canvas); the same drawing as on a page.
void paintOp(QPainter& painter, const ReportDrawOp& op, double pixelsPerMm);
// Draws every page on a paged device (a printer or a PDF writer), one device page each, with
// the report's page size and no margins of the device's own.
bool paintAll(QPagedPaintDevice& device, const ReportDocument& doc);
// Writes the report as a PDF file with its fonts embedded; false with a reason on failure. A
// target OutputTarget refuses (the program's own files, a link, a special file, an existing
// file that is no PDF) is left as it is.
bool writePdf(const ReportDocument& doc, const QString& path, QString* error);
// Space between a text and the sides of its box, in mm: the painter keeps it on the left and on
// the right of every text.
constexpr double TextPadding = 0.5;
// Measures as the painter draws, in millimetres: the width of a one-line text, the height of
// a line, and the lines a text breaks into in a box `width` mm wide (the padding taken off):
// at spaces where it can, anywhere inside a word longer than the line, and at its own line
// breaks. Joined with "\n" the lines are drawn in that box as they were measured.
double textWidth(const ReportFont& font, const QString& text);
double lineHeight(const ReportFont& font);
QStringList wrapLines(const ReportFont& font, const QString& text, double width);
// Makes sure the report font is available (loads it from its file when the font database
// does not list it).
void ensureFonts();
} // namespace ReportPainter
