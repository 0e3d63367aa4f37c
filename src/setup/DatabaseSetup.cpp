/*
 * Builds a new data folder's database. validate checks the options. createDataFolder makes the
 * folder and builds js.db at an AtomicFile's temporary path, where populate lays down the schema
 * and first rows in one transaction. An optional fill callback runs afterwards on the same
 * connection. The file is committed to its name only when all steps succeeded and the SQLite side
 * files are merged and removed.
 */
#include "setup/DatabaseSetup.h"

#include "base/AtomicFile.h"
#include "base/PasswordCipher.h"
#include "base/TextRoutines.h"
#include "db/Database.h"
#include "users/MenuFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DatabaseSetup::validate(const Options& o)
{
    if (o.organization.trimmed().isEmpty())
        return QStringLiteral("单位名称不能为空！");
    // The name is stored in gdxtcs.zcmc, so that column's width in the schema is the limit.
    if (o.organization.size() >
        Schema::table(QStringLiteral("gdxtcs"))->column(QStringLiteral("zcmc"))->width)
        return QStringLiteral("单位名称过长！");
    if (o.year < 1900 || o.year > 9999)
        return QStringLiteral("当前年度必须是四位数字的年份！");
    if (o.adminPassword.trimmed().isEmpty())
        return QStringLiteral("管理员密码不能为空！");
    // Rejects leading or trailing whitespace and more than 20 characters; e.g. ' abc' fails.
    if (o.adminPassword.trimmed() != o.adminPassword || o.adminPassword.size() > 20)
        return QStringLiteral("管理员密码不能超过20个字符，且首尾不能有空格！");
    return {};
}

void DatabaseSetup::populate(const Options& o)
{
    Transaction t;
    Database::createSchema();
    RunScratchSql(QStringLiteral("insert into gdxtcs (xtnd, bflj, zcmc) values (?, ?, ?)"),
                  {o.year, QString(), o.organization});
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                  {o.year, 0.0, 0.0});
    const QString adminName = QStringLiteral("系统管理员");
    const qint64 adminId = InsertReturningId(
        QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
        {adminName, GetPinyinInitials(adminName).left(8), EncryptPassword(o.adminPassword)},
        QStringLiteral("idbh"));
    // Rights are granted to operator 1 below, so any other id aborts the setup before commit is
    // reached.
    if (adminId != 1)
        throw DatabaseError(QStringLiteral("系统管理员的用户编号不是1"));
    for (const char* type : {"门诊", "住院"})
        RunScratchSql(QStringLiteral("insert into fylx (fylx, ms) values (?, ?)"),
                      {QString::fromUtf8(type), QString()});
    RebuildMenuFunctions();
    GrantAllMenuFunctions(1);
    t.commit();
}

bool DatabaseSetup::createDataFolder(const QString& folder, const Options& o, QString* error,
                                     void (*fill)())
{
    // Stores the message only when the caller gave somewhere to put it.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString problem = validate(o);
    if (!problem.isEmpty())
        return fail(problem);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("无法创建数据目录：%1").arg(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("js.db"));
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("数据库已经存在，不会覆盖：%1").arg(target));
    // SQLite would read a log left by a database removed since into the new one
    for (const char* suffix : {"-wal", "-shm"})
        if (QFileInfo::exists(target + QLatin1String(suffix)))
            return fail(QStringLiteral("数据目录中有其他数据库留下的日志文件，请先移走：%1")
                            .arg(target + QLatin1String(suffix)));

    // A unique temporary file, so that two setups at once never share one; the last step
    // refuses to replace a database that appeared meanwhile.
    AtomicFile file(target, AtomicFile::Replace::Never);
    file.setMode(0600);
    if (!file.open())
        return fail(QStringLiteral("无法写入数据目录：%1").arg(file.errorString()));
    QString why;
    ConnectionSettings s;
    s.sqliteFile = file.temporaryPath();
    // The database is built at the temporary path; the target name exists only after commit.
    bool ok = Database::open(s, &why);
    if (ok) {
        try {
            populate(o);
            // Extra rows from the caller are added after populate, on the same open connection.
            if (fill)
                fill();
        } catch (const DatabaseError& e) {
            why = e.text();
            ok = false;
        }
        Database::close();
        // Closing the last connection moves the write-ahead log into the file and removes it;
        // a log left beside the temporary name would not follow the file to its own name.
        const QString log = s.sqliteFile + QStringLiteral("-wal");
        // A log still holding data after close means not every change reached the file, so the
        // result is refused.
        if (ok && QFileInfo(log).size() > 0) {
            why = QStringLiteral("数据库日志文件未能并入数据库：%1").arg(log);
            ok = false;
        }
        // The side files are removed whether or not the build succeeded.
        QFile::remove(log);
        QFile::remove(s.sqliteFile + QStringLiteral("-shm"));
    }
    if (!ok)
        return fail(why.isEmpty() ? QStringLiteral("无法创建数据库：%1").arg(target) : why);
    // Commit fails when a database appeared at the target meanwhile, as Replace::Never refuses to
    // overwrite; that case gets the clearer already-exists message.
    if (!file.commit())
        return fail(QFileInfo::exists(target)
                        ? QStringLiteral("数据库已经存在，不会覆盖：%1").arg(target)
                        : file.errorString());
    return true;
}
