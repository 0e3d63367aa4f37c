/*
 * Drives the reference-data screens offscreen: the person-category code-table screen, the
 * designated-hospital list and its editor, and the main window's hidden menu items.
 * ScriptedPrompter records every message and answers queued questions, and ModalDialog runs a
 * callback on the next dialog of its type. Each test therefore queues answers or installs a
 * callback before the call that opens the prompt. init points the data folder at the test object's
 * temporary directory, resets the hospital screen's kept state, and sets the operator and
 * organization names that appear in the print heading.
 */
#include "app/ui/TMain.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "refdata/CodeTableService.h"
#include "refdata/ui/CodeTableScreens.h"
#include "refdata/ui/TfrmDdyljg.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"
#include "support/ui/ModalDialog.h"
#include "users/RightsService.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The code-table screens, the hospital screen and the hidden menu items, offscreen.
class TestCodeTableScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void deleteTakesTheRowsKeyAndName();
    void hospitalScreen();
    void hospitalEditorKeysFollowTheFields_data();
    void hospitalEditorKeysFollowTheFields();
    void hiddenItemsShownOnRequest_data();
    void hiddenItemsShownOnRequest();

private:
    // It lives as long as the test object, so every test shares one data folder, and the export
    // file and js.ini are written there.
    QTemporaryDir m_dir;
};

namespace {
// Moves the current row over each row and reads the field by name, so the result holds whatever
// the column order. It leaves the current row on the last row.
QStringList column(DataGrid* grid, const char* field)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        grid->setCurrentRow(r);
        out << grid->currentValue(QString::fromLatin1(field)).toString();
    }
    return out;
}
} // namespace

void TestCodeTableScreens::init()
{
    DataFolder::setCurrent(m_dir.path());
    // The hospital screen keeps its search for the next opening, so without this reset a search
    // from one test would filter the next.
    TfrmDdyljg::resetForNewRun();
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
    OperatorContext::current().organizationName = QStringLiteral("某某公司");
}

void TestCodeTableScreens::deleteTakesTheRowsKeyAndName()
{
    QUENLO_INSTALLED_DB(db);
    for (const char* name : {"在职", "退休"})
        QVERIFY(
            CodeTableService::add(CodeTable::personCategories(), QString::fromUtf8(name), {}).ok);
    ScriptedPrompter prompter;
    TFrmKhlxgl screen;
    screen.show();
    // the operator moves the description to the front: the key and name still come from their
    // own columns
    QHeaderView* header = screen.grid()->view()->horizontalHeader();
    // Moves the third logical column to the front; visualIndex turns the logical index into the
    // position moveSection expects.
    header->moveSection(header->visualIndex(2), 0);
    // Row 1 is the second code added, 退休, which the confirmation text must name.
    screen.grid()->setCurrentRow(1);
    // The answer is queued first because deleteEntry asks its question before it returns.
    prompter.queueAnswer(PromptButton::Ok);
    screen.deleteEntry();
    QCOMPARE(prompter.texts(),
             (QStringList{"您确认删除指定的人员类别: 退休 ？", "删除人员类别成功！"}));
    QCOMPARE(column(screen.grid(), "rylb"), QStringList{"在职"});
    // the dialog: a blank name refused, then added
    prompter.clear();
    ModalDialog<CodeTableDialog> adding([](CodeTableDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("添加人员类别"));
        // OK with an empty name leaves the dialog open; the refusal text is checked after addEntry
        // returns.
        d->okButton()->click();
        QVERIFY(d->isVisible());
        d->nameEdit()->setText(QStringLiteral("临时工"));
        d->okButton()->click();
    });
    screen.addEntry();
    QCOMPARE(prompter.texts(), QStringList{"人员类别不能为空，请重新填写！"});
    QCOMPARE(column(screen.grid(), "rylb"), (QStringList{"在职", "临时工"}));
}

