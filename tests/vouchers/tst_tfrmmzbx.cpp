/*
 * Drives the TfrmMzbx screen offscreen through its named buttons and line edits. ScriptedPrompter
 * answers and records the prompts, and ModalDialog handles the item and person pickers as they
 * open. entersAndSettlesAClaim loads a person by number, saves a header, picks an item, adds a
 * line, previews and settles, then checks the fields and the stored mzlj.
 * leavingThePickerLoadsNoPerson checks that rejecting the person picker leaves the screen without
 * a voucher.
 */
#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"
#include "vouchers/OutpatientVoucherSession.h"
#include "vouchers/ui/TfrmMzbx.h"
#include "vouchers/ui/TfrmSelectGr.h"
#include "vouchers/ui/TfrmSelectYlxm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// findChild returns null when no child has that object name, so a renamed widget shows up as a
// null pointer at its first use.
QPushButton* button(QWidget* screen, const char* name)
{
    return screen->findChild<QPushButton*>(QString::fromLatin1(name));
}

QLineEdit* edit(QWidget* screen, const char* name)
{
    return screen->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Two persons named 钱七, a hospital, one item; the limit 1000 and K 0.8 in 2026.
qint64 fixture()
{
    RunScratchSql("update gdxtcs set xtnd = ?", {2026});
    RunScratchSql("delete from ndxtcs where xtnd = ?", {2026});
    RunScratchSql("insert into ndxtcs (xtnd, mzzfxe, zyzfxe, mzbl) values (?, ?, ?, ?)",
                  {2026, 1000.0, 50000.0, 0.8});
    InsertReturningId("insert into ddyljg (mc, yylx) values (?, ?)",
                      {QStringLiteral("市人民医院"), QStringLiteral("三级")}, "bh");
    InsertReturningId("insert into ylxm (mc, xmlb, zfbl, dj, pybh) values (?, ?, ?, ?, ?)",
                      {QStringLiteral("阿莫西林胶囊"), QStringLiteral("乙类药品"), 1000, 2000,
                       QStringLiteral("AMXLJN")},
                      "bh");
    // Two persons of the same name make a search for 钱七 match more than one row; only the first id
    // is returned.
    const qint64 first = InsertReturningId("insert into grxx (dwid, xm, mzlj) values (?, ?, ?)",
                                           {1, QStringLiteral("钱七"), 0}, "idbh");
    InsertReturningId("insert into grxx (dwid, xm, mzlj) values (?, ?, ?)",
                      {1, QStringLiteral("钱七"), 0}, "idbh");
    return first;
}
} // namespace

// The outpatient voucher screen, offscreen: a whole claim through its buttons and pickers,
// the refusal of a line without a header, leaving the person picker.
class TestTfrmMzbx : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void entersAndSettlesAClaim();
    void leavingThePickerLoadsNoPerson();
};

void TestTfrmMzbx::init()
{
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    OperatorContext::current().operatorName = QStringLiteral("张三");
}

