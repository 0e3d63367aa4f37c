#include "refdata/PersonService.h"

#include "db/Database.h"
#include "refdata/SheetImport.h"

namespace {
const QString Select = QStringLiteral(
    "select idbh, xm, xb, gmsfhm, rylb, zgsf, cssj, gzsj, txsj, sfzf, zfyy, ffyhmc, ffyhzh, "
    "lxdh, jtzz, mzlj, zylj, bzxx, dwid, xl from grxx");

SheetImport::Spec personSpec(qint64 unit)
{
    using K = SheetImport::Field::Kind;
    SheetImport::Spec s;
    s.table = QStringLiteral("grxx");
    s.idColumn = QStringLiteral("idbh");
    s.keyColumn = QStringLiteral("gmsfhm");
    s.nameColumn = QStringLiteral("xm");
    s.fields = {{QStringLiteral("姓名"), QStringLiteral("xm"), K::Text, true},
                {QStringLiteral("性别"), QStringLiteral("xb"), K::Text, false},
                {QStringLiteral("人员类别"), QStringLiteral("rylb"), K::Text, false},
                {QStringLiteral("身份证号"), QStringLiteral("gmsfhm"), K::Text, false},
                {QStringLiteral("出生时间"), QStringLiteral("cssj"), K::Date, false},
                {QStringLiteral("工作时间"), QStringLiteral("gzsj"), K::Date, false},
                {QStringLiteral("退休时间"), QStringLiteral("txsj"), K::Date, false},
                {QStringLiteral("是否止付"), QStringLiteral("sfzf"), K::Text, false},
                {QStringLiteral("止付原因"), QStringLiteral("zfyy"), K::Text, false}};
    s.fixedColumns = {QStringLiteral("dwid")};
    s.fixedValues = {unit};
    s.unitColumn = QStringLiteral("dwid");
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
} // namespace

const QList<GridColumn>& PersonService::columns()
{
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

PersonService::ListQuery PersonService::byUnit(qint64 unit)
{
    return {Select + QStringLiteral(" where dwid = ?"), {unit}};
}

bool PersonService::unitExists(qint64 unit)
{
    return !QueryScalar(QStringLiteral("select idbh from dwxx where idbh = ?"), {unit}).isNull();
}

QStringList PersonService::importHeaders()
{
    QStringList h;
    for (const auto& f : personSpec(0).fields)
        h << f.header;
    return h;
}

ImportReport PersonService::importSheet(const QString& path, qint64 unit,
                                        const ImportOptions& options)
{
    return SheetImport::run(path, personSpec(unit), options);
}

ServiceOutcome PersonService::importOutcome(const ImportReport& r)
{
    using R = ImportReport::Result;
    switch (r.result) {
    case R::Done:
        return ServiceOutcome::doneWithInfo(QStringLiteral("导入个人信息完成"));
    case R::Stopped:
    case R::Cancelled:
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
    return ServiceOutcome::done();
}
