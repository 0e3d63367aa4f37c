#pragma once

#include <QString>

// "Contains" searches. The operator's text is matched literally: its % and _ are escaped, so
// a typed "%" finds a "%" and not every row. The escape clause reads the same on SQLite and
// PostgreSQL.
//
//   OpenQuerySql("select ... where " + SqlLike::containsClause("dwmc"),
//                {SqlLike::containsValue(text)});
namespace SqlLike {
// "<column> like ? escape '!'"; `column` is a fixed identifier from code.
QString containsClause(const QString& column);
// The value to bind to that placeholder.
QString containsValue(const QString& text);
} // namespace SqlLike
