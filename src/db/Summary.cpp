#include "db/Summary.h"

#include "db/Database.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// A source table's rows in a summary.
struct Part
{
    QString source;
    int kind = 0;               // zl, 0 for a summary without kinds
    QString visitColumn;        // the expense date, for the month of a voucher not settled
    QStringList textColumns;    // key columns it has (the others are '')
    QStringList numberColumns;  // numeric key columns it has
    QStringList sums;           // summed columns it has (the others add 0)
    // A table of voucher lines counted under their header: `header` is the header table (joined
    // on lsh; a line without one is not counted) and `lineColumns` the key columns taken from
    // the line, the other key columns being the header's. Empty for a table counted by itself.
    QString header = {};
    QStringList lineColumns = {};
};

struct Table
{
    QString name;
    QStringList keys;
    QStringList sums;
    bool bounds = false; // minl and maxl of the rows' lsh
    QList<Part> parts;
    int since = 2; // the schema version that added it
};

QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

const QList<Table>& tables()
{
    static const QList<Table> all = [] {
        const Part general{QStringLiteral("zyzz"), Summary::GeneralKind, QStringLiteral("rysj"),
                           words("fylx rylb yylx yymc sfyjs sfycx"), words("ybnd dwbh"),
                           words("ylfy bxfy zffy ylzf zff zfje ywzf")};
        const Part outpatient{QStringLiteral("mzzz"), Summary::OutpatientKind,
                              QStringLiteral("mzsj"), words("rylb yymc sfyjs sfycx"),
                              words("ybnd dwbh"), words("ylfy bxfy zffy ylzf zff ywbx")};
        const QStringList voucherSums = words("ylfy bxfy zffy ylzf zff zfje ywzf ywbx");
        const QStringList lineSums = words("ylfy bxfy zffy ylzf zff");
        const Part generalLines{QStringLiteral("zymx"), Summary::GeneralKind, QString(),
                                words("fylx xmlb sfyjs sfycx"), words("ybnd"), lineSums,
                                QStringLiteral("zyzz"), words("xmlb")};
        const Part outpatientLines{QStringLiteral("mzmx"), Summary::OutpatientKind, QString(),
                                   words("xmlb sfyjs sfycx"), words("ybnd"), lineSums,
                                   QStringLiteral("mzzz"), words("xmlb")};
        const QStringList accumulators =
            words("mzlj mzylfylj mzzffylj mzylzflj mzzffy mzzfje zylj zyylfylj zyzffylj "
                  "zyylzflj zyzffy zyzfje");
        return QList<Table>{
            {Summary::ByCriteria, words("zl ybnd yf fylx rylb yylx yymc sfyjs sfycx"),
             voucherSums, true, {general, outpatient}},
            {Summary::ByUnit, words("zl ybnd yf dwbh sfyjs sfycx"), voucherSums, true,
             {general, outpatient}},
            {Summary::Persons, words("dwid rylb zgsf"), accumulators, false,
             {{QStringLiteral("grxx"), 0, QString(), words("rylb zgsf"), words("dwid"),
               accumulators}}},
            {Summary::ByItemClass, words("zl ybnd fylx xmlb sfyjs sfycx"), lineSums, false,
             {generalLines, outpatientLines}, 3}};
    }();
    return all;
}

bool isNumberKey(const QString& column)
{
    return column == QLatin1String("zl") || column == QLatin1String("ybnd") ||
           column == QLatin1String("dwbh") || column == QLatin1String("dwid");
}

// The value of a key column for the row `p` ("new", "old" or a table alias) of a source, whose
// header (for a part of lines) is the row `h`.
QString keyExpression(const Part& s, const QString& column, const QString& p,
                      const QString& h = QString())
{
    if (!s.header.isEmpty() && !s.lineColumns.contains(column)) {
        Part header = s;
        header.header.clear();
        return keyExpression(header, column, h);
    }
    if (column == QLatin1String("zl"))
        return QString::number(s.kind);
    if (column == QLatin1String("yf"))
        return QStringLiteral("case when %1.sfyjs = '是' then coalesce(substr(%1.sj, 1, 7), '') "
                              "else coalesce(substr(%1.%2, 1, 7), '') end")
            .arg(p, s.visitColumn);
    if (s.numberColumns.contains(column))
        return QStringLiteral("coalesce(%1.%2, -1)").arg(p, column);
    if (s.textColumns.contains(column))
        return QStringLiteral("coalesce(%1.%2, '')").arg(p, column);
    return isNumberKey(column) ? QStringLiteral("-1") : QStringLiteral("''");
}

