/*
 * Describes every table, column and index once and turns that description into DDL for SQLite or
 * PostgreSQL. build() assembles the list from small column helpers, and tables() keeps it in a
 * static built on first use, which table(), createStatements(), upgradeStatements() and
 * scaleFactor() all read. columnSql() maps each ColumnType to a backend type plus a check clause
 * where SQLite would not enforce the limit itself. Fresh databases get the full statements; older
 * ones get only the indexes, summaries and name index added since their version.
 */
#include "db/Schema.h"

#include "db/NameIndex.h"
#include "db/Summary.h"

namespace {
ColumnDef id(const char* n)
{
    // The primaryKey flag is set, but columnSql() returns for Identity before it reads that flag.
    return {QString::fromLatin1(n), ColumnType::Identity, 0, 0, {}, true};
}
ColumnDef integer(const char* n, const char* def = "")
{
    // `def` is literal SQL; an empty one means no default.
    return {QString::fromLatin1(n), ColumnType::Integer, 0, 0, QString::fromLatin1(def), false};
}
ColumnDef smallint(const char* n)
{
    return {QString::fromLatin1(n), ColumnType::SmallInt, 0, 0, {}, false};
}
ColumnDef text(const char* n, int w, const char* def = "")
{
    // fromUtf8 keeps non-Latin defaults such as the quoted '否' intact; the quotes belong to the
    // literal.
    return {QString::fromLatin1(n), ColumnType::Text, w, 0, QString::fromUtf8(def), false};
}
// decimal(12,2) with default 0 where the program relies on it
ColumnDef money(const char* n, bool zeroDefault = false)
{
    // Precision 12 and scale 2, so scaleFactor() gives 100 and the stored cents must lie strictly
    // between -10^12 and 10^12.
    return {QString::fromLatin1(n),
            ColumnType::Decimal,
            12,
            2,
            zeroDefault ? QStringLiteral("0") : QString(),
            false};
}
ColumnDef decimal(const char* n, int p, int s)
{
    return {QString::fromLatin1(n), ColumnType::Decimal, p, s, {}, false};
}
ColumnDef real(const char* n)
{
    return {QString::fromLatin1(n), ColumnType::Float, 0, 0, {}, false};
}
// the outpatient ratio of the year; 0 unless an administrator sets it
ColumnDef realDefault0(const char* n)
{
    return {QString::fromLatin1(n), ColumnType::Float, 0, 0, QStringLiteral("0"), false};
}
ColumnDef datetime(const char* n)
{
    // Width 19 is the length of "yyyy-MM-dd HH:mm:ss" and sets the length limit of the generated
    // column.
    return {QString::fromLatin1(n), ColumnType::DateTime, 19, 0, {}, false};
}
IndexDef index(const char* name, QStringList cols, bool unique = false)
{
    return {QString::fromLatin1(name), std::move(cols), unique};
}

// The person columns shared by grxx and its archive, in archive order.
QList<ColumnDef> personColumns(bool identity)
{
    QList<ColumnDef> c;
    c << (identity ? id("idbh") : integer("idbh")) << integer("dwid") << text("xm", 8)
      << text("xb", 2) << text("rylb", 40) << text("xl", 20) << text("zgsf", 20)
      << text("gmsfhm", 20) << text("ffyhmc", 40) << text("ffyhzh", 30) << text("lxdh", 15)
      << text("jtzz", 40) << datetime("cssj") << datetime("gzsj") << datetime("txsj");
    // With `identity` false, idbh is a plain integer, so the archive can hold the same person once
    // per year.
    const bool z = identity; // the live table relies on zero defaults, the archive copies values
    c << money("mzlj", z) << money("mzylfylj", z) << money("mzzffylj", z) << money("mzylzflj", z)
      << money("mzzffy", z) << money("zylj", z) << money("zyylfylj", z) << money("zyzffylj", z)
      << money("zyylzflj", z) << money("zyzffy", z) << text("sfzf", 2) << text("zfyy", 40)
      << text("bzxx", 200) << money("mzzfje", z) << money("zyzfje", z);
    return c;
}

QList<ColumnDef> lineColumns(const char* lineNo)
{
    // `lineNo` names the per-voucher line number; both line tables share this layout, and their
    // scale-0 decimals have a scale factor of 1.
    return {decimal("lsh", 12, 0), decimal(lineNo, 12, 0),
            text("xmmc", 50),      text("xmlb", 40),
            decimal("zfbl", 6, 4), text("jx", 50),
            text("gg", 50),        money("dj"),
            decimal("sl", 12, 0),  money("ylfy"),
            money("bxfy"),         money("zffy"),
            money("ylzf"),         money("zff")};
}

QList<TableDef> build()
{
    // The order of this list is the order in which createStatements() emits the tables.
    QList<TableDef> t;
    t << TableDef{QStringLiteral("dwxx"),
                  {id("idbh"), text("dwmc", 60), text("dwjc", 20), text("dwdz", 60),
                   text("khyhmc", 40), text("khyhzh", 30), text("fddbr", 8), text("frsfzhm", 18),
                   text("lxr", 8), text("lxdz", 40), text("lxdh", 30), text("bzxx", 200)},
                  {index("dwxx_dwmc", {QStringLiteral("dwmc")})}};

    t << TableDef{QStringLiteral("grxx"),
                  personColumns(true),
                  {index("grxx_gmsfhm", {QStringLiteral("gmsfhm")}),
                   index("grxx_dwid", {QStringLiteral("dwid")}),
                   // the name lookups, and the person list sorted by name (ties by the key,
                   // walked either way)
                   index("grxx_xm", {QStringLiteral("xm"), QStringLiteral("idbh")})}};

    // The archive puts xtnd first and repeats the person columns; its (xtnd, idbh) index is not
    // unique.
    QList<ColumnDef> bak{integer("xtnd")};
    bak << personColumns(false);
    t << TableDef{QStringLiteral("grxx_bak"),
                  bak,
                  {index("grxx_bak_key", {QStringLiteral("xtnd"), QStringLiteral("idbh")}),
                   index("grxx_bak_idbh", {QStringLiteral("idbh")}),
                   index("grxx_bak_dwid", {QStringLiteral("dwid")})}};

    t << TableDef{QStringLiteral("rylb"), {id("idbh"), text("rylb", 40), text("ms", 100)}, {}};
    t << TableDef{QStringLiteral("yylx"), {id("bh"), text("yylx", 20), text("ms", 50)}, {}};
    t << TableDef{QStringLiteral("fylx"), {id("bh"), text("fylx", 10), text("ms", 50)}, {}};

    t << TableDef{QStringLiteral("ddyljg"),
                  {id("bh"), text("mc", 40), text("yylx", 20), integer("bxdj"), text("khyh", 40),
                   text("yhzh", 20), text("tel", 15), text("lxr", 10), text("sfyy", 2),
                   text("sfzx", 2)},
                  {index("ddyljg_mc", {QStringLiteral("mc")})}};

    t << TableDef{
        QStringLiteral("ylxm"),
        {id("bh"), text("mc", 40), text("xmlb", 40), decimal("zfbl", 6, 4), decimal("dj", 6, 2),
         text("jx", 30), text("pybh", 12), text("sfsy", 2), text("gg", 30)},
        {index("ylxm_mc", {QStringLiteral("mc")}), index("ylxm_pybh", {QStringLiteral("pybh")})}};

    t << TableDef{QStringLiteral("qfbz"),
                  {id("bh"), text("fylx", 255), integer("qfbz")},
                  {index("qfbz_fylx", {QStringLiteral("fylx")})}};
    t << TableDef{
        QStringLiteral("bxbl"),
        {text("fylx", 20), integer("zfje"), real("zfbl"), text("rylb", 40), text("yylx", 20)},
        {index("bxbl_fylx", {QStringLiteral("fylx"), QStringLiteral("zfje")})}};
    // The only unique index in the schema: at most one row per xtnd.
    t << TableDef{QStringLiteral("ndxtcs"),
                  {integer("xtnd"), real("mzzfxe"), real("zyzfxe"), realDefault0("mzbl")},
                  {index("ndxtcs_xtnd", {QStringLiteral("xtnd")}, true)}};
    t << TableDef{
        QStringLiteral("gdxtcs"), {integer("xtnd"), text("bflj", 260), text("zcmc", 100)}, {}};

    t << TableDef{QStringLiteral("zyzz"),
                  {id("lsh"),           integer("ybnd"),          text("fylx", 20),
                   integer("dwbh"),     integer("grbh"),          text("xm", 8),
                   smallint("gl"),      text("rylb", 40),         text("gmsfzh", 20),
                   money("ywzf", true), text("zgxm", 20),         text("yylx", 20),
                   text("yymc", 40),    text("ryzd", 40),         text("ks", 50),
                   text("ys", 8),       datetime("rysj"),         money("ylfy", true),
                   money("bxfy", true), money("zffy", true),      money("ylzf", true),
                   money("zff", true),  money("zfje", true),      text("czy", 10),
                   datetime("sj"),      text("sfyjs", 2, "'否'"), text("sfycx", 2, "'否'")},
                  {index("zyzz_person",
                         {QStringLiteral("grbh"), QStringLiteral("ybnd"), QStringLiteral("fylx")}),
                   // the date ranges of the queries; these and the next ones, each ending in the
                   // key, also give the lists sorted by their column without a sort
                   index("zyzz_sj", {QStringLiteral("sj"), QStringLiteral("lsh")}),
                   // the unit criterion of the queries, within their date range
                   index("zyzz_dwbh", {QStringLiteral("dwbh"), QStringLiteral("sj")}),
                   index("zyzz_rysj", {QStringLiteral("rysj"), QStringLiteral("lsh")}),
                   index("zyzz_xm", {QStringLiteral("xm"), QStringLiteral("lsh")}),
                   index("zyzz_ylfy", {QStringLiteral("ylfy"), QStringLiteral("lsh")}),
                   index("zyzz_bxfy", {QStringLiteral("bxfy"), QStringLiteral("lsh")}),
                   // a person's vouchers of an expense date: the duplicate-claim test
                   index("zyzz_grbh_rysj", {QStringLiteral("grbh"), QStringLiteral("rysj")})}};

    t << TableDef{QStringLiteral("zymx"),
                  lineColumns("zymxbh"),
                  {index("zymx_lsh", {QStringLiteral("lsh"), QStringLiteral("zymxbh")})}};
    t << TableDef{QStringLiteral("mzmx"),
                  lineColumns("mzmxbh"),
                  {index("mzmx_lsh", {QStringLiteral("lsh"), QStringLiteral("mzmxbh")})}};

    t << TableDef{QStringLiteral("mzzz"),
                  {id("lsh"),
                   integer("ybnd"),
                   integer("grbh"),
                   text("xm", 8),
                   text("gmsfzh", 20),
                   integer("dwbh"),
                   text("rylb", 40),
                   text("zgxm", 20),
                   money("ywbx", true),
                   text("yymc", 40),
                   money("ylfy", true),
                   money("bxfy", true),
                   money("zffy", true),
                   money("ylzf", true),
                   money("zff", true),
                   datetime("mzsj"),
                   text("czy", 8),
                   datetime("sj"),
                   text("sfyjs", 2, "'否'"),
                   text("sfycx", 2, "'否'")},
                  {index("mzzz_grbh", {QStringLiteral("grbh"), QStringLiteral("ybnd")}),
                   // the date ranges, and with the next ones the sorted lists (as on zyzz)
                   index("mzzz_sj", {QStringLiteral("sj"), QStringLiteral("lsh")}),
                   index("mzzz_xm", {QStringLiteral("xm"), QStringLiteral("lsh")}),
                   index("mzzz_ylfy", {QStringLiteral("ylfy"), QStringLiteral("lsh")}),
                   index("mzzz_bxfy", {QStringLiteral("bxfy"), QStringLiteral("lsh")}),
                   index("mzzz_dwbh", {QStringLiteral("dwbh"), QStringLiteral("sj")}),
                   index("mzzz_grbh_mzsj", {QStringLiteral("grbh"), QStringLiteral("mzsj")})}};

    t << TableDef{
        QStringLiteral("yh"), {id("idbh"), text("xm", 8), text("pybm", 8), text("mm", 255)}, {}};
    // A plain integer key: columnSql() appends " primary key" after the type and adds no identity
    // clause.
    ColumnDef gnKey = integer("bh");
    gnKey.primaryKey = true;
    t << TableDef{QStringLiteral("gn"),
                  {gnKey, text("mk", 50), text("cd", 50), text("mkms", 50), text("cdms", 50)},
                  {}};
    t << TableDef{QStringLiteral("yhgn"),
                  {integer("yhbh"), integer("gnbh")},
                  {index("yhgn_yhbh", {QStringLiteral("yhbh"), QStringLiteral("gnbh")})}};
    t << TableDef{QStringLiteral("czrz"),
                  {id("bh"), text("czy", 8), datetime("sj"), text("cz", 100)},
                  {index("czrz_sj", {QStringLiteral("sj")})}};
    return t;
}

// For money("dj"), both backends give "dj bigint check (dj > -1000000000000 and dj <
// 1000000000000)". For text("xm", 8), PostgreSQL gives "xm varchar(8)" and SQLite gives "xm text
// check (length(xm) <= 8)".
QString columnSql(const ColumnDef& c, Backend b)
{
    const bool pg = b == Backend::Postgres;
    QString type;
    QString check;
    switch (c.type) {
    case ColumnType::Identity:
        // "Generated by default" still accepts an explicit key value. Identity columns take no
        // default and no check.
        return pg ? c.name + QStringLiteral(" integer generated by default as identity primary key")
                  : c.name + QStringLiteral(" integer primary key autoincrement");
    case ColumnType::Integer:
        type = QStringLiteral("integer");
        break;
    case ColumnType::SmallInt:
        type = QStringLiteral("smallint");
        // PostgreSQL's smallint rejects out-of-range values itself; SQLite stores any integer,
        // hence the check.
        if (!pg)
            check = QStringLiteral("%1 between -32768 and 32767").arg(c.name);
        break;
    case ColumnType::Decimal: {
        // decimal(p,s) as an integer of at most p digits
        type = QStringLiteral("bigint");
        // The bound counts all digits of the scaled integer, with the scale left out: zfbl,
        // decimal(6,4), stores 0.5 as 5000, which must stay below 10^6.
        QString bound = QStringLiteral("1") + QString(c.width, QLatin1Char('0'));
        check = QStringLiteral("%1 > -%2 and %1 < %2").arg(c.name, bound);
        break;
    }
    case ColumnType::Float:
        type = pg ? QStringLiteral("double precision") : QStringLiteral("real");
        break;
    case ColumnType::DateTime:
    case ColumnType::Text:
        if (pg) {
            type = QStringLiteral("varchar(%1)").arg(c.width);
        } else {
            type = QStringLiteral("text");
            // SQLite does not limit text length, so the width becomes a check; a date-time column
            // gets the same treatment.
            check = QStringLiteral("length(%1) <= %2").arg(c.name).arg(c.width);
        }
        break;
    }
    QString sql = c.name + QLatin1Char(' ') + type;
    if (c.primaryKey)
        sql += QStringLiteral(" primary key");
    // Appended verbatim, so a text default must carry its own quotes.
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" default ") + c.defaultSql;
    if (!check.isEmpty())
        sql += QStringLiteral(" check (%1)").arg(check);
    return sql;
}
// With `whereMissing`, a line reads, for example, "create unique index if not exists ndxtcs_xtnd
// on ndxtcs (xtnd)", so an index that is already present is skipped rather than failing.
QStringList indexStatements(const TableDef& t, bool whereMissing)
{
    QStringList out;
    for (const auto& i : t.indexes)
        out << QStringLiteral("create %1index %2%3 on %4 (%5)")
                   .arg(i.unique ? QStringLiteral("unique ") : QString(),
                        whereMissing ? QStringLiteral("if not exists ") : QString(), i.name,
                        t.name, i.columns.join(QStringLiteral(", ")));
    return out;
}
} // namespace

