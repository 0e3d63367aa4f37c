/*
 * Describes the three code tables and works on any of them through one set of functions. Each
 * CodeTable is built by make() on first use and holds the table, key and name columns, the word
 * used in messages, and the tables that refer to entries by name. list() and columns() feed a
 * grid, check() guards add() and modify(), and remove() reads the stored name, runs checkUnused()
 * again and deletes, all in one transaction. The SQL is assembled from the description's
 * identifiers, with the entered values bound as parameters.
 */
#include "refdata/CodeTableService.h"

#include "db/Database.h"
#include "db/OperationLog.h"

namespace {
const QString Caption = QStringLiteral("提示信息");

ServiceOutcome info(const QString& text, bool ok, const QString& focus = QString())
{
    return {ok, text, Caption, PromptIcon::Information, focus};
}

// Precondition: the table and the column exist in the schema, since the returned pointers are used
// directly.
int widthOf(const QString& table, const QString& column)
{
    return Schema::table(table)->column(column)->width;
}

// Every code table keeps its description in a column named ms.
QString descriptionColumn()
{
    return QStringLiteral("ms");
}

// The name column takes the table's own name, so rylb keeps its names in column rylb. The screen
// caption is the word followed by "管理", and the name label is the word itself.
CodeTable make(const char* table, const char* key, const char* word, const char* screen,
               const char* dialog)
{
    CodeTable t;
    t.table = QString::fromLatin1(table);
    t.keyColumn = QString::fromLatin1(key);
    t.nameColumn = t.table;
    t.word = QString::fromUtf8(word);
    t.screenClass = QString::fromLatin1(screen);
    t.dialogClass = QString::fromLatin1(dialog);
    t.screenCaption = t.word + QStringLiteral("管理");
    t.nameLabel = t.word;
    return t;
}
} // namespace

const CodeTable& CodeTable::personCategories()
{
    // A function-local static is built once, on the first call, and later calls return the same
    // object.
    static const CodeTable t = [] {
        CodeTable c = make("rylb", "idbh", "人员类别", "TFrmKhlxgl", "TFrmKhlxTj");
        // Each referrer is a table and column holding the entry's name as text; checkUnused
        // refuses while any of them matches.
        c.referrers = {{QStringLiteral("bxbl"), QStringLiteral("rylb"),
                        QStringLiteral("存在此人员类别的报销比例，不能删除")},
                       {QStringLiteral("grxx"), QStringLiteral("rylb"),
                        QStringLiteral("存在此人员类别的人员信息，不能删除")}};
        // Of the three tables, only the person categories set paintedCells.
        c.paintedCells = true;
        return c;
    }();
    return t;
}

const CodeTable& CodeTable::hospitalTypes()
{
    static const CodeTable t = [] {
        CodeTable c = make("yylx", "bh", "医院类型", "TFrmyylxgl", "TFrmyylxTj");
        c.referrers = {{QStringLiteral("bxbl"), QStringLiteral("yylx"),
                        QStringLiteral("存在此医院的报销比例，不能删除")},
                       {QStringLiteral("ddyljg"), QStringLiteral("yylx"),
                        QStringLiteral("存在此医院类型的定点医院，不能删除")}};
        return c;
    }();
    return t;
}

const CodeTable& CodeTable::expenseTypes()
{
    static const CodeTable t = [] {
        CodeTable c = make("fylx", "bh", "费用类型", "TFrmfylxgl", "TFrmfylxTj");
        c.referrers = {{QStringLiteral("bxbl"), QStringLiteral("fylx"),
                        QStringLiteral("存在此费用类型的报销比例，不能删除")},
                       {QStringLiteral("qfbz"), QStringLiteral("fylx"),
                        QStringLiteral("存在此费用类型的起付标准，不能删除")}};
        return c;
    }();
    return t;
}

QList<GridColumn> CodeTableService::columns(const CodeTable& t)
{
    // The key and name columns are created without a field, which is then taken from the
    // description; the name column's title is the word.
    GridColumn key = GridColumn::integer("", "编号", 60).withCentredCells();
    key.field = t.keyColumn;
    GridColumn name = GridColumn::text("", "", 140).withCentredCells();
    name.field = t.nameColumn;
    name.title = t.word;
    GridColumn description = GridColumn::text("ms", "描述", 240).withCentredCells();
    return {key, name, description};
}

CodeTableService::ListQuery CodeTableService::list(const CodeTable& t)
{
    // identifiers from the fixed descriptions above, never from input
    return {QStringLiteral("select %1, %2, ms from %3").arg(t.keyColumn, t.nameColumn, t.table),
            {}};
}

void CodeTableService::logOpened(const CodeTable& t)
{
    WriteOperationLog(t.screenCaption);
}

