// Imports persons from an .xlsx it generates (50 000 rows by default) and measures, in the
// same run: the reader alone, a raw insert of the same rows into SQLite in one transaction,
// and the whole import (read, check, duplicate lookups, write). Peak memory is read from
// /proc per phase. Usage: build/bin/bench_import [rows] [--shared-strings] [--keep FILE.xlsx]
#include "BenchData.h"
#include "BenchDatabase.h"
#include "db/Database.h"
#include "refdata/PersonService.h"
#include "sheets/SheetReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {
// Peak resident memory since the last reset, in MiB.
double peakMiB()
{
    // Reads the peak resident memory (VmHWM) from the kernel's status file, so it only works on
    // Linux; 0 when the file cannot be read. The line reads like "VmHWM:  204800 kB": the text
    // after the colon is trimmed, its first word is taken in kB and divided by 1024, so 204800
    // gives 200 MiB.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Processor time of this process in ms: on a shared machine the wall clock also counts the
// time spent waiting for a core.
qint64 cpuMs()
{
    // std::clock counts processor ticks; scaling by 1000 / CLOCKS_PER_SEC turns them into ms, so 2
    // 500 000 ticks at 1 000 000 per second give 2500 ms.
    return qint64(double(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
}

void resetPeak()
{
    // Writing "5" to clear_refs resets the peak to the current resident size. If the file cannot
    // be opened, the next peak also counts earlier phases.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 50000;
    bool shared = false;
    QString keep;
    // Any argument that is not one of the two flags is taken as the row count, so a word that is
    // not a number gives 0 rows.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--shared-strings")
            shared = true;
        else if (QByteArray(argv[i]) == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]); // the generated sheet, for quenloctl
        else
            rows = std::atoi(argv[i]);
    }
    // The temporary folder and its sheet are removed at exit, so --keep copies the sheet out
    // first.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("persons.xlsx"));
    QElapsedTimer t;
    t.start();
    if (!BenchData::writePersonSheet(xlsx, rows, shared))
        return 1;
    if (!keep.isEmpty())
        QFile::copy(xlsx, keep);
    std::printf("generate %d persons (%s strings): %lld ms, %lld bytes\n", rows,
                shared ? "shared" : "inline", t.elapsed(), QFileInfo(xlsx).size());

    // The peak is reset and its base taken before the reader runs, so the printed figure is only
    // the growth while reading.
    resetPeak();
    const double base = peakMiB();
    t.restart();
    qint64 cpu = cpuMs();
    QString error;
    int read = 0;
    {
        auto reader = SheetReader::open(xlsx, &error);
        SheetRow row;
        while (reader && reader->next(row))
            ++read;
        // next() also returns false on failure, so error() tells the end of the sheet from a
        // broken read.
        if (!reader || !reader->error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(reader ? reader->error() : error));
            return 1;
        }
    }
    const qint64 readerMs = t.elapsed();
    const qint64 readerCpu = cpuMs() - cpu;
    std::printf("reader alone: %lld ms (processor %lld ms), %d rows, peak memory +%.1f MiB\n",
                readerMs, readerCpu, read, peakMiB() - base);

    // Each measured phase gets its own fresh database, so the raw rows never meet the import's
    // duplicate lookups.
    QTemporaryDir rawDir;
    if (!openBenchDatabase(rawDir))
        return 1;
    // The persons need a unit to point at through dwid; its id is read back from idbh.
    const qint64 unit = InsertReturningId(QStringLiteral("insert into dwxx (dwmc) values (?)"),
                                          {QStringLiteral("一厂")}, QStringLiteral("idbh"));
    t.restart();
    cpu = cpuMs();
    {
        // With one transaction, the raw figure measures the inserts rather than a commit per row.
        Transaction tx;
        QSqlQuery q(Database::connection());
        q.prepare(QStringLiteral("insert into grxx (xm, xb, rylb, gmsfhm, cssj, gzsj, txsj, sfzf, "
                                 "zfyy, dwid) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            const QStringList p = BenchData::sheetPerson(i);
            // The nine sheet columns are bound in order, with empty text as null; the unit goes
            // into the tenth.
            for (int c = 0; c < 9; ++c)
                q.bindValue(c, p.at(c).isEmpty() ? QVariant() : QVariant(p.at(c)));
            q.bindValue(9, unit);
            q.exec();
        }
        tx.commit();
    }
    const qint64 rawMs = t.elapsed();
    const qint64 rawCpu = cpuMs() - cpu;
    std::printf("raw insert of the same rows, one transaction: %lld ms (processor %lld ms)\n",
                rawMs, rawCpu);
    Database::close();

    QTemporaryDir importDir;
    if (!openBenchDatabase(importDir))
        return 1;
    const qint64 unit2 = InsertReturningId(QStringLiteral("insert into dwxx (dwmc) values (?)"),
                                           {QStringLiteral("一厂")}, QStringLiteral("idbh"));
    // The dry run reads and checks without writing. It is timed on its own and kept out of the
    // ratio and the memory figures.
    ImportOptions dry;
    dry.dryRun = true;
    t.restart();
    const ImportReport checked = PersonService::importSheet(xlsx, unit2, dry);
    std::printf("read and check only (dry run): %lld ms (%s)\n", t.elapsed(),
                qPrintable(checked.summary()));
    resetPeak();
    const double before = peakMiB();
    t.restart();
    cpu = cpuMs();
    const ImportReport r = PersonService::importSheet(xlsx, unit2, {});
    const qint64 importMs = t.elapsed();
    const qint64 importCpu = cpuMs() - cpu;
    std::printf("whole import: %lld ms (processor %lld ms) (%s), peak memory +%.1f MiB\n", importMs,
                importCpu, qPrintable(r.summary()), peakMiB() - before);
    // For example, an import of 3000 ms against a reader of 1000 ms plus a raw insert of 500 ms
    // prints 2.00.
    std::printf("whole import / (reader + raw insert) = %.2f (processor time %.2f)\n",
                double(importMs) / double(readerMs + rawMs),
                double(importCpu) / double(readerCpu + rawCpu));
    return r.result == ImportReport::Result::Done ? 0 : 1;
}