void TestTfrmMzbx::entersAndSettlesAClaim()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 person = fixture();
    ScriptedPrompter prompter;
    TfrmMzbx screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QCOMPARE(screen.windowTitle(), QStringLiteral("门诊报销"));
    // Button1 stays disabled until a person is loaded.
    QVERIFY(!button(&screen, "Button1")->isEnabled());

    edit(&screen, "edtGrbh")->setText(QString::number(person));
    // BitBtn2 loads the person whose number is in edtGrbh.
    button(&screen, "BitBtn2")->click();
    QCOMPARE(edit(&screen, "edtXm")->text(), QStringLiteral("钱七"));
    QVERIFY(button(&screen, "Button1")->isEnabled());

    // a line before the header is refused
    button(&screen, "Button6")->click();
    QCOMPARE(prompter.texts().last(),
             QStringLiteral("尚未录入总帐，请点击\"门诊总帐录入\"按钮录入总帐信息"));

    auto* hospital = screen.findChild<QComboBox*>(QStringLiteral("lcbYymc"));
    hospital->setCurrentIndex(0);
    // The answer is queued before the click, because the prompt appears while the click is being
    // handled.
    prompter.queueAnswer(PromptButton::Ok); // 是否录入门诊总帐？
    {
        // saving moves to the item box, which opens the picker: leave it
        ModalDialog<TfrmSelectYlxm> picker([](TfrmSelectYlxm* p) { p->reject(); });
        button(&screen, "Button1")->click();
        // QTRY_VERIFY waits for the picker, which may open after the click has returned.
        QTRY_VERIFY(picker.handled());
    }
    QCOMPARE(screen.session().state(), OutpatientVoucherSession::State::Lines);
    QVERIFY(prompter.texts().contains(QStringLiteral("门诊总帐录入成功，继续录入门诊明细")));

    {
        ModalDialog<TfrmSelectYlxm> picker([](TfrmSelectYlxm* p) {
            p->grid()->setCurrentRow(0);
            for (QPushButton* b : p->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("确定"))
                    b->click();
        });
        // Here the picker opens inside pickItem, so handled() is already true when pickItem
        // returns.
        screen.pickItem();
        QVERIFY(picker.handled());
    }
    // Picking an item leaves the quantity at 0, so it has to be typed in.
    QCOMPARE(edit(&screen, "edtSl")->text(), QStringLiteral("0"));
    edit(&screen, "edtSl")->setText(QStringLiteral("5"));
    // Cancel answers the prompt to add more, so no second line is started.
    prompter.queueAnswer(PromptButton::Cancel); // 是否继续添加明细？
    button(&screen, "Button6")->click();
    QCOMPARE(screen.linesGrid()->model()->totalRows(), 1);

    button(&screen, "Button2")->click();
    // 5 × 20.00, 乙类 0.1, K 0.8
    QCOMPARE(edit(&screen, "edtZylfy")->text(), QStringLiteral("100"));
    QCOMPARE(edit(&screen, "edtYlzf")->text(), QStringLiteral("10"));
    // Worked: ylfy 100 less ylzf 10 leaves 90, and 0.8 of it is bxfy 72, leaving zff 18.
    QCOMPARE(edit(&screen, "edtBxje")->text(), QStringLiteral("72"));
    QCOMPARE(edit(&screen, "edtBlzf")->text(), QStringLiteral("18"));
    prompter.queueAnswer(PromptButton::Ok); // 是否结算此次门诊报销？
    button(&screen, "Button5")->click();
    QCOMPARE(prompter.texts().last(), QStringLiteral("结算成功"));
    // mzlj is stored in cents, so 72.00 reads as 7200.
    QCOMPARE(QueryScalar("select mzlj from grxx where idbh = ?", {person}).toLongLong(), 7200);
    QVERIFY(button(&screen, "Button3")->isEnabled());
    // After settlement Button3 is enabled and Button6, which adds lines, is not.
    QVERIFY(!button(&screen, "Button6")->isEnabled());
}

void TestTfrmMzbx::leavingThePickerLoadsNoPerson()
{
    QUENLO_INSTALLED_DB(db);
    fixture();
    ScriptedPrompter prompter;
    TfrmMzbx screen;
    screen.show();
    edit(&screen, "edtCxXm")->insert(QStringLiteral("钱七"));
    // The person picker is rejected as soon as BitBtn1 opens it.
    ModalDialog<TfrmSelectGr> picker([](TfrmSelectGr* p) { p->reject(); });
    button(&screen, "BitBtn1")->click();
    QVERIFY(picker.handled());
    QCOMPARE(screen.session().state(), OutpatientVoucherSession::State::NoVoucher);
    QVERIFY(edit(&screen, "edtXm")->text().isEmpty());
    QVERIFY(!button(&screen, "Button1")->isEnabled());
}

QTEST_MAIN(TestTfrmMzbx)
#include "tst_tfrmmzbx.moc"
