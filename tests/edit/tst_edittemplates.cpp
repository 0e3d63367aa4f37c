/*
 * Drives the edit-dialog and list-window templates with real key and mouse events against a test
 * database, and checks the screen, the EditRecord behind it and the dwxx table. UnitEntryDialog
 * derives from the dialog template, binds five widgets to a dwxx record through RecordBinder and
 * saves through postUnit. openForEntry puts the dialog on a new row and waits until it is active
 * with focus on the first field. ScriptedPrompter captures every message box and answers queued
 * questions, so the slots can assert the exact prompts. UnitList derives from the list template
 * and records which toolbar tags reach it, and the last slot checks the question asked about an
 * open transaction.
 */
#include "db/Database.h"
#include "edit/EditRecord.h"
#include "edit/ui/PendingWork.h"
#include "edit/ui/RecordBinder.h"
#include "edit/ui/TFrmTemplateEdit.h"
#include "edit/ui/TFrmTemplateEditDialog.h"
#include "grid/ui/DataGrid.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The columns the test dialog edits, in tab order; bzxx is a memo, khyhmc an editable combo.
const QStringList Fields = {QStringLiteral("dwmc"), QStringLiteral("dwjc"), QStringLiteral("lxr"),
                            QStringLiteral("bzxx"), QStringLiteral("khyhmc")};

// Writes a unit row with bound values, as a unit service would.
void postUnit(EditRecord& r)
{
    // Values are gathered in Fields order, which is the placeholder order of both statements
    // below, so Fields and the SQL must change together.
    QVariantList values;
    for (const QString& f : Fields)
        values << r.text(f);
    // A new row's key comes from the idbh identity column and is set on the record.
    if (r.state() == EditRecord::State::Insert) {
        const qint64 id = InsertReturningId(
            QStringLiteral("insert into dwxx(dwmc,dwjc,lxr,bzxx,khyhmc) values(?,?,?,?,?)"), values,
            QStringLiteral("idbh"));
        r.setValue(QStringLiteral("idbh"), id);
    } else {
        // For a stored row the key goes last, matching the placeholder in the where clause.
        values << r.value(QStringLiteral("idbh"));
        RunScratchSql(QStringLiteral("update dwxx set dwmc=?,dwjc=?,lxr=?,bzxx=?,khyhmc=? "
                                     "where idbh=?"),
                      values);
    }
}

// A unit editor derived from the template the way a screen derives it. Design limits that
// differ from the column widths show that the column width wins.
class UnitEntryDialog : public TFrmTemplateEditDialog
{
public:
    // The record is named by its table, and postUnit is the only code here that writes dwxx, so
    // every save in these tests goes through it.
    explicit UnitEntryDialog(bool withFirst = true) : record(QStringLiteral("dwxx"))
    {
        setWindowTitle(QStringLiteral("单位"));
        record.setPoster(postUnit);
        auto* binder = new RecordBinder(&record, this);
        auto* layout = new QVBoxLayout(clientArea());
        for (const QString& f : Fields) {
            QWidget* w = nullptr;
            if (f == QLatin1String("bzxx")) {
                auto* memo = new QPlainTextEdit(clientArea());
                binder->bind(memo, f);
                w = memo;
            } else if (f == QLatin1String("khyhmc")) {
                auto* combo = new QComboBox(clientArea());
                combo->setEditable(true);
                combo->addItems({QStringLiteral("工商银行"), QStringLiteral("农业银行")});
                binder->bind(combo, f);
                w = combo;
            } else {
                auto* edit = new QLineEdit(clientArea());
                // lxr's limit of 5 is below its column width of 8, and dwmc's 80 is above its 60;
                // lengthsCapped expects 8 and 60 to be the lengths actually kept.
                edit->setMaxLength(f == QLatin1String("lxr") ? 5 : 80);
                binder->bind(edit, f);
                w = edit;
            }
            // The field name becomes the object name, which control, edit, memo and the objectName
            // focus checks depend on.
            w->setObjectName(f);
            layout->addWidget(w);
        }
        // Without a first control, setting one or leaving it out is up to unusableFirstControl.
        if (withFirst)
            setFirstControl(control(QStringLiteral("dwmc")));
    }
    QWidget* control(const QString& f) const { return clientArea()->findChild<QWidget*>(f); }
    QLineEdit* edit(const QString& f) const { return clientArea()->findChild<QLineEdit*>(f); }
    QPlainTextEdit* memo() const { return clientArea()->findChild<QPlainTextEdit*>("bzxx"); }

