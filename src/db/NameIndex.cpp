#include "db/NameIndex.h"

#include "db/Database.h"
#include "db/SqlLike.h"

#include <QMap>
#include <QSqlQuery>
#include <algorithm>

namespace {
struct SourceTable
{
    NameIndex::Source source;
    QString table;
    QString key;
};

const QList<SourceTable>& sources()
{
    static const QList<SourceTable> all{
        {NameIndex::Source::GeneralVouchers, QStringLiteral("zyzz"), QStringLiteral("lsh")},
        {NameIndex::Source::OutpatientVouchers, QStringLiteral("mzzz"), QStringLiteral("lsh")},
        {NameIndex::Source::Persons, QStringLiteral("grxx"), QStringLiteral("idbh")}};
    return all;
}

int sourceNumber(const SourceTable& s)
{
    return int(s.source);
}

// The widest name column of the three tables: the positions a token can start at.
int longestName()
{
    int widest = 1;
    for (const SourceTable& s : sources())
        if (const TableDef* t = Schema::table(s.table))
            if (const ColumnDef* c = t->column(QStringLiteral("xm")))
                widest = std::max(widest, c->width);
    return widest;
}

// The positions 1 … longestName() as rows of column n; a list rather than a recursive query,
// which SQLite does not allow in a trigger.
QString positions()
{
    QStringList rows{QStringLiteral("select 1 as n")};
    for (int n = 2; n <= longestName(); ++n)
        rows << QStringLiteral("select %1").arg(n);
    return QLatin1Char('(') + rows.join(QStringLiteral(" union all ")) + QStringLiteral(") p");
}

// The token of `length` characters at position p.n of the name `name`. SQLite's like ignores
// the case of ASCII letters, and its lower() folds exactly those.
QString token(Backend backend, const QString& name, int length)
{
    const QString s = QStringLiteral("substr(%1, p.n, %2)").arg(name).arg(length);
    return backend == Backend::Sqlite ? QStringLiteral("lower(%1)").arg(s) : s;
}

// "select <columns> from <from> where …": one row per position at which a token of `length`
// characters of `name` starts (none for a null or empty name). `from` names the positions p.
QString tokenRows(const QString& columns, const QString& from, const QString& name, int length)
{
    return QStringLiteral("select %1 from %2 where p.n <= length(%3) - %4")
        .arg(columns, from, name)
        .arg(length - 1);
}

// The rows (ly, zf, bh) that the name of row `r` ("new", or an alias of the table in `from`)
// gives for tokens of `length` characters.
QString entries(Backend backend, const SourceTable& s, const QString& r, const QString& from,
                int length)
{
    const QString name = r + QStringLiteral(".xm");
    return tokenRows(QStringLiteral("%1 as ly, %2 as zf, %3.%4 as bh")
                         .arg(sourceNumber(s))
                         .arg(token(backend, name, length), r, s.key),
                     from, name, length);
}

// Adds the entries of row `r` for tokens of `length` characters; one that is there already
// (a name with a repeated character or pair) is left as it is.
QString insertEntries(Backend backend, const SourceTable& s, const QString& r, const QString& from,
                      int length, const QString& order = QString())
{
    const QString rows = entries(backend, s, r, from, length) + order;
    return backend == Backend::Sqlite
               ? QStringLiteral("insert or ignore into xmsy (ly, zf, bh) ") + rows
               : QStringLiteral("insert into xmsy (ly, zf, bh) ") + rows +
                     QStringLiteral(" on conflict do nothing");
}

// Removes the entries of the old row: its key and the tokens of its old name, each found by
// the primary key.
QString deleteOldEntries(Backend backend, const SourceTable& s)
{
    const QString name = QStringLiteral("old.xm");
    const QString tokens = tokenRows(token(backend, name, 1), positions(), name, 1) +
                           QStringLiteral(" union all ") +
                           tokenRows(token(backend, name, 2), positions(), name, 2);
    return QStringLiteral("delete from xmsy where ly = %1 and bh = old.%2 and zf in (%3)")
        .arg(sourceNumber(s))
        .arg(s.key, tokens);
}

// The entries (zf, bh) the names of a source give, each once: a token counts where it first
// occurs in its name, so no sorting is needed to count them.
QString distinctEntries(Backend backend, const SourceTable& s)
{
    const QString find =
        backend == Backend::Sqlite ? QStringLiteral("instr") : QStringLiteral("strpos");
    QStringList parts;
    for (int length = 1; length <= 2; ++length) {
        const QString t = token(backend, QStringLiteral("t.xm"), length);
        const QString before = QStringLiteral("substr(t.xm, 1, p.n + %1)").arg(length - 2);
        parts << tokenRows(QStringLiteral("%1 as zf, t.%2 as bh").arg(t, s.key),
                           s.table + QStringLiteral(" t, ") + positions(), QStringLiteral("t.xm"),
                           length) +
                     QStringLiteral(" and %1(%2, %3) = 0")
                         .arg(find,
                              backend == Backend::Sqlite ? QStringLiteral("lower(%1)").arg(before)
                                                         : before,
                              t);
    }
    return parts.join(QStringLiteral(" union all "));
}

// The characters of a text, a pair of surrogates as one, as SQLite's and PostgreSQL's
// length() and substr() count them.
QStringList characters(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        out << text.mid(i, n);
        i += n;
    }
    return out;
}

// The tokens a name containing `text` has for sure: its one character, or its distinct
// pairs. At most as many pairs as a name can hold: any subset still finds every row that
// contains the text, and the like confirms. (SQLite folds their case in the lookup.)
QStringList searchTokens(const QString& text)
{
    const QStringList chars = characters(text);
    if (chars.size() == 1)
        return chars;
    QStringList pairs;
    const int most = std::max(1, longestName() - 1);
    for (qsizetype i = 0; i + 1 < chars.size() && pairs.size() < most; ++i) {
        const QString pair = chars.at(i) + chars.at(i + 1);
        if (!pairs.contains(pair))
            pairs << pair;
    }
    return pairs;
}
} // namespace