QString sumExpression(const Part& s, const QString& column, const QString& p)
{
    return s.sums.contains(column) ? QStringLiteral("coalesce(%1.%2, 0)").arg(p, column)
                                   : QStringLiteral("0");
}

// What an upsert into the table does to a group that exists: adds the figures, widens the
// bounds (they only widen: a row leaving its group leaves them as they were).
QString mergeClause(const Table& t, Backend backend)
{
    const bool pg = backend == Backend::Postgres;
    QStringList updates{QStringLiteral("bs = %1.bs + excluded.bs").arg(t.name)};
    if (t.bounds)
        updates << QStringLiteral("minl = %1(%2.minl, excluded.minl)")
                       .arg(pg ? QStringLiteral("least") : QStringLiteral("min"), t.name)
                << QStringLiteral("maxl = %1(%2.maxl, excluded.maxl)")
                       .arg(pg ? QStringLiteral("greatest") : QStringLiteral("max"), t.name);
    for (const QString& c : t.sums)
        updates << QStringLiteral("%1 = %2.%1 + excluded.%1").arg(c, t.name);
    return QStringLiteral(" on conflict (%1) do update set %2")
        .arg(t.keys.join(QStringLiteral(", ")), updates.join(QStringLiteral(", ")));
}

// The table's columns after its key: bs, the bounds, the sums.
QStringList figureColumns(const Table& t)
{
    QStringList c{QStringLiteral("bs")};
    if (t.bounds)
        c << QStringLiteral("minl") << QStringLiteral("maxl");
    return c + t.sums;
}

// The figures of the row `p` added to its group (sign +1) or taken out of it (sign -1), in the
// order of figureColumns.
QStringList rowFigures(const Table& t, const Part& s, const QString& p, int sign)
{
    QStringList f{QString::number(sign)};
    if (t.bounds)
        f << p + QStringLiteral(".lsh") << p + QStringLiteral(".lsh");
    for (const QString& c : t.sums) {
        const QString e = sumExpression(s, c, p);
        f << (sign < 0 && e != QLatin1String("0") ? QStringLiteral("-") + e : e);
    }
    return f;
}

// The figures of the rows `p` of one group added to it (sign +1) or taken out of it (sign -1),
// for a select grouped by the key, in the order of figureColumns.
QStringList groupFigures(const Table& t, const Part& s, const QString& p, int sign)
{
    const QString minus = sign < 0 ? QStringLiteral("-") : QString();
    QStringList f{minus + QStringLiteral("count(*)")};
    if (t.bounds)
        f << QStringLiteral("min(%1.lsh)").arg(p) << QStringLiteral("max(%1.lsh)").arg(p);
    for (const QString& c : t.sums)
        f << minus + QStringLiteral("sum(%1)").arg(sumExpression(s, c, p));
    return f;
}

// The key of the row `p` (under the header row `h`, for a part of lines).
QStringList keyValues(const Table& t, const Part& s, const QString& p, const QString& h)
{
    QStringList values;
    for (const QString& k : t.keys)
        values << keyExpression(s, k, p, h);
    return values;
}

// "1, 2, …": the key's positions in a select that starts with it.
QString keyPositions(const Table& t)
{
    QStringList positions;
    for (int i = 0; i < t.keys.size(); ++i)
        positions << QString::number(i + 1);
    return positions.join(QStringLiteral(", "));
}

QString insertInto(const Table& t)
{
    return QStringLiteral("insert into %1 (%2) ")
        .arg(t.name, (t.keys + figureColumns(t)).join(QStringLiteral(", ")));
}