    // The binder edits this record, and a save hands it to postUnit.
    EditRecord record;
};

int unitCount()
{
    return QueryScalar(QStringLiteral("select count(*) from dwxx")).toInt();
}

// Opens the dialog on a new row, as a list screen does before showing it.
void openForEntry(UnitEntryDialog& dlg)
{
    // append puts the record in Insert state before the dialog appears; waiting for activation
    // lets later key events reach its widgets.
    dlg.record.append();
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.control(QStringLiteral("dwmc")));
}
} // namespace

class TestEditTemplates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void enterMovesOn_data();
    void enterMovesOn();
    void lengthsCapped_data();
    void lengthsCapped();
    void cancelStartsANewRow();
    void editsAStoredRow();
    void failedPostKeepsTheRow();
    void closeEventIgnored();
    void unusableFirstControl_data();
    void unusableFirstControl();
    void askCommitPendingWork_data();
    void askCommitPendingWork();
    void buttonPanelLayout();
    void listTemplate();
};

void TestEditTemplates::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("rows");      // units stored afterwards
    QTest::addColumn<bool>("open");     // dialog still shown
    QTest::addColumn<QString>("shown"); // dwmc's text afterwards
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Ctrl+S stores one row and clears dwmc for the next, while Ctrl+S with Shift or Alt added
    // must not count as a save.
    QTest::newRow("Ctrl+S saves and starts the next")
        << int(Qt::Key_S) << ctrl << 1 << true << QString();
    QTest::newRow("Ctrl+Shift+S does nothing")
        << int(Qt::Key_S) << (ctrl | Qt::ShiftModifier) << 0 << true << QStringLiteral("Acme");
    QTest::newRow("Ctrl+Alt+S does nothing")
        << int(Qt::Key_S) << (ctrl | Qt::AltModifier) << 0 << true << QStringLiteral("Acme");
    // Ctrl+Z drops the entry without storing, and Ctrl+Q and Esc close the dialog.
    QTest::newRow("Ctrl+Z undoes the entry") << int(Qt::Key_Z) << ctrl << 0 << true << QString();
    QTest::newRow("Ctrl+Q closes") << int(Qt::Key_Q) << ctrl << 0 << false << QString();
    QTest::newRow("Esc closes") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << 0 << false
                                << QString();
}

void TestEditTemplates::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, rows);
    QFETCH(bool, open);
    QFETCH(QString, shown);
    QUENLO_INSTALLED_DB(db);
    // The table is emptied so that unitCount reports only what the key stored.
    RunScratchSql(QStringLiteral("delete from dwxx"));
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    QTest::keyClicks(dlg.edit(QStringLiteral("dwmc")), QStringLiteral("Acme"));
    // The key comes while the operator is still typing in the second field.
    QLineEdit* half = dlg.edit(QStringLiteral("dwjc"));
    half->setFocus();
    QTest::keyClicks(half, QStringLiteral("AC"));
    // dwjc still has focus here, so a stored dwjc of AC shows that the field being typed in
    // reaches the record before the save.
    QTest::keyClick(half, Qt::Key(key), modifiers);

    QCOMPARE(unitCount(), rows);
    if (rows) {
        QSqlQuery q = OpenQuerySql(QStringLiteral("select dwmc, dwjc from dwxx"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Acme"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("AC"));
    }
    QCOMPARE(dlg.isVisible(), open);
    QCOMPARE(dlg.edit(QStringLiteral("dwmc"))->text(), shown);
    // Open, the dialog is always on a row being added; closed, nothing is left half edited.
    QCOMPARE(dlg.record.state(), open ? EditRecord::State::Insert : EditRecord::State::Browse);
    if (!open)
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // No row may raise a prompt, so closing on an unsaved new row asks nothing.
    QVERIFY(prompter.prompts().isEmpty());
}

void TestEditTemplates::enterMovesOn_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("memoText");
    // Enter moves to the next field in an edit, but in the memo it types a newline unless Ctrl is
    // held; the memo text is checked both on screen and in the record.
    QTest::newRow("Enter in an edit") << "dwmc" << Qt::KeyboardModifiers() << "dwjc"
                                      << "";
    QTest::newRow("Enter in the memo") << "bzxx" << Qt::KeyboardModifiers() << "bzxx"
                                       << "a\n";
    QTest::newRow("Ctrl+Enter leaves the memo")
        << "bzxx" << Qt::KeyboardModifiers(Qt::ControlModifier) << "khyhmc"
        << "a";
    QTest::newRow("Enter in the last field goes to the buttons")
        << "khyhmc" << Qt::KeyboardModifiers() << "BtnPost"
        << "";
}

