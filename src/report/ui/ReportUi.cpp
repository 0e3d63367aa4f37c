/*
 * Opens each report dialog modally on the stack: preview first lays the report out through
 * prepare, and design edits the report itself.
 */
#include "report/ui/ReportUi.h"

#include "report/Report.h"
#include "report/ui/ReportDesigner.h"
#include "report/ui/ReportPreview.h"

void ReportUi::preview(Report& report, QWidget* parent)
{
    ReportPreview dialog(report.prepare(), parent);
    dialog.exec();
}

void ReportUi::design(Report& report, QWidget* parent)
{
    ReportDesigner dialog(report, parent);
    dialog.exec();
}
