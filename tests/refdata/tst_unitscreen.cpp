/*
 * Drives the unit list screen TdwFrm and its editor TFrmSjlrDwxx through Qt Test against an
 * installed test database, covering search prompts, keys, adding, editing, deleting, navigation
 * with unsaved-change questions, saved layouts, printing and Excel export. Most tests install the
 * database, point DataFolder at a fresh temporary directory, reset dwxx (and grxx, which holds a
 * dwid key) and seed units before building the screen. A ScriptedPrompter records every message
 * text for the assertions and answers questions from a queue filled by queueAnswer. EditorWatch
 * and ModalDialog handle editors the screen opens modally, which would otherwise block the test.
 */
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "grid/ui/DataGrid.h"
#include "grid/ui/TFrmExcelFileEdit.h"
#include "grid/ui/TMyStatusBar.h"
#include "refdata/ui/TFrmSjlrDwxx.h"
#include "refdata/ui/TdwFrm.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

// Qt Test runs these slots in declaration order; each _data slot supplies rows, and its paired
// test runs once per row.
class TestUnitScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchMessages_data();
    void searchMessages();
    void screenKeys();
    void editorFromTheKeyboardAlone();
    void editorAddsThreeThenEdits();
    void deleteByTheRowKey();
    void addAndEditThroughTheScreen();
    void editorNavigatesAndAsksAboutChanges_data();
    void editorNavigatesAndAsksAboutChanges();
    void typedUnitIsNotDroppedOnClose_data();
    void typedUnitIsNotDroppedOnClose();
    void screenLayoutAndPrint();
};

namespace {
// Fills only dwmc and dwjc, leaving every other field, lxr included, at its default empty value.
Unit unitNamed(const QString& name, const QString& shortName)
{
    Unit u;
    u.dwmc = name;
    u.dwjc = shortName;
    return u;
}

// Rejects every unit editor that opens, and counts them: a list screen's Enter once opened one.
class EditorWatch
{
public:
    // Polling starts at construction and lasts as long as the object; ticks only fire while an
    // event loop runs, such as inside qWait or a modal exec.
    EditorWatch()
    {
        // A dialog is a top-level widget even when it has a parent, so scanning the top-level list
        // finds the editor on each tick.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<TFrmSjlrDwxx*>(w); e && e->isVisible()) {
                    // The count is taken before done(); a rejected editor is hidden, so later
                    // ticks skip it and each opening counts once.
                    ++m_opened;
                    // Rejecting ends the editor's modal loop and hands control back to the code
                    // that opened it.
                    e->done(QDialog::Rejected);
                }
        });
        // 20 ms ticks: the tests wait 60 ms before reading the count, leaving room for several
        // ticks.
        m_timer.start(20);
    }
    int opened() const { return m_opened; }

private:
    QTimer m_timer;
    int m_opened = 0;
};

// nth is 0-based and is decremented only on an exact text match, because of the && short circuit.
// Example: nth=1 turns the first 查询 into 0 without returning, then returns the second 查询. Returns
// nullptr when there are fewer matches than asked.
QPushButton* buttonNamed(QWidget* parent, const QString& text, int nth = 0)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text && nth-- == 0)
            return b;
    return nullptr;
}

// Types into a line edit as the keyboard does (an input method for Chinese text).
void typeInto(QWidget* w, const QString& text)
{
    // Text made only of ASCII goes in as real key clicks; any other character sends the whole
    // string through QLineEdit::insert, so w must then be a QLineEdit.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(w, text);
    else
        qobject_cast<QLineEdit*>(w)->insert(text);
}

// grxx is emptied before dwxx since its rows point at units by dwid. It then adds n units named
// 单位1..单位n with short names 简1..简n; n=3 gives a three-row list.
void addUnits(int n)
{
    RunScratchSql(QStringLiteral("delete from grxx"));
    RunScratchSql(QStringLiteral("delete from dwxx"));
    for (int i = 1; i <= n; ++i)
        UnitService::add(unitNamed(QStringLiteral("单位%1").arg(i), QStringLiteral("简%1").arg(i)));
}
} // namespace

