/*
 * Serves the medical item catalogue in table ylxm to the list screen, the item editor and the
 * sheet import. The editor's Item keeps the self-pay ratio and the price as typed text.
 * scaledNumber turns them into whole numbers for storage: ten-thousandths for the ratio and cents
 * for the price. scaledText turns stored numbers back into text when load reads a row. check is
 * the editor's gate, and fieldValues puts the values in the column order that the insert and
 * update statements share. The import hands itemDefinition to SheetImport::run, and importOutcome
 * turns the report it returns into the message the screen shows.
 */
#include "refdata/ItemService.h"

#include "base/TextRoutines.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"
#include "grid/RowAudit.h"
#include "refdata/SheetImport.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
// The field list's order is the order of a row's values in the lambdas below and the header order
// importHeaders returns. complete reads index 0 (名称) and index 5 (拼音编码), so reordering the fields
// means changing those indexes.
SheetImport::Definition itemDefinition()
{
    using K = SheetImport::Field::Kind;
    SheetImport::Definition s;
    s.table = QStringLiteral("ylxm");
    s.idColumn = QStringLiteral("bh");
    s.logTitle = QStringLiteral("导入医疗项目信息");
    s.keyColumn = QStringLiteral("mc");
    s.nameColumn = QStringLiteral("mc");
    s.fields = {{QStringLiteral("名称"), QStringLiteral("mc"), K::Text, true},
                {QStringLiteral("项目类别"), QStringLiteral("xmlb"), K::Text, false},
                {QStringLiteral("自付比例"), QStringLiteral("zfbl"), K::Ratio, true},
                {QStringLiteral("单价"), QStringLiteral("dj"), K::Price, true},
                {QStringLiteral("剂型"), QStringLiteral("jx"), K::Text, false},
                {QStringLiteral("拼音编码"), QStringLiteral("pybh"), K::Text, false},
                {QStringLiteral("是否使用"), QStringLiteral("sfsy"), K::Text, false},
                {QStringLiteral("规格"), QStringLiteral("gg"), K::Text, false}};
    // an item the sheet gives no pinyin code gets the one the editor would give it
    s.complete = [](QStringList& values) {
        // Only an empty cell is filled, so a pinyin code that the sheet gives is kept as it is.
        // The code is cut to 12 characters, as fieldValues does for the editor.
        if (values.at(5).isEmpty())
            values[5] = GetPinyinInitials(values.at(0).trimmed()).left(12);
    };
    s.describe = [](ImportDuplicate& d) {
        d.caption = QStringLiteral("医疗项目重复");
        d.question = QStringLiteral("医疗项目：'") + d.key + QStringLiteral("'") +
                     QStringLiteral("已经存在，按确定修改医疗项目，按取消返回");
        // existingId is nonzero when a stored item holds the name. Otherwise the name repeats an
        // earlier row of the same sheet, and earlierRow says which.
        d.description =
            d.existingId
                ? QStringLiteral("名称 \"%1\" already exists (item %2)")
                      .arg(d.key)
                      .arg(d.existingId)
                : QStringLiteral("名称 \"%1\" repeats row %2").arg(d.key).arg(d.earlierRow);
    };
    return s;
}

const QString Select =
    QStringLiteral("select bh, mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg from ylxm");

ServiceOutcome refusal(const QString& text, const QString& field)
{
    return {false, text, QStringLiteral("提示信息"), PromptIcon::Information, field};
}

// A decimal typed by the operator, scaled to `scale` places; nothing when it is not a plain
// number of at most `scale` decimals.
std::optional<qint64> scaledNumber(const QString& typed, int scale)
{
    // The whole part may have at most nine digits and may be empty, and there is no sign, so a
    // negative number never matches. Traced with scale 4: "0.35" gives captures "0" and "35", the
    // decimals pad to "3500", and the loop builds 0→3→35→350→3500. ".5" gives 5000 and "1" gives
    // 10000.
    static const QRegularExpression plain(QStringLiteral("^(\\d{0,9})(?:\\.(\\d+))?$"));
    const auto m = plain.match(typed.trimmed());
    // A match with neither part, such as "" or ".", is rejected. More decimals than scale are
    // rejected rather than rounded: "12.345" at scale 2 returns nothing.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()) ||
        m.captured(2).size() > scale)
        return std::nullopt;
    qint64 v = m.captured(1).toLongLong();
    const QString decimals = m.captured(2).leftJustified(scale, QLatin1Char('0'));
    for (int i = 0; i < scale; ++i)
        v = v * 10 + decimals.at(i).digitValue();
    return v;
}

