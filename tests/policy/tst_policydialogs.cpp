/*
 * Exercises the policy dialogs directly. These are the current-year screen TGdxtcs with its
 * hidden-menu check box, the TNdxtcsManage year dialog in add and modify modes, and the row
 * dialogs for a deductible and a ratio band. Each test builds its dialog on the installed data,
 * whose ndxtcs holds the single 2026 row. It fills or types into named edits and presses OK. It
 * then reads the tables, js.ini or the prompter to see what was saved and shown.
 */
#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"
#include "base/DataFolder.h"
#include "base/MenuSettings.h"
#include "base/OperatorContext.h"
#include "policy/ui/PolicyRowDialogs.h"
#include "policy/ui/TGdxtcs.h"
#include "policy/ui/TNdxtcsManage.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

class TestPolicyDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void currentYearScreen();
    void hiddenMenuSetting_data();
    void hiddenMenuSetting();
    void yearDialogKeysAndRefusals();
    void yearDialogAddsAndCloses_data();
    void yearDialogAddsAndCloses();
    void modifyKeepsTheYearDisabled();
    void rowDialogs();
};

void TestPolicyDialogs::currentYearScreen()
{
    QUENLO_INSTALLED_DB(db);
    RegisterScreens();
    // RegisterScreens adds TGdxtcs to ScreenRegistry under its class name.
    QVERIFY(ScreenRegistry::contains(QStringLiteral("TGdxtcs")));
    TGdxtcs screen;
    // The year edit shows the installed current year and is disabled, so the year cannot be
    // changed on this screen.
    auto* year = screen.findChild<QLineEdit*>(QStringLiteral("DBEdit1"));
    QCOMPARE(year->text(), QStringLiteral("2026"));
    QVERIFY(!year->isEnabled());
    QCOMPARE(screen.windowTitle(), QStringLiteral("当前年度"));
}

void TestPolicyDialogs::hiddenMenuSetting_data()
{
    QTest::addColumn<int>("operatorId");
    // Only operator 1 may set the option and see the check box.
    QTest::newRow("operator 1 sees and sets it") << 1;
    QTest::newRow("another operator does not see it") << 2;
}

// The check box writes ShowHidden in [Menu] of js.ini and keeps the file's other settings.
void TestPolicyDialogs::hiddenMenuSetting()
{
    QFETCH(int, operatorId);
    QUENLO_INSTALLED_DB(db);
    const QString ini = DataFolder::filePath(QStringLiteral("js.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Other/Key"), QStringLiteral("kept"));
    }
    OperatorContext::current().operatorId = operatorId;
    // setShowHidden succeeds only for operator 1; for operator 2 the screen has no check box, and
    // the test stops after checking that.
    QCOMPARE(MenuSettings::setShowHidden(true).ok, operatorId == 1);
    ScriptedPrompter prompter;
    TGdxtcs screen;
    auto* box = screen.findChild<QCheckBox*>(QStringLiteral("cbShowHidden"));
    QCOMPARE(box != nullptr, operatorId == 1);
    if (!box)
        return;
    QCOMPARE(box->text(), QStringLiteral("显示隐藏菜单"));
    // The box starts checked because of the setShowHidden(true) above. Clicking it turns the
    // setting off and then back on, and each click writes 0 or 1 at once while leaving Other/Key
    // alone.
    QVERIFY(box->isChecked());
    for (const bool shown : {false, true}) {
        box->click();
        QCOMPARE(box->isChecked(), shown);
        QCOMPARE(MenuSettings::showHidden(), shown);
        // A new QSettings in each round reads the file again, so the values checked are the ones
        // on disk.
        const QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Menu/ShowHidden")).toString(),
                 shown ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(settings.value(QStringLiteral("Other/Key")).toString(), QStringLiteral("kept"));
    }
    QVERIFY(prompter.texts().isEmpty());
}