// byNumber picks the number or the name box; message is the single expected prompt, or empty for
// none; rows is the grid count after the search.
void TestUnitScreen::searchMessages_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Two spaces still get the empty-number message, so whitespace-only input counts as empty, and
    // both seeded units stay listed.
    QTest::newRow("empty number") << true << "  "
                                  << "请输入单位编号！" << 2;
    // A number with a letter fails the digits-only check, so the list keeps both units.
    QTest::newRow("not a number") << true << "1a"
                                  << "单位编号只能是数字！" << 2;
    QTest::newRow("empty name") << false << ""
                                << "请输入单位名称，支持模糊查询！" << 2;
    // A fragment matching only 乙厂 narrows the list to one row and shows no message.
    QTest::newRow("name part") << false << "乙"
                               << "" << 1;
}

void TestUnitScreen::searchMessages()
{
    QFETCH(bool, byNumber);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, rows);
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    // Each row gets its own data folder.
    DataFolder::setCurrent(dir.path());
    RunScratchSql(QStringLiteral("delete from dwxx"));
    UnitService::add(unitNamed(QStringLiteral("甲厂"), QStringLiteral("甲")));
    UnitService::add(unitNamed(QStringLiteral("乙厂"), QStringLiteral("乙")));
    // The prompter and watch exist before the screen is shown, so a message or editor caused by
    // the first key press is caught.
    ScriptedPrompter prompter;
    EditorWatch editors;
    TdwFrm screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Enter in the box runs the search beside it, and opens no editor
    QLineEdit* box = byNumber ? screen.numberEdit() : screen.nameEdit();
    box->setFocus();
    typeInto(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    // Exactly one message when one is expected and none otherwise; a repeated prompt would also
    // fail.
    QCOMPARE(prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(screen.grid()->model()->totalRows(), rows);
    // Waits across several watch ticks, so an editor wrongly opened by Enter would have been
    // counted.
    QTest::qWait(60);
    QCOMPARE(editors.opened(), 0);
}

void TestUnitScreen::screenKeys()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    addUnits(3);
    ScriptedPrompter prompter;
    EditorWatch editors;
    TdwFrm screen;
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // no button is the default one
    for (QPushButton* b : screen.findChildren<QPushButton*>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->text()));
    // Esc in a search box, or anywhere, does not close the list
    screen.nameEdit()->setFocus();
    QTest::keyClick(screen.nameEdit(), Qt::Key_Escape);
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(screen.isVisible());
    // Enter on a focused button presses it: the name search, then 全部
    typeInto(screen.nameEdit(), QStringLiteral("单位2"));
    // Index 1 picks the second 查询 button, the one beside the name box.
    QPushButton* byName = buttonNamed(&screen, QStringLiteral("查询"), 1);
    byName->setFocus();
    QTest::keyClick(byName, Qt::Key_Return);
    QCOMPARE(screen.grid()->model()->totalRows(), 1);
    QPushButton* all = buttonNamed(&screen, QStringLiteral("全部"));
    all->setFocus();
    // Keypad Enter is a different key from Return, so this checks that both press a focused
    // button.
    QTest::keyClick(all, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(screen.grid()->model()->totalRows(), 3);
    QTest::qWait(60);
    QCOMPARE(editors.opened(), 0);
    // Enter on the focused 添加 opens the editor
    QPushButton* add = buttonNamed(&screen, QStringLiteral("添加"));
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    // The editor runs modally, so keyClick returns only after the watch has rejected it; the count
    // is already 1 without a wait.
    QCOMPARE(editors.opened(), 1);
    // Opening and rejecting the editor from 添加 raises no message.
    QVERIFY(prompter.texts().isEmpty());
    // Enter on 关闭 closes
    QPushButton* close = buttonNamed(&screen, QStringLiteral("关闭"));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!screen.isVisible());
}

