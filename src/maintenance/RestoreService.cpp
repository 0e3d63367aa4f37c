#include "maintenance/RestoreService.h"

#include "base/Clock.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "maintenance/BackupService.h"
#include "policy/YearParameterService.h"
#include "vouchers/VoucherCheck.h"
#include "vouchers/VoucherKind.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
using Result = RestoreService::Result;
using Step = RestoreService::Step;

Result refused(const QString& text)
{
    Result r;
    r.outcome = ServiceOutcome::refused(text);
    return r;
}

Result failed(const QString& text)
{
    Result r;
    r.outcome = ServiceOutcome::failed(text, QStringLiteral("重要信息"));
    return r;
}

QString othersMessage(const QStringList& others)
{
    QString text = QStringLiteral("另一个程序正在使用数据库");
    if (!others.isEmpty())
        text += QStringLiteral("（%1）").arg(others.join(QStringLiteral("；")));
    return text + QStringLiteral("，请先关闭它再恢复，数据库未作改动");
}

// The settings of the open connection, to come back to it after the backup was checked.
ConnectionSettings openSettings()
{
    const QSqlDatabase db = Database::connection();
    ConnectionSettings s;
    s.backend = Database::backend();
    if (s.backend == Backend::Sqlite) {
        s.sqliteFile = db.databaseName();
        s.readOnly = db.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
    } else {
        s.host = db.hostName();
        s.port = db.port();
        s.database = db.databaseName();
        s.user = db.userName();
        s.password = db.password();
    }
    return s;
}

// The checks a backup passes on the open connection before it replaces the database: SQLite's
// integrity check, our schema version and the voucher check. The refusal, empty when it passes.
QString checkOpenBackup()
{
    try {
        if (Database::backend() == Backend::Sqlite) {
            QStringList problems;
            QSqlQuery q = OpenQuerySql(QStringLiteral("pragma integrity_check"));
            while (q.next())
                problems << q.value(0).toString();
            if (problems != QStringList{QStringLiteral("ok")})
                return QStringLiteral("备份文件已损坏，没有恢复：") +
                       problems.mid(0, 5).join(QLatin1Char('\n'));
        }
        const int version = Database::schemaVersion();
        if (version == 0)
            return QStringLiteral("备份文件不是本系统的数据库，没有恢复");
        if (version > Schema::Version)
            return QStringLiteral("备份文件的数据库版本为%1，本程序的数据库版本为%2，无法恢复")
                .arg(version)
                .arg(Schema::Version);
        const QStringList found = VoucherCheck::violations();
        if (!found.isEmpty())
            return QStringLiteral("备份文件的数据检查发现%1处问题，没有恢复：\n%2")
                .arg(found.size())
                .arg(found.mid(0, 5).join(QLatin1Char('\n')));
    } catch (const DatabaseError& e) {
        return QStringLiteral("备份文件已损坏或不是数据库备份，没有恢复：") + e.text();
    }
    return {};
}

// Where the database as it was is kept: the stored backup folder, or beside the backup.
QString folderForCurrent(const QString& backupFile)
{
    const QString stored = BackupService::storedFolder().trimmed();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    return QFileInfo(backupFile).absolutePath();
}

// Reopens the connection on the database in use; the reason when it could not.
QString reopen(const ConnectionSettings& current)
{
    QString why;
    if (Database::open(current, &why))
        return {};
    return QStringLiteral("无法重新打开数据库：") + why;
}