// SQLite: the statement adding the row `p` (sign +1) or taking it out (sign -1) of its group,
// for a row trigger: an upsert, so that a group appears with its first row. A line counts
// under its header, and not at all while it has none.
QString addStatement(const Table& t, const Part& s, const QString& p, int sign, Backend backend)
{
    const QString values = (keyValues(t, s, p, QStringLiteral("h")) + rowFigures(t, s, p, sign))
                               .join(QStringLiteral(", "));
    if (s.header.isEmpty())
        return insertInto(t) + QStringLiteral("values (%1)").arg(values) + mergeClause(t, backend);
    return insertInto(t) +
           QStringLiteral("select %1 from %2 h where h.lsh = %3.lsh").arg(values, s.header, p) +
           mergeClause(t, backend);
}

// SQLite: the statement adding the lines of the header row `h` ("new" or "old") to their groups
// (sign +1) or taking them out (sign -1), added up by group first.
QString headerLinesStatement(const Table& t, const Part& s, const QString& h, int sign,
                             Backend backend)
{
    return insertInto(t) +
           QStringLiteral("select %1 from %2 m where m.lsh = %3.lsh group by %4")
               .arg((keyValues(t, s, QStringLiteral("m"), h) +
                     groupFigures(t, s, QStringLiteral("m"), sign))
                        .join(QStringLiteral(", ")),
                    s.source, h, keyPositions(t)) +
           mergeClause(t, backend);
}

// PostgreSQL: the key (k0, k1, …) and the figures of each row `p` of `from`, whose header (for
// a part of lines) is `h`, added (sign +1) or taken out (sign -1).
QString rowsSelect(const Table& t, const Part& s, const QString& p, const QString& h,
                   const QString& from, int sign)
{
    const QStringList figures = figureColumns(t);
    const QStringList keys = keyValues(t, s, p, h);
    const QStringList values = rowFigures(t, s, p, sign);
    QStringList f;
    for (int i = 0; i < keys.size(); ++i)
        f << keys.at(i) + QStringLiteral(" as k%1").arg(i);
    for (int i = 0; i < figures.size(); ++i)
        f << values.at(i) + QStringLiteral(" as ") + figures.at(i);
    return QStringLiteral("select %1 from %2").arg(f.join(QStringLiteral(", ")), from);
}

// PostgreSQL: `relation` (new_rows or old_rows) as `alias`, joined to the matching rows of
// `table` as `joined`. Each row of the relation looks its partners up by the index on lsh
// (the offset keeps the planner from turning it into a join over the whole table: the plan of
// a trigger's statement is made once, for the first statement's number of rows, and kept).
QString lookUp(const QString& relation, const QString& alias, const QString& table,
               const QString& joined)
{
    return QStringLiteral("%1 %2 cross join lateral (select * from %3 where %3.lsh = %2.lsh "
                          "offset 0) %4")
        .arg(relation, alias, table, joined);
}

// PostgreSQL: the rows of a statement's `relation` (new_rows or old_rows, as `alias`) for the
// part `s` of `t`: themselves, or for lines, each under its header.
QString statementRows(const Table& t, const Part& s, const QString& relation, const QString& alias,
                      int sign)
{
    if (s.header.isEmpty())
        return rowsSelect(t, s, alias, alias, relation + QLatin1Char(' ') + alias, sign);
    return rowsSelect(t, s, alias, QStringLiteral("h"),
                      lookUp(relation, alias, s.header, QStringLiteral("h")), sign);
}