void TestUnitScreen::editorFromTheKeyboardAlone()
{
    // Type, Enter through the fields, Enter on 保存: the unit is added.
    QUENLO_INSTALLED_DB(db);
    addUnits(2);
    ScriptedPrompter prompter;
    TdwFrm screen;
    // Id 0 opens the editor on a new unit; the screen's grid gives it rows to move through.
    TFrmSjlrDwxx editor(0, screen.grid());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.edit(QStringLiteral("dwjc"))->setFocus();
    // The expected Enter order, starting at dwjc; each pass checks that focus reached the next box
    // before typing into it.
    const QStringList fields{"dwjc",  "dwmc", "dwdz", "khyhmc", "khyhzh",
                             "fddbr", "lxr",  "lxdh", "lxdz"};
    for (const QString& f : fields) {
        QCOMPARE(QApplication::focusWidget(), editor.edit(f));
        // dwmc gets a non-ASCII name, so it goes through insertion; every other field gets "1".
        typeInto(QApplication::focusWidget(),
                 f == QLatin1String("dwmc") ? QStringLiteral("键盘单位") : QStringLiteral("1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // the chain ends on 保存, past the navigator
    QCOMPARE(QApplication::focusWidget(), buttonNamed(&editor, QStringLiteral("保存")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("单位添加成功！")});
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from dwxx where dwmc = ?"),
                         {QStringLiteral("键盘单位")})
                 .toInt(),
             1);
    // After a successful add the editor stays in insert mode, ready for the next unit.
    QVERIFY(editor.isInserting());
    editor.reject();
}

void TestUnitScreen::editorAddsThreeThenEdits()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    // Built without a grid and never shown; save() is called directly instead of through keys.
    TFrmSjlrDwxx editor(0);
    editor.edit(QStringLiteral("dwmc"))->setText(QStringLiteral(""));
    editor.edit(QStringLiteral("dwjc"))->setText(QStringLiteral("简"));
    // An empty dwmc with a non-empty dwjc is refused with a message.
    QVERIFY(!editor.save());
    QCOMPARE(prompter.texts().last(), QStringLiteral("单位名称或单位简称不能为空！"));
    QCOMPARE(editor.edit(QStringLiteral("dwmc"))->maxLength(), 60);
    // Each successful save empties the form, so the loop adds three separate units.
    for (int i = 1; i <= 3; ++i) {
        editor.edit(QStringLiteral("dwmc"))->setText(QStringLiteral("单位%1").arg(i));
        editor.edit(QStringLiteral("dwjc"))->setText(QStringLiteral("简%1").arg(i));
        QVERIFY(editor.save());
        QCOMPARE(prompter.texts().last(), QStringLiteral("单位添加成功！"));
        QVERIFY(editor.edit(QStringLiteral("dwmc"))->text().isEmpty());
    }
    // czrz gets one row per add, matched by prefix; the pattern's separator is a full-width space,
    // and the expected count is 3.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from czrz where cz like ?"),
                         {QStringLiteral("单位信息　增加%")})
                 .toInt(),
             3);
    // undoing a half-typed new unit starts it again empty; the unit saved before is untouched
    editor.edit(QStringLiteral("dwmc"))->setText(QStringLiteral("半"));
    editor.undo();
    QVERIFY(editor.isInserting());
    QVERIFY(editor.edit(QStringLiteral("dwmc"))->text().isEmpty());
    QVERIFY(!editor.isModified());
    // max(idbh) is expected to be 单位3, the last unit added.
    const qint64 id = QueryScalar(QStringLiteral("select max(idbh) from dwxx")).toLongLong();
    // A non-zero id opens that unit for change, so its save reports 数据保存成功！ rather than the add
    // message.
    TFrmSjlrDwxx change(id);
    QCOMPARE(change.edit(QStringLiteral("dwmc"))->text(), QStringLiteral("单位3"));
    change.edit(QStringLiteral("lxr"))->setText(QStringLiteral("王"));
    QVERIFY(change.save());
    QCOMPARE(prompter.texts().last(), QStringLiteral("数据保存成功！"));
    QCOMPARE(UnitService::load(id)->lxr, QStringLiteral("王"));
}

