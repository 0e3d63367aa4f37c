/*
 * Drives the policy list screens: TNdxtcs for years, TfrmQfbz for deductibles and Tfrmbxbl for
 * ratio bands. Each list fills a DataGrid from its table and adds rows through its own edits, or
 * through the TNdxtcsManage dialog in the case of years. Each one opens a row dialog when its grid
 * emits rowActivated. ModalDialog takes a lambda that fills and confirms the dialog the screen
 * opens, and handled() reports that the lambda ran. The tests also check sorting, the row-count
 * footer, delete confirmations and how Esc and Return act on the lists.
 */
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "policy/ui/PolicyListScreens.h"
#include "policy/ui/PolicyRowDialogs.h"
#include "policy/ui/TNdxtcsManage.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

class TestPolicyScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gridSortCycleAndFooter();
    void deductibleScreen();
    void ratioBandScreen();
    void rowDialogsChangeOnlyTheirRow();
    void yearListAddsThroughItsDialog();
    void listKeys();
};

namespace {
// Returns the display text of column c for every row, top to bottom, so that sort order can be
// compared as a list.
QStringList column(DataGrid* grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->data(grid->model()->index(r, c), Qt::DisplayRole).toString();
    return out;
}
} // namespace

void TestPolicyScreens::gridSortCycleAndFooter()
{
    QUENLO_INSTALLED_DB(db);
    // 2026 is skipped because it is already installed; 2024 and 2025 go in out of order to show
    // that the grid sorts by year.
    for (int y : {2024, 2026, 2025})
        if (y != 2026)
            RunScratchSql(
                QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                {y, 1.0, 2.0});
    ScriptedPrompter prompter;
    TNdxtcs screen;
    screen.show();
    DataGrid* grid = screen.grid();
    QCOMPARE(column(grid, 0), (QStringList{"2024", "2025", "2026"})); // by the year
    // Clicking the year title cycles through ascending, descending and back to ascending; the
    // first click gives the same order as the default.
    grid->sortByTitle(0);
    QCOMPARE(column(grid, 0), (QStringList{"2024", "2025", "2026"}));
    grid->sortByTitle(0);
    QCOMPARE(column(grid, 0), (QStringList{"2026", "2025", "2024"}));
    grid->sortByTitle(0);
    QCOMPARE(column(grid, 0), (QStringList{"2024", "2025", "2026"}));
    // The footer counts the rows, here three years.
    QCOMPARE(grid->footerText(0), QStringLiteral("共 3 条"));
}

void TestPolicyScreens::deductibleScreen()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TfrmQfbz screen;
    screen.show();
    QCOMPARE(screen.typeBox()->count(), 2);
    // Two expense types, with 门诊 first and current.
    QCOMPARE(screen.typeBox()->currentText(), QStringLiteral("门诊"));
    // Letters typed into the amount are dropped, which leaves 300.
    QTest::keyClicks(screen.amountEdit(), QStringLiteral("3a0b0"));
    QCOMPARE(screen.amountEdit()->text(), QStringLiteral("300"));
    // The first add succeeds without a prompt and the second, of the same type, is refused, so the
    // prompter holds only the duplicate message and the grid has one row.
    screen.add();
    screen.add(); // the same type again
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("已存在此种起付标准类型，请检查")});
    QCOMPARE(screen.grid()->model()->rowCount(), 1);

    // delete asks first; Cancel keeps the row, OK deletes it
    prompter.clear();
    prompter.queueAnswer(PromptButton::Cancel);
    screen.remove();
    QCOMPARE(screen.grid()->model()->rowCount(), 1);
    prompter.queueAnswer(PromptButton::Ok);
    screen.remove();
    // Each remove asks first, so both questions are recorded before the success message.
    QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("确定要删除此种起付标准类型吗？"),
                                            QStringLiteral("确定要删除此种起付标准类型吗？"),
                                            QStringLiteral("起付标准类型删除成功")}));
    QCOMPARE(screen.grid()->model()->rowCount(), 0);
    prompter.clear();
    screen.remove(); // an empty list asks nothing
    QVERIFY(prompter.prompts().isEmpty());
}

void TestPolicyScreens::ratioBandScreen()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    Tfrmbxbl screen;
    screen.show();
    QCOMPARE(screen.typeBox()->count(), 2); // every expense type of the table
    screen.typeBox()->setCurrentText(QStringLiteral("住院"));
    QTest::keyClicks(screen.boundEdit(), QStringLiteral("50.00"));
    QCOMPARE(screen.boundEdit()->text(), QStringLiteral("5000")); // no decimal point
    screen.ratioEdit()->setText(QStringLiteral("0.8"));
    // The add reports success, and the grid shows the new band.
    screen.add();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("报销比例设置成功")});
    QCOMPARE(screen.grid()->model()->rowCount(), 1);

    // double-click opens the row dialog on the current row
    ModalDialog<Tfrmsetbxbl> rowDialog([](Tfrmsetbxbl* d) {
        d->ratioEdit()->setText(QStringLiteral("0.85"));
        d->okButton()->click();
    });
    // Emitting rowActivated opens the row dialog for row 0; the lambda's new ratio shows in the
    // grid's current row at once.
    Q_EMIT screen.grid()->rowActivated(0);
    QCOMPARE(screen.grid()->currentValue(QStringLiteral("zfbl")).toDouble(), 0.85);
}