QString scaledText(qint64 v, int scale, int minDecimals)
{
    // Padding to scale+1 digits leaves at least one digit before the point. For example, 35 at
    // scale 4 becomes "00035", which gives whole part "0" and decimals "0035".
    QString digits = QString::number(v).rightJustified(scale + 1, QLatin1Char('0'));
    QString out = digits.left(digits.size() - scale);
    QString decimals = digits.right(scale);
    // Trailing zeros are dropped down to minDecimals. At scale 4 with minDecimals 0, 3500 gives
    // "0.35" and 10000 gives "1". At scale 2 with minDecimals 2, 1250 keeps "12.50".
    while (decimals.size() > minDecimals && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return decimals.isEmpty() ? out : out + QLatin1Char('.') + decimals;
}

QVariantList fieldValues(const Item& item)
{
    // These values are in the order of the insert's column list and the update's set list.
    // Unparseable ratio or price text is stored as 0.
    return {item.mc.trimmed(),
            item.xmlb,
            QVariant::fromValue<qlonglong>(scaledNumber(item.zfbl, 4).value_or(0)),
            QVariant::fromValue<qlonglong>(scaledNumber(item.dj, 2).value_or(0)),
            item.jx,
            GetPinyinInitials(item.mc.trimmed()).left(12),
            item.sfsy,
            item.gg};
}
} // namespace

QColor ItemClassColour(const QString& xmlb)
{
    // Classes are compared after trimming, so " 自费 " gets red as well.
    const QString c = xmlb.trimmed();
    if (c == QStringLiteral("甲类药品") || c == QStringLiteral("甲类"))
        return QColor(0, 128, 0);
    if (c == QStringLiteral("乙类药品") || c == QStringLiteral("乙类"))
        return QColor(143, 141, 235);
    if (c == QStringLiteral("自费"))
        return QColor(Qt::red);
    return {};
}

const QList<GridColumn>& ItemService::columns()
{
    // The list is built once. modify also hands it to RowAudit, so a column added here also takes
    // part in the audited changes.
    static const QList<GridColumn> list{
        GridColumn::integer("bh", "编号", 60).withFooterText("合计："),
        GridColumn::text("mc", "名称", 180).withCount(),
        GridColumn::text("xmlb", "项目类别", 90),
        GridColumn::ratio("ylxm", "zfbl", "自付比例", 70),
        GridColumn::money("dj", "单价"),
        GridColumn::text("jx", "剂型", 80),
        GridColumn::text("pybh", "拼音编码", 90),
        GridColumn::text("sfsy", "是否使用", 60),
        GridColumn::text("gg", "规格", 120)};
    return list;
}

ListPrintJob ItemService::printJob(const QString& organizationName, const QString& operatorName,
                                   const QDate& today)
{
    ListPrintJob job;
    job.style = ListPrintJob::Style::Title;
    job.heading = organizationName + QStringLiteral("医疗项目信息");
    // The date is formatted in the system locale's short form.
    job.title = ListPrint::titleLine(operatorName, QLocale().toString(today, QLocale::ShortFormat));
    return job;
}

ItemService::ListQuery ItemService::all()
{
    return {QStringLiteral("select bh, mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg from ylxm"), {}};
}

ItemService::ListQuery ItemService::search(const QString& name, const QString& pinyin,
                                           const QString& cls)
{
    // Starting from "1 = 1" lets each filter be appended as " and …" whether or not an earlier one
    // was. Values are appended in the same order as their placeholders.
    ListQuery q{Select + QStringLiteral(" where 1 = 1"), {}};
    if (!name.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" and ") + SqlLike::containsClause(QStringLiteral("mc"));
        q.values << SqlLike::containsValue(name.trimmed());
    }
    if (!pinyin.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" and ") + SqlLike::containsClause(QStringLiteral("pybh"));
        q.values << SqlLike::containsValue(pinyin.trimmed());
    }
    // "全部" means no class filter, just as empty text does. Any other class must match exactly
    // after trimming.
    if (!cls.trimmed().isEmpty() && cls.trimmed() != QStringLiteral("全部")) {
        q.sql += QStringLiteral(" and xmlb = ?");
        q.values << cls.trimmed();
    }
    return q;
}

QStringList ItemService::classes()
{
    return {QStringLiteral("甲类药品"), QStringLiteral("乙类药品"), QStringLiteral("自费"),
            QStringLiteral("检查费"),   QStringLiteral("床位费"),   QStringLiteral("治疗费"),
            QStringLiteral("特殊检查"), QStringLiteral("特殊治疗")};
}

std::optional<Item> ItemService::load(qint64 bh)
{
    QSqlQuery q = OpenQuerySql(Select + QStringLiteral(" where bh = ?"), {bh});
    if (!q.next())
        return std::nullopt;
    Item item;
    item.bh = q.value(0).toLongLong();
    item.mc = q.value(1).toString();
    item.xmlb = q.value(2).toString();
    // The ratio is stored in ten-thousandths and shown with only the decimals it needs. A null
    // column gives empty text instead of "0".
    item.zfbl = q.value(3).isNull() ? QString() : scaledText(q.value(3).toLongLong(), 4, 0);
    // The price is stored in cents and always shown with two decimals, for example 500 → "5.00".
    item.dj = q.value(4).isNull() ? QString() : scaledText(q.value(4).toLongLong(), 2, 2);
    item.jx = q.value(5).toString();
    item.pybh = q.value(6).toString();
    item.sfsy = q.value(7).toString();
    item.gg = q.value(8).toString();
    return item;
}