// The restored database, now open: the operator context reads its year and limits as the
// login does, its year and vouchers are counted and the restore is logged.
Result finish(const QString& backupFile, const QString& savedCurrent)
{
    Result r;
    r.savedCurrent = savedCurrent;
    const QFileInfo file(backupFile);
    try {
        // a backup made by an earlier version gets what this version keeps besides its rows
        Database::upgradeSchema();
        YearParameterService::readIntoContext();
        r.year = QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
        for (const VoucherKind kind : {VoucherKind::General, VoucherKind::Outpatient})
            r.vouchers +=
                QueryScalar(QStringLiteral("select count(*) from %1").arg(Traits(kind).headerTable))
                    .toInt();
    } catch (const DatabaseError& e) {
        Result read = failed(QStringLiteral("数据库已恢复，但读取恢复后的数据失败：") + e.text());
        read.savedCurrent = savedCurrent;
        return read;
    }
    // the file's name first: a long folder is what the log column cuts off
    WriteOperationLog(QStringLiteral("恢复数据库：%1（%2）")
                          .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
    r.outcome = ServiceOutcome::doneWithInfo(
        QStringLiteral("数据库恢复成功：当前年度为%1年，共有报销单据%2张。恢复前的数据已备份为%3")
            .arg(r.year)
            .arg(r.vouchers)
            .arg(QDir::toNativeSeparators(savedCurrent)));
    return r;
}

// ---- SQLite ----

// Takes the database for the open connection alone, without waiting: every connection in
// write-ahead-log mode keeps a shared lock on the file while it is open, so the exclusive lock
// is refused while any other connection, of this program or another, has it open. Once taken,
// no one else reads or writes it until the connection is opened again. False when refused;
// other failures throw.
bool takeSoleUse()
{
    try {
        RunScratchSql(QStringLiteral("pragma busy_timeout = 0"));
        RunScratchSql(QStringLiteral("pragma locking_mode = exclusive"));
        RunScratchSql(QStringLiteral("begin exclusive"));
        RunScratchSql(QStringLiteral("commit"));
        return true;
    } catch (const DatabaseError& e) {
        if (e.isBusy())
            return false;
        throw;
    }
}

// The other programs holding a lock on the database file or its shared-memory index, as
// "name（进程号 N）", read from the kernel's lock table (opening the files ourselves would
// drop this process's own locks on them).
QStringList sqliteHolders(const QString& file)
{
    QSet<QByteArray> ids; // "major:minor:inode" as /proc/locks writes them
    for (const QString& path : {file, file + QStringLiteral("-shm")}) {
        struct stat st = {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            ids << QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                       QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                       QByteArray::number(quint64(st.st_ino));
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // "1: POSIX  ADVISORY  READ 24017 fe:00:11208329 128 128"; a waiter has "->" after the number
    QList<qint64> pids;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 1 && f.at(1) == "->")
            f.removeAt(1);
        if (f.size() < 6 || !ids.contains(f.at(5)))
            continue;
        const qint64 pid = f.at(4).toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid() && !pids.contains(pid))
            pids << pid;
    }
    QStringList out;
    for (const qint64 pid : pids) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name = comm.open(QIODevice::ReadOnly)
                                 ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                 : QString();
        out << QStringLiteral("%1（进程号%2）")
                   .arg(name.isEmpty() ? QStringLiteral("未知程序") : name)
                   .arg(pid);
    }
    return out;
}