// PostgreSQL: the statement a statement trigger runs with the rows it changed (`rows`, selects
// of rowsSelect; `moved`: both added and taken rows among them): their figures added up by
// group first, so that a statement changing many rows of one group writes that group once (a
// row written again and again in one transaction grows a chain of versions the server walks at
// every write), the groups that did not change left alone, and the groups written in key
// order, so that two writers never wait on each other's groups in opposite orders.
QString statementUpsert(const Table& t, const QStringList& rows, bool moved)
{
    const QStringList figures = figureColumns(t);
    QStringList select, changed;
    for (int i = 0; i < t.keys.size(); ++i)
        select << QStringLiteral("d.k%1").arg(i);
    for (const QString& c : figures) {
        const bool bound = c == QLatin1String("minl") || c == QLatin1String("maxl");
        select << (c == QLatin1String("minl")   ? QStringLiteral("min(d.minl)")
                   : c == QLatin1String("maxl") ? QStringLiteral("max(d.maxl)")
                                                : QStringLiteral("sum(d.%1)").arg(c));
        if (!bound)
            changed << QStringLiteral("sum(d.%1) <> 0").arg(c);
    }
    return insertInto(t) +
           QStringLiteral("select %1 from (%2) d group by %3%4 order by %3")
               .arg(select.join(QStringLiteral(", ")), rows.join(QStringLiteral(" union all ")),
                    keyPositions(t),
                    moved ? QStringLiteral(" having ") + changed.join(QStringLiteral(" or "))
                          : QString()) +
           mergeClause(t, Backend::Postgres);
}

// The columns whose change moves a row between groups or changes its sums.
QStringList watchedColumns(const Part& s)
{
    QStringList c = s.header.isEmpty() ? s.numberColumns + s.textColumns
                                       : QStringList{QStringLiteral("lsh")} + s.lineColumns;
    c += s.sums;
    if (!s.visitColumn.isEmpty())
        c << QStringLiteral("sj") << s.visitColumn;
    c.removeDuplicates();
    return c;
}

// The columns of a header whose change moves its lines between groups: its key and the key
// columns the lines take from it.
QStringList headerColumns(const Part& s)
{
    QStringList c{QStringLiteral("lsh")};
    for (const QString& k : s.numberColumns + s.textColumns)
        if (!s.lineColumns.contains(k))
            c << k;
    return c;
}

// The summaries a source feeds, and its part in each.
using Feeds = QList<QPair<const Table*, const Part*>>;

// SQLite: a row trigger `name` after `event` on `table` running `statements`.
QString rowTrigger(const QString& name, const QString& event, const QString& table,
                   const QStringList& statements, const QString& when = QString())
{
    return QStringLiteral("create trigger %1 after %2 on %3%4 begin %5; end")
        .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral(" when ") + when,
             statements.join(QStringLiteral("; ")));
}

// PostgreSQL: the function `name` and its statement trigger after `event` on `table` with the
// transition tables `referencing`, running `statements`. (A trigger with transition tables
// takes one event and no column list.)
QStringList statementTrigger(const QString& name, const QString& event, const QString& table,
                             const QString& referencing, const QStringList& statements)
{
    return {QStringLiteral("create function %1() returns trigger language plpgsql as $$ "
                           "begin %2; return null; end $$")
                .arg(name, statements.join(QStringLiteral("; "))),
            QStringLiteral("create trigger %1 after %2 on %3 referencing %4 for each "
                           "statement execute function %1()")
                .arg(name, event, table, referencing)};
}

const QString NewRows = QStringLiteral("new table as new_rows");
const QString OldRows = QStringLiteral("old table as old_rows");
const QString BothRows = QStringLiteral("old table as old_rows new table as new_rows");

