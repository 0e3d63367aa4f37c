/*
 * Drives the TfrmZybx voucher entry screen and its person and item pickers offscreen, mostly by
 * keys and Enter. Each test installs a database, seeds the shared VoucherFixture and queues
 * answers in a ScriptedPrompter, which answers prompts in order and records their texts.
 * ModalDialog handlers act inside a picker or preview once it opens. Because the offscreen
 * platform activates no window, showActive and backTo give the keyboard to the screen before and
 * after each modal dialog. Some tests first build vouchers through VoucherSession directly, then
 * check how the screen reopens them or flags repeats.
 */
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "report/ui/ReportPageView.h"
#include "report/ui/ReportPreview.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"
#include "vouchers/VoucherCheck.h"
#include "vouchers/VoucherFixture.h"
#include "vouchers/ui/TfrmSelectGr.h"
#include "vouchers/ui/TfrmSelectYlxm.h"
#include "vouchers/ui/TfrmZybx.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The voucher screen and the pickers, offscreen, driven by the keyboard.
class TestVoucherScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void wholeClaimByKeyboard();
    void pickerLeftWithoutChoiceEndsTheSearch();
    void reopenedVoucherAndDeletedLine();
    void duplicateClaimIsAsked_data();
    void duplicateClaimIsAsked();
    void personPicker();
    void itemPicker();

private:
    // Finds a named child widget; the type defaults to QLineEdit, the most common box in these
    // screens.
    template <typename T = QLineEdit> T* child(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    static void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // Presses Enter on whichever widget has the focus, following the screen's own Enter
    // navigation.
    static void enterInFocus() { enter(QApplication::focusWidget()); }
    // Gives the keyboard back to the screen once a picker has closed (the offscreen platform
    // activates no window by itself).
    static void backTo(QWidget* screen)
    {
        QApplication::setActiveWindow(screen);
        QVERIFY(QTest::qWaitForWindowActive(screen));
    }
    // Shows the window and waits until it has the keyboard.
    static bool showActive(QWidget* w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
    // Picks an item in the picker by typing its pinyin code and two Enters.
    static void pickByPinyin(TfrmSelectYlxm* picker, const char* pinyin);
    // One temporary directory for the whole test object, made the data folder before every test.
    QTemporaryDir m_dir;
    // Ids and names that seed() fills and the tests compare against.
    VoucherFixture m_f;
};

void TestVoucherScreen::init()
{
    // Every test sees the same date, 2026-06-15.
    Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    DataFolder::setCurrent(m_dir.path());
}

void TestVoucherScreen::pickByPinyin(TfrmSelectYlxm* picker, const char* pinyin)
{
    // The pinyin box must hold the focus when the picker opens, before the code is typed.
    auto* box = picker->findChild<QLineEdit*>(QStringLiteral("edtPybh"));
    // a failed check leaves the picker, so that the screen's run goes on to the end
    auto leave = qScopeGuard([picker] {
        // The guard also runs when a failed QCOMPARE returns early, which is exactly when the
        // picker is still open.
        if (QTest::currentTestFailed())
            picker->reject();
    });
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, QString::fromLatin1(pinyin));
    // The code must narrow the list to a single item, so that the two Enters cannot pick the wrong
    // one.
    QCOMPARE(picker->grid()->model()->rowCount(), 1);
    // The first Enter moves the focus to the grid, and the second picks the current row.
    enter(box);
    QCOMPARE(QApplication::focusWidget(), picker->grid()->view());
    enter(picker->grid()->view());
}

