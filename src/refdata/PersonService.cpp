/*
 * Serves person records in table grxx: each row belongs to a unit (dwid, whose numbers are the
 * idbh of dwxx) and has a category from table rylb. List queries filter by unit, person number or
 * name. The editor goes through load, then check, then add or modify, which write the row and an
 * operation log line. ID-number helpers point out invalid numbers and fill or compare the birth
 * date and sex that a valid number carries. The sheet import builds a definition tied to one unit.
 * importSheet reads the known categories first and adds refuseRow as the check on each row beyond
 * its cells, and SheetImport::run does the reading, duplicate questions and writing.
 */
#include "refdata/PersonService.h"

#include "base/Clock.h"
#include "base/IdNumber.h"
#include "db/Database.h"
#include "db/OperationLog.h"
#include "db/SqlLike.h"
#include "grid/RowAudit.h"
#include "refdata/SheetImport.h"
#include "sheets/SheetValues.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {
const QString Select = QStringLiteral(
    "select idbh, xm, xb, gmsfhm, rylb, zgsf, cssj, gzsj, txsj, sfzf, zfyy, ffyhmc, ffyhzh, "
    "lxdh, jtzz, mzlj, zylj, bzxx, dwid, xl from grxx");

// The position of a column among the definition's fields (and so among a row's values).
int fieldAt(const SheetImport::Definition& d, const char* column)
{
    // Returns -1 when the column is not among the fields. values.value(-1) then gives an empty
    // string, because QList::value returns a default value outside the list.
    for (int i = 0; i < d.fields.size(); ++i)
        if (d.fields.at(i).column == QLatin1String(column))
            return i;
    return -1;
}

SheetImport::Definition personDefinition(qint64 unit)
{
    using K = SheetImport::Field::Kind;
    SheetImport::Definition s;
    s.table = QStringLiteral("grxx");
    s.idColumn = QStringLiteral("idbh");
    s.keyColumn = QStringLiteral("gmsfhm");
    s.nameColumn = QStringLiteral("xm");
    s.logTitle = QStringLiteral("导入人员信息，单位编号%1").arg(unit);
    s.fields = {{QStringLiteral("姓名"), QStringLiteral("xm"), K::Text, true},
                {QStringLiteral("性别"), QStringLiteral("xb"), K::Text, false},
                {QStringLiteral("人员类别"), QStringLiteral("rylb"), K::Text, false},
                {QStringLiteral("身份证号"), QStringLiteral("gmsfhm"), K::Text, false},
                {QStringLiteral("出生时间"), QStringLiteral("cssj"), K::Date, false},
                {QStringLiteral("工作时间"), QStringLiteral("gzsj"), K::Date, false},
                {QStringLiteral("退休时间"), QStringLiteral("txsj"), K::Date, false},
                {QStringLiteral("是否止付"), QStringLiteral("sfzf"), K::Text, false},
                {QStringLiteral("止付原因"), QStringLiteral("zfyy"), K::Text, false}};
    // Every imported row is written with dwid set to the unit passed in.
    s.fixedColumns = {QStringLiteral("dwid")};
    s.fixedValues = {unit};
    s.unitColumn = QStringLiteral("dwid");
    // An ID number that is not valid is imported and pointed out (offices keep old and mistyped
    // numbers that their sheets carry); a valid one fills the birth date and sex a row leaves
    // empty.
    const int id = fieldAt(s, "gmsfhm"), birth = fieldAt(s, "cssj"), sex = fieldAt(s, "xb");
    s.remark = [id](const QStringList& values) {
        // Only a problem text makes a remark. An empty, short or long number gives no remark,
        // because idNumberProblem returns nothing for those.
        const QString problem = PersonService::idNumberProblem(values.value(id));
        return problem.isEmpty() ? QStringList() : QStringList{problem};
    };
    // Sex and birth date are filled only from a valid ID number and only when the row leaves them
    // empty. A sheet value that differs from the number stays as it was: idNumberFacts returns
    // only a disagreement text in that case, and this lambda does not use it.
    s.complete = [id, birth, sex](QStringList& values) {
        Person p;
        p.gmsfhm = values.value(id);
        p.cssj = values.value(birth);
        p.xb = values.value(sex);
        const PersonService::IdNumberFacts f = PersonService::idNumberFacts(p);
        if (!f.cssj.isEmpty())
            values[birth] = f.cssj;
        if (!f.xb.isEmpty())
            values[sex] = f.xb;
    };
    s.describe = [](ImportDuplicate& d) {
        d.caption = QStringLiteral("身份证号重复");
        d.question = QStringLiteral("身份证号'") + d.key + QStringLiteral("'") +
                     QStringLiteral("已经存在，按确定修改人员信息，按取消返回");
        if (d.existingId) {
            d.description = QStringLiteral("身份证号 \"%1\" already exists (person %2)")
                                .arg(d.key)
                                .arg(d.existingId);
        } else {
            d.description =
                QStringLiteral("身份证号 \"%1\" repeats row %2").arg(d.key).arg(d.earlierRow);
        }
        // A stored person in another unit gets an added line in the question and in the
        // description, naming the unit: as “name”（编号N） when the name is known, or just the number
        // otherwise.
        if (d.movesUnit) {
            const QString unitName =
                d.fromUnitName.isEmpty()
                    ? QString::number(d.fromUnit)
                    : QStringLiteral("“%1”（编号%2）").arg(d.fromUnitName).arg(d.fromUnit);
            d.question += QStringLiteral("\n该人员现属单位") + unitName +
                          QStringLiteral("，按确定将其移到本单位。");
            d.description +=
                QStringLiteral(" in unit %1; updating moves the person").arg(d.fromUnit);
        }
    };
    return s;
}