QStringList NameIndex::createStatements(Backend backend)
{
    QStringList out;
    if (backend == Backend::Sqlite) {
        out << QStringLiteral("create table xmsy (ly smallint not null, zf text not null "
                              "check (length(zf) <= 2), bh integer not null, "
                              "primary key (ly, zf, bh)) without rowid");
        for (const SourceTable& s : sources()) {
            const QString add = insertEntries(backend, s, QStringLiteral("new"), positions(), 1) +
                                QStringLiteral("; ") +
                                insertEntries(backend, s, QStringLiteral("new"), positions(), 2);
            const QString take = deleteOldEntries(backend, s);
            out << QStringLiteral("create trigger xmsy_%1_insert after insert on %1 begin %2; end")
                       .arg(s.table, add);
            out << QStringLiteral("create trigger xmsy_%1_update after update of xm, %2 on %1 "
                                  "when new.xm is not old.xm or new.%2 is not old.%2 "
                                  "begin %3; %4; end")
                       .arg(s.table, s.key, take, add);
            out << QStringLiteral("create trigger xmsy_%1_delete after delete on %1 begin %2; end")
                       .arg(s.table, take);
        }
        return out;
    }
    // PostgreSQL: the tokens compare by their bytes (collation "C"), the cheapest comparison
    // and all that equality needs
    out << QStringLiteral("create table xmsy (ly smallint not null, zf varchar(2) collate \"C\" "
                          "not null, bh integer not null, primary key (ly, zf, bh))");
    for (const SourceTable& s : sources()) {
        out << QStringLiteral("create function xmsy_%1() returns trigger language plpgsql as $$ "
                              "begin "
                              "if tg_op <> 'INSERT' then %2; end if; "
                              "if tg_op <> 'DELETE' then %3; %4; end if; "
                              "return null; end $$")
                   .arg(s.table, deleteOldEntries(backend, s),
                        insertEntries(backend, s, QStringLiteral("new"), positions(), 1),
                        insertEntries(backend, s, QStringLiteral("new"), positions(), 2));
        out << QStringLiteral("create trigger xmsy_%1_insert_delete after insert or delete on %1 "
                              "for each row execute function xmsy_%1()")
                   .arg(s.table);
        out << QStringLiteral("create trigger xmsy_%1_update after update of xm, %2 on %1 "
                              "for each row when (new.xm is distinct from old.xm or "
                              "new.%2 is distinct from old.%2) execute function xmsy_%1()")
                   .arg(s.table, s.key);
    }
    return out;
}

void NameIndex::rebuild()
{
    const Backend backend = Database::backend();
    Transaction t;
    RunScratchSql(QStringLiteral("delete from xmsy"));
    for (const SourceTable& s : sources())
        for (int length = 1; length <= 2; ++length)
            // in key order, which fills the table's b-tree from front to back
            RunScratchSql(insertEntries(backend, s, QStringLiteral("t"),
                                        s.table + QStringLiteral(" t, ") + positions(), length,
                                        QStringLiteral(" order by zf, bh")));
    t.commit();
}

QStringList NameIndex::check()
{
    const Backend backend = Database::backend();
    // the entries kept, by source
    QMap<int, qint64> kept;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select ly, count(*) from xmsy group by ly"));
    while (q.next())
        kept.insert(q.value(0).toInt(), q.value(1).toLongLong());
    QStringList out;
    auto report = [&out](const QString& source, qint64 missing, qint64 surplus) {
        if (missing != 0 || surplus != 0)
            out << QStringLiteral("name index xmsy (%1): %2 entries missing, %3 that no name gives")
                       .arg(source)
                       .arg(missing)
                       .arg(surplus);
    };
    for (const SourceTable& s : sources()) {
        // the entries the names give, and those of them the table lacks; what the table holds
        // besides them is the rest of its count
        q = OpenQuerySql(QStringLiteral("select count(*), count(*) - count(k.bh) from (%1) g "
                                        "left join xmsy k on k.ly = ? and k.zf = g.zf and "
                                        "k.bh = g.bh")
                             .arg(distinctEntries(backend, s)),
                         {sourceNumber(s)});
        q.next();
        const qint64 given = q.value(0).toLongLong();
        const qint64 missing = q.value(1).toLongLong();
        report(s.table, missing, kept.take(sourceNumber(s)) - (given - missing));
    }
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        report(QStringLiteral("ly %1").arg(it.key()), 0, it.value());
    return out;
}

QString NameIndex::containsClause(Source source, const QString& keyExpr, const QString& nameExpr,
                                  const QString& text, QVariantList& values)
{
    const Backend backend = Database::backend();
    const QStringList tokens = searchTokens(text);
    const QString like = SqlLike::containsClause(nameExpr);
    if (tokens.isEmpty()) {
        // an empty text: every name contains it
        values << SqlLike::containsValue(text);
        return like;
    }
    const QString lookup =
        backend == Backend::Sqlite
            ? QStringLiteral("select bh from xmsy where ly = ? and zf = lower(?)")
            : QStringLiteral("select bh from xmsy where ly = ? and zf = ?");
    QStringList lookups;
    for (const QString& t : tokens) {
        lookups << lookup;
        values << int(source) << t;
    }
    values << SqlLike::containsValue(text);
    return QStringLiteral("(%1 in (%2) and %3)")
        .arg(keyExpr, lookups.join(QStringLiteral(" intersect ")), like);
}
