/*
 * Copies a database of ours into the open connection inside the caller's transaction. copyFrom
 * opens the source as a second connection under a fixed name, creates the schema for the open
 * backend, copies each table's rows column by column with their keys, and counts the rows on both
 * sides. It then sets the schema version and, on PostgreSQL, moves each identity sequence past the
 * highest key. The source connection is closed and removed whether the copy succeeds or throws.
 */
#include "db/DatabaseCopy.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {
// The name under which the source connection is registered; both exit paths remove it again.
const QString SourceName = QStringLiteral("quenlo-copy-source");

QString errorText(const QSqlError& e)
{
    // Prefers the engine's own message and falls back to Qt's combined text when the engine gave
    // none.
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.text().trimmed() : t;
}

// A select on the source connection; failures throw.
QSqlQuery sourceQuery(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    // Each table is read once from front to back, so the driver need not keep the rows it has
    // passed.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatabaseError(errorText(q.lastError()));
    return q;
}

// The tables in copying order with their columns; schema_version last.
QList<QPair<QString, QStringList>> tablesToCopy()
{
    QList<QPair<QString, QStringList>> out;
    for (const TableDef& t : Schema::tables()) {
        QStringList columns;
        for (const ColumnDef& c : t.columns)
            columns << c.name;
        out.append({t.name, columns});
    }
    // Appended after the schema's tables; whatever version rows it brings are settled after the
    // loop.
    out.append({QStringLiteral("schema_version"), {QStringLiteral("version")}});
    return out;
}

// The highest key SQLite ever gave out in the table (kept even after the row was deleted),
// 0 when none.
qint64 sourceSequence(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    // Only a SQLite source has sqlite_sequence; for a server source the target's highest copied
    // key decides alone.
    if (db.driverName() != QLatin1String("QSQLITE"))
        return 0;
    if (!q.prepare(QStringLiteral("select seq from sqlite_sequence where name = ?")))
        return 0; // no key was ever given out: the table does not exist yet
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

void copyRows(QSqlDatabase& source, const QString& table, const QStringList& columns)
{
    const QString list = columns.join(QStringLiteral(", "));
    // The select and the insert name the same columns in the same order, so value i of a source
    // row binds placeholder i. For columns {a, b} the insert reads "insert into t (a, b) values
    // (?, ?)".
    QSqlQuery from = sourceQuery(source, QStringLiteral("select %1 from %2").arg(list, table));
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery to(Database::connection());
    if (!to.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(table, list, marks.join(QStringLiteral(", ")))))
        throw DatabaseError(errorText(to.lastError()), to.lastError().nativeErrorCode());
    while (from.next()) {
        for (int i = 0; i < columns.size(); ++i)
            to.bindValue(i, from.value(i));
        if (!to.exec())
            throw DatabaseError(QStringLiteral("%1: %2").arg(table, errorText(to.lastError())),
                                to.lastError().nativeErrorCode());
    }
    // next() also returns false on a read error; this check keeps a broken read from passing as a
    // finished table.
    if (from.lastError().isValid())
        throw DatabaseError(errorText(from.lastError()));
}
} // namespace

int DatabaseCopy::tableCount()
{
    // PostgreSQL counts the tables of the current schema; SQLite counts the file's tables except
    // its own sqlite_ ones.
    if (Database::backend() == Backend::Postgres)
        return QueryScalar(QStringLiteral("select count(*) from information_schema.tables where "
                                          "table_schema = current_schema()"))
            .toInt();
    return QueryScalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' "
                                      "and name not like 'sqlite%'"))
        .toInt();
}

QList<DatabaseCopy::TableCount>
DatabaseCopy::copyFrom(const ConnectionSettings& sourceSettings,
                       const std::function<void(const QString&)>& progress)
{
    QList<TableCount> counts;
    {
        QString why;
        QSqlDatabase source = Database::openAdditional(SourceName, sourceSettings, &why);
        try {
            // Thrown inside the try so that the catch still removes the registered connection
            // name.
            if (!source.isOpen())
                throw DatabaseError(why);
            for (const QString& sql : Schema::createStatements(Database::backend()))
                RunScratchSql(sql);
            const auto tables = tablesToCopy();
            for (const auto& [table, columns] : tables) {
                if (progress)
                    progress(table);
                copyRows(source, table, columns);
                TableCount c;
                c.table = table;
                {
                    QSqlQuery n =
                        sourceQuery(source, QStringLiteral("select count(*) from ") + table);
                    // -1 marks a count query that returned no row.
                    c.source = n.next() ? n.value(0).toLongLong() : -1;
                }
                c.copied =
                    QueryScalar(QStringLiteral("select count(*) from ") + table).toLongLong();
                counts << c;
            }
            // the tables were made by this version (and the summaries filled as the rows came
            // in), whatever version the source was made by
            RunScratchSql(QStringLiteral("delete from schema_version where version < ?"),
                          {Schema::Version});
            if (QueryScalar(QStringLiteral("select count(*) from schema_version")).toInt() == 0)
                RunScratchSql(QStringLiteral("insert into schema_version (version) values (?)"),
                              {Schema::Version});
            // the server hands out keys after every one the file ever gave out, so a key of a
            // deleted row never comes back
            if (Database::backend() == Backend::Postgres) {
                for (const TableDef& t : Schema::tables()) {
                    for (const ColumnDef& c : t.columns) {
                        if (c.type != ColumnType::Identity)
                            continue;
                        const qint64 last = std::max(
                            QueryScalar(QStringLiteral("select coalesce(max(%1), 0) from %2")
                                            .arg(c.name, t.name))
                                .toLongLong(),
                            sourceSequence(source, t.name));
                        // setval with is_called = last > 0: for last 42 the next key is 43; for
                        // last 0 the sequence is set to 1, not called, so the next key is 1.
                        QueryScalar(
                            QStringLiteral("select setval(pg_get_serial_sequence(?, ?), ?, ?)"),
                            {t.name, c.name,
                             QVariant::fromValue<qlonglong>(std::max<qint64>(last, 1)), last > 0});
                    }
                }
            }
        } catch (...) {
            source.close();
            // Releases this handle before removeDatabase, which expects no handle to the
            // connection to remain.
            source = QSqlDatabase();
            QSqlDatabase::removeDatabase(SourceName);
            throw;
        }
        source.close();
    }
    // Runs after the block above has destroyed `source`, so no handle to the connection is left.
    QSqlDatabase::removeDatabase(SourceName);
    return counts;
}
