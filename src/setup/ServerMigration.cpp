/*
 * Copies the local SQLite database into an empty PostgreSQL database and points the data folder at
 * it. The source is opened first, must have a nonzero schema version, and its VoucherCheck
 * findings are recorded before it is closed. The server is then opened and refused if it already
 * holds tables. The copy runs in one Transaction and is committed only when every table's row
 * count and the findings match the source. Only then are the server settings saved to the
 * configuration. Every failure goes through failed, which closes the shared connection.
 */
#include "setup/ServerMigration.h"

#include "db/ConnectionConfig.h"
#include "db/DatabaseCopy.h"
#include "vouchers/VoucherCheck.h"

namespace {
// Closes whichever database is open, so a returning path leaves no connection behind; counts
// carries the per-table report gathered so far.
ServerMigration::Result failed(const QString& why, const QStringList& counts = {})
{
    Database::close();
    return {ServiceOutcome::failed(why), counts};
}
} // namespace

ServerMigration::Result
ServerMigration::toPostgres(const ConnectionSettings& target,
                            const std::function<void(const QString&)>& progress)
{
    ConnectionSettings source = ConnectionConfig::load();
    // The file is read as SQLite whatever backend the saved settings name.
    source.backend = Backend::Sqlite;
    // The label "database（host:port）" used in every message about the server.
    const QString where =
        QStringLiteral("%1（%2:%3）").arg(target.database, target.host).arg(target.port);

    // what the check finds in the file, to be found again in the copy
    QString why;
    QStringList sourceFindings;
    if (!Database::open(source, &why))
        return failed(QStringLiteral("无法打开本机数据库%1：%2").arg(source.sqliteFile, why));
    try {
        if (Database::schemaVersion() == 0)
            return failed(QStringLiteral("%1不是本系统的数据库").arg(source.sqliteFile));
        // Kept so that the copy must reproduce exactly these findings, problems of the file
        // included.
        sourceFindings = VoucherCheck::violations();
    } catch (const DatabaseError& e) {
        return failed(QStringLiteral("读取本机数据库失败：") + e.text());
    }
    // The source must be closed before the server is opened on the shared connection.
    Database::close();

    ConnectionSettings server = target;
    server.backend = Backend::Postgres;
    if (!Database::open(server, &why))
        return failed(QStringLiteral("无法连接数据库服务器上的数据库%1：%2").arg(where, why));
    QStringList counts;
    try {
        const int existing = DatabaseCopy::tableCount();
        if (existing > 0)
            return failed(QStringLiteral("服务器上的数据库%1已经有%2个表，只能复制到空数据库中")
                              .arg(where)
                              .arg(existing));
        // Every return before t.commit() leaves the copy uncommitted.
        Transaction t;
        bool countsAgree = true;
        for (const auto& c : DatabaseCopy::copyFrom(source, progress)) {
            counts << QStringLiteral("%1: %2").arg(c.table).arg(c.copied);
            // A table whose copied count differs from the file's gets the file's count appended to
            // its report line.
            if (c.copied != c.source) {
                countsAgree = false;
                counts.last() += QStringLiteral(" (本机 %1)").arg(c.source);
            }
        }
        if (!countsAgree)
            return failed(QStringLiteral("复制后的记录数与本机数据库不符，服务器数据库未作改动"),
                          counts);
        const QStringList copyFindings = VoucherCheck::violations();
        // The lists are compared in order, so the same findings in a different order also count as
        // a mismatch.
        if (copyFindings != sourceFindings)
            return failed(
                QStringLiteral("复制后的数据检查结果与本机数据库不符，服务器数据库未作改动：\n") +
                    copyFindings.join(QLatin1Char('\n')),
                counts);
        t.commit();
    } catch (const DatabaseError& e) {
        return failed(QStringLiteral("复制失败，服务器数据库未作改动：") + e.text(), counts);
    }
    Database::close();
    // The data is already committed on the server at this point; a failed save is reported with
    // the counts, and the folder keeps its old settings.
    if (!ConnectionConfig::save(server, &why))
        return {ServiceOutcome::failed(
                    QStringLiteral("数据已复制到%1，但js.ini无法写入：%2").arg(where, why)),
                counts};
    QString text = QStringLiteral("数据已复制到%1，本数据目录从下次启动起使用该数据库").arg(where);
    if (!sourceFindings.isEmpty())
        text += QStringLiteral("（本机数据库的检查结果有%1处问题，已原样复制）")
                    .arg(sourceFindings.size());
    return {ServiceOutcome::doneWithInfo(text), counts};
}