void TestVoucherScreen::wholeClaimByKeyboard()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    ScriptedPrompter prompter;
    // The six answers are in prompt order, matching the texts checked at the end. In order: Ok to
    // save the header, Ok to its success note, Ok to add a second item, Cancel to stop after it,
    // Ok to settle and Ok to the success note.
    for (PromptButton b : {PromptButton::Ok, PromptButton::Ok, PromptButton::Ok,
                           PromptButton::Cancel, PromptButton::Ok, PromptButton::Ok})
        prompter.queueAnswer(b);
    TfrmZybx screen;
    QVERIFY(showActive(&screen));
    // Before any person is found, the header, item, preview, settle and print buttons are all
    // disabled.
    for (const char* b : {"Button1", "Button6", "Button2", "Button5", "Button3"})
        QVERIFY(!child<QPushButton>(&screen, b)->isEnabled());

    auto* id = child(&screen, "edtSfzh");
    QCOMPARE(QApplication::focusWidget(), id);
    // A letter in the id box is dropped, so 1234a leaves 1234.
    QTest::keyClicks(id, QStringLiteral("1234a"));
    QCOMPARE(id->text(), QStringLiteral("1234"));
    enter(id); // to the search button
    // Enter on the search button finds 王建国 and starts a New voucher. After that, the expense type
    // box is locked.
    enterInFocus();
    QCOMPARE(screen.session().state(), VoucherSession::State::New);
    QCOMPARE(child(&screen, "edtXm")->text(), QStringLiteral("王建国"));
    QCOMPARE(child(&screen, "edtGl")->text(), QStringLiteral("1998"));
    QVERIFY(!child<QComboBox>(&screen, "cbFylx")->isEnabled());

    // the hospital list drops down; Down and Enter pick, Enter walks on
    auto* hospital = child<QComboBox>(&screen, "lcbYymc");
    // The hospital list opens on its own after the search, and QTRY waits for it.
    QTRY_VERIFY(hospital->view()->isVisible());
    QTest::keyClick(hospital->view(), Qt::Key_Down);
    enter(hospital->view());
    QTRY_VERIFY(!hospital->view()->isVisible());
    QCOMPARE(hospital->currentText(), m_f.hospital);
    // Choosing the hospital fills its type box.
    QCOMPARE(child(&screen, "edtYylx")->text(), QStringLiteral("三级医院"));
    enter(hospital);
    // Department, doctor and diagnosis are each typed and then left with Enter. The apostrophe in
    // the diagnosis is checked against the stored ryzd at the end.
    for (const auto& [name, text] : {std::pair{"edtKs", "内科"}, std::pair{"edtYs", "李文"},
                                     std::pair{"edtRyzd", "O'Brien 综合征"}}) {
        auto* box = child(&screen, name);
        QCOMPARE(QApplication::focusWidget(), box);
        box->insert(QString::fromUtf8(text));
        enter(box);
    }
    auto* date = child<QDateEdit>(&screen, "dtpRysj");
    // Either the date edit or one of its inner widgets must hold the focus.
    QVERIFY(date->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == date);
    // the expense date typed as a clerk types it
    QTest::keyClicks(date, QStringLiteral("2026-11-05"));
    // The date is typed as a clerk types it.
    QCOMPARE(date->date(), QDate(2026, 11, 5));
    enterInFocus();
    // Enter on the date lands on Button1, whose Enter saves the header and opens the item picker.
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&screen, "Button1"));

    // saving the header opens the item picker; each item is typed by pinyin and quantity
    std::unique_ptr<ModalDialog<TfrmSelectYlxm>> second;
    // Answered by pickByPinyin once the first picker opens. second is only a pointer here and gets
    // its handler later, just before the Enter that opens the second picker.
    ModalDialog<TfrmSelectYlxm> first([&](TfrmSelectYlxm* p) { pickByPinyin(p, "qms"); });
    enterInFocus();
    QTRY_VERIFY(first.handled());
    backTo(&screen);
    // the picked item's price has the focus; Enter moves to the preset quantity, typed over
    auto* price = child(&screen, "edtDj");
    auto* quantity = child(&screen, "edtSl");
    // The picked item's price is 100, so 30 units make a line of 3000.
    QTRY_COMPARE(QApplication::focusWidget(), price);
    QCOMPARE(price->text(), QStringLiteral("100"));
    enter(price);
    QCOMPARE(QApplication::focusWidget(), quantity);
    QCOMPARE(quantity->selectedText(), QStringLiteral("1"));
    QTest::keyClicks(quantity, QStringLiteral("30"));
    // Installed before Enter on the quantity, because that Enter asks whether to go on and, with
    // Ok, opens the next picker.
    second = std::make_unique<ModalDialog<TfrmSelectYlxm>>(
        [&](TfrmSelectYlxm* p) { pickByPinyin(p, "amxl"); });
    enter(quantity);
    QTRY_VERIFY(second->handled());
    backTo(&screen);
    QTRY_COMPARE(QApplication::focusWidget(), price);
    enter(price);
    // Four units of the second item. The queued Cancel answers the repeated question, so no third
    // picker opens. The two lines total 3200.00, so this line is 200.
    QTest::keyClicks(quantity, QStringLiteral("4"));
    enter(quantity);
    QCOMPARE(screen.linesGrid()->model()->rowCount(), 2);
    QCOMPARE(screen.linesGrid()->footerText(
                 screen.linesGrid()->model()->columnOf(QStringLiteral("ylfy"))),
             QStringLiteral("3200.00"));
    // the item's line is written: the button now picks an item instead of adding it again
    ModalDialog<TfrmSelectYlxm> none([](TfrmSelectYlxm* p) { p->reject(); });
    // Button6 now opens the picker directly, and rejecting it adds no third line.
    child<QPushButton>(&screen, "Button6")->click();
    QTRY_VERIFY(none.handled());
    backTo(&screen);
    QCOMPARE(screen.linesGrid()->model()->rowCount(), 2);

    // preview, settle and print
    QTRY_COMPARE(QApplication::focusWidget(), child<QPushButton>(&screen, "Button2"));
    // Enter on Button2 runs the preview and fills the totals.
    enterInFocus();
    QCOMPARE(child(&screen, "edtZylfy")->text(), QStringLiteral("3200.00"));
    // 3200.00 - 40.00 = 3160, the amount the formula below starts from.
    QCOMPARE(child(&screen, "edtYlzf")->text(), QStringLiteral("40.00"));
    // (3160 - 1000) * 0.8
    QCOMPARE(child(&screen, "edtBxje")->text(), QStringLiteral("1728.00"));
    // The other fifth of 2160, 432.00, is left to the person.
    QCOMPARE(child(&screen, "edtZfje")->text(), QStringLiteral("432.00"));
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&screen, "Button5"));
    enterInFocus();
    // Settling moves the state to Settled and the focus to the print button.
    QCOMPARE(screen.session().state(), VoucherSession::State::Settled);
    // Only the first ten characters of rysj are compared, which is the date typed earlier.
    QCOMPARE(QueryScalar("select rysj from zyzz where lsh = ?", {screen.session().lastSettled()})
                 .toString()
                 .left(10),
             QStringLiteral("2026-11-05"));
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&screen, "Button3"));
    QStringList printed;
    // Copies the page texts, then rejects the preview so the modal dialog closes.
    ModalDialog<ReportPreview> preview([&](ReportPreview* p) {
        printed = p->pageView()->document().texts();
        p->reject();
    });
    enterInFocus();
    QTRY_VERIFY(preview.handled());
    QVERIFY(printed.contains(QStringLiteral("王建国")));
    QVERIFY(printed.contains(QStringLiteral("报销单位：测试公司")));

    // The recorded texts, in order, line up one-to-one with the six queued answers.
    QCOMPARE(prompter.texts(),
             (QStringList{"是否录入报销总帐？", "报销总帐录入成功，继续录入费用明细",
                          "是否继续添加明细？", "是否继续添加明细？", "是否结算此次报销？",
                          "结算成功"}));
    const qint64 lsh = screen.session().lastSettled();
    QCOMPARE(QueryScalar(QStringLiteral("select ryzd from zyzz where lsh = ?"), {lsh}).toString(),
             QStringLiteral("O'Brien 综合征"));
    // the first type of the list, 门诊, settles into the outpatient set
    QCOMPARE(Money::fromStored(
                 QueryScalar(QStringLiteral("select mzlj from grxx where idbh = ?"), {m_f.person}))
                 .toText(),
             QStringLiteral("1728.00"));
    // VoucherCheck must report no violations after the settlement.
    QCOMPARE(VoucherCheck::violations(), QStringList());
}