void TestUnitScreen::deleteByTheRowKey()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    RunScratchSql(QStringLiteral("delete from grxx"));
    RunScratchSql(QStringLiteral("delete from dwxx"));
    const qint64 kept = UnitService::add(unitNamed(QStringLiteral("有人"), QStringLiteral("有")));
    const qint64 gone = UnitService::add(unitNamed(QStringLiteral("无人"), QStringLiteral("无")));
    // One person row under kept is enough to make its deletion refused.
    RunScratchSql(QStringLiteral("insert into grxx (dwid, xm) values (?, ?)"),
                  {kept, QStringLiteral("张")});
    ScriptedPrompter prompter;
    TdwFrm screen;
    // The operator moved the name column to the front: deletion still uses the row's key.
    screen.grid()->view()->horizontalHeader()->moveSection(1, 0);
    // Row 0 is the unit with a person, as the refusal message checks.
    screen.grid()->setCurrentRow(0);
    // Ok is queued in case a confirmation comes first; the last message must still be the refusal.
    prompter.queueAnswer(PromptButton::Ok);
    screen.deleteUnit();
    QCOMPARE(
        prompter.texts().last(),
        QStringLiteral("该单位有人员信息，不能进行删除。请删除该单位所有人员后再重新进行操作！"));
    screen.grid()->setCurrentRow(1);
    // Cancel leaves the unit without persons in the table.
    prompter.queueAnswer(PromptButton::Cancel);
    screen.deleteUnit();
    QVERIFY(UnitService::load(gone));
    prompter.queueAnswer(PromptButton::Ok);
    // A second try answered Ok deletes it, and the list reloads to one row.
    screen.deleteUnit();
    QVERIFY(!UnitService::load(gone));
    QCOMPARE(screen.grid()->model()->totalRows(), 1);
    // The layout is saved and kept by the next opening.
    screen.saveLayout();
    QCOMPARE(prompter.texts().last(), QStringLiteral("显示格式保存成功！"));
    TdwFrm again;
    // The reopened screen's first layout column is dwmc, the section moved to the front.
    QCOMPARE(again.grid()->layout().at(0).field, QStringLiteral("dwmc"));
}

void TestUnitScreen::addAndEditThroughTheScreen()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    addUnits(3);
    ScriptedPrompter prompter;
    TdwFrm screen;
    // three units in one opening of the editor, then "关闭"; the list is reloaded
    ModalDialog<TFrmSjlrDwxx> modal1([](TFrmSjlrDwxx* editor) {
        for (int i = 1; i <= 3; ++i) {
            editor->edit(QStringLiteral("dwmc"))->setText(QStringLiteral("新单位%1").arg(i));
            editor->edit(QStringLiteral("dwjc"))->setText(QStringLiteral("新%1").arg(i));
            QVERIFY(editor->save());
        }
        // Closes with the 关闭 button instead of reject(), so the reload after that button is what
        // gets checked.
        for (auto* b : editor->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("关闭"))
                b->click();
    });
    screen.addUnits();
    // Three seeded units plus three added in the editor.
    QCOMPARE(screen.grid()->model()->totalRows(), 6);
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from czrz where cz like ?"),
                         {QStringLiteral("单位信息　增加%")})
                 .toInt(),
             6);
    // editing the second row returns to it after the reload
    screen.grid()->setCurrentRow(1);
    const qint64 id = screen.grid()->currentValue(QStringLiteral("idbh")).toLongLong();
    // The editor must show row 1's 单位2; after it saves lxr and rejects, the screen must reload and
    // reselect the same row by idbh.
    ModalDialog<TFrmSjlrDwxx> modal2([](TFrmSjlrDwxx* editor) {
        QCOMPARE(editor->edit(QStringLiteral("dwmc"))->text(), QStringLiteral("单位2"));
        editor->edit(QStringLiteral("lxr"))->setText(QStringLiteral("王"));
        QVERIFY(editor->save());
        editor->reject();
    });
    screen.editUnit();
    QCOMPARE(screen.grid()->currentRow(), 1);
    QCOMPARE(screen.grid()->currentValue(QStringLiteral("lxr")).toString(), QStringLiteral("王"));
    QCOMPARE(screen.grid()->currentValue(QStringLiteral("idbh")).toLongLong(), id);
    QCOMPARE(prompter.texts().last(), QStringLiteral("数据保存成功！"));
}