// The refusal when another program has the database open, empty when this connection now has
// it alone; it keeps it until it is opened again.
QString soleUseRefusal(const ConnectionSettings& current)
{
    try {
        if (takeSoleUse())
            return {};
    } catch (const DatabaseError& e) {
        return QStringLiteral("数据库无法锁定，没有恢复：") + e.text();
    }
    return othersMessage(sqliteHolders(current.sqliteFile));
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

// Copies the SQLite file `source` into the open database with SQLite's online backup: one
// write transaction on the open file, so a crash leaves the old database or the new one. The
// reason when it failed (the open database is then unchanged).
QString copyInto(const QString& source)
{
    const QString name = QStringLiteral("quenlo-restore-source");
    QString why;
    {
        ConnectionSettings s;
        s.sqliteFile = source;
        s.readOnly = true;
        QSqlDatabase from = Database::openAdditional(name, s, &why);
        sqlite3* src = from.isOpen() ? sqliteHandle(from) : nullptr;
        sqlite3* dest = sqliteHandle(Database::connection());
        if (src && dest) {
            sqlite3_backup* backup = sqlite3_backup_init(dest, "main", src, "main");
            int rc = SQLITE_ERROR;
            if (backup) {
                rc = sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
            }
            if (rc != SQLITE_DONE)
                why = QString::fromUtf8(sqlite3_errmsg(dest));
        } else if (why.isEmpty()) {
            why = QStringLiteral("数据库连接不是SQLite连接");
        }
        from.close();
    }
    QSqlDatabase::removeDatabase(name);
    return why;
}

Result restoreSqlite(const QString& backupFile, const ConnectionSettings& current,
                     const std::function<void(Step)>& onStep)
{
    if (current.readOnly)
        return refused(QStringLiteral("数据库以只读方式打开，不能恢复"));
    QFile head(backupFile);
    if (head.open(QIODevice::ReadOnly) && head.read(64).contains("PostgreSQL database dump"))
        return refused(QStringLiteral("所选文件是服务器数据库的备份，当前使用的是本机数据库，"
                                      "没有恢复"));
    QString refusal = soleUseRefusal(current);
    QString why = reopen(current); // gives the database back until the backup is checked
    if (!refusal.isEmpty() || !why.isEmpty())
        return refusal.isEmpty() ? failed(why) : refused(refusal);
    QString folder;
    try {
        folder = folderForCurrent(backupFile);
    } catch (const DatabaseError& e) {
        return failed(QStringLiteral("数据读取失败：") + e.text());
    }

    // The backup is read where it lies, never written (opened read-only, as unchangeable),
    // and copied once checked into a file of our own beside the database, which is restored.
    QTemporaryFile staged(QFileInfo(current.sqliteFile).absolutePath() +
                          QStringLiteral("/.js.db.restore-XXXXXX"));
    if (!staged.open())
        return failed(QStringLiteral("无法在数据目录中建立临时文件：") + staged.errorString());
    staged.close();
    ConnectionSettings backup;
    backup.sqliteFile = backupFile;
    backup.readOnly = true;
    if (!Database::open(backup, &why))
        refusal = QStringLiteral("备份文件已损坏或不是数据库备份，没有恢复：") + why;
    else
        refusal = checkOpenBackup();
    if (refusal.isEmpty())
        try {
            RunScratchSql(QStringLiteral("vacuum into ?"), {staged.fileName()});
        } catch (const DatabaseError& e) {
            why = QStringLiteral("备份文件无法复制：") + e.text();
        }
    const QString back = reopen(current);
    if (!back.isEmpty())
        return failed(back);
    if (!refusal.isEmpty())
        return refused(refusal);
    if (!why.isEmpty())
        return failed(why);
    if (onStep)
        onStep(Step::Checked);

    // from here to the reopening no one else may read or write the database
    refusal = soleUseRefusal(current);
    if (!refusal.isEmpty()) {
        reopen(current);
        return refused(refusal);
    }
    const BackupService::Result saved = BackupService::backUp(
        folder, BackupService::preRestoreFileName(Clock::now(), Backend::Sqlite));
    if (!saved.outcome.ok) {
        reopen(current);
        return failed(QStringLiteral("当前数据备份失败，没有恢复：") + saved.outcome.message);
    }
    if (onStep)
        onStep(Step::SavedCurrent);
    why = copyInto(staged.fileName());
    const QString reopened = reopen(current);
    if (!why.isEmpty())
        return failed(QStringLiteral("恢复失败，数据库未作改动：") + why);
    if (!reopened.isEmpty())
        return failed(QStringLiteral("数据库已恢复，但") + reopened);
    if (onStep)
        onStep(Step::Replaced);
    return finish(backupFile, saved.file);
}

// ---- PostgreSQL ----

// The other sessions on the server database `database`, as "program（address，用户 name，进程号
// N）", asked on the open connection.
QStringList serverSessions(const QString& database)
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select application_name, host(client_addr), usename, pid "
                       "from pg_stat_activity where datname = ? and pid <> pg_backend_pid() "
                       "and backend_type = 'client backend' order by pid"),
        {database});
    while (q.next()) {
        const QString program = q.value(0).toString().trimmed();
        const QString address = q.value(1).toString().trimmed();
        out << QStringLiteral("%1（%2，用户%3，进程号%4）")
                   .arg(program.isEmpty() ? QStringLiteral("未命名程序") : program,
                        address.isEmpty() ? QStringLiteral("本机") : address, q.value(2).toString())
                   .arg(q.value(3).toLongLong());
    }
    return out;
}

// How far a line of SQL takes the reading of a dump: whether a quoted text or name goes on
// into the next line, and whether a statement is still unfinished (no ";" yet). False when the
// line holds what a dump of ours never holds outside its rows: a backslash (psql runs every
// backslash command outside quotes, \! a program on this computer) or a dollar quote, whose
// end this reading would not find.
struct DumpReading
{
    char quote = 0;     // ' or " while a quoted text or name goes on
    QByteArray dollar;  // "$tag$" while a dollar-quoted text goes on (a function's body)
    bool unfinished = false;

