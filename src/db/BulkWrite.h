#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// Many rows of one table written in the open write transaction at the storage's own speed
// rather than one statement through the driver (on a server one round trip) per row. SQLite:
// statements prepared once on the connection's own handle, new rows many to a statement.
// PostgreSQL, on the same connection: new rows through COPY in chunks, updates sent in
// pipelines (many statements, one round trip). Values are bound or sent as COPY data, never
// written into a statement's text; row triggers fire for every row as for single statements.
namespace BulkWrite {
// Fills `values` (empty on each call) with row i's values in column order: null, a text or an
// integer.
using RowSource = std::function<void(qsizetype i, QVariantList& values)>;
// Told how many rows are written so far, between statements; false stops the writing.
using Progress = std::function<bool(qsizetype done)>;

// Inserts rows 0 … count - 1 into `table` in their order, so that identity numbers follow
// the rows. Table and column names are fixed names from code. False when `progress` stopped
// it. Throws DatabaseError with the engine's text when the database refuses a row;
// `refusedRow` then gets that row, found by writing the rows of the refused statement or chunk
// again one by one through the driver (its first row when none is refused then). After a stop
// or a refusal the transaction is to be rolled back.
bool insert(const QString& table, const QStringList& columns, qsizetype count, const RowSource& row,
            const Progress& progress = {}, qsizetype* refusedRow = nullptr);

// Updates `columns` of the records rows 0 … count - 1 name: each row's values are the columns'
// followed by the record's `idColumn`. Otherwise as insert().
bool update(const QString& table, const QStringList& columns, const QString& idColumn,
            qsizetype count, const RowSource& row, const Progress& progress = {},
            qsizetype* refusedRow = nullptr);
// Appends one field of a COPY text row: \N for null, else the text with backslash, tab,
// newline and carriage return escaped.
void appendCopyField(QByteArray& out, const QVariant& value);
} // namespace BulkWrite
