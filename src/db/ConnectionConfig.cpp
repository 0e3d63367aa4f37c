#include "db/ConnectionConfig.h"

#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "base/PasswordCipher.h"

#include <QFile>
#include <QMap>
#include <QSettings>

namespace {
const QString Section = QStringLiteral("Databaselogin/");

QString value(QSettings& ini, const char* key, const QString& fallback = QString())
{
    const QString v = ini.value(Section + QString::fromLatin1(key)).toString().trimmed();
    return v.isEmpty() ? fallback : v;
}

QString decipher(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    return DecryptWithKey(stored, ConnectionConfig::secretKey()).value_or(QString());
}
} // namespace

QString ConnectionConfig::secretKey()
{
    return QStringLiteral("kol_5863");
}

ConnectionSettings ConnectionConfig::load()
{
    ConnectionSettings s;
    s.sqliteFile = DataFolder::databaseFile();
    QSettings ini(DataFolder::filePath(QStringLiteral("js.ini")), QSettings::IniFormat);
    s.host = value(ini, "ServerName/ip", QStringLiteral("localhost"));
    s.port = value(ini, "Port", QStringLiteral("5432")).toInt();
    s.database = value(ini, "Catalog", QStringLiteral("js"));
    const QString user = value(ini, "User ID");
    s.user = user.isEmpty() ? QStringLiteral("postgres") : decipher(user);
    s.password = decipher(value(ini, "Password"));
    if (value(ini, "Backend").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0)
        s.backend = Backend::Postgres;
    return s;
}

bool ConnectionConfig::save(const ConnectionSettings& s, QString* error)
{
    // The file holds the server password, so it is written whole and readable by its owner
    // only: the settings go to a private temporary copy of js.ini, are read back, and the copy
    // replaces js.ini.
    const QString path = DataFolder::filePath(QStringLiteral("js.ini"));
    AtomicFile file(path);
    file.setMode(0600);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!file.open())
        return fail(file.errorString());
    QFile old(path);
    if (old.exists() && (!old.open(QIODevice::ReadOnly) || !file.write(old.readAll())))
        return fail(file.errorString().isEmpty() ? old.errorString() : file.errorString());
    QMap<QString, QVariant> values;
    values.insert(Section + QStringLiteral("ServerName/ip"), s.host.trimmed());
    values.insert(Section + QStringLiteral("Port"), s.port);
    values.insert(Section + QStringLiteral("User ID"),
                  EncryptWithKey(s.user.trimmed(), secretKey()));
    values.insert(Section + QStringLiteral("Catalog"), s.database.trimmed());
    values.insert(Section + QStringLiteral("Backend"), s.backend == Backend::Postgres
                                                           ? QStringLiteral("postgres")
                                                           : QStringLiteral("sqlite"));
    // without a password the server's own password file (PGPASSFILE, ~/.pgpass) is used
    const QString password = s.password.trimmed();
    {
        QSettings ini(file.temporaryPath(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        if (password.isEmpty())
            ini.remove(Section + QStringLiteral("Password"));
        else
            ini.setValue(Section + QStringLiteral("Password"),
                         EncryptWithKey(password, secretKey()));
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return fail(QStringLiteral("无法写入文件：%1").arg(path));
    }
    QSettings back(file.temporaryPath(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (back.value(it.key()).toString() != it.value().toString())
            return fail(QStringLiteral("无法写入文件：%1").arg(path));
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
