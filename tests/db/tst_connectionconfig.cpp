/*
 * Checks how ConnectionConfig reads and writes js.ini in the current data folder. Each case makes
 * an empty temporary directory and passes it to DataFolder::setCurrent before any load or save, so
 * the default SQLite file and the ini file both land there. A case saves, then reads the raw bytes
 * of js.ini to check what is on disk, then loads again to check that the settings come back. Two
 * paths write settings: save stores everything, while saveServer and setBackend each change only
 * their own part.
 */
#include "base/DataFolder.h"
#include "db/ConnectionConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConnectionConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultIsTheDataFolderFile();
    void serverSettingsRoundTripWithSecretsEnciphered();
    void ownerOnlyAndNoEmptyPassword();
    void serverSettingsAndBackendChangeApart();
};

void TestConnectionConfig::defaultIsTheDataFolderFile()
{
    // With no js.ini in the empty folder, load falls back to SQLite, with js.db inside the data
    // folder and the database name js.
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    const ConnectionSettings s = ConnectionConfig::load();
    QCOMPARE(s.backend, Backend::Sqlite);
    QCOMPARE(s.sqliteFile, dir.filePath(QStringLiteral("js.db")));
    QCOMPARE(s.database, QStringLiteral("js"));
}

void TestConnectionConfig::serverSettingsRoundTripWithSecretsEnciphered()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    // The host is saved with spaces on both sides and loaded without them, so they are trimmed
    // somewhere between save and load.
    s.host = QStringLiteral(" db.example ");
    s.port = 5433;
    s.database = QStringLiteral("office");
    s.user = QStringLiteral("clerk");
    // The quote and the equals sign check that a value with ini-significant characters comes back
    // whole.
    s.password = QStringLiteral("p'ss=word");
    QVERIFY(ConnectionConfig::save(s));

    QFile f(dir.filePath(QStringLiteral("js.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    QVERIFY(ini.contains("[Databaselogin]"));
    // Neither the user nor the password appears as plain text in the file, yet load returns both,
    // so whatever save writes can be turned back.
    QVERIFY(!ini.contains("clerk"));
    QVERIFY(!ini.contains("p'ss"));

    const ConnectionSettings back = ConnectionConfig::load();
    QCOMPARE(back.backend, Backend::Postgres);
    QCOMPARE(back.host, QStringLiteral("db.example"));
    QCOMPARE(back.port, 5433);
    QCOMPARE(back.database, QStringLiteral("office"));
    QCOMPARE(back.user, QStringLiteral("clerk"));
    QCOMPARE(back.password, QStringLiteral("p'ss=word"));
}

// js.ini holds the enciphered password: only its owner may read it, also when an older file
// was readable by all. Without a password none is stored (the server's password file is used).
void TestConnectionConfig::ownerOnlyAndNoEmptyPassword()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    const QString path = dir.filePath(QStringLiteral("js.ini"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Other]\nkept=1\n[Databaselogin]\nPassword=abc\n");
        old.close();
        // The old file is made readable by others, so the check below shows that save narrows the
        // permissions of an existing file, not only of a new one.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther));
    }
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.host = QStringLiteral("server");
    s.user = QStringLiteral("clerk");
    QString error;
    // No password is set, so the Password line from the old file must be gone afterwards, while
    // the key in the other section stays.
    QVERIFY2(ConnectionConfig::save(s, &error), qPrintable(error));
    QCOMPARE(QFile::permissions(path),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray ini = f.readAll();
    QVERIFY2(!ini.contains("Password"), ini.constData());
    QVERIFY(ini.contains("kept=1"));
    const ConnectionSettings back = ConnectionConfig::load();
    QCOMPARE(back.host, QStringLiteral("server"));
    QCOMPARE(back.user, QStringLiteral("clerk"));
    QVERIFY(back.password.isEmpty());
    // Hidden files are listed too: save leaves nothing beside js.ini, no temporary or backup file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("js.ini")});
}

// The settings dialog saves the server without switching to it; switching keeps the server.
void TestConnectionConfig::serverSettingsAndBackendChangeApart()
{
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.host = QStringLiteral("office-server");
    s.port = 5433;
    s.user = QStringLiteral("clerk");
    s.password = QStringLiteral("pw");
    s.database = QStringLiteral("office");
    // saveServer writes the server fields but keeps the stored backend, which is still the SQLite
    // default here.
    QVERIFY(ConnectionConfig::saveServer(s));
    QCOMPARE(ConnectionConfig::load().backend, Backend::Sqlite);
    // setBackend changes only the backend; the server fields saved before load unchanged.
    QVERIFY(ConnectionConfig::setBackend(Backend::Postgres));
    ConnectionSettings back = ConnectionConfig::load();
    QCOMPARE(back.backend, Backend::Postgres);
    QCOMPARE(back.host, s.host);
    QCOMPARE(back.port, 5433);
    QCOMPARE(back.password, s.password);
    s.host = QStringLiteral("other-server");
    // Saving the server again while Postgres is selected keeps Postgres selected.
    QVERIFY(ConnectionConfig::saveServer(s));
    back = ConnectionConfig::load();
    QCOMPARE(back.backend, Backend::Postgres);
    QCOMPARE(back.host, QStringLiteral("other-server"));
    QVERIFY(ConnectionConfig::setBackend(Backend::Sqlite));
    QCOMPARE(ConnectionConfig::load().backend, Backend::Sqlite);
    // Switching back to SQLite keeps the stored server user.
    QCOMPARE(ConnectionConfig::load().user, QStringLiteral("clerk"));
}

QTEST_GUILESS_MAIN(TestConnectionConfig)
#include "tst_connectionconfig.moc"
