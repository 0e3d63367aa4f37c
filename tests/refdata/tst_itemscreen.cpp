/*
 * Covers the medical item list screen TFrmSjlrYlxm and its editor TFrmSjlrYlxmXx on an installed
 * database, plus the class colour rule ItemClassColour. addCatalogue writes four items straight
 * into ylxm. Their names and pinyin include a percent sign, a quote and an underscore, which the
 * searches must match literally. The screens are driven through their tool buttons by object name:
 * ScriptedPrompter records prompts and answers questions, and ModalDialog runs a callback on the
 * next editor or export dialog. Results are read back through the grid model, czrz and
 * QueryScalar, which also show that ratio and price are stored as scaled integers.
 */
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "grid/ui/TFrmExcelFileEdit.h"
#include "refdata/ItemService.h"
#include "refdata/ui/TFrmSjlrYlxm.h"
#include "refdata/ui/TFrmSjlrYlxmXx.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"
#include "support/ui/ModalDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The item screen and its editor, offscreen, on a real database.
class TestItemScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void colourRule_data();
    void colourRule();
    void searches_data();
    void searches();
    void enterChainAndSorting();
    void editorRefuses_data();
    void editorRefuses();
    void addEditDelete();
    void importAndExport();

private:
    // Shared by every test in the object; the export writes its file here.
    QTemporaryDir m_dir;
};

namespace {
// The ratio, price and in-use flag are fixed, so only name, pinyin and class vary. They are bound
// as parameters, so the quote in O'Brien片 needs no escaping.
void addItem(const char* name, const char* pinyin, const char* cls)
{
    RunScratchSql(QStringLiteral("insert into ylxm (mc, xmlb, zfbl, dj, pybh, sfsy) values (?, ?, "
                                 "0, 100, ?, '是')"),
                  {QString::fromUtf8(name), QString::fromUtf8(cls), QString::fromUtf8(pinyin)});
}

// The insertion order is the grid's unsorted order, which the 全部 row and the row colour checks
// rely on.
void addCatalogue()
{
    addItem("阿莫西林", "amxl", "甲类药品");
    addItem("头孢", "tb", "乙类药品");
    addItem("100%酒精", "jj", "自费");
    addItem("O'Brien片", "ob_p", "检查费");
}

// Reads mc from each model row without moving the current row.
QStringList names(DataGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->value(r, QStringLiteral("mc")).toString();
    return out;
}

// Sheets are read from the folder named by QUENLO_TEST_DATA; when the variable is unset, the path
// starts at /sheets/.
QString fixture(const char* name)
{
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}
} // namespace

void TestItemScreen::init()
{
    DataFolder::setCurrent(m_dir.path());
    OperatorContext::current().operatorName = QStringLiteral("系统管理员");
}

void TestItemScreen::colourRule_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("甲类药品") << "甲类药品" << QColor(0, 128, 0);
    // The full and the short class name get the same colour.
    QTest::newRow("甲类") << "甲类" << QColor(0, 128, 0);
    QTest::newRow("乙类药品") << "乙类药品" << QColor(143, 141, 235);
    QTest::newRow("乙类") << "乙类" << QColor(143, 141, 235);
    QTest::newRow("自费") << "自费" << QColor(Qt::red);
    // Any other class, and no class at all, gives a default-constructed, invalid QColor.
    QTest::newRow("检查费") << "检查费" << QColor();
    QTest::newRow("none") << "" << QColor();
    // 乙类药 is neither the full nor the short name and gets no colour, so the rule matches whole
    // values, not prefixes.
    QTest::newRow("part of a class") << "乙类药" << QColor();
}

void TestItemScreen::colourRule()
{
    QFETCH(QString, cls);
    QFETCH(QColor, colour);
    QCOMPARE(ItemClassColour(cls), colour);
}

