/*
 * Test helpers for driving a command-line tool as an operator: they build a child-process
 * environment with credentials, format the current user as name@host, and run one SQL statement
 * against a folder's js.db SQLite file.
 */
#include "CtlOperator.h"

#include "db/Database.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

QProcessEnvironment operatorEnvironment(const QString& password, const QString& number)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENLO_OPERATOR"), number);
    env.insert(QStringLiteral("QUENLO_PASSWORD"), password);
    return env;
}

QString commandLineUser()
{
    // With no passwd entry for the uid, the numeric id is used instead, giving e.g. "1000@host".
    const passwd* pw = getpwuid(geteuid());
    return (pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid())) +
           QLatin1Char('@') + QSysInfo::machineHostName();
}

QVariant folderScalar(const QString& folder, const QString& sql, const QVariantList& values)
{
    ConnectionSettings s;
    s.sqliteFile = folder + QStringLiteral("/js.db");
    // If opening fails, an invalid QVariant is returned.
    if (!Database::open(s))
        return {};
    // The prefix test is case-sensitive, so "SELECT ..." goes through RunScratchSql rather than
    // QueryScalar.
    const QVariant v = sql.trimmed().startsWith(QLatin1String("select"))
                           ? QueryScalar(sql, values)
                           : QVariant(RunScratchSql(sql, values));
    Database::close();
    return v;
}