// The triggers (<source>_<tag>_insert, …) that keep `feeds` as rows of `source` come, go and
// change.
QStringList sourceTriggers(const QString& source, const QString& tag, const Feeds& feeds,
                           Backend backend)
{
    const QString name = source + QLatin1Char('_') + tag + QLatin1Char('_');
    QStringList added, taken, moved;
    if (backend == Backend::Sqlite) {
        for (const auto& [t, s] : feeds) {
            added << addStatement(*t, *s, QStringLiteral("new"), 1, backend);
            taken << addStatement(*t, *s, QStringLiteral("old"), -1, backend);
        }
        const QString watched = watchedColumns(*feeds.first().second).join(QStringLiteral(", "));
        return {
            rowTrigger(name + QStringLiteral("insert"), QStringLiteral("insert"), source, added),
            rowTrigger(name + QStringLiteral("delete"), QStringLiteral("delete"), source, taken),
            rowTrigger(name + QStringLiteral("update"), QStringLiteral("update of ") + watched,
                       source, taken + added)};
    }
    const QString n = QStringLiteral("new_rows"), o = QStringLiteral("old_rows");
    for (const auto& [t, s] : feeds) {
        const QString in = statementRows(*t, *s, n, QStringLiteral("n"), 1);
        const QString out = statementRows(*t, *s, o, QStringLiteral("o"), -1);
        added << statementUpsert(*t, {in}, false);
        taken << statementUpsert(*t, {out}, false);
        moved << statementUpsert(*t, {in, out}, true);
    }
    return statementTrigger(name + QStringLiteral("insert"), QStringLiteral("insert"), source,
                            NewRows, added) +
           statementTrigger(name + QStringLiteral("delete"), QStringLiteral("delete"), source,
                            OldRows, taken) +
           statementTrigger(name + QStringLiteral("update"), QStringLiteral("update"), source,
                            BothRows, moved);
}

// The triggers (<header>_<table>_insert, …) that move the lines of a header of the part `s` of
// `t` with it: a header that comes takes in the lines already carrying its key (a line is not
// counted without one), one that goes takes its lines out, and one whose key columns change
// moves them from the old group to the new one.
QStringList headerTriggers(const Table& t, const Part& s, Backend backend)
{
    const QString name = s.header + QLatin1Char('_') + t.name + QLatin1Char('_');
    const QStringList columns = headerColumns(s);
    if (backend == Backend::Sqlite) {
        const QString in = headerLinesStatement(t, s, QStringLiteral("new"), 1, backend);
        const QString out = headerLinesStatement(t, s, QStringLiteral("old"), -1, backend);
        QStringList differ;
        for (const QString& c : columns)
            differ << QStringLiteral("old.%1 is not new.%1").arg(c);
        return {
            rowTrigger(name + QStringLiteral("insert"), QStringLiteral("insert"), s.header, {in}),
            rowTrigger(name + QStringLiteral("delete"), QStringLiteral("delete"), s.header, {out}),
            rowTrigger(name + QStringLiteral("update"),
                       QStringLiteral("update of ") + columns.join(QStringLiteral(", ")), s.header,
                       {out, in}, differ.join(QStringLiteral(" or ")))};
    }
    // an updated header whose key columns all stayed as they were moves nothing: only the
    // headers without an unchanged counterpart in the other transition table are looked at
    auto unchangedIn = [&](const QString& other, const QString& alias) {
        QStringList same;
        for (const QString& c : columns)
            same << (c == QLatin1String("lsh")
                         ? QStringLiteral("x.lsh = %1.lsh").arg(alias) // the key: a hash join
                         : QStringLiteral("x.%1 is not distinct from %2.%1").arg(c, alias));
        return QStringLiteral(" where not exists (select 1 from %1 x where %2)")
            .arg(other, same.join(QStringLiteral(" and ")));
    };
    auto lines = [&](const QString& relation, const QString& alias, int sign,
                     const QString& filter) {
        return rowsSelect(t, s, QStringLiteral("m"), alias,
                          lookUp(relation, alias, s.source, QStringLiteral("m")) + filter, sign);
    };
    const QString n = QStringLiteral("new_rows"), o = QStringLiteral("old_rows");
    return statementTrigger(name + QStringLiteral("insert"), QStringLiteral("insert"), s.header,
                            NewRows,
                            {statementUpsert(t, {lines(n, QStringLiteral("n"), 1, {})}, false)}) +
           statementTrigger(name + QStringLiteral("delete"), QStringLiteral("delete"), s.header,
                            OldRows,
                            {statementUpsert(t, {lines(o, QStringLiteral("o"), -1, {})}, false)}) +
           statementTrigger(
               name + QStringLiteral("update"), QStringLiteral("update"), s.header, BothRows,
               {statementUpsert(
                   t,
                   {lines(n, QStringLiteral("n"), 1, unchangedIn(o, QStringLiteral("n"))),
                    lines(o, QStringLiteral("o"), -1, unchangedIn(n, QStringLiteral("o")))},
                   true)});
}