// The row dialogs show the stored values whole (the box limits typing, not the value) and
// change the one row they were opened on, not a band of the same bound.
void TestPolicyScreens::rowDialogsChangeOnlyTheirRow()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    RunScratchSql("insert into qfbz (fylx, qfbz) values (?, ?)", {QStringLiteral("住院"), 12345});
    TfrmQfbz deductibles;
    deductibles.show();
    ModalDialog<Tfrmsetqfbz> deductible([](Tfrmsetqfbz* d) {
        QCOMPARE(d->amountEdit()->text(), QStringLiteral("12345"));
        d->okButton()->click();
    });
    // OK is pressed without an edit, so qfbz keeps the full 12345.
    Q_EMIT deductibles.grid()->rowActivated(0);
    QVERIFY(deductible.handled());
    QCOMPARE(QueryScalar("select qfbz from qfbz").toInt(), 12345);

    // The two bands share type and bound and differ only in ratio.
    for (const double ratio : {0.8, 0.9})
        RunScratchSql("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)",
                      {QStringLiteral("住院"), 5000, ratio});
    Tfrmbxbl bands;
    bands.show();
    bands.grid()->setCurrentRow(1);
    // The ratio of row 1 is read from the grid, so the checks below hold whichever twin that row
    // is.
    const double edited = bands.grid()->currentValue(QStringLiteral("zfbl")).toDouble();
    ModalDialog<Tfrmsetbxbl> band([](Tfrmsetbxbl* d) {
        d->ratioEdit()->setText(QStringLiteral("0.5"));
        d->okButton()->click();
    });
    Q_EMIT bands.grid()->rowActivated(1);
    QVERIFY(band.handled());
    // Exactly one row now holds 0.5, none holds the edited ratio, and the other twin keeps its own
    // ratio.
    QCOMPARE(QueryScalar("select count(*) from bxbl where zfbl = ?", {0.5}).toInt(), 1);
    QCOMPARE(QueryScalar("select count(*) from bxbl where zfbl = ?", {edited}).toInt(), 0);
    QCOMPARE(QueryScalar("select count(*) from bxbl where zfbl = ?", {edited == 0.8 ? 0.9 : 0.8})
                 .toInt(),
             1);
}

void TestPolicyScreens::yearListAddsThroughItsDialog()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TNdxtcs screen;
    screen.show();
    // The lambda fills and confirms the add dialog that insertYear opens.
    ModalDialog<TNdxtcsManage> addDialog([](TNdxtcsManage* d) {
        d->edit(QStringLiteral("xtnd"))->setText(QStringLiteral("2027"));
        d->edit(QStringLiteral("mzzfxe"))->setText(QStringLiteral("3000"));
        d->edit(QStringLiteral("zyzfxe"))->setText(QStringLiteral("60000"));
        d->okButton()->click();
    });
    screen.insertYear();
    QCOMPARE(screen.grid()->model()->rowCount(), 2);
    // The outpatient ratio was left empty, so the log line shows it as 0.
    QCOMPARE(QueryScalar(QStringLiteral("select cz from czrz")).toString(),
             QStringLiteral(
                 "添加年度系统：2027：系统年度：2027；门诊支付限额：3000；住院支付限额：60000；"
                 "门诊报销比例：0"));
    // the dialog cancelled: nothing changes
    ModalDialog<TNdxtcsManage> cancelled([](TNdxtcsManage* d) { d->reject(); });
    screen.insertYear();
    QCOMPARE(screen.grid()->model()->rowCount(), 2);
}

void TestPolicyScreens::listKeys()
{
    // Esc does not close a policy list; Enter on a focused button presses it.
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TfrmQfbz deductibles;
    deductibles.show();
    // Waits until the window is exposed, so that the key events reach a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&deductibles));
    QTest::keyClick(deductibles.amountEdit(), Qt::Key_Escape);
    QVERIFY(deductibles.isVisible());
    // Button1 is the add button; Return presses it while the amount is empty, which prompts.
    auto* add = deductibles.findChild<QPushButton*>(QStringLiteral("Button1"));
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("起付标准不能为空，请输入")});
    TNdxtcs years;
    years.show();
    QVERIFY(QTest::qWaitForWindowExposed(&years));
    QTest::keyClick(&years, Qt::Key_Escape);
    QVERIFY(years.isVisible());
    // Return on btnExit closes the year list, where Esc did not.
    auto* back = years.findChild<QPushButton*>(QStringLiteral("btnExit"));
    back->setFocus();
    QTest::keyClick(back, Qt::Key_Return);
    QVERIFY(!years.isVisible());
}

QTEST_MAIN(TestPolicyScreens)
#include "tst_policyscreens.moc"
