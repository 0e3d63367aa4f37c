#include "queries/VoucherQueryService.h"

#include "base/Clock.h"
#include "db/Database.h"
#include "db/SqlLike.h"

#include <QSqlQuery>

namespace {
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// The headers with the name of their unit; a voucher whose unit is gone still shows, with an
// empty unit name.
QString selectOf(VoucherKind kind)
{
    return QStringLiteral("select a.*, b.dwmc from %1 a left join dwxx b on b.idbh = a.dwbh")
        .arg(Traits(kind).headerTable);
}

// A number box's text as a number; nothing when it holds anything but digits.
std::optional<qint64> digits(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toLongLong();
}

bool chosen(const QString& dropDown)
{
    const QString t = dropDown.trimmed();
    return !t.isEmpty() && t != VoucherQueryService::All;
}

QStringList texts(const QString& sql)
{
    QStringList out;
    QSqlQuery q = OpenQuerySql(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

const QList<GridColumn>& VoucherQueryService::columns(VoucherKind kind)
{
    static const QList<GridColumn> general{
        GridColumn::integer("lsh", "流水号", 70).withFooterText("合计："),
        GridColumn::integer("ybnd", "结算年度", 70),
        GridColumn::integer("grbh", "个人编号", 80).withCount(),
        GridColumn::text("fylx", "费用类型", 70),
        GridColumn::text("dwmc", "单位名称", 150),
        GridColumn::text("xm", "姓名", 70),
        GridColumn::integer("gl", "工龄", 60),
        GridColumn::money("ywzf", "以往自付"),
        GridColumn::text("rylb", "人员类别", 80),
        GridColumn::text("yylx", "医院类型", 80),
        GridColumn::text("yymc", "医院名称", 150),
        GridColumn::text("ryzd", "病情诊断", 150),
        GridColumn::text("ks", "科室", 80),
        GridColumn::text("ys", "医生", 70),
        GridColumn::date("rysj", "费用时间", 90),
        GridColumn::money("ylfy", "医疗费用", true),
        GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自付", true),
        GridColumn::money("bxfy", "报销费用", true),
        GridColumn::money("zfje", "自付金额", true),
        GridColumn::text("czy", "操作员", 70),
        GridColumn::date("sj", "结算时间", 90),
        GridColumn::text("sfyjs", "是否已结算", 70).withCentredCells(),
        GridColumn::text("sfycx", "是否已撤销", 70).withCentredCells()};
    static const QList<GridColumn> outpatient{
        GridColumn::integer("lsh", "流水号", 70).withFooterText("合计："),
        GridColumn::integer("ybnd", "结算年度", 70),
        GridColumn::integer("grbh", "个人编号", 80).withCount(), GridColumn::text("xm", "姓名", 70),
        GridColumn::text("gmsfzh", "身份证号", 150), GridColumn::text("dwmc", "单位名称", 150),
        GridColumn::text("rylb", "人员类别", 80), GridColumn::text("zgxm", "职位", 80),
        GridColumn::money("ywbx", "以往报销"), GridColumn::text("yymc", "医院名称", 150),
        GridColumn::money("ylfy", "医疗费用", true), GridColumn::money("bxfy", "报销费用", true),
        GridColumn::money("zffy", "自费费用", true), GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自费", true), GridColumn::text("czy", "操作员", 70),
        GridColumn::date("sj", "结算时间", 90),
        GridColumn::text("sfyjs", "是否已结算", 70).withCentredCells(),
        // cancelled outpatient vouchers are listed with the others: this tells them apart
        GridColumn::text("sfycx", "是否撤销", 70).withCentredCells()};
    return kind == VoucherKind::General ? general : outpatient;
}

const QList<GridColumn>& VoucherQueryService::lineColumns(VoucherKind kind)
{
    static const QList<GridColumn> general{
        GridColumn::integer("lsh", "流水号", 70).withFooterText("合计："),
        GridColumn::integer("zymxbh", "明细编号", 70).withCount(),
        GridColumn::text("xmmc", "项目名称", 160),
        GridColumn::text("xmlb", "项目类别", 80),
        GridColumn::ratio("zymx", "zfbl", "自付比例", 70),
        GridColumn::money("dj", "单价"),
        GridColumn::integer("sl", "数量", 60),
        GridColumn::money("ylfy", "医疗费用", true),
        GridColumn::money("ylzf", "乙类自付", true),
        GridColumn::money("zff", "比例自付", true),
        GridColumn::money("bxfy", "进入报销费用", true),
        GridColumn::text("jx", "剂型", 80),
        GridColumn::text("gg", "规格", 80)};
    static const QList<GridColumn> outpatient{GridColumn::integer("lsh", "流水号", 70),
                                              GridColumn::integer("mzmxbh", "门诊明细编号", 90),
                                              GridColumn::text("xmmc", "项目名称", 160),
                                              GridColumn::text("xmlb", "项目类别", 80),
                                              GridColumn::ratio("mzmx", "zfbl", "自付比例", 70),
                                              GridColumn::money("dj", "单价"),
                                              GridColumn::integer("sl", "数量", 60),
                                              GridColumn::money("ylfy", "医疗费用"),
                                              GridColumn::money("bxfy", "报销费用"),
                                              GridColumn::money("zffy", "自费费用"),
                                              GridColumn::money("ylzf", "乙类自付"),
                                              GridColumn::money("zff", "比例自付"),
                                              GridColumn::text("jx", "剂型", 80),
                                              GridColumn::text("gg", "规格", 80)};
    return kind == VoucherKind::General ? general : outpatient;
}

VoucherCriteria VoucherQueryService::defaults()
{
    VoucherCriteria c;
    c.category = c.hospitalType = c.expenseType = All;
    c.from = c.to = Clock::today();
    return c;
}

std::optional<VoucherQueryService::ListQuery>
VoucherQueryService::search(VoucherKind kind, const VoucherCriteria& c, ServiceOutcome* refusal)
{
    const bool general = kind == VoucherKind::General;
    const VoucherKindTraits& t = Traits(kind);
    QStringList where;
    QVariantList values;
    // equality, or "contains" on the general screen
    auto match = [&](const char* column, const QString& text, bool contains) {
        const QString field = QStringLiteral("a.") + QString::fromLatin1(column);
        if (contains) {
            where << SqlLike::containsClause(field);
            values << SqlLike::containsValue(text);
        } else {
            where << field + QStringLiteral(" = ?");
            values << text;
        }
    };
    auto number = [&](const QString& text, const char* column, const char* message,
                      const char* field) {
        if (text.trimmed().isEmpty())
            return true;
        const auto n = digits(text);
        if (!n) {
            if (refusal)
                *refusal = {false, QString::fromUtf8(message), QStringLiteral("提示信息"),
                            PromptIcon::Information, QString::fromLatin1(field)};
            return false;
        }
        where << QStringLiteral("a.") + QString::fromLatin1(column) + QStringLiteral(" = ?");
        values << *n;
        return true;
    };

    if (c.byDate) {
        // whole days: from the start day up to, not including, the day after the end day
        const QString lo = DateText::fromDate(c.from);
        const QString hi = DateText::fromDate(c.to.addDays(1));
        if (c.includeUnsettled) {
            // an unsettled voucher has no settlement time: it is found by its expense date
            where << QStringLiteral(
                         "((a.sfyjs = ? and a.sj >= ? and a.sj < ?) or "
                         "((a.sfyjs is null or a.sfyjs <> ?) and a.%1 >= ? and a.%1 < ?))")
                         .arg(t.visitColumn);
            values << Yes << lo << hi << Yes << lo << hi;
        } else {
            where << QStringLiteral("a.sj >= ? and a.sj < ?");
            values << lo << hi;
        }
    }
    if (!number(c.personNumber, "grbh", "个人编号只能是数字！", "personNumber"))
        return std::nullopt;
    if (!c.name.trimmed().isEmpty())
        match("xm", c.name.trimmed(), general);
    if (!general && !c.position.trimmed().isEmpty())
        match("zgxm", c.position.trimmed(), false);
    if (!number(c.unitNumber, "dwbh", "单位编号只能是数字！", "unitNumber"))
        return std::nullopt;
    if (c.unit) {
        where << QStringLiteral("a.dwbh = ?");
        values << *c.unit;
    }
    if (!c.hospital.trimmed().isEmpty())
        match("yymc", c.hospital.trimmed(), general);
    if (chosen(c.category))
        match("rylb", c.category.trimmed(), false);
    if (general) {
        if (chosen(c.hospitalType))
            match("yylx", c.hospitalType.trimmed(), false);
        if (chosen(c.expenseType))
            match("fylx", c.expenseType.trimmed(), false);
    }
    if (!c.includeUnsettled) {
        where << QStringLiteral("a.sfyjs = ?");
        values << Yes;
    }
    if (general) {
        where << QStringLiteral("a.sfycx = ?");
        values << (c.cancelled ? Yes : No);
    }
    QString sql = selectOf(kind);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return ListQuery{sql, values};
}

int VoucherQueryService::frozenColumns(VoucherKind kind)
{
    return kind == VoucherKind::General ? 6 : 4;
}

QString VoucherQueryService::layoutSection(VoucherKind kind)
{
    return kind == VoucherKind::General ? QStringLiteral("zyqkcx") : QStringLiteral("mzqkcx");
}

ListPrintJob VoucherQueryService::printJob(VoucherKind kind, const QString& operatorName,
                                           const QDate& today)
{
    // the heading in the page header, the operator and print date once above the rows
    ListPrintJob job;
    job.style = ListPrintJob::Style::Title;
    job.heading = kind == VoucherKind::General ? QStringLiteral("报销情况查询")
                                               : QStringLiteral("门诊情况查询");
    job.title = ListPrint::titleLine(operatorName, today.toString(QStringLiteral("yyyy-MM-dd")));
    return job;
}

VoucherQueryService::ListQuery VoucherQueryService::all(VoucherKind kind)
{
    return {selectOf(kind), {}};
}

VoucherQueryService::ListQuery VoucherQueryService::lines(VoucherKind kind, qint64 lsh)
{
    const VoucherKindTraits& t = Traits(kind);
    return {QStringLiteral("select * from %1 where lsh = ?").arg(t.lineTable), {lsh}};
}

QString VoucherQueryService::lineKey(VoucherKind kind)
{
    return Traits(kind).lineNo;
}

std::optional<QString> VoucherQueryService::personName(const QString& numberText)
{
    const auto n = digits(numberText);
    if (!n)
        return std::nullopt;
    return QueryScalar(QStringLiteral("select xm from grxx where idbh = ?"), {*n}).toString();
}

QList<QPair<qint64, QString>> VoucherQueryService::units()
{
    QList<QPair<qint64, QString>> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, dwjc from dwxx order by idbh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QStringList VoucherQueryService::hospitals()
{
    return texts(QStringLiteral("select mc from ddyljg order by bh"));
}

QStringList VoucherQueryService::categories()
{
    return texts(QStringLiteral("select rylb from rylb order by idbh"));
}

QStringList VoucherQueryService::hospitalTypes()
{
    return texts(QStringLiteral("select yylx from yylx order by bh"));
}

QStringList VoucherQueryService::expenseTypes()
{
    return texts(QStringLiteral("select fylx from fylx order by bh"));
}