void TestEditTemplates::enterMovesOn()
{
    QFETCH(QString, from);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, to);
    QFETCH(QString, memoText);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    QWidget* w = dlg.control(from);
    w->setFocus();
    if (from == QLatin1String("bzxx"))
        QTest::keyClicks(w, QStringLiteral("a"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, modifiers);
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    QCOMPARE(dlg.memo()->toPlainText(), memoText);
    QCOMPARE(dlg.record.text(QStringLiteral("bzxx")), memoText);
    // Moving on with Enter, even from the last field onto BtnPost, never saves a row.
    QCOMPARE(unitCount(), 0);
}

void TestEditTemplates::lengthsCapped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("width");
    // The first number is the control's own limit, the second the column width that must win.
    QTest::newRow("design 80, column 60") << "dwmc" << 60;
    QTest::newRow("design 5, column 8") << "lxr" << 8;
    QTest::newRow("memo, column 200") << "bzxx" << 200;
    QTest::newRow("combo, column 40") << "khyhmc" << 40;
}

void TestEditTemplates::lengthsCapped()
{
    QFETCH(QString, field);
    QFETCH(int, width);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    QWidget* w = dlg.control(field);
    w->setFocus();
    QWidget* target = w;
    // An editable combo takes its typing through its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        target = combo->lineEdit();
    // Five characters past the width are typed and the record keeps exactly width of them, so 65
    // typed into dwmc leave 60.
    QTest::keyClicks(target, QString(width + 5, QLatin1Char('x')));
    QCOMPARE(dlg.record.text(field), QString(width, QLatin1Char('x')));
    if (field == QLatin1String("bzxx")) {
        // Text pasted in the middle of a full memo is cut, the text around it stays.
        dlg.memo()->clear();
        // The memo is filled to exactly 200, 198 a's then zz; inserting three characters at
        // position 1 would need 203, and the record must stay unchanged, so zz is not pushed off
        // the end.
        QTest::keyClicks(dlg.memo(), QString(width - 2, QLatin1Char('a')) + QStringLiteral("zz"));
        QTextCursor c = dlg.memo()->textCursor();
        c.setPosition(1);
        dlg.memo()->setTextCursor(c);
        dlg.memo()->insertPlainText(QStringLiteral("123"));
        QCOMPARE(dlg.record.text(field),
                 QString(width - 2, QLatin1Char('a')) + QStringLiteral("zz"));
    }
    // What fits is stored in full.
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // No prompt means the post succeeded, and the stored length then equals the width.
    QCOMPARE(prompter.texts(), QStringList());
    QCOMPARE(QueryScalar(QStringLiteral("select length(%1) from dwxx").arg(field)).toInt(), width);
}

