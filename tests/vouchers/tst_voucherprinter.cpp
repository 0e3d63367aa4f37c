/*
 * Tests VoucherPrinter::print in one run. For an lsh with no zyzz row, print returns false after
 * an error prompt. For an inserted voucher, it opens a ReportPreview whose page texts a
 * ModalDialog handler captures before rejecting the dialog.
 */
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "report/ui/ReportPageView.h"
#include "report/ui/ReportPreview.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"
#include "vouchers/ui/VoucherPrinter.h"

#include <QTemporaryDir>
#include <QTest>

// The desktop program's voucher printout: the error of a missing voucher, the preview of one.
class TestVoucherPrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsThroughThePreview();
};

void TestVoucherPrinter::printsThroughThePreview()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    // The data folder points at a temporary directory that lives until the test returns.
    DataFolder::setCurrent(dir.path());
    ScriptedPrompter prompter;
    // This organization name must reappear on the printout in the 报销单位 line.
    OperatorContext::current().organizationName = QStringLiteral("某某公司");
    VoucherPrinter printer;
    QVERIFY(!printer.print(4711, false, QString(), nullptr));
    QCOMPARE(prompter.texts(), QStringList{"没有流水号为 4711 的报销单据"});
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("错误信息"));

    const qint64 unit =
        InsertReturningId("insert into dwxx (dwmc) values (?)", {QStringLiteral("机关")}, "idbh");
    // bxfy is stored as 1200000, but the printout spells 12000 yuan in words, so stored amounts
    // carry two decimal places.
    const qint64 lsh = InsertReturningId(
        "insert into zyzz (ybnd, fylx, dwbh, grbh, xm, bxfy) values (?, ?, ?, ?, ?, ?)",
        {2026, QStringLiteral("住院"), unit, 1, QStringLiteral("赵六"), 1200000}, "lsh");
    QStringList shown;
    // Copies the page texts, then rejects the preview so that print can return.
    ModalDialog<ReportPreview> preview([&](ReportPreview* p) {
        shown = p->pageView()->document().texts();
        p->reject();
    });
    // print reports success even though the preview was rejected, and the handler must have run.
    QVERIFY(printer.print(lsh, false, QString(), nullptr));
    QVERIFY(preview.handled());
    QVERIFY(shown.contains(QStringLiteral("报销单位：某某公司")));
    QVERIFY(shown.contains(QStringLiteral("人民币壹万贰仟元整")));
}

QTEST_MAIN(TestVoucherPrinter)
#include "tst_voucherprinter.moc"