    bool read(const QByteArray& line)
    {
        for (int i = 0; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '\\')
                return false;
            if (!dollar.isEmpty()) {
                if (line.mid(i, dollar.size()) == dollar) {
                    i += int(dollar.size()) - 1;
                    dollar.clear();
                }
                continue;
            }
            if (quote) {
                quote = c == quote ? 0 : quote;
                continue;
            }
            if (c == '-' && line.mid(i, 2) == "--")
                break;
            if (c == '$') {
                // only the opening of a dollar-quoted text: $$ or $tag$
                int j = i + 1;
                while (j < line.size() && (QChar::isLetterOrNumber(uchar(line.at(j))) ||
                                           line.at(j) == '_'))
                    ++j;
                const bool tagged = j > i + 1;
                if (j >= line.size() || line.at(j) != '$' ||
                    (tagged && QChar::isDigit(uchar(line.at(i + 1)))))
                    return false;
                dollar = line.mid(i, j - i + 1);
                unfinished = true;
                i = j;
                continue;
            }
            if (c == ';')
                unfinished = false;
            else if (!QChar::isSpace(uchar(c)))
                unfinished = true;
            if (c == '\'' || c == '"')
                quote = c;
        }
        return true;
    }
    bool betweenStatements() const { return !quote && dollar.isEmpty() && !unfinished; }
};

// A plain dump written by pg_dump, whole, with no psql command in it but the \restrict and
// \unrestrict pg_dump writes itself between statements. The rows of a COPY that begins between
// statements are data. The refusal, empty when it is one.
QString dumpRefusal(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("备份文件无法读取：") + f.errorString();
    static const QRegularExpression restrict(QStringLiteral("^\\\\(un)?restrict [A-Za-z0-9]+$"));
    bool started = false;
    bool complete = false;
    bool rows = false;
    DumpReading sql;
    for (int number = 1; !f.atEnd(); ++number) {
        const QByteArray line = f.readLine();
        const QByteArray text = line.trimmed();
        if (number == 1 && line.startsWith(QByteArray("SQLite format 3\0", 16)))
            return QStringLiteral("所选文件是本机数据库（SQLite）的备份，当前使用的是服务器数据库，"
                                  "没有恢复");
        if (number <= 5 && text == "-- PostgreSQL database dump")
            started = true;
        if (!started && number > 5)
            break;
        if (rows) {
            rows = text != "\\.";
            continue;
        }
        bool plain = true;
        if (!sql.betweenStatements())
            plain = sql.read(line);
        else if (text.startsWith("COPY ") && text.endsWith("FROM stdin;"))
            rows = true;
        else if (text == "-- PostgreSQL database dump complete")
            complete = true;
        else if (!restrict.match(QString::fromLatin1(text)).hasMatch())
            plain = sql.read(line);
        if (!plain)
            return QStringLiteral("备份文件第%1行含有psql命令，不是本系统写出的备份，没有恢复")
                .arg(number);
    }
    if (!started)
        return QStringLiteral("所选文件不是服务器数据库的备份，没有恢复");
    if (!complete || rows || !sql.betweenStatements())
        return QStringLiteral("备份文件不完整，没有恢复");
    return {};
}

// Creates an empty database on the server and restores the dump into it in one transaction;
// the reason when it could not (the database is then gone again).
QString loadDump(const QString& file, const QString& scratch)
{
    try {
        RunScratchSql(QStringLiteral("create database ") + scratch);
    } catch (const DatabaseError& e) {
        return QStringLiteral("无法在服务器上建立恢复用的数据库：") + e.text();
    }
    const QString why = BackupService::runServerClient(
        QStringLiteral("psql"), QStringLiteral("恢复"), scratch,
        {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--set"),
         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("--single-transaction"),
         QStringLiteral("--file"), file});
    if (!why.isEmpty()) {
        ExecQuerySql(QStringLiteral("drop database if exists ") + scratch);
        return QStringLiteral("备份文件无法恢复：") + why;
    }
    return {};
}

// Puts the database `scratch` in the place of the one in use, whose connection is closed: both
// renames commit together, through a connection to the server's maintenance database. The old
// database is dropped afterwards (its copy was made before). The reason when nothing was
// switched; the connection is open on the maintenance database afterwards.
QString switchTo(const ConnectionSettings& current, const QString& scratch, const QString& old)
{
    QString why;
    ConnectionSettings maintenance = current;
    maintenance.database = QStringLiteral("postgres");
    if (!Database::open(maintenance, &why)) {
        maintenance.database = QStringLiteral("template1");
        if (!Database::open(maintenance, &why))
            return QStringLiteral("无法连接数据库服务器的维护数据库（postgres）：") + why;
    }
    try {
        Transaction t;
        // the name in use is bound as a value and quoted by the server
        RunScratchSql(QStringLiteral("select set_config('quenlo.restore_current', ?, true), "
                                     "set_config('quenlo.restore_scratch', ?, true), "
                                     "set_config('quenlo.restore_old', ?, true)"),
                      {current.database, scratch, old});
        RunScratchSql(QStringLiteral(
            "do $$ begin "
            "execute format('alter database %I rename to %I', "
            "current_setting('quenlo.restore_current'), current_setting('quenlo.restore_old')); "
            "execute format('alter database %I rename to %I', "
            "current_setting('quenlo.restore_scratch'), "
            "current_setting('quenlo.restore_current')); "
            "end $$"));
        t.commit();
    } catch (const DatabaseError& e) {
        QStringList others;
        try {
            others = serverSessions(current.database);
        } catch (const DatabaseError&) {
        }
        ExecQuerySql(QStringLiteral("drop database if exists ") + scratch);
        if (!others.isEmpty())
            return othersMessage(others);
        return QStringLiteral("恢复失败，数据库未作改动：") + e.text();
    }
    if (!ExecQuerySql(QStringLiteral("drop database if exists ") + old))
        qWarning("the replaced database %s was not dropped: %s", qPrintable(old),
                 qPrintable(Database::lastFailure()));
    return {};
}