void TestUnitScreen::editorNavigatesAndAsksAboutChanges_data()
{
    // answer is the PromptButton queued for the unsaved-change question, or 0 when lxr is left
    // alone and no question may appear.
    QTest::addColumn<int>("answer"); // 0 no question expected
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("stored"); // lxr of the first unit afterwards
    QTest::newRow("unchanged: moves without asking") << 0 << true << "";
    QTest::newRow("changed, yes: saves and moves") << int(PromptButton::Yes) << true << "赵";
    QTest::newRow("changed, no: drops and moves") << int(PromptButton::No) << true << "";
    // Cancel keeps the editor on the first unit with the edit still pending.
    QTest::newRow("changed, cancel: stays") << int(PromptButton::Cancel) << false << "";
}

void TestUnitScreen::editorNavigatesAndAsksAboutChanges()
{
    QFETCH(int, answer);
    QFETCH(bool, moved);
    QFETCH(QString, stored);
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    addUnits(3);
    ScriptedPrompter prompter;
    TdwFrm screen;
    screen.grid()->setCurrentRow(0);
    const qint64 first = screen.grid()->currentValue(QStringLiteral("idbh")).toLongLong();
    TFrmSjlrDwxx editor(first, screen.grid());
    QCOMPARE(editor.navigatorButton(TFrmSjlrDwxx::Move::Next)->toolTip(), QStringLiteral("下一条"));
    // Only a changed lxr raises the question, so the answer is queued only then.
    if (answer) {
        editor.edit(QStringLiteral("lxr"))->setText(QStringLiteral("赵"));
        prompter.queueAnswer(PromptButton(answer));
    }
    editor.navigatorButton(TFrmSjlrDwxx::Move::Next)->click();
    QCOMPARE(prompter.texts().contains(QStringLiteral("当前正在编辑的数据还未存盘，现在保存吗？")),
             answer != 0);
    QCOMPARE(editor.currentId() != first, moved);
    // lxr is stored as 赵 only for Yes; No and Cancel leave the seeded empty value.
    QCOMPARE(UnitService::load(first)->lxr, stored);
    if (!moved) {
        // undo puts back the shown unit; closing then asks nothing
        editor.undo();
        QVERIFY(!editor.isModified());
        prompter.clear();
        editor.reject();
        QVERIFY(prompter.texts().isEmpty());
        return;
    }
    // Last then First: moving in the editor also moves the grid, checked by the return to row 0.
    editor.navigatorButton(TFrmSjlrDwxx::Move::Last)->click();
    QCOMPARE(editor.edit(QStringLiteral("dwmc"))->text(), QStringLiteral("单位3"));
    editor.navigatorButton(TFrmSjlrDwxx::Move::First)->click();
    QCOMPARE(editor.currentId(), first);
    QCOMPARE(screen.grid()->currentRow(), 0);
}

void TestUnitScreen::typedUnitIsNotDroppedOnClose_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("closing"); // "关闭", "Esc" or "window"
    QTest::newRow("new unit, 关闭") << true << "关闭";
    QTest::newRow("shown unit, 关闭") << false << "关闭";
    QTest::newRow("new unit, Esc") << true << "Esc";
    QTest::newRow("new unit, window closed") << true << "window";
    QTest::newRow("shown unit, Esc") << false << "Esc";
    QTest::newRow("shown unit, window closed") << false << "window";
}