const QString Caption = QStringLiteral("提示信息");

// The editor's rules between a person's dates (yyyy-MM-dd, empty when none): no birth after
// today, no work start before the birth.
enum class DateRule
{
    Kept,
    BornInFuture,
    WorkBeforeBirth,
};

// Text that does not parse in DateText::DateFormat, empty text included, gives an invalid QDate,
// and every rule then lets it pass.
DateRule dateRule(const QString& birth, const QString& work)
{
    const QDate born = QDate::fromString(birth, QString::fromLatin1(DateText::DateFormat));
    const QDate started = QDate::fromString(work, QString::fromLatin1(DateText::DateFormat));
    // A future birth is checked first, so a row that is born in the future and also started work
    // before birth is reported only as BornInFuture.
    if (born.isValid() && born > Clock::today())
        return DateRule::BornInFuture;
    if (born.isValid() && started.isValid() && started < born)
        return DateRule::WorkBeforeBirth;
    return DateRule::Kept;
}

// The import's refusals of a read row beyond its cells: a category the editor does not offer
// (one not in rylb) and the editor's date rules.
QStringList refuseRow(const SheetImport::Definition& d, const QStringList& categories,
                      const QStringList& values)
{
    // values.value returns empty text for a column that is missing, so a missing field counts as
    // empty.
    auto value = [&](const char* column) { return values.value(fieldAt(d, column)); };
    QStringList reasons;
    const QString category = value("rylb");
    // An empty category is not refused here. A non-empty one must match an entry of rylb exactly.
    if (!category.isEmpty() && !categories.contains(category))
        reasons << QStringLiteral("人员类别 \"%1\" 不在人员类别表中").arg(category);
    const QString birth = value("cssj");
    const QString work = value("gzsj");
    switch (dateRule(birth, work)) {
    case DateRule::Kept:
        break;
    case DateRule::BornInFuture:
        reasons << QStringLiteral("出生时间 \"%1\" 晚于今天").arg(birth);
        break;
    case DateRule::WorkBeforeBirth:
        reasons << QStringLiteral("工作时间 \"%1\" 早于出生时间 \"%2\"").arg(work, birth);
        break;
    }
    return reasons;
}

ServiceOutcome refusal(const QString& text, const QString& field)
{
    return {false, text, Caption, PromptIcon::Information, field};
}

// A date typed in the editor as yyyy-MM-dd (or 2024/3/1, 20240301 ...); nothing when it is none.
std::optional<QString> dateText(const QString& typed)
{
    // The typed text is wrapped as a text sheet cell, or as an empty cell when blank, so the
    // editor's dates are read by SheetValues::date just like an imported cell.
    SheetCell cell;
    cell.kind = typed.trimmed().isEmpty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text;
    cell.text = typed.trimmed();
    const SheetValues::Value v = SheetValues::date(cell, QString());
    if (!v.ok())
        return std::nullopt;
    return v.text;
}

QVariant storedDate(const QString& typed)
{
    // Text that is no date, and empty text, both become a null QVariant, so the database stores
    // NULL and not an empty string.
    const QString d = dateText(typed).value_or(QString());
    return d.isEmpty() ? QVariant() : QVariant(d);
}