QString ItemService::priceRefusal()
{
    return QStringLiteral("单价必须是0到9999.99之间的数，最多2位小数！");
}

ServiceOutcome ItemService::check(const Item& item)
{
    // The empty-field refusals come first, in the editor's field order. Number formats are checked
    // only once all four are filled.
    if (item.mc.trimmed().isEmpty())
        return refusal(QStringLiteral("名称不能为空，请输入！"), QStringLiteral("mc"));
    if (item.xmlb.trimmed().isEmpty())
        return refusal(QStringLiteral("项目类别不能为空，请输入！"), QStringLiteral("xmlb"));
    if (item.zfbl.trimmed().isEmpty())
        return refusal(QStringLiteral("自付比例不能为空，请输入！"), QStringLiteral("zfbl"));
    if (item.dj.trimmed().isEmpty())
        return refusal(QStringLiteral("单价不能为空，请输入！"), QStringLiteral("dj"));
    const auto ratio = scaledNumber(item.zfbl, 4);
    // 10000 is 1 at scale 4. So "1.5" (15000) is refused, and so is "0.12345", which has five
    // decimals and yields nothing.
    if (!ratio || *ratio > 10000)
        return refusal(QStringLiteral("自付比例必须是0到1之间的数，最多4位小数！"),
                       QStringLiteral("zfbl"));
    const auto price = scaledNumber(item.dj, 2);
    // The price limit is MaxPriceCents (999999, which is 9999.99). A price with three decimals is
    // refused by scaledNumber before the limit is checked.
    if (!price || *price > MaxPriceCents)
        return refusal(priceRefusal(), QStringLiteral("dj"));
    return ServiceOutcome::done();
}

qint64 ItemService::add(const Item& item)
{
    // The log line is written only after InsertReturningId returns. A failed insert leaves no
    // line.
    const qint64 id = InsertReturningId(
        QStringLiteral("insert into ylxm (mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?)"),
        fieldValues(item), QStringLiteral("bh"));
    // logged once the database took the item
    WriteOperationLog(QStringLiteral("医疗项目信息　增加　名称：") + item.mc.trimmed());
    return id;
}

void ItemService::modify(const Item& item)
{
    QVariantList v = fieldValues(item);
    v << item.bh;
    // the change and its line, with every changed field's old and new value, commit together
    Transaction t;
    // The audit is built before the update runs, and its line is written after it, all inside
    // transaction t. commit makes the change and its log line permanent together.
    const RowAudit audit(QStringLiteral("ylxm"), QStringLiteral("bh"), item.bh, columns());
    RunScratchSql(QStringLiteral("update ylxm set mc = ?, xmlb = ?, zfbl = ?, dj = ?, jx = ?, "
                                 "pybh = ?, sfsy = ?, gg = ? where bh = ?"),
                  v);
    WriteOperationLogInTransaction(
        audit.line(QStringLiteral("医疗项目信息　修改　名称：") + item.mc.trimmed()));
    t.commit();
}

void ItemService::remove(qint64 bh)
{
    RunScratchSql(QStringLiteral("delete from ylxm where bh = ?"), {bh});
}

QStringList ItemService::importHeaders()
{
    QStringList h;
    // The headers come from itemDefinition, so they always match what the import looks for.
    for (const auto& f : itemDefinition().fields)
        h << f.header;
    return h;
}

ImportReport ItemService::importSheet(const QString& path, const ImportOptions& options)
{
    return SheetImport::run(path, itemDefinition(), options);
}

ServiceOutcome ItemService::importOutcome(const ImportReport& r)
{
    using R = ImportReport::Result;
    switch (r.result) {
    case R::Done:
        return ServiceOutcome::doneWithInfo(QStringLiteral("导入医疗项目信息完成：") + r.counts());
    // A stop at a duplicate and a cancel from the progress callback both end quietly: done, with
    // no completion message.
    case R::Stopped:
    case R::Cancelled:
        return ServiceOutcome::done();
    case R::NoData:
        return ServiceOutcome::failed(QStringLiteral("打开的文件没有数据集！"));
    case R::Unreadable:
        return ServiceOutcome::failed(QStringLiteral("获取Execl文件异常或者已经格式化！\n") +
                                          r.error,
                                      QStringLiteral("提示"), PromptIcon::Error);
    case R::WriteFailed:
        return ServiceOutcome::failed(r.failedName + QStringLiteral("信息错误\n") + r.error +
                                      QStringLiteral("\n导入医疗项目信息异常！"));
    }
    // This is reached only for a Result value that the switch does not list.
    return ServiceOutcome::done();
}