void TestUnitScreen::typedUnitIsNotDroppedOnClose()
{
    // Every field typed from the keyboard, Enter after each, then the editor is closed: it asks;
    // Cancel keeps it open with the typing, Yes stores the unit and closes.
    QFETCH(bool, adding);
    QFETCH(QString, closing);
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    addUnits(1);
    ScriptedPrompter prompter;
    TdwFrm screen;
    screen.grid()->setCurrentRow(0);
    const qint64 shown = screen.grid()->currentValue(QStringLiteral("idbh")).toLongLong();
    // Id 0 starts a new unit; otherwise the first listed unit is opened.
    TFrmSjlrDwxx editor(adding ? 0 : shown, screen.grid());
    editor.show();
    // Waits for the window to be active, not just exposed, so keyboard focus and Esc reach the
    // editor.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.edit(QStringLiteral("dwjc"))->setFocus();
    for (const char* f :
         {"dwjc", "dwmc", "dwdz", "khyhmc", "khyhzh", "fddbr", "lxr", "lxdh", "lxdz"}) {
        QLineEdit* box = editor.edit(QString::fromLatin1(f));
        QCOMPARE(QApplication::focusWidget(), box);
        // selectAll lets the keys replace shown text, so in the shown-unit rows every field ends
        // as "A" plus its field name.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("A") + QString::fromLatin1(f));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Closes by the 关闭 button, by Esc on the focused widget, or by close() as the window's close
    // does; each must raise the same question.
    auto close = [&] {
        if (closing == QStringLiteral("关闭"))
            QTest::mouseClick(buttonNamed(&editor, closing), Qt::LeftButton);
        else if (closing == QLatin1String("Esc"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            editor.close();
    };
    const QString question = QStringLiteral("当前正在编辑的数据还未存盘，现在保存吗？");
    // Cancel first: the editor must stay open with the typing intact.
    prompter.queueAnswer(PromptButton::Cancel);
    close();
    QCOMPARE(prompter.texts(), QStringList{question});
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.edit(QStringLiteral("lxdz"))->text(), QStringLiteral("Alxdz"));
    prompter.clear();
    prompter.queueAnswer(PromptButton::Yes);
    close();
    // Only the first message is compared, since saving may add more, such as a success prompt.
    QCOMPARE(prompter.texts().value(0), question);
    QVERIFY(!editor.isVisible());
    // Exactly one matching unit in both modes, so the save runs once and the shown unit is changed
    // in place.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from dwxx where dwmc = ? and lxdz = ?"),
                         {QStringLiteral("Adwmc"), QStringLiteral("Alxdz")})
                 .toInt(),
             1);
}

