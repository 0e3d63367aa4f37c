#pragma once

#include <QString>
#include <functional>

class QPdfWriter;

// The check of a file an operator names for an export or a print, made before anything is
// written: the program's own files (the open database and its journals, the data folder's
// settings, layouts and templates), a symbolic link, a folder, a device or a pipe, a read-only
// file and, for a PDF, an existing file that is not a PDF are refused. The writing itself goes
// through AtomicFile with Replace::RegularFile, which refuses a link or a special file that
// appears meanwhile.
namespace OutputTarget {
enum class Existing
{
    AnyFile, // an existing file of the operator's is replaced whatever it holds
    Pdf,     // only a PDF (a file beginning with "%PDF-") is replaced
};

// Why `path` may not be written, in Chinese with the path; empty when it may.
QString problem(const QString& path, Existing existing = Existing::AnyFile);

// Writes a PDF file the operator named: a target problem() refuses (Existing::Pdf) is left as
// it is; otherwise `paint` sets up the writer and paints the pages on it, and the file is
// written whole through AtomicFile (Replace::RegularFile) or not at all. False with the reason
// in `error` (Chinese, with the path).
bool writePdf(const QString& path, const std::function<bool(QPdfWriter&)>& paint,
              QString* error = nullptr);
} // namespace OutputTarget
