#pragma once

class QWidget;
class Report;

// The desktop program's print routine for templates: prepare, then the modal preview.
namespace ReportUi {
// Lays the report out and shows the preview modally.
void preview(Report& report, QWidget* parent);
// Opens the designer on the report modally.
void design(Report& report, QWidget* parent);
} // namespace ReportUi