void TestUnitScreen::screenLayoutAndPrint()
{
    QUENLO_INSTALLED_DB(db);
    QTemporaryDir dir;
    DataFolder::setCurrent(dir.path());
    // A fixed clock makes the date on the print line predictable.
    Clock::setFixed(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    addUnits(2);
    ScriptedPrompter prompter;
    TdwFrm screen;
    DataGrid* grid = screen.grid();
    QCOMPARE(grid->frozenColumns(), 3);
    QVERIFY(grid->isReadOnly());
    // Footer column 0 holds static text and column 1 the row count, 2 here.
    QCOMPARE(grid->footerText(0), QStringLiteral("合计："));
    QCOMPARE(grid->footerText(1), QStringLiteral("2"));
    // The first status panel holds the hint label at a width of 100, and the progress bar starts
    // at 0.
    const QList<QLabel*> panels = screen.statusBar()->findChildren<QLabel*>();
    QCOMPARE(panels.at(0)->text(), QStringLiteral("提示信息："));
    QCOMPARE(panels.at(0)->width(), 100);
    QCOMPARE(screen.statusBar()->findChild<QProgressBar*>()->value(), 0);

    // hide the short name through the column chooser, save, reopen: still hidden
    QMenu* chooser = grid->columnChooser();
    QVERIFY(chooser);
    // Chooser action 2 is the short-name column, matching view column 2, which is hidden after
    // reopening.
    QCOMPARE(chooser->actions().at(2)->text(), QStringLiteral("单位简称"));
    // Triggering the checked action unchecks it and hides the column.
    chooser->actions().at(2)->trigger();
    screen.saveLayout();
    QCOMPARE(prompter.texts().last(), QStringLiteral("显示格式保存成功！"));
    TdwFrm again;
    QVERIFY(again.grid()->view()->isColumnHidden(2));
    QVERIFY(!again.grid()->columnChooser()->actions().at(2)->isChecked());

    // The print job comes from the reopened screen, so it reflects the saved layout.
    const ListPrintJob job = again.printJob();
    QCOMPARE(job.heading, OperatorContext::current().organizationName + QStringLiteral("单位信息"));
    QCOMPARE(job.operatorLine, QStringLiteral("操作员：") +
                                   OperatorContext::current().operatorName +
                                   QStringLiteral("   日期：2026-12-11"));
    QCOMPARE(job.columns.size(), 11); // the hidden column is not printed
    QCOMPARE(job.rows.size(), 2);
    // Second row, second column: the name of the second unit.
    QCOMPARE(job.rows.at(1).at(1), QStringLiteral("单位2"));
    // the footer row as the grid shows it: the static text and the count
    QCOMPARE(job.footer.mid(0, 2), (QStringList{QStringLiteral("合计："), QStringLiteral("2")}));

    // export through the options menu: the visible columns, every row
    QTemporaryDir out;
    // The dialog must propose 单位信息 as the file name; the test points it at its own temporary
    // folder and confirms.
    ModalDialog<TFrmExcelFileEdit> modal3([&out](TFrmExcelFileEdit* ask) {
        QCOMPARE(ask->nameEdit()->text(), QStringLiteral("单位信息"));
        ask->folderEdit()->setText(out.path() + QLatin1Char('/'));
        ask->okButton()->click();
    });
    // Export is the last action of the grid's options menu.
    again.grid()->optionsMenu()->actions().last()->trigger();
    QCOMPARE(prompter.texts().last(), QStringLiteral("导出EXCEL文件成功！"));
    // The worksheet XML is read straight out of the .xlsx zip.
    const QString xml = QString::fromUtf8(ReadZipMember(
        out.filePath(QStringLiteral("单位信息.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml")));
    // A1:K3 is 11 columns by a header row plus 2 units, the same 11 columns as the print job.
    QVERIFY(xml.contains(QStringLiteral("<dimension ref=\"A1:K3\"/>")));
    QVERIFY(xml.contains(QStringLiteral("<t>单位2</t>")));
    // The hidden 单位简称 header is absent from the sheet.
    QVERIFY(!xml.contains(QStringLiteral("<t>单位简称</t>")));
    // a folder that does not exist: refused in the dialog with a message, nothing written
    ModalDialog<TFrmExcelFileEdit> modal4([&out](TFrmExcelFileEdit* ask) {
        // A missing folder keeps the dialog open after OK, so the callback rejects it itself to
        // let the modal call return.
        ask->folderEdit()->setText(out.filePath(QStringLiteral("missing/")));
        ask->okButton()->click();
        QVERIFY(ask->isVisible());
        ask->reject();
    });
    again.grid()->optionsMenu()->actions().last()->trigger();
    // On failure the message shows every recorded prompt, joined by '|'.
    QVERIFY2(prompter.texts().contains(QStringLiteral("保存文件路径不存在，请重新选择！")),
             qPrintable(prompter.texts().join(QLatin1Char('|'))));
    // The missing folder is not created by the refused export.
    QVERIFY(!QDir(out.filePath(QStringLiteral("missing"))).exists());
    // Paired with setFixed above, so the fixed time does not outlast this test.
    Clock::install(nullptr);
}

// QTEST_MAIN creates the QApplication the widgets need and runs every slot; the moc include
// supplies the Q_OBJECT code for a class defined in a .cpp.
QTEST_MAIN(TestUnitScreen)
#include "tst_unitscreen.moc"