QString shownDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    // The driver may return the date as QDateTime, QDate or text. For text, the first ten
    // characters are kept: "2024-03-01 00:00:00" becomes "2024-03-01".
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

QVariantList fieldValues(const Person& p)
{
    // These values are in the order of the insert's column list and the update's set list. modify
    // appends idbh for its where clause.
    return {p.dwid,
            p.xm.trimmed(),
            p.xb,
            p.gmsfhm.trimmed(),
            p.rylb,
            p.zgsf,
            storedDate(p.cssj),
            storedDate(p.gzsj),
            storedDate(p.txsj),
            p.sfzf,
            p.zfyy,
            p.bzxx};
}

QString logLine(const char* action, const Person& p, qint64 idbh)
{
    return QStringLiteral("职工信息　") + QString::fromUtf8(action) +
           QStringLiteral("　单位编号:") + QString::number(p.dwid) + QStringLiteral("个人编号：") +
           QString::number(idbh) + QStringLiteral("；职工姓名：") + p.xm.trimmed();
}
} // namespace

const QList<GridColumn>& PersonService::columns()
{
    // The list is built once. modify also hands it to RowAudit, so these are the fields whose
    // changes the log line records.
    static const QList<GridColumn> list{
        GridColumn::integer("idbh", "编号", 60).withFooterText("合计："),
        GridColumn::text("xm", "姓名", 80).withCount(),
        GridColumn::text("xb", "性别", 40),
        GridColumn::text("gmsfhm", "身份证号", 150),
        GridColumn::text("rylb", "人员类别", 90),
        GridColumn::text("zgsf", "职位", 90),
        GridColumn::date("cssj", "出生时间", 90),
        GridColumn::date("gzsj", "工作时间", 90),
        GridColumn::date("txsj", "退休时间", 90),
        GridColumn::text("sfzf", "是否止付", 60),
        GridColumn::text("zfyy", "止付原因", 120)};
    return list;
}

ListPrintJob PersonService::printJob(const QString& unitName, const QString& operatorName,
                                     const QDate& today)
{
    ListPrintJob job;
    job.title = unitName.trimmed() + QStringLiteral("人员信息");
    job.operatorLine = ListPrint::footerLine(operatorName, today);
    return job;
}

PersonService::ListQuery PersonService::byUnit(qint64 unit)
{
    return {Select + QStringLiteral(" where dwid = ?"), {unit}};
}

bool PersonService::unitExists(qint64 unit)
{
    // QueryScalar is null when no dwxx row has the number, so the unit exists only when a row was
    // found.
    return !QueryScalar(QStringLiteral("select idbh from dwxx where idbh = ?"), {unit}).isNull();
}

std::optional<PersonService::ListQuery> PersonService::byPersonNumber(const QString& text)
{
    bool ok = false;
    // The text is trimmed first, so " 42 " finds person 42. Text that is not a whole number
    // returns nothing instead of a query.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ListQuery{Select + QStringLiteral(" where idbh = ?"), {n}};
}

PersonService::ListQuery PersonService::byName(const QString& text, qint64 unit)
{
    ListQuery q{Select + QStringLiteral(" where ") + SqlLike::containsClause(QStringLiteral("xm")),
                {SqlLike::containsValue(text.trimmed())}};
    // Unit 0 means no unit restriction, so the name is searched across every unit.
    if (unit != 0) {
        q.sql += QStringLiteral(" and dwid = ?");
        q.values << unit;
    }
    return q;
}

