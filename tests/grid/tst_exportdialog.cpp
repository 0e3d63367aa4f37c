/*
 * Checks the export file dialog TFrmExcelFileEdit and AskExportFile. Tests cover how the name and
 * a typed or browsed folder become chosenPath, the default .xlsx extension, refusal of blank or
 * missing folders, and Return moving focus from the name to the folder to OK. ScriptedPrompter
 * records every message the dialog shows and answers folder prompts from its queue, so an empty
 * prompt list means the dialog accepted without complaint.
 */
#include "grid/ui/TFrmExcelFileEdit.h"
#include "support/ScriptedPrompter.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestExportDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chosenPath_data();
    void chosenPath();
    void blankEntriesAreRefused();
    void missingFolderIsRefused();
    void typedFolderJoinsAsPath_data();
    void typedFolderJoinsAsPath();
    void browseFillsTheFolder();
    void enterWalksToOkAndConfirms();
};

void TestExportDialog::chosenPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // A name without .xlsx or .csv gets .xlsx added; a known extension is kept in the case it was
    // typed.
    QTest::newRow("default extension") << "单位信息"
                                       << "单位信息.xlsx";
    QTest::newRow("csv kept") << "list.csv"
                              << "list.csv";
    QTest::newRow("xlsx kept") << "list.XLSX"
                               << "list.XLSX";
}

void TestExportDialog::chosenPath()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    TFrmExcelFileEdit d(name);
    // The folder is given with a trailing separator; the other tests cover folders without one.
    d.folderEdit()->setText(dir.path() + QLatin1Char('/'));
    d.okButton()->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.chosenPath(), dir.filePath(file));
    QVERIFY(prompter.prompts().isEmpty());
}

void TestExportDialog::missingFolderIsRefused()
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    TFrmExcelFileEdit d(QStringLiteral("units"));
    d.show();
    // A folder that is not there, inside one that is.
    d.folderEdit()->setText(dir.filePath(QStringLiteral("missing")));
    d.okButton()->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isVisible());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("保存文件路径不存在，请重新选择！")});
    // A refused folder is not created, and nothing else is written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestExportDialog::typedFolderJoinsAsPath_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("without separator") << "";
    QTest::newRow("with separator") << "/";
    // Blanks after the separator are trimmed before the name is joined.
    QTest::newRow("with blanks around") << "/  ";
}

void TestExportDialog::typedFolderJoinsAsPath()
{
    // A folder typed by hand: the file lands inside it, never beside it with the folder's name
    // glued to its own ("exportsunits.xlsx").
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("exports")));
    ScriptedPrompter prompter;
    QString path;
    {
        // Runs when AskExportFile shows the dialog modally; Return on OK accepts it, and
        // AskExportFile then returns the chosen path.
        ModalDialog<TFrmExcelFileEdit> fill([&](TFrmExcelFileEdit* d) {
            d->nameEdit()->setText(QStringLiteral("units.csv"));
            d->folderEdit()->setText(dir.filePath(QStringLiteral("exports")) + suffix);
            QTest::keyClick(d->okButton(), Qt::Key_Return);
        });
        const auto chosen = AskExportFile(QStringLiteral("units"));
        QVERIFY(chosen);
        path = *chosen;
    }
    QCOMPARE(path, dir.filePath(QStringLiteral("exports/units.csv")));
    QVERIFY(prompter.prompts().isEmpty());
}

void TestExportDialog::blankEntriesAreRefused()
{
    ScriptedPrompter prompter;
    TFrmExcelFileEdit d(QStringLiteral("x"));
    d.show();
    // A folder of blanks counts as no folder, which gives a different message from a missing one.
    d.folderEdit()->setText(QStringLiteral("   "));
    d.okButton()->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("请选择文件所在的目录！")});
    QVERIFY(d.isVisible());
}

void TestExportDialog::browseFillsTheFolder()
{
    ScriptedPrompter prompter;
    // The prompter answers the folder prompt with this path, and the dialog adds the native
    // separator.
    prompter.queueFolder(QStringLiteral("/tmp/chosen"));
    TFrmExcelFileEdit d(QStringLiteral("x"));
    d.browseButton()->click();
    QCOMPARE(d.folderEdit()->text(), QStringLiteral("/tmp/chosen") + QDir::separator());
    // nullopt answers the prompt as cancelled, which leaves the folder text as it was.
    prompter.queueFolder(std::nullopt);
    d.browseButton()->click();
    QCOMPARE(d.folderEdit()->text(), QStringLiteral("/tmp/chosen") + QDir::separator());
}

void TestExportDialog::enterWalksToOkAndConfirms()
{
    ScriptedPrompter prompter;
    TFrmExcelFileEdit dialog(QStringLiteral("单位信息"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.nameEdit()->setFocus();
    QTest::keyClick(dialog.nameEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.folderEdit());
    QTemporaryDir dir;
    // Typed without a trailing separator, yet the name is still joined inside the folder.
    QTest::keyClicks(dialog.folderEdit(), dir.path());
    // Return in the folder field moves focus to OK and does not accept yet.
    QTest::keyClick(dialog.folderEdit(), Qt::Key_Return);
    // moved on to OK without pressing any button (no folder prompt, still open)
    QCOMPARE(QApplication::focusWidget(), dialog.okButton());
    QVERIFY(prompter.prompts().isEmpty());
    QVERIFY(dialog.isVisible());
    QTest::keyClick(dialog.okButton(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenPath(), dir.filePath(QStringLiteral("单位信息.xlsx")));
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
