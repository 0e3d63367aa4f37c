#pragma once

#include <QSettings>
#include <QString>
#include <functional>
#include <sys/types.h>

// Changes an INI file (QSettings' IniFormat) whole or not at all: the change is made on a
// private temporary copy beside the file, read back, and the copy replaces the file through
// AtomicFile. On any failure (a full disk included) the file stays as it was.
namespace IniFile {
// False with a reason in `error` when the file could not be written. `mode` as
// AtomicFile::setMode; by default a replaced file keeps its mode.
bool update(const QString& path, const std::function<void(QSettings&)>& change,
            QString* error = nullptr, mode_t mode = mode_t(-1));
} // namespace IniFile
