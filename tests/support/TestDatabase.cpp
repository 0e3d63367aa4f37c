/*
 * Opens a fresh per-test database for the application's single connection, and adds helpers that
 * read the operation log, make it refuse lines and read a list's footer. startOn() points the data
 * folder at a new temporary directory. It then creates either an empty js.db there or a uniquely
 * named server database, using a short-lived admin connection, before Database::open. The
 * destructor closes the application connection first, so the server database can then be dropped.
 */
#include "support/TestDatabase.h"

#include "base/DataFolder.h"
#include "base/Money.h"
#include "setup/DatabaseSetup.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace {
// Numbers the databases made within one process, so two TestDatabase objects never ask for the
// same name.
std::atomic<int> g_counter{0};

ConnectionSettings pgServer(const QString& database)
{
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.host = qEnvironmentVariable("QUENLO_TEST_PG_SOCKET");
    // An unset port reads as 0.
    s.port = qEnvironmentVariableIntValue("QUENLO_TEST_PG_PORT");
    s.user = qEnvironmentVariable("QUENLO_TEST_PG_USER");
    s.database = database;
    return s;
}

// Runs one statement on a separate admin connection to the server's postgres database.
bool adminExec(const QString& sql, QString* error)
{
    const QString name = QStringLiteral("quenlo-test-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const auto s = pgServer(QStringLiteral("postgres"));
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(s.database);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

Backend TestDatabase::requestedBackend()
{
    // Any other value, unset included, gives SQLite.
    return qEnvironmentVariable("QUENLO_TEST_BACKEND") == QLatin1String("postgres")
               ? Backend::Postgres
               : Backend::Sqlite;
}

bool TestDatabase::start(QString* reason)
{
    return startOn(requestedBackend(), reason);
}

bool TestDatabase::startOn(Backend backend, QString* reason)
{
    m_backend = backend;
    m_dir = std::make_unique<QTemporaryDir>();
    // The data folder is switched before the database opens, so files the code writes beside it
    // land in this test's directory.
    DataFolder::setCurrent(m_dir->path());
    if (m_backend == Backend::Sqlite) {
        m_settings.backend = Backend::Sqlite;
        m_settings.sqliteFile = m_dir->filePath(QStringLiteral("js.db"));
        // Creates (or truncates to) an empty file, so the SQLite connection opens an existing,
        // empty database.
        QFile f(m_settings.sqliteFile);
        if (!f.open(QIODevice::WriteOnly)) {
            *reason = f.errorString();
            return false;
        }
        f.close();
    } else {
        if (qEnvironmentVariable("QUENLO_TEST_PG_SOCKET").isEmpty()) {
            *reason = QStringLiteral("no PostgreSQL test server (QUENLO_TEST_PG_SOCKET unset)");
            // The prefix makes the reason no longer start with "no PostgreSQL test server", so the
            // QUENLO_* macros fail the test instead of skipping it.
            if (qEnvironmentVariableIsSet("QUENLO_TEST_REQUIRE_PG"))
                reason->prepend(QStringLiteral("required: "));
            return false;
        }
        // Lowercased and without hyphens, so it stays an unquoted identifier; for application
        // "tst-userscreens", pid 4321 and the first call it is quenlo_t_tstuserscreens_4321_1.
        m_pgDatabase =
            QStringLiteral("quenlo_t_%1_%2_%3")
                .arg(QCoreApplication::applicationName().toLower().remove(QLatin1Char('-')))
                .arg(QCoreApplication::applicationPid())
                .arg(++g_counter);
        QString err;
        // A database left by an earlier process with the same pid would make the create fail, so
        // it is dropped first and any error ignored.
        adminExec(QStringLiteral("drop database if exists ") + m_pgDatabase, nullptr);
        if (!adminExec(QStringLiteral("create database ") + m_pgDatabase, &err)) {
            *reason = QStringLiteral("cannot create test database: ") + err;
            // Cleared so the destructor does not drop a database this object never created.
            m_pgDatabase.clear();
            return false;
        }
        m_settings = pgServer(m_pgDatabase);
    }
    QString err;
    if (!Database::open(m_settings, &err)) {
        *reason = err;
        return false;
    }
    return true;
}

bool TestDatabase::startInstalled(QString* reason, const QString& adminPassword)
{
    if (!start(reason))
        return false;
    try {
        // populate() reports failure by throwing DatabaseError, turned here into the
        // false-with-reason result.
        DatabaseSetup::populate({QStringLiteral("测试单位"), 2026, adminPassword});
    } catch (const DatabaseError& e) {
        *reason = e.text();
        return false;
    }
    return true;
}

TestDatabase::~TestDatabase()
{
    Database::close();
    // Only a server database this object created is dropped; the SQLite file goes with the
    // temporary directory.
    if (!m_pgDatabase.isEmpty())
        adminExec(QStringLiteral("drop database if exists ") + m_pgDatabase, nullptr);
}

QStringList OperationLogLines()
{
    QStringList lines;
    // bh order, the order the lines were inserted.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select cz from czrz order by bh"));
    while (q.next())
        lines << q.value(0).toString();
    return lines;
}

void RefuseOperationLogLines()
{
    // SQLite's trigger aborts inline with raise(abort); PostgreSQL needs a trigger function, so it
    // takes two statements.
    if (Database::backend() == Backend::Sqlite) {
        RunScratchSql(QStringLiteral("create trigger czrz_refused before insert on czrz "
                                     "begin select raise(abort, 'log line refused'); end"));
        return;
    }
    RunScratchSql(QStringLiteral("create function czrz_refused() returns trigger language plpgsql "
                                 "as $$ begin raise exception 'log line refused'; end $$"));
    RunScratchSql(QStringLiteral("create trigger czrz_refused before insert on czrz for each row "
                                 "execute function czrz_refused()"));
}

QStringList ListFooterFigures(const QString& sql, const QVariantList& values,
                              const QList<GridColumn>& columns, const QString& key,
                              const ListTotals& totals)
{
    SqlListModel model;
    model.setQuery(sql, values, columns, key, totals);
    // The first entry is the row count; each Sum column then adds one entry, so three rows with
    // one summed column give {"3", sum text}, or {"3", "null"} when the sum is null.
    QStringList out{QString::number(model.totalRows())};
    for (int i = 0; i < model.columns().size(); ++i)
        if (model.columns().at(i).footer == GridColumn::Footer::Sum)
            out << (model.footerSum(i).isNull() ? QStringLiteral("null")
                                                : Money::fromStored(model.footerSum(i)).toText());
    return out;
}
