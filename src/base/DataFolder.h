#pragma once

#include <QString>

// The folder holding js.db, Grid.ini, list.ini, js.ini and reports/.
namespace DataFolder {
// --data-dir wins, then QUENLO_DATA_DIR, then the program's folder when writable and not an
// installed copy, else $XDG_DATA_HOME/quenlo. The result is absolute and has no trailing
// separator.
QString resolve(const QString& commandLineDir = QString());
// The same for a program kept in `programDir`. A program installed under a prefix (its
// templates in ../share/quenlo) never keeps its data beside itself: /usr/bin is writable for
// root, and one user's data there would be every user's.
QString resolve(const QString& commandLineDir, const QString& programDir);
// Sets the folder the rest of the program uses, creating it when missing unless `create` is
// false (a command that only reads must not leave an empty folder behind).
void setCurrent(const QString& folder, bool create = true);
// Why the folder cannot serve a command that writes into it (it cannot be created, is not a
// folder or cannot be written); empty when it can.
QString writeProblem(const QString& folder);
QString current();
// A file inside the current data folder.
QString filePath(const QString& fileName);
QString databaseFile();
} // namespace DataFolder