Result restorePostgres(const QString& backupFile, const ConnectionSettings& current,
                       const std::function<void(Step)>& onStep)
{
    const QString refusal = dumpRefusal(backupFile);
    if (!refusal.isEmpty())
        return refused(refusal);
    QString folder;
    try {
        const QStringList others = serverSessions(current.database);
        if (!others.isEmpty())
            return refused(othersMessage(others));
        folder = folderForCurrent(backupFile);
    } catch (const DatabaseError& e) {
        return failed(QStringLiteral("数据读取失败：") + e.text());
    }
    // our own names, made of digits only
    const QString tag = QStringLiteral("%1_%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QDateTime::currentMSecsSinceEpoch());
    const QString scratch = QStringLiteral("quenlo_restore_") + tag;
    const QString old = QStringLiteral("quenlo_replaced_") + tag;
    QString why = loadDump(backupFile, scratch);
    if (!why.isEmpty())
        return refused(why);

    ConnectionSettings restored = current;
    restored.database = scratch;
    QString checked;
    if (!Database::open(restored, &why))
        checked = QStringLiteral("恢复用的数据库无法打开：") + why;
    else
        checked = checkOpenBackup();
    why = reopen(current);
    if (!why.isEmpty())
        return failed(why);
    auto dropScratch = [&] { ExecQuerySql(QStringLiteral("drop database if exists ") + scratch); };
    if (!checked.isEmpty()) {
        dropScratch();
        return refused(checked);
    }
    if (onStep)
        onStep(Step::Checked);

    QStringList others;
    try {
        others = serverSessions(current.database);
    } catch (const DatabaseError& e) {
        dropScratch();
        return failed(QStringLiteral("数据读取失败：") + e.text());
    }
    if (!others.isEmpty()) {
        dropScratch();
        return refused(othersMessage(others));
    }
    const BackupService::Result saved = BackupService::backUp(
        folder, BackupService::preRestoreFileName(Clock::now(), Backend::Postgres));
    if (!saved.outcome.ok) {
        dropScratch();
        return failed(QStringLiteral("当前数据备份失败，没有恢复：") + saved.outcome.message);
    }
    if (onStep)
        onStep(Step::SavedCurrent);
    Database::close();
    why = switchTo(current, scratch, old);
    const QString reopened = reopen(current);
    if (!why.isEmpty())
        return reopened.isEmpty() ? refused(why) : failed(why + QLatin1Char('\n') + reopened);
    if (!reopened.isEmpty())
        return failed(QStringLiteral("数据库已恢复，但") + reopened);
    if (onStep)
        onStep(Step::Replaced);
    return finish(backupFile, saved.file);
}
} // namespace

RestoreService::Result RestoreService::restore(const QString& backupFile,
                                               const std::function<void(Step)>& onStep)
{
    if (backupFile.trimmed().isEmpty())
        return refused(QStringLiteral("备份文件尚未选择"));
    const QFileInfo file(backupFile);
    if (!file.isFile())
        return refused(QStringLiteral("备份文件不存在：") + backupFile);
    if (!Database::isOpen())
        return failed(QStringLiteral("数据库未连接"));
    if (Database::inTransaction())
        return failed(QStringLiteral("有未完成的数据库事务，没有恢复"));
    const ConnectionSettings current = openSettings();
    Result r = current.backend == Backend::Sqlite
                   ? restoreSqlite(file.absoluteFilePath(), current, onStep)
                   : restorePostgres(file.absoluteFilePath(), current, onStep);
    if (r.outcome.ok && onStep)
        onStep(Step::Finished);
    return r;
}