void TestEditTemplates::cancelStartsANewRow()
{
    QUENLO_INSTALLED_DB(db);
    RunScratchSql(QStringLiteral("delete from dwxx"));
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    QLineEdit* name = dlg.edit(QStringLiteral("dwmc"));
    QTest::keyClicks(name, QStringLiteral("First"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Typo"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    // The undone entry starts again on an empty new row, not on the row saved before it.
    QCOMPARE(dlg.record.state(), EditRecord::State::Insert);
    QCOMPARE(name->text(), QString());
    QTest::keyClicks(name, QStringLiteral("Second"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    // Only First and Second are stored, in that key order, so the undone Typo wrote nothing and
    // did not overwrite First.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select dwmc from dwxx order by idbh"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

void TestEditTemplates::editsAStoredRow()
{
    QUENLO_INSTALLED_DB(db);
    RunScratchSql(QStringLiteral("delete from dwxx"));
    ScriptedPrompter prompter;
    const qint64 id = InsertReturningId(
        QStringLiteral("insert into dwxx(dwmc,dwjc,bzxx) values(?,?,?)"),
        {QStringLiteral("Old"), QStringLiteral("O"), QStringLiteral("line 1\nline 2")},
        QStringLiteral("idbh"));
    UnitEntryDialog dlg;
    // Loading a stored row leaves the record browsing it, and the memo's line break must survive
    // into the widget.
    dlg.record.load({{QStringLiteral("idbh"), id},
                     {QStringLiteral("dwmc"), QStringLiteral("Old")},
                     {QStringLiteral("dwjc"), QStringLiteral("O")},
                     {QStringLiteral("bzxx"), QStringLiteral("line 1\nline 2")}});
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.memo()->toPlainText(), QStringLiteral("line 1\nline 2"));
    // Typing into a shown row starts editing it; undoing puts the stored text back.
    QLineEdit* name = dlg.edit(QStringLiteral("dwmc"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QCOMPARE(dlg.record.state(), EditRecord::State::Edit);
    QVERIFY(dlg.record.isModified());
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    // Undo returns to Browse with Old on screen; typing er then gives Older, so the cursor ends up
    // at the end of the text.
    QCOMPARE(dlg.record.state(), EditRecord::State::Browse);
    QCOMPARE(name->text(), QStringLiteral("Old"));
    QTest::keyClicks(name, QStringLiteral("er"));
    // Saved from Edit state, postUnit takes its update branch and changes the row in place;
    // afterwards the dialog is on a new empty row, as after any save.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(QueryScalar(QStringLiteral("select dwmc from dwxx where idbh=?"), {id}).toString(),
             QStringLiteral("Older"));
    QCOMPARE(unitCount(), 1); // changed in place, no row added
    QCOMPARE(dlg.record.state(), EditRecord::State::Insert);
    QCOMPARE(name->text(), QString());
}

void TestEditTemplates::failedPostKeepsTheRow()
{
    QUENLO_INSTALLED_DB(db);
    RunScratchSql(QStringLiteral("delete from dwxx"));
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    QTest::keyClicks(dlg.edit(QStringLiteral("dwmc")), QStringLiteral("Acme"));
    // A value from elsewhere than the capped edit that the column refuses.
    dlg.record.setValue(QStringLiteral("lxr"), QStringLiteral("123456789"));
    QTest::keyClick(dlg.edit(QStringLiteral("dwmc")), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.prompts().size(), 1);
    const Prompt p = prompter.prompts().first();
    // The message begins with PostFailedText and carries more text after it; it uses the error
    // icon, nothing is stored and the typed row remains.
    QVERIFY2(p.text.startsWith(TFrmTemplateEditDialog::PostFailedText), qPrintable(p.text));
    QVERIFY(p.text.size() > TFrmTemplateEditDialog::PostFailedText.size());
    QCOMPARE(p.icon, PromptIcon::Error);
    QCOMPARE(unitCount(), 0);
    QCOMPARE(dlg.record.state(), EditRecord::State::Insert);
    QCOMPARE(dlg.edit(QStringLiteral("dwmc"))->text(), QStringLiteral("Acme"));
    // Corrected, the same row is saved.
    QLineEdit* contact = dlg.edit(QStringLiteral("lxr"));
    contact->setFocus();
    // Selecting all lets Li replace the nine characters; the prompt count staying at 1 shows that
    // the second save raised no message.
    contact->selectAll();
    QTest::keyClicks(contact, QStringLiteral("Li"));
    QTest::keyClick(contact, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(prompter.prompts().size(), 1);
    QCOMPARE(
        QueryScalar(QStringLiteral("select lxr from dwxx where dwmc=?"), {QStringLiteral("Acme")})
            .toString(),
        QStringLiteral("Li"));
}

void TestEditTemplates::closeEventIgnored()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    // The window has no close button, a close event is refused and close() returns false, so only
    // the dialog's own close paths end it.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QCloseEvent e;
    QApplication::sendEvent(&dlg, &e);
    QVERIFY(!e.isAccepted());
    QVERIFY(!dlg.close());
    QVERIFY(dlg.isVisible());
    // Esc and Enter in an open drop-down list act on the list, not on the dialog.
    auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("khyhmc"));
    combo->showPopup();
    // In the open list, Down moves from the first bank to the second, and Return puts it into the
    // record without closing the dialog.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCOMPARE(dlg.record.text(QStringLiteral("khyhmc")), QStringLiteral("农业银行"));
    combo->showPopup();
    // Esc closes only the list; here the close button is the way out.
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    dlg.closeButton()->click();
    QVERIFY(!dlg.isVisible());
}

void TestEditTemplates::unusableFirstControl_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("none") << QString();
    QTest::newRow("an unbound edit") << "unbound";
    QTest::newRow("not an editing control") << "BtnPost";
}

void TestEditTemplates::unusableFirstControl()
{
    QFETCH(QString, first);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    // Built without a first control; each row then sets none, an unbound edit, or the post button.
    UnitEntryDialog dlg(false);
    auto* unbound = new QLineEdit(dlg.clientArea());
    unbound->setObjectName(QStringLiteral("unbound"));
    if (!first.isEmpty())
        dlg.setFirstControl(dlg.findChild<QWidget*>(first));
    // exec returns Rejected by itself after one InitFailedText prompt, without showing the dialog
    // or keeping an edit record.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(prompter.texts(), QStringList{TFrmTemplateEditDialog::InitFailedText});
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.editRecord(), nullptr);
}

void TestEditTemplates::buttonPanelLayout()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    UnitEntryDialog dlg;
    openForEntry(dlg);
    // The dialog opens at 699 by 357; at that width and at 900 the 45-pixel panel stays on the
    // bottom edge, the close button keeps 10 pixels from the panel's right edge and the bevel is
    // 30 pixels narrower than the panel.
    QCOMPARE(dlg.size(), QSize(699, 357));
    auto* bevel = dlg.findChild<QFrame*>(QStringLiteral("Bevel1"));
    QVERIFY(bevel);
    for (const int width : {699, 900}) {
        dlg.setFixedSize(width, 357);
        QCoreApplication::processEvents();
        QFrame* panel = dlg.buttonPanel();
        QCOMPARE(panel->height(), 45);
        QCOMPARE(panel->geometry().bottom(), dlg.rect().bottom());
        // QRect::right is left plus width minus one, hence the -1: a 699-wide panel with the
        // button ending at x 688 gives 699 - 688 - 1 = 10.
        QCOMPARE(panel->width() - dlg.closeButton()->geometry().right() - 1, 10);
        QCOMPARE(bevel->width(), panel->width() - 30);
    }
    // The &Q in the close text makes Q the button's keyboard mnemonic.
    QCOMPARE(dlg.postButton()->toolTip(), QStringLiteral("保存当前记录并开始录入下一条记录"));
    QCOMPARE(dlg.closeButton()->text(), QStringLiteral("关闭(&Q)"));
}

namespace {
// A list derived from the template, recording the buttons it was asked to handle.
class UnitList : public TFrmTemplateEdit
{
public:
    // Tags in the order ToolButtonClick received them.
    QList<int> tags;

protected:
    void ToolButtonClick(int tag) override
    {
        tags << tag;
        // The template's own handling still runs after recording, so CloseTag still hides the
        // list.
        TFrmTemplateEdit::ToolButtonClick(tag);
    }
};
} // namespace

void TestEditTemplates::listTemplate()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    RunScratchSql(QStringLiteral("insert into dwxx(dwmc,dwjc) values(?,?)"),
                  {QStringLiteral("Acme"), QStringLiteral("A")});
    UnitList list;
    // The size, window colour and the names of the search panel and grid are checked as the
    // template sets them.
    QCOMPARE(list.size(), QSize(621, 320));
    QCOMPARE(list.palette().color(QPalette::Window), QColor(204, 207, 217));
    QCOMPARE(list.searchPanel()->objectName(), QStringLiteral("Panel1"));
    QCOMPARE(list.searchPanel()->height(), 37);
    QCOMPARE(list.grid()->objectName(), QStringLiteral("DBGridEh1"));
    // The grid needs a query before it has a row for the double click below.
    QVERIFY(list.grid()->setQuery(
        QStringLiteral("select idbh, dwmc from dwxx"), {},
        {GridColumn::integer("idbh", "编号"), GridColumn::text("dwmc", "单位名称")}));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QStringList names = {"SP1", "SP2", "SP3", "SB4"};
    const QStringList texts = {"添加", "删除", "修改", "关闭"};
    for (int i = 0; i < names.size(); ++i) {
        QToolButton* b = list.button(i + 1);
        QVERIFY(b);
        QCOMPARE(b->objectName(), names[i]);
        QCOMPARE(b->text(), texts[i]);
        QVERIFY(b->autoRaise());
        // Add, delete and modify are clicked, giving tags 1, 2 and 3; the close button is left for
        // the end.
        if (i < 3)
            b->click();
    }
    QTableView* view = list.grid()->view();
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    // A double click is a press and release followed by the double-click event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // The single click adds no tag and the double click counts as modify, hence the second 3; none
    // of this closes the list.
    QCOMPARE(list.tags, (QList<int>{1, 2, 3, 3}));
    QVERIFY(list.isVisible());

    // A search box: Enter runs its search and presses no toolbar button; Esc keeps the list.
    auto* box = new QLineEdit;
    int searches = 0;
    // The box starts without a parent, and addSearch must place it in the search panel.
    QPushButton* search = list.addSearch(QStringLiteral("名称："), box, QStringLiteral("查询"));
    connect(search, &QPushButton::clicked, this, [&searches] { ++searches; });
    QCOMPARE(box->parentWidget(), list.searchPanel());
    box->show();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Ac"));
    // Enter in the box runs one search and adds no tag, and Esc afterwards leaves the list open.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(searches, 1);
    QCOMPARE(list.tags, (QList<int>{1, 2, 3, 3}));
    QVERIFY(list.isVisible());
    // The search button is neither default nor autoDefault, so the first search came from the box;
    // Return on the focused button itself gives the second.
    QVERIFY(!search->isDefault() && !search->autoDefault());
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(searches, 2);
    // The close tag is recorded like the others and then hides the list.
    list.button(TFrmTemplateEdit::CloseTag)->click();
    QCOMPARE(list.tags.last(), int(TFrmTemplateEdit::CloseTag));
    QVERIFY(!list.isVisible());
}

