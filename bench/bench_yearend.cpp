// Year-end settlement and backup on a SQLite file of 100 000 persons: the settlement next to the
// same statements run bare, the backup next to a plain file copy of the database. Prints the
// times and sizes. Run: build/bin/bench_yearend [persons]
#include "BenchDatabase.h"
#include "db/Database.h"
#include "maintenance/BackupService.h"
#include "maintenance/YearEndService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The grxx columns that the bare copy at 615 writes into grxx_bak after the year 2026; the same
// list is used on both sides of the insert, so each value lands in the column of its own name.
const char* const Columns =
    "idbh, dwid, xm, xb, rylb, xl, zgsf, gmsfhm, ffyhmc, ffyhzh, lxdh, jtzz, cssj, gzsj, txsj, "
    "mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, zyylfylj, zyzffylj, zyylzflj, zyzffy, "
    "sfzf, zfyy, bzxx, mzzfje, zyzfje";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    // A second temporary folder holds the plain copy and the backup, so neither is written beside
    // the database it copies.
    QTemporaryDir target;
    if (!openBenchDatabase(dir))
        return 1;
    QElapsedTimer t;
    // One timer serves every step: each restart returns the milliseconds since the last start, so
    // each printed time covers only the step just before it.
    t.start();
    {
        // All the persons go in under one transaction, so the rows are not committed one by one.
        Transaction tx;
        QSqlQuery q(Database::connection());
        q.prepare(QStringLiteral("insert into grxx (dwid, xm, xb, rylb, gmsfhm, cssj, sfzf, mzlj, "
                                 "mzylfylj, zylj, zyylfylj) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?)"));
        for (int i = 0; i < persons; ++i) {
            // Spreads the persons over units 1 to 300.
            q.addBindValue(1 + i % 300);
            q.addBindValue(QStringLiteral("人员%1").arg(i));
            q.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
            q.addBindValue(QStringLiteral("在职"));
            q.addBindValue(QStringLiteral("330102198%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("1980-01-01"));
            q.addBindValue(QStringLiteral("否"));
            // The four accumulators grow with the person's index (for i = 3: 21, 27, 33, 39), so
            // every person but the first has amounts for the settlement to clear.
            q.addBindValue(i * 7);
            q.addBindValue(i * 9);
            q.addBindValue(i * 11);
            q.addBindValue(i * 13);
            q.exec();
        }
        RunScratchSql(
            QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (2027, 1, 1)"));
        tx.commit();
    }
    std::printf("insert %d persons: %lld ms\n", persons, t.restart());

    const QString file = dir.filePath(QStringLiteral("js.db"));
    // the file alone holds every commit only once its write-ahead log is folded into it
    RunScratchSql(QStringLiteral("pragma wal_checkpoint(truncate)"));
    // The copy is taken after the checkpoint, so it holds every commit and is compared with a
    // backup of the same data.
    QFile::copy(file, target.filePath(QStringLiteral("plain-copy.db")));
    std::printf("plain file copy of the database (%lld bytes): %lld ms\n", QFileInfo(file).size(),
                t.restart());
    const BackupService::Result backup = BackupService::backUp(target.path());
    std::printf("backup: %lld ms, %lld bytes, %s\n", t.restart(), QFileInfo(backup.file).size(),
                qPrintable(backup.outcome.message));

    {
        // the same statements bare, rolled back
        Transaction tx;
        // Nothing here is committed, so the settlement at 624 starts from the same rows as these
        // bare statements.
        RunScratchSql(QStringLiteral("insert into grxx_bak (xtnd, %1) select 2026, %1 from grxx")
                          .arg(QString::fromLatin1(Columns)));
        RunScratchSql(QStringLiteral(
            "update grxx set mzlj = 0, mzylfylj = 0, mzzffylj = 0, mzylzflj = 0, mzzffy = 0, "
            "zylj = 0, zyylfylj = 0, zyzffylj = 0, zyylzflj = 0, zyzffy = 0, mzzfje = 0, "
            "zyzfje = 0"));
        RunScratchSql(QStringLiteral("update gdxtcs set xtnd = 2027"));
    }
    std::printf("the settlement's statements bare (rolled back): %lld ms\n", t.restart());
    const ServiceOutcome done = YearEndService::run();
    std::printf("year-end settlement: %lld ms, %s\n", t.restart(), qPrintable(done.message));
    // The exit status is 0 only when both the backup and the settlement report success.
    return done.ok && backup.outcome.ok ? 0 : 1;
}