void TestCodeTableScreens::hospitalScreen()
{
    QUENLO_INSTALLED_DB(db);
    QVERIFY(CodeTableService::add(CodeTable::hospitalTypes(), QStringLiteral("综合"), {}).ok);
    ScriptedPrompter prompter;
    TfrmDdyljg screen;
    screen.show();
    // two hospitals in one opening of the editor; the number box is never in the Enter chain
    ModalDialog<TfrmDdyljgMx> adding([](TfrmDdyljgMx* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("新增定点医院"));
        // The number box is shown but takes no focus, so Tab and Enter skip it.
        QCOMPARE(d->edit("bh")->focusPolicy(), Qt::NoFocus);
        for (const char* name : {"市一院", "市二院"}) {
            d->edit("mc")->setText(QString::fromUtf8(name));
            // Index 1 picks 综合, the only hospital type added above.
            d->typeBox()->setCurrentIndex(1);
            d->okButton()->click();
            // After each save the editor stays open with the name cleared for the next hospital;
            // reject then closes it without saving again.
            QVERIFY(d->isVisible());
            QCOMPARE(d->edit("mc")->text(), QString());
        }
        d->reject();
    });
    screen.addHospitals();
    QCOMPARE(prompter.texts(), (QStringList{"定点医院新增成功！", "定点医院新增成功！"}));
    QCOMPARE(screen.grid()->model()->totalRows(), 2);
    // The footer of column 1 shows the row count.
    QCOMPARE(screen.grid()->footerText(1), QStringLiteral("2"));
    // Enter in the name box searches; the search is kept for the next opening
    screen.nameEdit()->setText(QStringLiteral("二"));
    QTest::keyClick(screen.nameEdit(), Qt::Key_Return);
    QCOMPARE(column(screen.grid(), "mc"), QStringList{"市二院"});
    {
        // A second screen opened while the first is alive reads the kept search, which is why init
        // resets it.
        TfrmDdyljg again;
        QCOMPARE(column(again.grid(), "mc"), QStringList{"市二院"});
    }
    // modify closes after saving
    screen.grid()->setCurrentRow(0);
    ModalDialog<TfrmDdyljgMx> modifying([](TfrmDdyljgMx* d) {
        QCOMPARE(d->edit("mc")->text(), QStringLiteral("市二院"));
        QCOMPARE(d->typeBox()->currentData().toString(), QStringLiteral("综合"));
        d->edit("lxr")->setText(QStringLiteral("王"));
        d->okButton()->click();
    });
    screen.modifyHospital();
    // The grid is refreshed with the saved contact on the current row.
    QCOMPARE(screen.grid()->currentValue("lxr").toString(), QStringLiteral("王"));
    // export through its own save dialog, read back
    prompter.clear();
    const QString file = m_dir.filePath(QStringLiteral("医院.xlsx"));
    // The queued name answers the save dialog; showAll drops the search first, so both hospitals
    // are exported. The first recorded text, 导出, is that dialog's caption.
    prompter.queueFileName(file);
    screen.showAll();
    screen.exportList();
    QCOMPARE(
        prompter.texts(),
        (QStringList{QStringLiteral("导出"),
                     QStringLiteral("导出EXCEL文件成功！文件导出路径为：\n\r") + m_dir.path()}));
    // An xlsx file is a zip archive whose first sheet keeps cell text in t elements, so finding a
    // name shows that its row was written.
    const QString xml =
        QString::fromUtf8(ReadZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY(xml.contains(QStringLiteral("<t>市一院</t>")));
    QVERIFY(xml.contains(QStringLiteral("<t>王</t>")));
    // print in title style with the print date
    const ListPrintJob job = screen.printJob();
    QCOMPARE(job.style, ListPrintJob::Style::Title);
    // The print date changes from run to run, so only its label is matched.
    QVERIFY(job.title.contains(QStringLiteral("   打印日期：")));
    // The heading is the organization name set in init, followed by the fixed title.
    QCOMPARE(job.heading, QStringLiteral("某某公司定点医院信息"));
    // delete asks, then removes the current row
    prompter.clear();
    screen.grid()->setCurrentRow(0);
    prompter.queueAnswer(PromptButton::Ok);
    screen.deleteHospital();
    QCOMPARE(prompter.texts(), (QStringList{"是否确定删除指定的定点医院？", "定点医院删除成功！"}));
    QCOMPARE(screen.grid()->model()->totalRows(), 1);
}