void TestEditTemplates::askCommitPendingWork_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("texts");
    const QString question =
        QStringLiteral("本次对原有数据所作的修改还未存入数据库中，现在存入吗？");
    // Yes commits and reports success; No rolls back and shows only the question.
    QTest::newRow("yes stores") << int(PromptButton::Yes) << 1
                                << QStringList{question, QStringLiteral("提交数据成功！")};
    QTest::newRow("no rolls back") << int(PromptButton::No) << 0 << QStringList{question};
}

void TestEditTemplates::askCommitPendingWork()
{
    QFETCH(int, answer);
    QFETCH(int, rows);
    QFETCH(QStringList, texts);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    AskCommitPendingWork(); // nothing open: nothing asked
    QVERIFY(prompter.prompts().isEmpty());
    Database::beginTransaction();
    // An insert inside an open transaction is the pending work the question is about.
    RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QStringLiteral("在职")});
    prompter.queueAnswer(PromptButton(answer));
    AskCommitPendingWork();
    QCOMPARE(prompter.texts(), texts);
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("提示"));
    QCOMPARE(prompter.prompts().first().icon, PromptIcon::Question);
    // Whatever the answer, the transaction ends, and the row count shows whether it was committed;
    // committing with nothing pending afterwards still reports ok.
    QVERIFY(!Database::inTransaction());
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from rylb")).toInt(), rows);
    QVERIFY(CommitPendingWork().ok);
}

QTEST_MAIN(TestEditTemplates)
#include "tst_edittemplates.moc"