std::optional<qint64> PersonService::unitOf(qint64 idbh)
{
    // Returns nothing when no person has the number.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select dwid from grxx where idbh = ?"), {idbh});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

QList<QPair<qint64, QString>> PersonService::units()
{
    QList<QPair<qint64, QString>> out;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select idbh, dwmc from dwxx order by idbh"));
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

QStringList PersonService::categories()
{
    QStringList out;
    // Ordered by idbh. This is the list whose entries importSheet accepts as categories.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select rylb from rylb order by idbh"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void PersonService::logOpened()
{
    WriteOperationLog(QStringLiteral("初始化人员信息录入"));
}

std::optional<Person> PersonService::load(qint64 idbh)
{
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select idbh, dwid, xm, xb, gmsfhm, rylb, zgsf, cssj, gzsj, txsj, sfzf, "
                       "zfyy, bzxx from grxx where idbh = ?"),
        {idbh});
    if (!q.next())
        return std::nullopt;
    Person p;
    p.idbh = q.value(0).toLongLong();
    p.dwid = q.value(1).toLongLong();
    p.xm = q.value(2).toString();
    p.xb = q.value(3).toString();
    p.gmsfhm = q.value(4).toString();
    p.rylb = q.value(5).toString();
    p.zgsf = q.value(6).toString();
    // Dates pass through shownDate, so the editor always gets yyyy-MM-dd or empty text.
    p.cssj = shownDate(q.value(7));
    p.gzsj = shownDate(q.value(8));
    p.txsj = shownDate(q.value(9));
    p.sfzf = q.value(10).toString();
    p.zfyy = q.value(11).toString();
    p.bzxx = q.value(12).toString();
    return p;
}

ServiceOutcome PersonService::check(const Person& p)
{
    // Name, birth date, category and work date must be filled, in that order. Retirement date may
    // be empty.
    if (p.xm.trimmed().isEmpty())
        return refusal(QStringLiteral("姓名不能为空！"), QStringLiteral("xm"));
    if (p.cssj.trimmed().isEmpty())
        return refusal(QStringLiteral("出生日期不能为空！"), QStringLiteral("cssj"));
    if (p.rylb.trimmed().isEmpty())
        return refusal(QStringLiteral("人员类别不能为空！"), QStringLiteral("rylb"));
    if (p.gzsj.trimmed().isEmpty())
        return refusal(QStringLiteral("工作日期不能为空！"), QStringLiteral("gzsj"));
    // a typed date that is no date would be lost or refused by the database
    const struct
    {
        const QString* text;
        const char* field;
        const char* label;
    } dates[] = {{&p.cssj, "cssj", "出生时间"},
                 {&p.gzsj, "gzsj", "参保时间"},
                 {&p.txsj, "txsj", "退休时间"}};
    // Each date must parse, retirement included. The first one that does not is refused and gets
    // the focus.
    for (const auto& d : dates)
        if (!dateText(*d.text))
            return refusal(QString::fromUtf8(d.label) +
                               QStringLiteral("不是有效的日期，请按“年-月-日”输入！"),
                           QString::fromLatin1(d.field));
    // Both dereferences are safe, because the loop above has already returned if either date
    // failed to parse.
    switch (dateRule(*dateText(p.cssj), *dateText(p.gzsj))) {
    case DateRule::Kept:
        break;
    case DateRule::BornInFuture:
        return refusal(QStringLiteral("出生时间不能晚于今天！"), QStringLiteral("cssj"));
    case DateRule::WorkBeforeBirth:
        return refusal(QStringLiteral("参保时间不能早于出生时间！"), QStringLiteral("gzsj"));
    }
    return ServiceOutcome::done();
}

QString PersonService::idNumberProblem(const QString& gmsfhm)
{
    const IdNumber id = ParseIdNumber(gmsfhm, Clock::today());
    // An empty number or one of the wrong length gives no problem text, so the import does not
    // remark on it. Any other invalid number gives the number with its problem text.
    if (id.problem == IdNumber::Problem::Empty || id.problem == IdNumber::Problem::Length)
        return {};
    return id.valid() ? QString()
                      : QStringLiteral("身份证号 \"%1\" %2").arg(id.number, id.problemText());
}

std::optional<QString> PersonService::upgradedIdNumber(const QString& gmsfhm)
{
    const IdNumber id = ParseIdNumber(gmsfhm, Clock::today());
    // Only a valid number in the old form gives a result. A valid new-form number gives nothing.
    if (!id.valid() || !id.old)
        return std::nullopt;
    return id.upgraded();
}

PersonService::IdNumberFacts PersonService::idNumberFacts(const Person& p)
{
    IdNumberFacts f;
    const IdNumber id = ParseIdNumber(p.gmsfhm, Clock::today());
    // An invalid number gives empty facts: nothing to fill and no disagreement.
    if (!id.valid())
        return f;
    const QString birth = DateText::fromDate(id.birth);
    QStringList differ;
    // A typed birth date is normalised through dateText before the comparison, so "1980/5/3"
    // matches an ID birth of 1980-05-03. Text that is no date is compared as typed.
    const QString filledBirth = dateText(p.cssj).value_or(p.cssj.trimmed());
    if (filledBirth.isEmpty())
        f.cssj = birth;
    else if (filledBirth != birth)
        differ << QStringLiteral("出生时间 %1 与身份证号中的 %2 不符").arg(filledBirth, birth);
    if (p.xb.trimmed().isEmpty())
        f.xb = id.sex;
    else if (p.xb.trimmed() != id.sex)
        differ << QStringLiteral("性别“%1”与身份证号所示的“%2”不符").arg(p.xb.trimmed(), id.sex);
    if (!differ.isEmpty())
        f.disagreement = differ.join(QStringLiteral("，")) + QStringLiteral("，请核对！");
    return f;
}

bool PersonService::idNumberTaken(const QString& gmsfhm, qint64 idbh)
{
    const QString number = gmsfhm.trimmed();
    if (number.isEmpty())
        return false;
    // The person's own idbh is excluded, so editing a person does not find that person's own
    // number. Empty text is never taken.
    return QueryScalar(QStringLiteral("select count(*) from grxx where gmsfhm = ? and idbh <> ?"),
                       {number, idbh})
               .toLongLong() > 0;
}

qint64 PersonService::add(const Person& p)
{
    const qint64 id = InsertReturningId(
        QStringLiteral("insert into grxx (dwid, xm, xb, gmsfhm, rylb, zgsf, cssj, gzsj, txsj, "
                       "sfzf, zfyy, bzxx) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        fieldValues(p), QStringLiteral("idbh"));
    // The line is written only after the insert returns, and it carries the new idbh.
    WriteOperationLog(logLine("增加", p, id));
    return id;
}

void PersonService::modify(const Person& p)
{
    QVariantList v = fieldValues(p);
    v << p.idbh;
    // the change and its line, with every changed field's old and new value, commit together
    Transaction t;
    // The audit is built before the update runs, and its line is written after it, all inside
    // transaction t, so the change and the line commit together.
    const RowAudit audit(QStringLiteral("grxx"), QStringLiteral("idbh"), p.idbh, columns());
    RunScratchSql(QStringLiteral("update grxx set dwid = ?, xm = ?, xb = ?, gmsfhm = ?, rylb = ?, "
                                 "zgsf = ?, cssj = ?, gzsj = ?, txsj = ?, sfzf = ?, zfyy = ?, "
                                 "bzxx = ? where idbh = ?"),
                  v);
    WriteOperationLogInTransaction(audit.line(logLine("修改", p, p.idbh)));
    t.commit();
}

QStringList PersonService::importHeaders()
{
    QStringList h;
    // Unit 0 is used only to get the field headers, which do not depend on the unit.
    for (const auto& f : personDefinition(0).fields)
        h << f.header;
    return h;
}

ImportReport PersonService::importSheet(const QString& path, qint64 unit,
                                        const ImportOptions& options)
{
    SheetImport::Definition d = personDefinition(unit);
    QStringList known;
    try {
        // The categories are read before any sheet work. A database error here is reported as
        // WriteFailed with its text, and nothing is read or written.
        known = categories();
    } catch (const DatabaseError& e) {
        ImportReport failed;
        failed.result = ImportReport::Result::WriteFailed;
        failed.error = e.text();
        return failed;
    }
    // known is captured by value. The row check refuses categories outside it and applies the
    // editor's date rules.
    d.refuse = [&d, known](const QStringList& values) { return refuseRow(d, known, values); };
    return SheetImport::run(path, d, options);
}

ServiceOutcome PersonService::importOutcome(const ImportReport& r)
{
    using R = ImportReport::Result;
    switch (r.result) {
    case R::Done:
        return ServiceOutcome::doneWithInfo(QStringLiteral("导入个人信息完成：") + r.counts());
    case R::Stopped:
    case R::Cancelled:
        // Other results map to messages just as the item import's do. Only Done carries the
        // counts.
        return ServiceOutcome::done(); // the operator stopped it: no completion message
    case R::NoData:
        return ServiceOutcome::failed(QStringLiteral("打开的文件没有数据集！"));
    case R::Unreadable:
        return ServiceOutcome::failed(QStringLiteral("获取Execl文件异常或者已经格式化！\n") +
                                          r.error,
                                      QStringLiteral("提示"), PromptIcon::Error);
    case R::WriteFailed:
        return ServiceOutcome::failed(r.failedName + QStringLiteral("信息错误\n") + r.error +
                                      QStringLiteral("\n导入个人信息异常！"));
    }
    // This is reached only for a Result value that the switch does not list.
    return ServiceOutcome::done();
}