void TestVoucherScreen::pickerLeftWithoutChoiceEndsTheSearch()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    ScriptedPrompter prompter;
    TfrmZybx screen;
    QVERIFY(showActive(&screen));
    // edtCxXm is the name search box, and 张伟 matches two persons in the seed.
    auto* name = child(&screen, "edtCxXm");
    name->insert(QStringLiteral("张伟"));
    {
        // The block limits this handler's lifetime, so it is gone before the second picker handler
        // is created below.
        ModalDialog<TfrmSelectGr> picker([](TfrmSelectGr* p) {
            QCOMPARE(p->grid()->model()->rowCount(), 2);
            // Escape in the picker's name box leaves without a choice.
            QTest::keyClick(p->findChild<QLineEdit*>(QStringLiteral("edtXm")), Qt::Key_Escape);
        });
        enter(name); // to the search button
        enterInFocus();
        QVERIFY(picker.handled());
    }
    // Leaving without a choice ends the search: no voucher, no name, Button1 disabled and no
    // prompt.
    QCOMPARE(screen.session().state(), VoucherSession::State::NoVoucher);
    QVERIFY(child(&screen, "edtXm")->text().isEmpty());
    QVERIFY(!child<QPushButton>(&screen, "Button1")->isEnabled());
    QVERIFY(prompter.texts().isEmpty());

    ModalDialog<TfrmSelectGr> picker([](TfrmSelectGr* p) {
        // Row 1 is the second twin, as the twinB check below confirms.
        p->grid()->setCurrentRow(1);
        enter(p->grid()->view());
    });
    // The screen must be active again before the Enters reach its search box.
    backTo(&screen);
    enter(name); // to the search button
    enterInFocus();
    QVERIFY(picker.handled());
    QCOMPARE(screen.session().person().idbh, m_f.twinB);
    QCOMPARE(screen.session().state(), VoucherSession::State::New);
    QVERIFY(child<QPushButton>(&screen, "Button1")->isEnabled());
}