void TestItemScreen::searches_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pinyin");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("name part") << "西林"
                               << ""
                               << "" << QStringList{"阿莫西林"};
    QTest::newRow("pinyin") << ""
                            << "tb"
                            << "" << QStringList{"头孢"};
    QTest::newRow("class") << ""
                           << ""
                           << "乙类药品" << QStringList{"头孢"};
    // 全部 as the class means no class filter, and all four items return in insertion order.
    QTest::newRow("全部") << ""
                          << ""
                          << "全部" << QStringList{"阿莫西林", "头孢", "100%酒精", "O'Brien片"};
    // % and _ would be wildcards in a LIKE pattern. Each matches only the item that contains it,
    // so the search treats both as plain characters.
    QTest::newRow("percent literal") << "%"
                                     << ""
                                     << "" << QStringList{"100%酒精"};
    QTest::newRow("quote literal") << "'"
                                   << ""
                                   << "" << QStringList{"O'Brien片"};
    QTest::newRow("underscore literal") << ""
                                        << "_"
                                        << "" << QStringList{"O'Brien片"};
}

void TestItemScreen::searches()
{
    QFETCH(QString, name);
    QFETCH(QString, pinyin);
    QFETCH(QString, cls);
    QFETCH(QStringList, found);
    QUENLO_INSTALLED_DB(db);
    addCatalogue();
    ScriptedPrompter prompter;
    TFrmSjlrYlxm screen;
    QCOMPARE(screen.grid()->model()->totalRows(), 4);
    screen.nameEdit()->insert(name);
    screen.pinyinEdit()->setText(pinyin);
    screen.classBox()->setCurrentText(cls);
    screen.searchButton()->click();
    QCOMPARE(names(screen.grid()), found);
    // the name stays, the pinyin is cleared; 全部显示 clears both
    QCOMPARE(screen.nameEdit()->text(), name);
    QCOMPARE(screen.pinyinEdit()->text(), QString());
    screen.showAllButton()->click();
    QCOMPARE(screen.grid()->model()->totalRows(), 4);
    QCOMPARE(screen.nameEdit()->text(), QString());
    // No search, not even one for a special character, raises a message.
    QVERIFY(prompter.prompts().isEmpty());
}

void TestItemScreen::enterChainAndSorting()
{
    QUENLO_INSTALLED_DB(db);
    addCatalogue();
    TFrmSjlrYlxm screen;
    screen.show();
    // one 关闭, the screen's own, at the end of the toolbar
    QVERIFY(!screen.button(TFrmTemplateEdit::CloseTag)->isVisible());
    QVERIFY(screen.toolButton("BtnClose")->isVisible());
    // Enter on the name moves focus to the class box and opens its list. The list is hidden before
    // the next Enter so that the key moves focus instead of choosing an entry.
    QTest::keyClick(screen.nameEdit(), Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), screen.classBox());
    QVERIFY(screen.classBox()->view()->isVisible());
    screen.classBox()->hidePopup();
    QTest::keyClick(screen.classBox(), Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), screen.pinyinEdit());
    QTest::keyClick(screen.pinyinEdit(), Qt::Key_Return);
    QCOMPARE(screen.focusWidget(), screen.grid()->view());
    // rows coloured by class
    const auto colourOf = [&](int row) {
        const QModelIndex i = screen.grid()->model()->index(row, 1);
        return screen.grid()->cellStyle()(i, false, screen.palette()).text;
    };
    // Rows 0 and 2 are 阿莫西林 (甲类药品) and 100%酒精 (自费) in insertion order.
    QCOMPARE(colourOf(0), QColor(0, 128, 0));
    QCOMPARE(colourOf(2), QColor(Qt::red));
    // the name title sorts ascending, then descending
    screen.grid()->sortByTitle(1);
    const QStringList ascending = names(screen.grid());
    screen.grid()->sortByTitle(1);
    QStringList descending = names(screen.grid());
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(descending, ascending);
    QVERIFY(ascending != QStringList({"阿莫西林", "头孢", "100%酒精", "O'Brien片"}));
}

void TestItemScreen::editorRefuses_data()
{
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no ratio") << ""
                              << "1"
                              << "自付比例不能为空，请输入！";
    // Empty fields are refused with their own message before any range check.
    QTest::newRow("no price") << "0.5"
                              << ""
                              << "单价不能为空，请输入！";
    QTest::newRow("ratio above 1") << "1.5"
                                   << "1"
                                   << "自付比例必须是0到1之间的数，最多4位小数！";
    QTest::newRow("negative ratio") << "-0.1"
                                    << "1"
                                    << "自付比例必须是0到1之间的数，最多4位小数！";
    QTest::newRow("ratio not a number") << "abc"
                                        << "1"
                                        << "自付比例必须是0到1之间的数，最多4位小数！";
    QTest::newRow("price too large") << "0.1234"
                                     << "10000"
                                     << "单价必须是0到9999.99之间的数，最多2位小数！";
    // The ratio 1 is valid here, so only the price's third decimal is refused.
    QTest::newRow("price three decimals") << "1"
                                          << "12.345"
                                          << "单价必须是0到9999.99之间的数，最多2位小数！";
    // An empty refusal marks a row that must be accepted: four ratio decimals and the largest
    // price are both in range.
    QTest::newRow("four decimals and the largest price") << "0.1234"
                                                         << "9999.99"
                                                         << "";
}

