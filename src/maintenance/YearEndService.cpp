#include "maintenance/YearEndService.h"

#include "db/Database.h"
#include "db/OperationLog.h"
#include "policy/YearParameterService.h"

namespace {
const QString Caption = QStringLiteral("提示信息");

const char* const Accumulators[] = {"mzlj",     "mzylfylj", "mzzffylj", "mzylzflj",
                                    "mzzffy",   "zylj",     "zyylfylj", "zyzffylj",
                                    "zyylzflj", "zyzffy",   "mzzfje",   "zyzfje"};

QString archiveColumns()
{
    return QStringLiteral(
        "idbh, dwid, xm, xb, rylb, xl, zgsf, gmsfhm, ffyhmc, ffyhzh, lxdh, jtzz, cssj, gzsj, "
        "txsj, mzlj, mzylfylj, mzzffylj, mzylzflj, mzzffy, zylj, zyylfylj, zyzffylj, zyylzflj, "
        "zyzffy, sfzf, zfyy, bzxx, mzzfje, zyzfje");
}

ServiceOutcome notReady()
{
    return ServiceOutcome::failed(QStringLiteral("还没有设置新的年度系统参数，请检查!"), Caption);
}

ServiceOutcome failure(const QString& why)
{
    return ServiceOutcome::failed(QStringLiteral("年度结算失败!具体原因为：") + why, Caption);
}
} // namespace

int YearEndService::archive(int year)
{
    const QString columns = archiveColumns();
    return RunScratchSql(QStringLiteral("insert into grxx_bak (xtnd, ") + columns +
                             QStringLiteral(") select cast(? as integer), ") + columns +
                             QStringLiteral(" from grxx"),
                         {year});
}

void YearEndService::resetAccumulators()
{
    QStringList sets;
    for (const char* c : Accumulators)
        sets << QString::fromLatin1(c) + QStringLiteral(" = 0");
    RunScratchSql(QStringLiteral("update grxx set ") + sets.join(QStringLiteral(", ")));
}

YearEndService::Plan YearEndService::plan()
{
    Plan p;
    const QVariant stored = QueryScalar(QStringLiteral("select xtnd from gdxtcs"));
    bool isYear = false;
    p.closingYear = stored.isNull() ? 0 : stored.toString().trimmed().toInt(&isYear);
    if (!isYear || p.closingYear <= 0) {
        p.closingYear = 0;
        p.refusal = failure(QStringLiteral("当前年度未设置"));
        return p;
    }
    p.newYear = p.closingYear + 1;
    p.persons = QueryScalar(QStringLiteral("select count(*) from grxx")).toInt();
    const int parameters =
        QueryScalar(QStringLiteral("select count(*) from ndxtcs where xtnd = ?"), {p.newYear})
            .toInt();
    if (parameters == 0)
        p.refusal = notReady();
    return p;
}

ServiceOutcome YearEndService::run(const std::function<void(Step)>& onStep)
{
    const auto step = [&](Step s) {
        if (onStep)
            onStep(s);
    };
    Plan p;
    try {
        Transaction t;
        // The year is locked first: settlements, cancellations and restorations that hold it
        // finish before the accumulators are read, and those that follow wait until the new
        // year is committed, so no amount falls between the archive and the reset.
        LockCurrentYear(YearLock::Exclusive);
        // Read inside the transaction: a year already closed is not the current one any more.
        p = plan();
        if (!p.refusal.ok)
            return p.refusal;
        p.persons = archive(p.closingYear);
        step(Step::Archived);
        resetAccumulators();
        step(Step::Reset);
        // The update checks the year it expects, so a concurrent settlement cannot close it twice.
        if (RunScratchSql(QStringLiteral("update gdxtcs set xtnd = ? where xtnd = ?"),
                          {p.newYear, p.closingYear}) == 0)
            throw DatabaseError(QStringLiteral("当前年度已被修改"));
        step(Step::NewYearSet);
        WriteOperationLogInTransaction(
            QStringLiteral("年度结算：结算年度：%1　新年度：%2　存档人员：%3人")
                .arg(p.closingYear)
                .arg(p.newYear)
                .arg(p.persons));
        t.commit();
    } catch (const DatabaseError& e) {
        return failure(e.text());
    }
    try {
        YearParameterService::readIntoContext();
    } catch (const DatabaseError&) {
        // the settlement is committed; the context follows at the next login
    }
    step(Step::Finished);
    return {true,
            QStringLiteral("恭喜，年度结算已经完成，以后将进入新年度的报销!"),
            Caption,
            PromptIcon::Information,
            {}};
}