void TestVoucherScreen::reopenedVoucherAndDeletedLine()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    {
        // A separate session saves a 住院 header dated 2026-05-02 with two lines of 20 x 2 and
        // leaves it unsettled. The block ends the session before the screen opens.
        VoucherSession s;
        QVERIFY(s.loadPerson(m_f.person, QStringLiteral("住院")).ok);
        QVERIFY(s.saveHeader({m_f.hospital, QStringLiteral("外科"), {}, {}, QDate(2026, 5, 2)}).ok);
        for (qint64 item : {m_f.itemA, m_f.itemSelf})
            QVERIFY(s.addLine(*VoucherSession::loadItem(item), QStringLiteral("20"),
                              QStringLiteral("2"))
                        .ok);
    }
    ScriptedPrompter prompter;
    TfrmZybx screen;
    QVERIFY(showActive(&screen));
    auto* type = child<QComboBox>(&screen, "cbFylx");
    // The screen searches with the open voucher's own expense type, 住院.
    type->setCurrentIndex(type->findText(QStringLiteral("住院")));
    auto* id = child(&screen, "edtSfzh");
    QTest::keyClicks(id, QStringLiteral("110101197001011234"));
    // the open voucher comes back and the item picker opens at once; leaving it offers the
    // preview
    ModalDialog<TfrmSelectYlxm> picker([](TfrmSelectYlxm* p) {
        QTest::keyClick(p->findChild<QLineEdit*>(QStringLiteral("edtPybh")), Qt::Key_Escape);
    });
    enter(id); // to the search button
    enterInFocus();
    QTRY_VERIFY(picker.handled());
    backTo(&screen);
    // The search reopened the stored voucher, with its department, hospital, date and both lines.
    // Because the header is already saved, Button1 stays disabled.
    QVERIFY(screen.session().reopened());
    QCOMPARE(child(&screen, "edtKs")->text(), QStringLiteral("外科"));
    QCOMPARE(child<QComboBox>(&screen, "lcbYymc")->currentText(), m_f.hospital);
    QCOMPARE(child<QDateEdit>(&screen, "dtpRysj")->date(), QDate(2026, 5, 2));
    QCOMPARE(screen.linesGrid()->model()->rowCount(), 2);
    QVERIFY(!child<QPushButton>(&screen, "Button1")->isEnabled());
    auto* previewButton = child<QPushButton>(&screen, "Button2");
    QTRY_COMPARE(QApplication::focusWidget(), previewButton);
    previewButton->click();
    // Two lines of 20 x 2 give 80.00, and the preview enables settlement.
    QCOMPARE(child(&screen, "edtZylfy")->text(), QStringLiteral("80.00"));
    QVERIFY(child<QPushButton>(&screen, "Button5")->isEnabled());

    // a double-click deletes the line; the totals go and a new preview is needed
    prompter.queueAnswer(PromptButton::Ok);
    QTableView* view = screen.linesGrid()->view();
    screen.linesGrid()->setCurrentRow(1);
    // A cell of the main view in row 1: the second line, 人参 with 明细编号 2.
    const QRect cell = view->visualRect(view->model()->index(1, 5));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // the question names the line
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("是否删除此笔费用明细记录？\n人参（明细编号 2）")});
    QCOMPARE(screen.linesGrid()->model()->rowCount(), 1);
    // Deleting a line clears the previewed total and disables settlement until the preview is run
    // again.
    QVERIFY(child(&screen, "edtZylfy")->text().isEmpty());
    QVERIFY(!child<QPushButton>(&screen, "Button5")->isEnabled());
    QVERIFY(previewButton->isEnabled());

    // in the frozen columns too, and by the Delete key; Cancel keeps the line
    QTableView* frozen = screen.linesGrid()->frozenView();
    QVERIFY(frozen);
    screen.linesGrid()->setCurrentRow(0);
    prompter.queueAnswer(PromptButton::Cancel);
    // The Delete key in the main view asks the same question, and Cancel keeps the remaining line.
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(screen.linesGrid()->model()->rowCount(), 1);
    prompter.queueAnswer(PromptButton::Ok);
    // Column 1 of the frozen view in row 0. The queued Ok removes the last line.
    const QRect frozenCell = frozen->visualRect(frozen->model()->index(0, 1));
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozenCell.center());
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, frozenCell.center());
    // Three deletion questions in all: the first double-click, the cancelled Delete key and this
    // one.
    QCOMPARE(prompter.texts().size(), 3);
    QCOMPARE(screen.linesGrid()->model()->rowCount(), 0);
}