void TestItemScreen::editorRefuses()
{
    QFETCH(QString, ratio);
    QFETCH(QString, price);
    QFETCH(QString, refusal);
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TFrmSjlrYlxm screen;
    ModalDialog<TFrmSjlrYlxmXx> adding([&](TFrmSjlrYlxmXx* d) {
        d->edit("mc")->insert(QStringLiteral("阿莫西林"));
        d->box("xmlb")->setCurrentIndex(0);
        d->edit("zfbl")->setText(ratio);
        d->edit("dj")->setText(price);
        // Post either saves or shows the refusal; close then ends the dialog either way, so
        // addItems returns.
        d->postButton()->click();
        d->closeButton()->click();
    });
    screen.addItems();
    // A successful save shows no message; a refusal shows exactly its own text.
    QCOMPARE(prompter.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(screen.grid()->model()->totalRows(), refusal.isEmpty() ? 1 : 0);
    // nothing refused is logged
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from czrz where cz like ?"),
                         {QStringLiteral("医疗项目信息%")})
                 .toInt(),
             refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty()) {
        // The ratio is stored times 10000 and the price times 100: 0.1234 becomes 1234 and 9999.99
        // becomes 999999.
        QCOMPARE(QueryScalar(QStringLiteral("select zfbl from ylxm")).toLongLong(), 1234);
        QCOMPARE(QueryScalar(QStringLiteral("select dj from ylxm")).toLongLong(), 999999);
    }
}

void TestItemScreen::addEditDelete()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TFrmSjlrYlxm screen;
    // With no rows there is nothing to delete, so no question is asked.
    screen.toolButton("SP2")->click(); // delete on an empty list does nothing
    QVERIFY(prompter.prompts().isEmpty());
    ModalDialog<TFrmSjlrYlxmXx> adding([&](TFrmSjlrYlxmXx* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("医疗项目信息"));
        QCOMPARE(d->box("xmlb")->currentText(), QString()); // the first row starts empty
        // Posting with nothing filled in refuses with the name message, the only prompt this
        // dialog session expects.
        d->postButton()->click();
        d->edit("mc")->insert(QStringLiteral("阿莫西林"));
        d->box("xmlb")->setCurrentText(QStringLiteral("乙类药品"));
        d->edit("zfbl")->setText(QStringLiteral("0.1"));
        d->edit("dj")->setText(QStringLiteral("12.5"));
        // After a save the editor stays open with the name cleared, sfsy reset to 是 and the class
        // reset to 甲类药品 rather than the 乙类药品 just used.
        d->postButton()->click();
        QVERIFY(d->isVisible());
        QCOMPARE(d->edit("mc")->text(), QString());
        QCOMPARE(d->box("sfsy")->currentText(), QStringLiteral("是"));
        QCOMPARE(d->box("xmlb")->currentText(), QStringLiteral("甲类药品"));
        d->edit("mc")->insert(QStringLiteral("头孢"));
        d->edit("zfbl")->setText(QStringLiteral("1"));
        d->edit("dj")->setText(QStringLiteral("3"));
        d->postButton()->click();
        d->closeButton()->click();
    });
    screen.toolButton("SP1")->click();
    QVERIFY(adding.handled());
    QCOMPARE(prompter.texts(), QStringList{"名称不能为空，请输入！"});
    QCOMPARE(names(screen.grid()), (QStringList{"阿莫西林", "头孢"}));
    // The pinyin code is made from the name's initials: 阿莫西林 gives amxl.
    QCOMPARE(screen.grid()->model()->value(0, QStringLiteral("pybh")).toString(),
             QStringLiteral("amxl"));
    // edit: the pinyin follows the new name; the editor closes
    screen.grid()->setCurrentRow(1);
    ModalDialog<TFrmSjlrYlxmXx> editing([](TFrmSjlrYlxmXx* d) {
        QCOMPARE(d->edit("zfbl")->text(), QStringLiteral("1"));
        // The editor shows the price with two decimals, 3 as 3.00, while the ratio shows as 1.
        QCOMPARE(d->edit("dj")->text(), QStringLiteral("3.00"));
        d->edit("mc")->clear();
        d->edit("mc")->insert(QStringLiteral("青霉素"));
        d->postButton()->click();
    });
    screen.toolButton("SP3")->click();
    QVERIFY(editing.handled());
    // Saving a new name recomputes the pinyin: 青霉素 gives qms.
    QCOMPARE(screen.grid()->currentValue("pybh").toString(), QStringLiteral("qms"));
    QSqlQuery log = OpenQuerySql(QStringLiteral("select cz from czrz order by 1"));
    QStringList lines;
    while (log.next())
        lines << log.value(0).toString();
    // The lines are sorted here, so the check does not depend on how the database orders text.
    lines.sort();
    // The modify line names the new item, then each changed field as old → new, including the
    // recomputed pinyin.
    QCOMPARE(lines, (QStringList{
                        "医疗项目信息　修改　名称：青霉素：名称：头孢 → 青霉素；拼音编码：tb → qms",
                        "医疗项目信息　增加　名称：头孢", "医疗项目信息　增加　名称：阿莫西林"}));
    // delete asks; No leaves the list as it was
    prompter.clear();
    // No keeps both rows, but the question is still recorded.
    prompter.queueAnswer(PromptButton::No);
    screen.toolButton("SP2")->click();
    QCOMPARE(screen.grid()->model()->totalRows(), 2);
    prompter.queueAnswer(PromptButton::Yes);
    screen.grid()->setCurrentRow(0);
    screen.toolButton("SP2")->click();
    // Both questions are recorded, and no message follows the delete that went ahead.
    QCOMPARE(prompter.texts(), (QStringList{"您确定要删除吗？", "您确定要删除吗？"}));
    QCOMPARE(names(screen.grid()), QStringList{"青霉素"});
}