void TestPolicyDialogs::yearDialogKeysAndRefusals()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    // Add mode with empty initial values leaves every edit blank.
    TNdxtcsManage dialog(TNdxtcsManage::Mode::Add, {});
    dialog.show();
    QLineEdit* year = dialog.edit(QStringLiteral("xtnd"));
    // The keys arrive one at a time: a and x are refused as letters, and the final 7 would be a
    // fifth character, which leaves 20.2.
    QTest::keyClicks(year, QStringLiteral("2a0.2x7"));
    QCOMPARE(year->text(), QStringLiteral("20.2")); // letters discarded, at most four characters
    year->setText(QStringLiteral("2027"));
    // Return in the year edit moves focus to the outpatient limit instead of pressing OK.
    QTest::keyClick(year, Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), dialog.edit(QStringLiteral("mzzfxe")));
    // OK with the outpatient limit empty prompts, puts focus back on that edit and keeps the
    // dialog open; ndxtcs still holds only the installed row.
    dialog.okButton()->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("门诊支付限额不能为空，请重新输入")});
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("提示"));
    QCOMPARE(dialog.focusWidget(), dialog.edit(QStringLiteral("mzzfxe")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from ndxtcs")).toInt(), 1);
}

void TestPolicyDialogs::yearDialogAddsAndCloses_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("new year") << "2027" << true << QStringList{};
    // A year with a point passes the dialog and fails on save, so the dialog prompts and closes
    // rejected; a good year closes accepted with no prompt.
    QTest::newRow("year with a point")
        << "20.5" << false << QStringList{QStringLiteral("保存失败，请检查输入的参数")};
}

void TestPolicyDialogs::yearDialogAddsAndCloses()
{
    QFETCH(QString, year);
    QFETCH(bool, stored);
    QFETCH(QStringList, messages);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    // The values are the year, the outpatient limit, the general limit and an empty fourth field.
    TNdxtcsManage dialog(TNdxtcsManage::Mode::Add,
                         {year, QStringLiteral("3000"), QStringLiteral("60000"), {}});
    dialog.show();
    dialog.okButton()->click();
    QCOMPARE(prompter.texts(), messages);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), stored ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // On failure one row remains, the installed one; a stored year makes two.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from ndxtcs")).toInt(), stored ? 2 : 1);
}

void TestPolicyDialogs::modifyKeepsTheYearDisabled()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    // Modify mode on 2026 disables the year edit, so OK updates that row instead of adding a new
    // one.
    TNdxtcsManage dialog(TNdxtcsManage::Mode::Modify, {QStringLiteral("2026"), QStringLiteral("0"),
                                                       QStringLiteral("0"), QStringLiteral("0")});
    QVERIFY(!dialog.edit(QStringLiteral("xtnd"))->isEnabled());
    dialog.edit(QStringLiteral("zyzfxe"))->setText(QStringLiteral("45000"));
    dialog.okButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(
        QueryScalar(QStringLiteral("select zyzfxe from ndxtcs where xtnd = ?"), {2026}).toDouble(),
        45000.0);
}

void TestPolicyDialogs::rowDialogs()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    RunScratchSql(QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"),
                  {QStringLiteral("住院"), 1000});
    RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                  {QStringLiteral("住院"), 5000, 0.8});
    // The row dialog opens on the qfbz key bh with the current type and amount, and OK rewrites
    // that amount.
    const int bh = QueryScalar(QStringLiteral("select bh from qfbz")).toInt();
    Tfrmsetqfbz deductible(bh, QStringLiteral("住院"), 1000);
    QCOMPARE(deductible.windowTitle(), QStringLiteral("修改起付标准"));
    deductible.amountEdit()->setText(QStringLiteral("1200"));
    deductible.okButton()->click();
    QCOMPARE(deductible.result(), int(QDialog::Accepted));
    QCOMPARE(QueryScalar(QStringLiteral("select qfbz from qfbz")).toInt(), 1200);

    Tfrmsetbxbl band(QStringLiteral("住院"), 5000, 0.8);
    QCOMPARE(band.windowTitle(), QStringLiteral("修改报销比例"));
    // The ratio edit takes at most four characters, which is enough for 0.85.
    QCOMPARE(band.ratioEdit()->maxLength(), 4);
    band.boundEdit()->setText(QStringLiteral("6000"));
    band.ratioEdit()->setText(QStringLiteral("0.85"));
    band.okButton()->click();
    QCOMPARE(band.result(), int(QDialog::Accepted));
    QSqlQuery q = OpenQuerySql(QStringLiteral("select zfje, zfbl from bxbl"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 6000);
    QCOMPARE(q.value(1).toDouble(), 0.85);
    // Both dialogs save without any prompt.
    QVERIFY(prompter.prompts().isEmpty());
}

QTEST_MAIN(TestPolicyDialogs)
#include "tst_policydialogs.moc"