void TestVoucherScreen::duplicateClaimIsAsked_data()
{
    QTest::addColumn<bool>("atSettlement"); // else before the header is saved
    QTest::addColumn<bool>("goOn");
    // Each place of the check runs twice, once going on with Ok and once stopping with Cancel.
    QTest::newRow("header, OK saves it") << false << true;
    QTest::newRow("header, Cancel keeps it unsaved") << false << false;
    QTest::newRow("settlement, OK settles") << true << true;
    QTest::newRow("settlement, Cancel keeps the voucher open") << true << false;
}

// A settled voucher of 2026-06-01 at the hospital with 2 x 青霉素; the screen's claim repeats
// its hospital and date (asked before the header is saved) or, on another date, its lines
// (asked before settlement).
void TestVoucherScreen::duplicateClaimIsAsked()
{
    QFETCH(bool, atSettlement);
    QFETCH(bool, goOn);
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    const QString type = QStringLiteral("住院");
    qint64 first = 0;
    // a voucher of the person at the hospital with 2 x 青霉素, settled or left open
    auto enterVoucher = [&](const QDate& date, bool settle) {
        // Each call builds its own session: a header with the given date and one line of 2 x 100 =
        // 200.00. It settles only when asked, and first then keeps the settled lsh.
        VoucherSession s;
        QVERIFY(s.loadPerson(m_f.person, type).ok);
        QVERIFY(s.saveHeader({m_f.hospital, {}, {}, {}, date}).ok);
        QVERIFY(s.addLine(*VoucherSession::loadItem(m_f.itemA), QStringLiteral("100"),
                          QStringLiteral("2"))
                    .ok);
        if (!settle)
            return;
        s.finishLines();
        QVERIFY(s.runPreview().ok && s.settle().ok);
        first = s.lastSettled();
    };
    // This settled voucher of 2026-06-01 is the one the duplicate question must name.
    enterVoucher(QDate(2026, 6, 1), true);
    // the second voucher, open with the same line, is reopened by the screen
    if (atSettlement)
        enterVoucher(QDate(2026, 6, 8), false);
    // A QVERIFY that fails inside enterVoucher only leaves the lambda, so the test stops here
    // instead.
    if (QTest::currentTestFailed())
        return;
    ScriptedPrompter prompter;
    TfrmZybx screen;
    QVERIFY(showActive(&screen));
    auto* types = child<QComboBox>(&screen, "cbFylx");
    types->setCurrentIndex(types->findText(type));
    child(&screen, "edtSfzh")->setText(QStringLiteral("110101197001011234"));
    {
        // the item picker opens after a reopened voucher's search and after a saved header
        ModalDialog<TfrmSelectYlxm> picker([](TfrmSelectYlxm* p) { p->reject(); });
        // The screen's steps are called directly here rather than reached by keys.
        screen.searchByNumber();
        if (atSettlement) {
            QTRY_VERIFY(picker.handled());
            // The reopened voucher of 2026-06-08 already has its line, so the state is Lines.
            QCOMPARE(screen.session().state(), VoucherSession::State::Lines);
            screen.preview();
            // Drops any prompts recorded so far. Index 0 then takes the first Ok and index 1, the
            // duplicate question, takes the goOn answer.
            prompter.clear();
            prompter.queueAnswer(PromptButton::Ok);
            prompter.queueAnswer(goOn ? PromptButton::Ok : PromptButton::Cancel);
            screen.settle();
        } else {
            auto* hospital = child<QComboBox>(&screen, "lcbYymc");
            QTRY_VERIFY(hospital->view()->isVisible());
            // The list drops down after the search, so it is closed before the settled voucher's
            // hospital and date are set.
            hospital->hidePopup();
            hospital->setCurrentIndex(hospital->findText(m_f.hospital));
            child<QDateEdit>(&screen, "dtpRysj")->setDate(QDate(2026, 6, 1));
            // The first Ok answers the first question and the second answer goes to the duplicate
            // question at index 1.
            prompter.queueAnswer(PromptButton::Ok);
            prompter.queueAnswer(goOn ? PromptButton::Ok : PromptButton::Cancel);
            screen.saveHeader();
            // Only a saved header opens the item picker.
            if (goOn)
                QTRY_VERIFY(picker.handled());
            else
                QVERIFY(!picker.handled());
        }
    }
    // Both texts name the first voucher's lsh, its date and 200.00; they differ only in what
    // matched.
    const QString question =
        atSettlement
            ? QStringLiteral("可能重复报销：流水号 %1 的报销单（费用时间 2026-06-01，医疗费用 "
                             "200.00，已结算）与本单的明细（项目、单价和数量）相同，是否继续？")
                  .arg(first)
            : QStringLiteral("可能重复报销：流水号 %1 的报销单（费用时间 2026-06-01，医疗费用 "
                             "200.00，已结算）与本单的费用类型、医院和费用时间相同，是否继续？")
                  .arg(first);
    // value(1) gives an empty string when fewer than two prompts came, so the compare fails
    // instead of reading out of range.
    QCOMPARE(prompter.texts().value(1), question);
    // The duplicate question must offer both Ok and Cancel.
    QCOMPARE(prompter.prompts().at(1).buttons, PromptButton::Ok | PromptButton::Cancel);
    if (atSettlement) {
        // With Cancel the voucher stays Previewed, and only the first voucher counts as settled, 1
        // instead of 2.
        QCOMPARE(screen.session().state(),
                 goOn ? VoucherSession::State::Settled : VoucherSession::State::Previewed);
        QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz where sfyjs = ?"),
                             {QStringLiteral("是")})
                     .toInt(),
                 goOn ? 2 : 1);
    } else {
        // With Cancel no header is written, so only the first zyzz row exists and the state stays
        // New.
        QCOMPARE(screen.session().state(),
                 goOn ? VoucherSession::State::Lines : VoucherSession::State::New);
        QCOMPARE(QueryScalar(QStringLiteral("select count(*) from zyzz")).toInt(), goOn ? 2 : 1);
    }
}