void TestItemScreen::importAndExport()
{
    QUENLO_INSTALLED_DB(db);
    ScriptedPrompter prompter;
    TFrmSjlrYlxm screen;
    // The queued name answers the import's open dialog, whose caption 导入 is the first recorded
    // text.
    prompter.queueFileName(fixture("items.xlsx"));
    screen.toolButton("BtnImport")->click();
    QCOMPARE(prompter.texts(),
             (QStringList{"导入",
                          "导入医疗项目信息完成：新增 5 条，修改 0 条，跳过 0 条，未导入 0 条"}));
    QCOMPARE(screen.grid()->model()->totalRows(), 5);
    // the class "乙类" of the sheet is coloured as 乙类药品 is
    const int last = screen.grid()->model()->rowCount() - 1;
    QCOMPARE(screen.grid()->model()->value(last, QStringLiteral("xmlb")).toString(),
             QStringLiteral("乙类"));
    QCOMPARE(screen.grid()
                 ->cellStyle()(screen.grid()->model()->index(last, 0), false, screen.palette())
                 .text,
             QColor(143, 141, 235));
    prompter.clear();
    QString proposed;
    // The export asks through TFrmExcelFileEdit, which proposes the screen's title as the file
    // name. The folder is set to the temporary directory, and .xlsx is added to the name.
    ModalDialog<TFrmExcelFileEdit> asking([&](TFrmExcelFileEdit* d) {
        proposed = d->nameEdit()->text();
        d->folderEdit()->setText(m_dir.path());
        d->okButton()->click();
    });
    screen.toolButton("BtnExport")->click();
    QCOMPARE(proposed, QStringLiteral("医疗项目信息"));
    QCOMPARE(prompter.texts(), QStringList{"导出EXCEL文件成功！"});
    const QString xml =
        QString::fromUtf8(ReadZipMember(m_dir.filePath(QStringLiteral("医疗项目信息.xlsx")),
                                        QStringLiteral("xl/worksheets/sheet1.xml")));
    // 维生素C片 comes only from the imported sheet, so finding it shows that imported rows were
    // exported.
    QVERIFY(xml.contains(QStringLiteral("<t>维生素C片</t>")));
}

QTEST_MAIN(TestItemScreen)
#include "tst_itemscreen.moc"
