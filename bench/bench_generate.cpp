// Writes the data folder of an office after ten years: 100 000 persons in 500 units, 20 000
// items, 1 000 000 settled vouchers with 5 000 000 lines from 2017 to December 2026, the
// archive of every year-end before 2026 and the accumulators of 2026, by bulk statements that
// give the rows settling and closing the years one by one gives (quenloctl verify is clean).
//   bench_generate --out DIR [--postgres] [--database NAME] [--vouchers N] [--persons N]
// With --postgres the database is made on the server named by QUENLO_TEST_PG_SOCKET,
// QUENLO_TEST_PG_PORT and QUENLO_TEST_PG_USER (scripts/pg-test-server.sh prints them), and
// DIR gets the js.ini that points there.
#include "BenchData.h"
#include "BenchRaw.h"
#include "base/DataFolder.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"
#include "setup/DatabaseSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {
const DatabaseSetup::Options Setup{QStringLiteral("测试公司"), 2026, QStringLiteral("demo")};

int usage()
{
    std::fprintf(stderr, "usage: bench_generate --out DIR [--postgres] [--database NAME] "
                         "[--vouchers N] [--persons N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString out;
    QString database = QStringLiteral("quenlo_bench");
    bool postgres = false;
    BenchData::Scale scale;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--out") && hasValue)
            out = args.at(++i);
        else if (a == QLatin1String("--database") && hasValue)
            database = args.at(++i);
        else if (a == QLatin1String("--vouchers") && hasValue)
            scale.vouchers = args.at(++i).toInt();
        else if (a == QLatin1String("--persons") && hasValue)
            scale.persons = args.at(++i).toInt();
        else if (a == QLatin1String("--postgres"))
            postgres = true;
        else
            return usage();
    }
    if (out.isEmpty() || scale.vouchers <= 0 || scale.persons <= 0)
        return usage();
    if (QDir(out).exists(QStringLiteral("js.db")) || QDir(out).exists(QStringLiteral("js.ini"))) {
        std::fprintf(stderr, "%s already holds a data folder\n", qPrintable(out));
        return 1;
    }
    QDir().mkpath(out);
    DataFolder::setCurrent(QDir(out).absolutePath());

    QElapsedTimer all;
    all.start();
    QString why;
    if (!postgres) {
        if (!DatabaseSetup::createDataFolder(out, Setup, &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        ConnectionSettings s;
        s.sqliteFile = QDir(out).absoluteFilePath(QStringLiteral("js.db"));
        if (!Database::open(s, &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    } else {
        ConnectionSettings s;
        s.backend = Backend::Postgres;
        s.host = qEnvironmentVariable("QUENLO_TEST_PG_SOCKET");
        s.port = qEnvironmentVariableIntValue("QUENLO_TEST_PG_PORT");
        s.user = qEnvironmentVariable("QUENLO_TEST_PG_USER");
        s.database = database;
        if (s.host.isEmpty()) {
            std::fprintf(stderr, "QUENLO_TEST_PG_SOCKET is not set (scripts/pg-test-server.sh "
                                 "start DIR prints it)\n");
            return 1;
        }
        if (!recreateServerDatabase(s, database))
            return 1;
        if (!Database::open(s, &why) || !ConnectionConfig::save(s, &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        try {
            DatabaseSetup::populate(Setup);
        } catch (const DatabaseError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    }

    QElapsedTimer step;
    step.start();
    QString current;
    const auto progress = [&](const QString& what) {
        if (!current.isEmpty())
            std::printf("%-60s %7.1f s\n", qPrintable(current), step.restart() / 1000.0);
        current = what;
        std::fflush(stdout);
    };
    try {
        BenchData::fillRegister(scale, progress);
        BenchData::fillVouchers(scale, progress);
        BenchData::fillAccumulators(scale, progress);
        progress(QStringLiteral("analyze"));
        RunScratchSql(QStringLiteral("analyze"));
        progress(QString());
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    Database::close();
    std::printf("data folder %s (%s) written in %.1f s\n", qPrintable(out),
                postgres ? qPrintable(QStringLiteral("PostgreSQL database ") + database) : "js.db",
                all.elapsed() / 1000.0);
    return 0;
}
