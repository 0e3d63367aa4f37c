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
};

struct Table
{
    QString name;
    QStringList keys;
    QStringList sums;
    bool bounds = false; // minl and maxl of the rows' lsh
    QList<Part> parts;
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
               accumulators}}}};
    }();
    return all;
}

bool isNumberKey(const QString& column)
{
    return column == QLatin1String("zl") || column == QLatin1String("ybnd") ||
           column == QLatin1String("dwbh") || column == QLatin1String("dwid");
}

// The value of a key column for the row `p` ("new", "old" or a table alias) of a source.
QString keyExpression(const Part& s, const QString& column, const QString& p)
{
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

// SQLite: the statement adding the row `p` (sign +1) or taking it out (sign -1) of its group,
// for a row trigger: an upsert, so that a group appears with its first row.
QString addStatement(const Table& t, const Part& s, const QString& p, int sign, Backend backend)
{
    QStringList values;
    for (const QString& k : t.keys)
        values << keyExpression(s, k, p);
    values << rowFigures(t, s, p, sign);
    return QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(t.name, (t.keys + figureColumns(t)).join(QStringLiteral(", ")),
                    values.join(QStringLiteral(", "))) +
           mergeClause(t, backend);
}

// PostgreSQL: the statement a statement trigger runs with the rows the statement inserted
// (new_rows) and/or removed (old_rows): their figures added up by group first, so that a
// statement changing many rows of one group writes that group once (a row written again and
// again in one transaction grows a chain of versions the server walks at every write), the
// groups that did not change left alone, and the groups written in key order, so that two
// writers never wait on each other's groups in opposite orders.
QString statementUpsert(const Table& t, const Part& s, bool added, bool taken)
{
    const QStringList figures = figureColumns(t);
    auto rows = [&](const QString& alias, const QString& relation, int sign) {
        QStringList f;
        for (int i = 0; i < t.keys.size(); ++i)
            f << keyExpression(s, t.keys.at(i), alias) + QStringLiteral(" as k%1").arg(i);
        const QStringList values = rowFigures(t, s, alias, sign);
        for (int i = 0; i < figures.size(); ++i)
            f << values.at(i) + QStringLiteral(" as ") + figures.at(i);
        return QStringLiteral("select %1 from %2 %3")
            .arg(f.join(QStringLiteral(", ")), relation, alias);
    };
    QStringList parts;
    if (added)
        parts << rows(QStringLiteral("n"), QStringLiteral("new_rows"), 1);
    if (taken)
        parts << rows(QStringLiteral("o"), QStringLiteral("old_rows"), -1);
    QStringList select, positions, changed;
    for (int i = 0; i < t.keys.size(); ++i) {
        select << QStringLiteral("d.k%1").arg(i);
        positions << QString::number(i + 1);
    }
    for (const QString& c : figures) {
        const bool bound = c == QLatin1String("minl") || c == QLatin1String("maxl");
        select << (c == QLatin1String("minl")   ? QStringLiteral("min(d.minl)")
                   : c == QLatin1String("maxl") ? QStringLiteral("max(d.maxl)")
                                                : QStringLiteral("sum(d.%1)").arg(c));
        if (!bound)
            changed << QStringLiteral("sum(d.%1) <> 0").arg(c);
    }
    return QStringLiteral("insert into %1 (%2) select %3 from (%4) d group by %5%6 order by %5")
               .arg(t.name, (t.keys + figures).join(QStringLiteral(", ")),
                    select.join(QStringLiteral(", ")), parts.join(QStringLiteral(" union all ")),
                    positions.join(QStringLiteral(", ")),
                    added && taken ? QStringLiteral(" having ") +
                                         changed.join(QStringLiteral(" or "))
                                   : QString()) +
           mergeClause(t, Backend::Postgres);
}

// The columns whose change moves a row between groups or changes its sums.
QStringList watchedColumns(const Part& s)
{
    QStringList c = s.numberColumns + s.textColumns + s.sums;
    if (!s.visitColumn.isEmpty())
        c << QStringLiteral("sj") << s.visitColumn;
    c.removeDuplicates();
    return c;
}

// The groups a source's rows give, in the columns of figureColumns after the key.
QString groupedSelect(const Table& t, const Part& s)
{
    QStringList out;
    QStringList groupBy;
    for (int i = 0; i < t.keys.size(); ++i) {
        out << keyExpression(s, t.keys.at(i), QStringLiteral("a"));
        groupBy << QString::number(i + 1);
    }
    out << QStringLiteral("count(*)");
    if (t.bounds)
        out << QStringLiteral("min(a.lsh)") << QStringLiteral("max(a.lsh)");
    for (const QString& c : t.sums)
        out << QStringLiteral("sum(%1)").arg(sumExpression(s, c, QStringLiteral("a")));
    return QStringLiteral("select %1 from %2 a group by %3")
        .arg(out.join(QStringLiteral(", ")), s.source, groupBy.join(QStringLiteral(", ")));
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

QStringList Summary::createStatements(Backend backend)
{
    const bool pg = backend == Backend::Postgres;
    QStringList out;
    QStringList sources;
    for (const Table& t : tables()) {
        QStringList columns;
        for (const QString& k : t.keys)
            columns << k + (k == QLatin1String("zl")   ? QStringLiteral(" smallint not null")
                            : isNumberKey(k)            ? QStringLiteral(" integer not null")
                            : k == QLatin1String("yf") ? QStringLiteral(" varchar(7) not null")
                                                        : QStringLiteral(" varchar(40) not null"));
        for (const QString& c : figureColumns(t))
            columns << c + (c == QLatin1String("bs") ? QStringLiteral(" integer not null")
                                                     : QStringLiteral(" bigint not null"));
        out << QStringLiteral("create table %1 (%2, primary key (%3))")
                   .arg(t.name, columns.join(QStringLiteral(", ")),
                        t.keys.join(QStringLiteral(", ")));
        for (const Part& s : t.parts)
            if (!sources.contains(s.source))
                sources << s.source;
    }
    for (const QString& source : sources) {
        // the summaries this source feeds, and its part in each
        QList<QPair<const Table*, const Part*>> feeds;
        for (const Table& t : tables())
            for (const Part& s : t.parts)
                if (s.source == source)
                    feeds.append({&t, &s});
        const Part& any = *feeds.first().second;
        const QString watched = watchedColumns(any).join(QStringLiteral(", "));
        if (!pg) {
            QStringList added, taken;
            for (const auto& [t, s] : feeds) {
                added << addStatement(*t, *s, QStringLiteral("new"), 1, backend);
                taken << addStatement(*t, *s, QStringLiteral("old"), -1, backend);
            }
            auto body = [](const QStringList& statements) {
                return statements.join(QStringLiteral("; ")) + QStringLiteral("; end");
            };
            out << QStringLiteral("create trigger %1_hz_insert after insert on %1 begin ")
                           .arg(source) +
                       body(added);
            out << QStringLiteral("create trigger %1_hz_delete after delete on %1 begin ")
                           .arg(source) +
                       body(taken);
            out << QStringLiteral("create trigger %1_hz_update after update of %2 on %1 begin ")
                           .arg(source, watched) +
                       body(taken + added);
            continue;
        }
        // PostgreSQL: statement triggers over the statement's rows (see statementUpsert); a
        // trigger with transition tables takes one event and no column list.
        struct Event
        {
            const char* name;
            const char* event;
            const char* referencing;
            bool added, taken;
        };
        for (const Event& e : {Event{"insert", "insert", "new table as new_rows", true, false},
                               Event{"delete", "delete", "old table as old_rows", false, true},
                               Event{"update", "update",
                                     "old table as old_rows new table as new_rows", true, true}}) {
            QStringList body;
            for (const auto& [t, s] : feeds)
                body << statementUpsert(*t, *s, e.added, e.taken);
            const QString function =
                QStringLiteral("%1_hz_%2").arg(source, QString::fromLatin1(e.name));
            out << QStringLiteral("create function %1() returns trigger language plpgsql as $$ "
                                  "begin %2; return null; end $$")
                       .arg(function, body.join(QStringLiteral("; ")));
            out << QStringLiteral("create trigger %1 after %2 on %3 referencing %4 for each "
                                  "statement execute function %1()")
                       .arg(function, QString::fromLatin1(e.event), source,
                            QString::fromLatin1(e.referencing));
        }
    }
    return out;
}

void Summary::rebuild()
{
    for (const Table& t : tables()) {
        RunScratchSql(QStringLiteral("delete from %1").arg(t.name));
        const QString columns = (t.keys + figureColumns(t)).join(QStringLiteral(", "));
        for (const Part& s : t.parts)
            RunScratchSql(QStringLiteral("insert into %1 (%2) ").arg(t.name, columns) +
                          groupedSelect(t, s));
    }
}

QStringList Summary::check()
{
    QStringList out;
    for (const Table& t : tables()) {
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
