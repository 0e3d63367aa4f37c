/*
 * Reads and writes the database connection settings kept under the Databaselogin section of js.ini
 * in the data folder. load() fills a ConnectionSettings from that file, using a default for each
 * key that is missing or blank, and deciphers the user name and password with the same key that
 * write() enciphers them with. save() and saveServer() share write() and differ only in whether
 * the Backend key is written. All three writers go through IniFile::update with mode 0600.
 */
#include "db/ConnectionConfig.h"

#include "base/DataFolder.h"
#include "base/IniFile.h"
#include "base/PasswordCipher.h"

#include <QSettings>

namespace {
const QString Section = QStringLiteral("Databaselogin/");

QString value(QSettings& ini, const char* key, const QString& fallback = QString())
{
    const QString v = ini.value(Section + QString::fromLatin1(key)).toString().trimmed();
    // A value made only of whitespace counts as missing, so the fallback is used.
    return v.isEmpty() ? fallback : v;
}

QString decipher(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    // A stored value that cannot be deciphered gives an empty string, not an error.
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
    // A Port that is not a number turns into 0 through toInt().
    s.port = value(ini, "Port", QStringLiteral("5432")).toInt();
    s.database = value(ini, "Catalog", QStringLiteral("js"));
    const QString user = value(ini, "User ID");
    // A missing User ID means the plain name "postgres". A stored one is always deciphered, so one
    // that fails to decipher gives an empty user.
    s.user = user.isEmpty() ? QStringLiteral("postgres") : decipher(user);
    s.password = decipher(value(ini, "Password"));
    // Any other Backend value, in any case, leaves s.backend as ConnectionSettings sets it.
    if (value(ini, "Backend").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0)
        s.backend = Backend::Postgres;
    return s;
}

namespace {
void writeBackend(QSettings& ini, Backend b)
{
    ini.setValue(Section + QStringLiteral("Backend"),
                 b == Backend::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
}

bool write(const ConnectionSettings& s, bool withBackend, QString* error)
{
    // The file holds the server password: readable by its owner only.
    const QString password = s.password.trimmed();
    return IniFile::update(
        DataFolder::filePath(QStringLiteral("js.ini")),
        [&](QSettings& ini) {
            ini.setValue(Section + QStringLiteral("ServerName/ip"), s.host.trimmed());
            ini.setValue(Section + QStringLiteral("Port"), s.port);
            ini.setValue(Section + QStringLiteral("User ID"),
                         EncryptWithKey(s.user.trimmed(), ConnectionConfig::secretKey()));
            // without a password the server's own password file (PGPASSFILE, ~/.pgpass) is
            // used
            if (password.isEmpty())
                ini.remove(Section + QStringLiteral("Password"));
            else
                ini.setValue(Section + QStringLiteral("Password"),
                             EncryptWithKey(password, ConnectionConfig::secretKey()));
            ini.setValue(Section + QStringLiteral("Catalog"), s.database.trimmed());
            // saveServer() passes false, so the backend already stored stays as it is.
            if (withBackend)
                writeBackend(ini, s.backend);
        },
        error, 0600);
}
} // namespace

bool ConnectionConfig::save(const ConnectionSettings& s, QString* error)
{
    return write(s, true, error);
}

bool ConnectionConfig::saveServer(const ConnectionSettings& s, QString* error)
{
    return write(s, false, error);
}

bool ConnectionConfig::setBackend(Backend backend, QString* error)
{
    // Only the Backend key is rewritten, and every other key keeps its stored value.
    return IniFile::update(
        DataFolder::filePath(QStringLiteral("js.ini")),
        [&](QSettings& ini) { writeBackend(ini, backend); }, error, 0600);
}