void TestVoucherScreen::personPicker()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    // The picker opens with the given query and its bound parameter, which lists only the
    // fixture's main person.
    TfrmSelectGr picker({QStringLiteral("select idbh, dwid, xm, gmsfhm, xb, rylb, zgsf, cssj from "
                                        "grxx where idbh = ?"),
                         {m_f.person}});
    QVERIFY(showActive(&picker));
    auto rows = [&] { return picker.grid()->model()->rowCount(); };
    QCOMPARE(rows(), 1);
    auto* name = child(&picker, "edtXm");
    auto* number = child(&picker, "edtBh");
    // a fragment of a name searches the whole register
    name->insert(QStringLiteral("张"));
    QCOMPARE(rows(), 2);
    // A letter after the stopped person's number is dropped, and the list narrows to that person,
    // 李停.
    QTest::keyClicks(number, QString::number(m_f.stopped) + QStringLiteral("a"));
    QCOMPARE(number->text(), QString::number(m_f.stopped));
    QCOMPARE(rows(), 1);
    QCOMPARE(picker.grid()->currentValue(QStringLiteral("xm")).toString(), QStringLiteral("李停"));
    // The number box, changed last, is now empty and lists all 6 persons, even though the name box
    // still holds 张.
    number->clear();
    QCOMPARE(rows(), 6);
    // % is not a wildcard here: it matches no row.
    name->setText(QStringLiteral("%"));
    QCOMPARE(rows(), 0);
    name->setText(QStringLiteral("王"));
    // Enter in the name box moves to the grid, and Enter there accepts the current person.
    enter(name);
    QCOMPARE(QApplication::focusWidget(), picker.grid()->view());
    enter(picker.grid()->view());
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    // With 王 in the box, the current row is the fixture's main person.
    QCOMPARE(picker.chosenPerson(), m_f.person);
}

