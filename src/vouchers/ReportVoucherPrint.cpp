/*
 * Fills a Report with one voucher for printing. prepare reads the voucher's header row, joined to
 * its unit's name, and its lines by serial number. It then loads the template, sets the unit memo,
 * and replaces the report's datasets with the two sets, linked on lsh. Every table and dataset
 * name switches on the request's outpatient flag.
 */
#include "vouchers/ReportVoucherPrint.h"

#include "db/Database.h"
#include "report/Report.h"
#include "report/ReportTemplates.h"

QString ReportVoucherPrint::defaultTemplate(bool outpatient)
{
    // Used by prepare when the request names no template.
    return outpatient ? QStringLiteral("门诊单据.rmf") : QStringLiteral("报销单据.rmf");
}

bool ReportVoucherPrint::prepare(Report& report, const VoucherPrintRequest& r, QString* error)
{
    // identifiers fixed by the voucher kind; the serial number is bound. A voucher whose unit
    // is gone still prints, with an empty unit name.
    const QString header = r.outpatient ? QStringLiteral("mzzz") : QStringLiteral("zyzz");
    const QString lines = r.outpatient ? QStringLiteral("mzmx") : QStringLiteral("zymx");
    const QString lineNo = r.outpatient ? QStringLiteral("mzmxbh") : QStringLiteral("zymxbh");
    const QString headerSet = r.outpatient ? QStringLiteral("rmmzzz") : QStringLiteral("RMzyzz");
    const QString lineSet = r.outpatient ? QStringLiteral("rmmzmx") : QStringLiteral("rmzymx");

    // Only the table name is put into the text with arg; the serial number is bound.
    QSqlQuery hq = OpenQuerySql(
        QStringLiteral("select a.*, b.dwmc from %1 a left join dwxx b on b.idbh = a.dwbh "
                       "where a.lsh = ?")
            .arg(header),
        {r.lsh});
    ReportDataset headerRows = ReportDataset::fromQuery(hq, {header, QStringLiteral("dwxx")});
    // Checked before the template loads, so a missing voucher returns false without touching the
    // report.
    if (headerRows.rowCount() == 0) {
        if (error)
            *error = QStringLiteral("没有流水号为 %1 的报销单据").arg(r.lsh);
        return false;
    }
    QSqlQuery lq = OpenQuerySql(
        QStringLiteral("select * from %1 where lsh = ? order by %2").arg(lines, lineNo), {r.lsh});
    ReportDataset lineRows = ReportDataset::fromQuery(lq, {lines});

    const QString name = r.templateName.isEmpty() ? defaultTemplate(r.outpatient) : r.templateName;
    // When loading fails, the message is whatever loadFromFile wrote, and the report's earlier
    // datasets are still in place.
    if (!report.loadFromFile(ReportTemplates::path(name), error))
        return false;
    if (!report.setMemoText(QStringLiteral("memo_dw"),
                            QStringLiteral("报销单位：") + r.organizationName, error))
        return false;
    // Cleared before binding, so datasets left by an earlier prepare on the same Report do not
    // remain.
    report.data().clear();
    report.data().bind(headerSet, headerRows);
    report.data().bind(lineSet, lineRows);
    // Puts each line row under the header row with the same lsh.
    report.data().link(lineSet, headerSet, QStringLiteral("lsh"), QStringLiteral("lsh"));
    return true;
}