void TestCodeTableScreens::hospitalEditorKeysFollowTheFields_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestCodeTableScreens::hospitalEditorKeysFollowTheFields()
{
    // From the name through the edits, the type and both drop-downs to 确定; nothing is saved
    // on the way, Enter on 确定 saves.
    QFETCH(int, key);
    QUENLO_INSTALLED_DB(db);
    QVERIFY(CodeTableService::add(CodeTable::hospitalTypes(), QStringLiteral("综合"), {}).ok);
    ScriptedPrompter prompter;
    // Built with 0, the editor saves a new hospital, as the message below shows.
    TfrmDdyljgMx editor(0);
    editor.show();
    // Focus checks need an active window; until the window is active, focusWidget does not report
    // the editor's fields.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.edit("mc")->setText(QStringLiteral("市三院"));
    editor.typeBox()->setCurrentIndex(1);
    editor.edit("mc")->setFocus();
    // The expected focus order. bh is absent because it takes no focus.
    const QList<QWidget*> chain{editor.edit("mc"),   editor.edit("bxdj"),  editor.edit("khyh"),
                                editor.edit("yhzh"), editor.edit("tel"),   editor.edit("lxr"),
                                editor.typeBox(),    editor.hospitalBox(), editor.cancelledBox(),
                                editor.okButton()};
    for (QWidget* field : chain) {
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(prompter.texts().isEmpty());
        // Every field except 确定 gets the key, and each step first checks that no prompt has
        // appeared, so neither key saves early.
        if (field != editor.okButton())
            QTest::keyClick(field, Qt::Key(key));
    }
    QTest::keyClick(editor.okButton(), Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{"定点医院新增成功！"});
    // Exactly one stored row shows that Enter on 确定 saved once.
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from ddyljg where mc = ?"),
                         {QStringLiteral("市三院")})
                 .toInt(),
             1);
}

void TestCodeTableScreens::hiddenItemsShownOnRequest_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("shown");
    // An empty setting writes no key, so this row tests the default with the Menu group removed.
    QTest::newRow("default") << QString() << false;
    QTest::newRow("ShowHidden=0") << "0" << false;
    QTest::newRow("ShowHidden=1") << "1" << true;
}

void TestCodeTableScreens::hiddenItemsShownOnRequest()
{
    QFETCH(QString, setting);
    QFETCH(bool, shown);
    QUENLO_INSTALLED_DB(db);
    {
        QSettings ini(DataFolder::filePath(QStringLiteral("js.ini")), QSettings::IniFormat);
        ini.remove(QStringLiteral("Menu"));
        if (!setting.isEmpty())
            ini.setValue(QStringLiteral("Menu/ShowHidden"), setting);
    }
    TMain main;
    // Each listed item follows the setting, while N5 is visible either way.
    for (const char* hidden : {"N35", "N11", "N27", "N30", "N31", "N19", "M_XtcsDatabaselogin"})
        QCOMPARE(main.menuAction(QString::fromLatin1(hidden))->isVisible(), shown);
    QVERIFY(main.menuAction(QStringLiteral("N5"))->isVisible());
    // listed and granted like any other item either way
    bool listed = false;
    // A hidden item still appears in the rights tree, so it can be granted whether or not the menu
    // shows it.
    for (const auto& m : RightsService::functionTree())
        for (const auto& f : m.functions)
            listed = listed || f.caption == QStringLiteral("费用类型管理");
    QVERIFY(listed);
}

QTEST_MAIN(TestCodeTableScreens)
#include "tst_codetablescreens.moc"
