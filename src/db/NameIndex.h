#pragma once

#include "db/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// "Name contains" over a million rows. A like '%王丽%' reads every row: no b-tree serves it,
// and Chinese names are too short for trigram indexes. The table xmsy holds, for every row of
// the voucher headers and of the persons, the distinct single characters and the distinct
// two-character substrings of its name xm (at most 15 for a name of 8 characters; spaces count
// as characters, an empty or missing name has none):
//   ly  the source: 1 zyzz, 2 mzzz, 3 grxx
//   zf  the one or two characters; SQLite: ASCII letters in lower case, as its like ignores
//       their case (PostgreSQL's like does not, so it keeps them as they are)
//   bh  the row's key: zyzz.lsh, mzzz.lsh, grxx.idbh
// Triggers on the three tables keep it in the transaction that writes the row. A search finds
// its candidates there and confirms them with the literal like, so that it returns exactly
// the rows the like alone returns.
namespace NameIndex {
enum class Source
{
    GeneralVouchers = 1,    // zyzz
    OutpatientVouchers = 2, // mzzz
    Persons = 3,            // grxx
};

inline const QString Table = QStringLiteral("xmsy");

// The table and the triggers, for a new database and for one made before them (which then
// needs rebuild()).
QStringList createStatements(Backend backend);
// Empties the table and fills it again from the three tables' names, in the current
// transaction (or one of its own). Failures throw DatabaseError.
void rebuild();
// What differs between the table and what the names give, one line per source, for the
// verify report; empty when they agree. Failures throw DatabaseError.
QStringList check();

// The condition "the name `nameExpr` contains `text`" (matched literally, as
// SqlLike::containsClause does) for the row whose key is `keyExpr`, both fixed expressions
// from code such as "a.lsh" and "a.xm"; its values are appended to `values` in the order of
// its placeholders. It reads "key in (the candidates) and the like": SQLite then reads the
// rows of the candidates by their key, whatever date range comes with it; PostgreSQL weighs
// the candidates against the other conditions by its statistics.
QString containsClause(Source source, const QString& keyExpr, const QString& nameExpr,
                       const QString& text, QVariantList& values);
} // namespace NameIndex
