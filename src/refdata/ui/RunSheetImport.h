#pragma once

#include "refdata/ImportTypes.h"

#include <functional>
#include <optional>

class QProgressBar;
class QWidget;

// Drives an import from a screen: the file choice (.xlsx, .xls, .ods, .csv), the duplicate
// questions (OK updates, Cancel stops), the progress bar and the hourglass while it runs, the
// outcome's message and, when rows were refused, the list of them. Nothing when the operator
// left the file dialog.
std::optional<ImportReport>
RunSheetImport(QWidget* screen, QProgressBar* bar,
               const std::function<ImportReport(const QString& path, const ImportOptions&)>& import,
               const std::function<ServiceOutcome(const ImportReport&)>& outcome);
