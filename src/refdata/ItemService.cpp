#include "refdata/ItemService.h"

#include "db/Database.h"
#include "refdata/SheetImport.h"

namespace {
SheetImport::Spec itemSpec()
{
    using K = SheetImport::Field::Kind;
    SheetImport::Spec s;
    s.table = QStringLiteral("ylxm");
    s.idColumn = QStringLiteral("bh");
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
    s.describe = [](ImportDuplicate& d) {
        d.caption = QStringLiteral("医疗项目重复");
        d.question = QStringLiteral("医疗项目：'") + d.key + QStringLiteral("'") +
                     QStringLiteral("已经存在，按确定修改医疗项目，按取消返回");
        d.description =
            d.existingId
                ? QStringLiteral("名称 \"%1\" already exists (item %2)")
                      .arg(d.key)
                      .arg(d.existingId)
                : QStringLiteral("名称 \"%1\" repeats row %2").arg(d.key).arg(d.earlierRow);
    };
    return s;
}
} // namespace

const QList<GridColumn>& ItemService::columns()
{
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

ItemService::ListQuery ItemService::all()
{
    return {QStringLiteral("select bh, mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg from ylxm"), {}};
}

QStringList ItemService::importHeaders()
{
    QStringList h;
    for (const auto& f : itemSpec().fields)
        h << f.header;
    return h;
}

ImportReport ItemService::importSheet(const QString& path, const ImportOptions& options)
{
    return SheetImport::run(path, itemSpec(), options);
}

ServiceOutcome ItemService::importOutcome(const ImportReport& r)
{
    using R = ImportReport::Result;
    switch (r.result) {
    case R::Done:
        return ServiceOutcome::doneWithInfo(QStringLiteral("导入医疗项目信息完成"));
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
    return ServiceOutcome::done();
}
