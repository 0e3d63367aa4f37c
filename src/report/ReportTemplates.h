#pragma once

#include <QString>
#include <QStringList>

// The templates shipped with the program and the data folder's template folder.
namespace ReportTemplates {
// The file names of the shipped templates.
QStringList shippedNames();
// The shipped text of one template; empty for a name that is not shipped.
QByteArray shippedText(const QString& fileName);
// Copies every shipped template missing from `folder` into it (creating the folder); a file
// already there, edited or not, is left alone as long as it reads as a template. One that
// does not (empty, cut short, not a template) is replaced by the shipped text, and when it is
// not empty it is kept aside as "NAME.bad". Returns the names copied; failures go to
// `error` and the other files are still copied.
QStringList installMissing(const QString& folder, QString* error = nullptr);
// The current data folder's "reports" folder, with the missing templates installed (what
// could not be installed goes to `error`).
QString folder(QString* error = nullptr);
// A template file of that folder.
QString path(const QString& fileName, QString* error = nullptr);
} // namespace ReportTemplates
