#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QVariant>

// The environment of a quenloctl run that signs an operator in (operator 1 by default) with
// the data folder's password, for the commands that change data.
QProcessEnvironment operatorEnvironment(const QString& password,
                                        const QString& number = QStringLiteral("1"));
// "user@host" of this process, as quenloctl's log lines name the one who ran it.
QString commandLineUser();
// Runs one statement on the data folder's js.db with the test's own connection, opened and
// closed around it: a select gives its first value, anything else whether it ran.
QVariant folderScalar(const QString& folder, const QString& sql, const QVariantList& values = {});