ServiceOutcome CodeTableService::check(const CodeTable& t, const QString& nameText,
                                       const QString& descriptionText)
{
    const QString name = nameText.trimmed();
    // The name is trimmed before every test, so an all-blank name is refused as empty.
    if (name.isEmpty())
        return info(t.word + QStringLiteral("不能为空，请重新填写！"), false,
                    QStringLiteral("name"));
    const int nameWidth = widthOf(t.table, t.nameColumn);
    // The trimmed length is compared with the schema width; with a width of 20, for example, a
    // 21-character name is refused and the name box gets the focus.
    if (name.size() > nameWidth)
        return info(QStringLiteral("%1不能超过%2个字符！").arg(t.word).arg(nameWidth), false,
                    QStringLiteral("name"));
    const int descriptionWidth = widthOf(t.table, descriptionColumn());
    // The description is trimmed only to measure it; an empty description passes.
    if (descriptionText.trimmed().size() > descriptionWidth)
        return info(QStringLiteral("描述不能超过%1个字符！").arg(descriptionWidth), false,
                    QStringLiteral("description"));
    return ServiceOutcome::done();
}

ServiceOutcome CodeTableService::add(const CodeTable& t, const QString& name,
                                     const QString& description, qint64* newKey)
{
    const ServiceOutcome checked = check(t, name, description);
    if (!checked.ok)
        return checked;
    try {
        // Both values are stored trimmed, and InsertReturningId gives back the new row's keyColumn
        // value.
        const qint64 key = InsertReturningId(
            QStringLiteral("insert into %1 (%2, ms) values (?, ?)").arg(t.table, t.nameColumn),
            {name.trimmed(), description.trimmed()}, t.keyColumn);
        // newKey may be null when the caller does not need the key.
        if (newKey)
            *newKey = key;
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    // The log line is written only after the insert has succeeded.
    WriteOperationLog(QStringLiteral("添加") + t.word + QStringLiteral("：") + name.trimmed());
    return ServiceOutcome::done();
}

ServiceOutcome CodeTableService::modify(const CodeTable& t, qint64 key, const QString& name,
                                        const QString& description)
{
    const ServiceOutcome checked = check(t, name, description);
    if (!checked.ok)
        return checked;
    try {
        // Only exactly one updated row counts as success; no row for the key is reported as no
        // record chosen.
        if (RunScratchSql(QStringLiteral("update %1 set %2 = ?, ms = ? where %3 = ?")
                              .arg(t.table, t.nameColumn, t.keyColumn),
                          {name.trimmed(), description.trimmed(), key}) != 1)
            return ServiceOutcome::failed(QStringLiteral("没有选择记录！"), Caption,
                                          PromptIcon::Warning);
    } catch (const DatabaseError& e) {
        return ServiceOutcome::failed(e.text(), QStringLiteral("错误信息"), PromptIcon::Error);
    }
    WriteOperationLog(QStringLiteral("修改") + t.word + QStringLiteral("成功"));
    return ServiceOutcome::done();
}

ServiceOutcome CodeTableService::checkUnused(const CodeTable& t, const QString& name)
{
    // The referrers are asked in order, and the first one in use gives its refusal. The trimmed
    // name is compared, so only rows holding exactly that text count.
    for (const auto& r : t.referrers)
        if (QueryScalar(
                QStringLiteral("select count(*) from %1 where %2 = ?").arg(r.table, r.column),
                {name.trimmed()})
                .toInt() > 0)
            return ServiceOutcome::refused(r.refusal);
    return ServiceOutcome::done();
}

QString CodeTableService::deleteQuestion(const CodeTable& t, const QString& name)
{
    return QStringLiteral("您确认删除指定的") + t.word + QStringLiteral(": ") + name.trimmed() +
           QStringLiteral(" ？");
}

ServiceOutcome CodeTableService::remove(const CodeTable& t, qint64 key)
{
    // One refusal serves for a missing row, a delete that does not remove exactly one row, and any
    // database error.
    const ServiceOutcome failed = ServiceOutcome::refused(QStringLiteral("删除") + t.word +
                                                          QStringLiteral("失败，本次操作无效！"));
    QString name;
    try {
        // The read, the usage test and the delete run inside one transaction; every early return
        // skips commit().
        Transaction tx;
        const QVariant stored = QueryScalar(QStringLiteral("select %1 from %2 where %3 = ?")
                                                .arg(t.nameColumn, t.table, t.keyColumn),
                                            {key});
        // An invalid variant means no row has this key.
        if (!stored.isValid())
            return failed;
        name = stored.toString().trimmed();
        // The usage test uses the name stored under the key, not a name passed by the caller.
        const ServiceOutcome unused = checkUnused(t, name);
        if (!unused.ok)
            return unused;
        if (RunScratchSql(QStringLiteral("delete from %1 where %2 = ?").arg(t.table, t.keyColumn),
                          {key}) != 1)
            return failed;
        tx.commit();
    } catch (const DatabaseError&) {
        return failed;
    }
    // The word fills all three %1 places, followed by the key and the stored name.
    WriteOperationLog(
        QStringLiteral("%1管理　删除　%1编号：%2；%1：%3").arg(t.word).arg(key).arg(name));
    // Unlike add and modify, a successful remove carries a message to show, with its own caption.
    return {true,
            QStringLiteral("删除") + t.word + QStringLiteral("成功！"),
            QStringLiteral("提示"),
            PromptIcon::Information,
            {}};
}