void TestVoucherScreen::itemPicker()
{
    QUENLO_INSTALLED_DB(db);
    m_f.seed();
    // Marks itemSelf as out of use, yet the picker still lists it below.
    RunScratchSql(QStringLiteral("update ylxm set sfsy = ? where bh = ?"),
                  {QStringLiteral("否"), m_f.itemSelf});
    TfrmSelectYlxm picker;
    QVERIFY(showActive(&picker));
    auto rows = [&] { return picker.grid()->model()->rowCount(); };
    QCOMPARE(rows(), 3); // items out of use too
    auto* pinyin = child(&picker, "edtPybh");
    auto* name = child(&picker, "edtMc");
    // The pinyin m keeps 2 of the 3 items, and adding the name 西林 then keeps 1.
    QTest::keyClicks(pinyin, QStringLiteral("m"));
    QCOMPARE(rows(), 2);
    name->insert(QStringLiteral("西林"));
    QCOMPARE(rows(), 1);
    pinyin->clear(); // the box changed last decides
    // Clearing the pinyin box lists all 3 again, ignoring the 西林 still in the name box.
    QCOMPARE(rows(), 3);
    QTest::keyClicks(pinyin, QStringLiteral("rs"));
    // The code rs makes 人参 the current item.
    QCOMPARE(picker.grid()->currentValue(QStringLiteral("mc")).toString(), QStringLiteral("人参"));
    // Escape rejects the picker and leaves the chosen item at 0.
    QTest::keyClick(pinyin, Qt::Key_Escape);
    QCOMPARE(picker.result(), int(QDialog::Rejected));
    QCOMPARE(picker.chosenItem(), qint64(0));
}

QTEST_MAIN(TestVoucherScreen)
#include "tst_voucherscreen.moc"