// The groups a source's rows give, in the columns of figureColumns after the key (lines under
// their headers; a line without one is not counted).
QString groupedSelect(const Table& t, const Part& s)
{
    const QString from =
        s.header.isEmpty()
            ? s.source + QStringLiteral(" a")
            : QStringLiteral("%1 a join %2 h on h.lsh = a.lsh").arg(s.source, s.header);
    return QStringLiteral("select %1 from %2 group by %3")
        .arg((keyValues(t, s, QStringLiteral("a"), QStringLiteral("h")) +
              groupFigures(t, s, QStringLiteral("a"), 1))
                 .join(QStringLiteral(", ")),
             from, keyPositions(t));
}

const Table* tableNamed(const QString& name)
{
    for (const Table& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

QString rowText(const QSqlQuery& q, int from, int to)
{
    QStringList parts;
    for (int i = from; i < to; ++i)
        parts << q.value(i).toString();
    return parts.join(QStringLiteral(", "));
}

// Counts and sums as whole numbers, however the driver hands them over (a server's sum of
// integers may come as a floating-point number).
QString numbersText(const QSqlQuery& q, int from, int to)
{
    QStringList parts;
    for (int i = from; i < to; ++i)
        parts << QString::number(qRound64(q.value(i).toDouble()));
    return parts.join(QStringLiteral(", "));
}
} // namespace

const QStringList& Summary::criteriaColumns(const QString& table)
{
    static const QHash<QString, QStringList> byTable = [] {
        QHash<QString, QStringList> out;
        for (const Table& t : tables()) {
            QStringList c = t.keys;
            c.removeAll(QStringLiteral("zl"));
            c.removeAll(QStringLiteral("ybnd"));
            c.removeAll(QStringLiteral("yf"));
            out.insert(t.name, c);
        }
        return out;
    }();
    static const QStringList none;
    const auto it = byTable.constFind(table);
    return it == byTable.cend() ? none : *it;
}

QStringList Summary::sumColumnsOf(const QString& table, int kind)
{
    if (const Table* t = tableNamed(table))
        for (const Part& s : t->parts)
            if (s.kind == kind)
                return s.sums;
    return {};
}

QString Summary::footerSql(const QStringList& parts, int sums)
{
    QStringList figures{QStringLiteral("coalesce(sum(n), 0)")};
    for (int i = 0; i < sums; ++i)
        figures << QStringLiteral("case when sum(n) > 0 then sum(s%1) end").arg(i);
    return QStringLiteral("select %1 from (%2) list_parts")
        .arg(figures.join(QStringLiteral(", ")), parts.join(QStringLiteral(" union all ")));
}

QString Summary::partColumns(const QString& count, const QString& alias, const QStringList& sums)
{
    QStringList f{count + QStringLiteral(" as n")};
    for (int i = 0; i < sums.size(); ++i)
        f << QStringLiteral("%1.%2 as s%3").arg(alias, sums.at(i)).arg(i);
    return f.join(QStringLiteral(", "));
}

QString Summary::groupsPart(const QString& table, const QStringList& sums, const QString& where)
{
    return QStringLiteral("select %1 from %2 h")
               .arg(partColumns(QStringLiteral("h.bs"), QStringLiteral("h"), sums), table) +
           (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);
}

QStringList Summary::createStatements(Backend backend, int fromVersion)
{
    QStringList out;
    QStringList sources;
    for (const Table& t : tables()) {
        if (t.since <= fromVersion)
            continue;
        QStringList columns;
        for (const QString& k : t.keys)
            columns << k + (k == QLatin1String("zl")   ? QStringLiteral(" smallint not null")
                            : isNumberKey(k)           ? QStringLiteral(" integer not null")
                            : k == QLatin1String("yf") ? QStringLiteral(" varchar(7) not null")
                                                       : QStringLiteral(" varchar(40) not null"));
        for (const QString& c : figureColumns(t))
            columns << c + (c == QLatin1String("bs") ? QStringLiteral(" integer not null")
                                                     : QStringLiteral(" bigint not null"));
        out << QStringLiteral("create table %1 (%2, primary key (%3))")
                   .arg(t.name, columns.join(QStringLiteral(", ")),
                        t.keys.join(QStringLiteral(", ")));
        for (const Part& s : t.parts)
            if (s.header.isEmpty() && !sources.contains(s.source))
                sources << s.source;
    }
    // a table counted by itself: one set of triggers for every summary it feeds
    for (const QString& source : sources) {
        Feeds feeds;
        for (const Table& t : tables())
            for (const Part& s : t.parts)
                if (s.source == source && s.header.isEmpty())
                    feeds.append({&t, &s});
        out << sourceTriggers(source, QStringLiteral("hz"), feeds, backend);
    }
    // lines: triggers of their own on the lines and on their headers
    for (const Table& t : tables())
        if (t.since > fromVersion)
            for (const Part& s : t.parts)
                if (!s.header.isEmpty())
                    out << sourceTriggers(s.source, t.name, {{&t, &s}}, backend)
                        << headerTriggers(t, s, backend);
    return out;
}

void Summary::rebuild(int fromVersion)
{
    for (const Table& t : tables()) {
        if (t.since <= fromVersion)
            continue;
        RunScratchSql(QStringLiteral("delete from %1").arg(t.name));
        for (const Part& s : t.parts)
            RunScratchSql(insertInto(t) + groupedSelect(t, s));
    }
}

QStringList Summary::check(int version)
{
    QStringList out;
    for (const Table& t : tables()) {
        if (t.since > version)
            continue;
        const int keys = int(t.keys.size());
        const int bounds = t.bounds ? 2 : 0;
        const int width = keys + 1 + bounds + int(t.sums.size());
        const QString figuresOf = QStringLiteral("bs, ") + t.sums.join(QStringLiteral(", "));
        struct Figures
        {
            QString counted; // bs and the sums
            qint64 first = 0;
            qint64 last = 0;
        };
        auto figures = [&](const QSqlQuery& q) {
            Figures f{numbersText(q, keys, keys + 1) + QStringLiteral(", ") +
                      numbersText(q, keys + 1 + bounds, width)};
            if (bounds) {
                f.first = q.value(keys + 1).toLongLong();
                f.last = q.value(keys + 2).toLongLong();
            }
            return f;
        };
        QHash<QString, Figures> kept, given;
        {
            QSqlQuery q = OpenQuerySql(
                QStringLiteral("select %1 from %2")
                    .arg((t.keys + figureColumns(t)).join(QStringLiteral(", ")), t.name));
            while (q.next()) {
                bool empty = q.value(keys).toLongLong() == 0;
                for (int i = keys + 1 + bounds; i < width; ++i)
                    empty = empty && q.value(i).toLongLong() == 0;
                if (!empty) // a group all of whose rows have left it
                    kept.insert(rowText(q, 0, keys), figures(q));
            }
        }
        for (const Part& s : t.parts) {
            QSqlQuery q = OpenQuerySql(groupedSelect(t, s));
            while (q.next())
                given.insert(rowText(q, 0, keys), figures(q));
        }
        for (auto it = given.cbegin(); it != given.cend(); ++it) {
            const auto k = kept.constFind(it.key());
            if (k == kept.cend() || k->counted != it->counted)
                out << QStringLiteral("totals %1 (%2): %3 kept %4, the rows give %5")
                           .arg(t.name, it.key(), figuresOf,
                                k == kept.cend() ? QStringLiteral("none") : k->counted,
                                it->counted);
            else if (k->first > it->first || k->last < it->last)
                out << QStringLiteral("totals %1 (%2): lsh bounds %3-%4 kept, the vouchers lie "
                                      "in %5-%6")
                           .arg(t.name, it.key())
                           .arg(k->first)
                           .arg(k->last)
                           .arg(it->first)
                           .arg(it->last);
            kept.remove(it.key());
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            out << QStringLiteral("totals %1 (%2): %3 kept %4, no row has this group")
                       .arg(t.name, it.key(), figuresOf, it->counted);
    }
    return out;
}