QStringList Schema::upgradeStatements(int fromVersion, Backend backend)
{
    QStringList out;
    // A database at or above Version gets no statements.
    if (fromVersion >= Version)
        return out;
    // indexes added since (those already there stay), then the summaries added since and
    // (version 2) the name index
    for (const auto& t : tables())
        out << indexStatements(t, true);
    out << Summary::createStatements(backend, fromVersion);
    if (fromVersion < 2)
        out << NameIndex::createStatements(backend);
    return out;
}

const ColumnDef* TableDef::column(const QString& n) const
{
    // Case-insensitive linear search; the returned pointer points into the static list from
    // tables().
    for (const auto& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QList<TableDef>& Schema::tables()
{
    // Built once on first call; the list never changes afterwards, so pointers from table() and
    // column() stay valid.
    static const QList<TableDef> all = build();
    return all;
}

const TableDef* Schema::table(const QString& name)
{
    // Returns null for an unknown name.
    for (const auto& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Meant for an empty database: each table is followed by its indexes, issued without "if not
// exists", then the summaries and the name index, and last the schema_version table, which is left
// empty here.
QStringList Schema::createStatements(Backend backend)
{
    QStringList out;
    for (const auto& t : tables()) {
        QStringList cols;
        for (const auto& c : t.columns)
            cols << columnSql(c, backend);
        out << QStringLiteral("create table %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")));
        out << indexStatements(t, false);
    }
    out << Summary::createStatements(backend) << NameIndex::createStatements(backend);
    out << QStringLiteral("create table schema_version (version integer not null)");
    return out;
}

// 10^scale for a decimal column: 100 for money, 10000 for decimal(6,4), 1 for decimal(12,0), and 1
// for every column of any other type.
qint64 Schema::scaleFactor(const ColumnDef& column)
{
    if (column.type != ColumnType::Decimal)
        return 1;
    qint64 f = 1;
    for (int i = 0; i < column.scale; ++i)
        f *= 10;
    return f;
}
