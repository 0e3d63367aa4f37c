/*
 * Exercises the report screens offscreen with QtTest: the preview of a laid-out ReportDocument,
 * the designer that edits a ReportTemplate with undo, and the template editor screen that lists
 * the shipped templates. Each test builds its input from a shipped template bound to sample data,
 * from a hand-built template, or from a generated list job, then drives the widget through child
 * widgets and actions found by object name. A ScriptedPrompter captures every prompt and hands out
 * queued file names and answers, so no dialog waits for a user, and whileModal closes any modal
 * dialog an action opens. init points the data folder at the object's temporary directory before
 * each test function.
 */
#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "grid/ListPrint.h"
#include "queries/ui/Tfrmdesignreport.h"
#include "report/Report.h"
#include "report/ReportPainter.h"
#include "report/ReportSampleData.h"
#include "report/ReportSheet.h"
#include "report/ReportTemplates.h"
#include "report/ui/ReportDesigner.h"
#include "report/ui/ReportObjectItem.h"
#include "report/ui/ReportPageView.h"
#include "report/ui/ReportPreview.h"
#include "sheets/SheetReader.h"
#include "support/ScriptedPrompter.h"
#include "support/ui/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

// The preview, the designer and the template editor screen, offscreen.
class TestReportScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void previewDrawsTheLaidOutPages();
    void previewSavesPdfAndNamesUnknownFields();
    void previewFindsAndTurnsPages_data();
    void previewFindsAndTurnsPages();
    void previewSavesTheReportAsASpreadsheet();
    void designerMovesEditsUndoesAndSaves();
    void designerAsksBeforeClosingUnsaved_data();
    void designerAsksBeforeClosingUnsaved();
    void designerDrawsObjectsAsTheyPrint();
    void templateEditorListsAndOpens();

private:
    // Runs `action`, which may open a modal dialog: it is inspected and closed as soon as it
    // shows; returns its object name (empty when none showed).
    QString whileModal(const std::function<void()>& action,
                       const std::function<void(QWidget*)>& inspect = {});
    // One temporary directory for the whole test object, removed when the object is destroyed;
    // every test function shares it, so files written by an earlier test are still there for later
    // ones.
    QTemporaryDir m_dir;
};

void TestReportScreens::init()
{
    // QtTest calls init before each test slot, so every test starts with the data folder set.
    DataFolder::setCurrent(m_dir.path());
}

QString TestReportScreens::whileModal(const std::function<void()>& action,
                                      const std::function<void(QWidget*)>& inspect)
{
    // The callback runs when the dialog shows; reject ends the dialog's own event loop so action()
    // can return instead of blocking.
    ModalDialog<QDialog> modal([&](QDialog* d) {
        if (inspect)
            inspect(d);
        d->reject();
    });
    action();
    // Read only after action() has returned, because the name is recorded while the dialog is up.
    return modal.dialogName();
}

namespace {
ReportDocument sampleDocument(const QString& name)
{
    Report r;
    QString why;
    // Any parse message lands in why and is not checked here; a bad template surfaces in the
    // callers' checks on the prepared pages.
    r.layoutTemplate().fromXml(ReportTemplates::shippedText(name), &why);
    ReportSampleData::bind(r);
    // prepare lays the bound template out into pages of draw operations, which is what the preview
    // and the painter consume.
    return r.prepare();
}

QString pdfText(const QString& file)
{
    QProcess p;
    // The -layout flag keeps the page's columns, and "-" sends the text to standard output. If the
    // tool is absent or fails, the output is empty and the callers' contains checks fail.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

void TestReportScreens::previewDrawsTheLaidOutPages()
{
    const ReportDocument doc = sampleDocument(QStringLiteral("报销单据加明细.rmf"));
    ReportPreview preview(doc);
    // The sample data fits on one page, so the label names page one of one.
    QCOMPARE(preview.findChild<QLabel*>("lblPages")->text(), QStringLiteral("第1页 共1页"));
    // isVisibleTo is used because the preview is never shown; the label stays hidden while every
    // field resolves.
    QVERIFY(!preview.findChild<QLabel*>("lblUnknown")->isVisibleTo(&preview));
    ReportPageView* view = preview.pageView();
    // Size at the starting zoom, the baseline for the doubling check.
    const QSize at100 = view->pageRect(0).size();
    preview.setZoomPercent(200);
    // Doubling the zoom doubles the page width, allowing one pixel for rounding.
    QVERIFY(qAbs(view->pageRect(0).width() - 2 * at100.width()) <= 1);
    preview.setZoomPercent(50);

    // the preview shows exactly what the painter draws for the page
    const QRect r = view->pageRect(0);
    // Converted to RGB32 so the format matches the directly painted image and the comparison is
    // pixel for pixel.
    const QImage shown = view->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    // Sized in device pixels and given the view's ratio, so the painter works in the same logical
    // units as the view at 50%.
    QImage direct(r.size() * view->devicePixelRatioF(), QImage::Format_RGB32);
    direct.setDevicePixelRatio(view->devicePixelRatioF());
    direct.fill(Qt::white);
    QPainter p(&direct);
    ReportPainter::paintPage(p, doc, 0, QRectF(QPointF(0, 0), r.size()));
    p.end();
    // Exact equality: the view adds nothing to the page area and scales nothing differently.
    QCOMPARE(shown, direct);
    // and it is not blank
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    // Counts pixels with gray below 128; more than 500 shows that text and lines were drawn.
    QVERIFY(dark > 500);
}

void TestReportScreens::previewSavesPdfAndNamesUnknownFields()
{
    ScriptedPrompter prompter;
    Report r;
    QString why;
    r.layoutTemplate().fromXml(ReportTemplates::shippedText("报销单据.rmf"), &why);
    // Assigned before and again after bind, since bind may set memo texts of its own; either way
    // prepare sees one unknown field of a known dataset and one unknown dataset.
    r.layoutTemplate().findObject("memo_dw")->text = QStringLiteral("[RMzyzz.nosuch][Other.x]");
    ReportSampleData::bind(r);
    r.layoutTemplate().findObject("memo_dw")->text = QStringLiteral("[RMzyzz.nosuch][Other.x]");
    ReportPreview preview(r.prepare());
    auto* unknown = preview.findChild<QLabel*>("lblUnknown");
    // The preview lists both unresolved names, the unknown field and the unknown dataset.
    QVERIFY(unknown->isVisibleTo(&preview));
    QVERIFY2(unknown->text().contains("RMzyzz.nosuch") && unknown->text().contains("Other"),
             qPrintable(unknown->text()));

    // Queued without an extension; saveAsPdf adds .pdf, as the path read back shows.
    const QString file = m_dir.filePath("预览");
    prompter.queueFileName(file);
    QVERIFY(preview.saveAsPdf());
    const QString text = pdfText(file + ".pdf");
    QVERIFY(text.contains(QStringLiteral("王建国")));
    QVERIFY(text.contains(QStringLiteral("肆佰叁拾柒元贰角整")));
    // A null file name stands for a cancelled file dialog, and saveAsPdf then reports failure.
    prompter.queueFileName(std::nullopt);
    QVERIFY(!preview.saveAsPdf());
    // printing goes through the same painter; a printer writing to a file shows it
    const QString printed = m_dir.filePath("printed.pdf");
    preview.printer()->setOutputFileName(printed);
    // The printer's output file turns printing into a PDF whose text must equal the saved PDF's,
    // so both paths paint the same.
    QVERIFY(preview.print(false));
    QCOMPARE(pdfText(printed), text);
    // No prompt during the test may carry the error icon; the failing prompt's text is printed.
    for (const Prompt& p : prompter.prompts())
        QVERIFY2(p.icon != PromptIcon::Error, qPrintable(p.text));
}

void TestReportScreens::previewFindsAndTurnsPages_data()
{
    // true keeps the view showing every page; false switches to one page at a time.
    QTest::addColumn<bool>("continuous");
    QTest::newRow("every page") << true;
    QTest::newRow("page by page") << false;
}

// Find shows the page that holds the text and marks it there; the next and the previous place
// follow, going round; the pages turn one by one.
void TestReportScreens::previewFindsAndTurnsPages()
{
    QFETCH(bool, continuous);
    ScriptedPrompter prompter;
    ListPrintJob job;
    job.columns = {GridColumn::integer("idbh", "编号"), GridColumn::text("xm", "姓名")};
    // 300 rows make the list span at least four pages. Rows 150 and 280 (indices 149 and 279) get
    // the same name so find has two hits.
    for (int i = 1; i <= 300; ++i)
        job.rows << QStringList{QString::number(i), QStringLiteral("职工%1").arg(i)};
    job.rows[149][1] = QStringLiteral("欧阳建国");
    job.rows[279][1] = QStringLiteral("欧阳建国");
    const ReportDocument doc = ListPrint::layout(job);
    QVERIFY(doc.pages.size() >= 4);
    // Returns the first page at or after from with a draw op whose text equals the given text
    // exactly, or -1 when none does.
    auto pageOf = [&](const QString& text, int from) {
        for (int p = from; p < doc.pages.size(); ++p)
            if (doc.pages.at(p).ops.end() !=
                std::find_if(doc.pages.at(p).ops.begin(), doc.pages.at(p).ops.end(),
                             [&](const ReportDrawOp& op) { return op.text == text; }))
                return p;
        return -1;
    };
    const int first = pageOf(QStringLiteral("欧阳建国"), 0);
    const int second = pageOf(QStringLiteral("欧阳建国"), first + 1);
    // first > 0 guarantees the first hit is off page 0, so find has to turn the page.
    QVERIFY(first > 0 && second > first);

    ReportPreview preview(doc);
    preview.resize(800, 600);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // The action toggles out of continuous mode; singlePage is non-negative only in page-by-page
    // mode.
    if (!continuous)
        preview.findChild<QAction*>("actContinuous")->trigger();
    QCOMPARE(preview.pageView()->singlePage() >= 0, !continuous);
    auto* box = preview.findChild<QLineEdit*>("edFind");
    auto* next = preview.findChild<QAction*>("actFindNext");
    auto* previous = preview.findChild<QAction*>("actFindPrevious");
    QVERIFY(box && next && previous);
    // A prefix of the name is searched, so find matches within texts, unlike pageOf's exact match.
    box->setText(QStringLiteral("欧阳"));
    // Checks that the hit's page is current and marked, the mark lies inside that page's rectangle
    // and overlaps the scrolled viewport, and the label starts with the 1-based page number.
    auto shownAndMarked = [&](int page) {
        QCOMPARE(preview.currentPage(), page);
        QCOMPARE(preview.pageView()->markedPage(), page);
        const QRect mark = preview.pageView()->markRect();
        QVERIFY(!mark.isEmpty());
        QVERIFY(preview.pageView()->pageRect(page).contains(mark));
        // the mark is in sight
        auto* scroll = preview.findChild<QScrollArea*>();
        // The visible part of the scroll area's content: the scroll bar values give its top-left,
        // the viewport its size.
        const QRect seen(
            QPoint(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value()),
            scroll->viewport()->size());
        QVERIFY(seen.intersects(mark));
        QVERIFY(preview.findChild<QLabel*>("lblPages")
                    ->text()
                    .startsWith(QStringLiteral("第%1页").arg(page + 1)));
    };
    next->trigger();
    shownAndMarked(first);
    next->trigger();
    shownAndMarked(second);
    // After the last hit, next wraps to the first; from the first, previous wraps to the last.
    next->trigger(); // round to the first again
    shownAndMarked(first);
    previous->trigger();
    shownAndMarked(second);
    // a text found nowhere is said so
    box->setText(QStringLiteral("无此人"));
    // find returns false and prompts a not-found message quoting the searched text.
    QVERIFY(!preview.find(box->text()));
    QCOMPARE(prompter.texts().last(), QStringLiteral("找不到“无此人”。"));
    // the pages turn one by one
    preview.showPage(0);
    preview.findChild<QAction*>("actNextPage")->trigger();
    QCOMPARE(preview.currentPage(), 1);
    preview.findChild<QAction*>("actPreviousPage")->trigger();
    QCOMPARE(preview.currentPage(), 0);
    // Unlike find, page turning does not wrap: previous on page 0 stays there.
    preview.findChild<QAction*>("actPreviousPage")->trigger();
    QCOMPARE(preview.currentPage(), 0);

    // the keys: Ctrl+F, F3 and Shift+F3, + and -, Page Down, Escape
    preview.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTest::keyClick(&preview, Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F puts focus in the find box.
    QCOMPARE(QApplication::focusWidget(), box);
    box->setText(QStringLiteral("欧阳"));
    QTest::keyClick(box, Qt::Key_F3);
    shownAndMarked(first);
    QTest::keyClick(box, Qt::Key_F3);
    shownAndMarked(second);
    QTest::keyClick(box, Qt::Key_F3, Qt::ShiftModifier);
    shownAndMarked(first);
    preview.pageView()->setFocus();
    QTest::keyClick(preview.pageView(), Qt::Key_PageDown);
    // Page Down turns from the page of the first hit to the next page.
    QCOMPARE(preview.currentPage(), first + 1);
    QTest::keyClick(preview.pageView(), Qt::Key_Plus);
    // Zoom steps by 25: + takes 100 to 125, and two presses of - take it 125 to 100 to 75.
    QCOMPARE(preview.zoomPercent(), 125);
    QTest::keyClick(preview.pageView(), Qt::Key_Minus);
    QTest::keyClick(preview.pageView(), Qt::Key_Minus);
    QCOMPARE(preview.zoomPercent(), 75);
    QTest::keyClick(preview.pageView(), Qt::Key_Escape);
    // Escape closes the preview.
    QVERIFY(!preview.isVisible());
}

// A report saved as a spreadsheet: its texts in rows and columns as on the page, read back.
void TestReportScreens::previewSavesTheReportAsASpreadsheet()
{
    ScriptedPrompter prompter;
    ReportPreview preview(sampleDocument(QStringLiteral("报销单据加明细.rmf")));
    const QString file = m_dir.filePath(QStringLiteral("单据"));
    prompter.queueFileName(file);
    // The queued name is taken without an extension; the spreadsheet is written as .xlsx.
    preview.findChild<QAction*>("actSaveSheet")->trigger();
    QString why;
    auto reader = SheetReader::open(file + QStringLiteral(".xlsx"), &why);
    QVERIFY2(reader, qPrintable(why));
    // each row where the table has it (blank rows stand between pages), its cells in place
    auto trimmed = [](QStringList cells) {
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells;
    };
    // The expected layout comes from ReportSheet::table on the same document, blank rows between
    // pages included.
    const QList<QStringList> expected = ReportSheet::table(preview.document());
    // Pre-sized so rows the reader never yields stay empty and line up with blank expected rows.
    QList<QStringList> rows(expected.size());
    SheetRow row;
    while (reader->next(row)) {
        // row.number is 1-based and has to fall inside the expected table.
        QVERIFY(row.number >= 1 && row.number <= expected.size());
        for (const SheetCell& c : row.cells)
            rows[row.number - 1] << c.text;
    }
    bool name = false;
    for (int r = 0; r < rows.size(); ++r) {
        QCOMPARE(trimmed(rows.at(r)), trimmed(expected.at(r)));
        // The sample person's name has to appear somewhere in the sheet.
        name = name || rows.at(r).contains(QStringLiteral("王建国"));
    }
    QVERIFY(name);
    // the texts of one line of the page share a row, side by side
    QVERIFY(std::any_of(rows.begin(), rows.end(), [](const QStringList& r) {
        return std::count_if(r.begin(), r.end(), [](const QString& c) { return !c.isEmpty(); }) >=
               3;
    }));
    for (const Prompt& p : prompter.prompts())
        QVERIFY2(p.icon != PromptIcon::Error, qPrintable(p.text));
}

void TestReportScreens::designerMovesEditsUndoesAndSaves()
{
    ScriptedPrompter prompter;
    // The designer saves back over this file, which the reload checks later depend on.
    const QString path = ReportTemplates::path(QStringLiteral("报销单据.rmf"));
    Report report;
    QString why;
    QVERIFY(report.loadFromFile(path, &why));
    ReportSampleData::bind(report);
    report.loadFromFile(path, &why); // sample memo texts are not part of the template
    // A copy taken before any edit; undoing everything has to return to it.
    const ReportTemplate original = report.layoutTemplate();

    ReportDesigner designer(report);
    // The field list is filled from the bound sample data.
    QVERIFY(designer.findChild<QComboBox*>("cbField")->findText("[RMzyzz.xm]") >= 0);
    QVERIFY(designer.selectByName("memo_dw"));
    // selection gives the band index and the object index within that band.
    const auto [band, index] = designer.selection();
    const QRectF was = original.bands.at(band).objects.at(index).rect;

    // a drag released 5 mm right and 3 mm down
    const double s = ReportDesigner::Scale;
    designer.objectDragged(
        band, index,
        QRectF((was.x() + 5) * s, (was.y() + 3) * s, was.width() * s, was.height() * s));
    QCOMPARE(designer.currentTemplate().findObject("memo_dw")->rect.topLeft(),
             was.topLeft() + QPointF(5, 3));
    // snap rounds to whole millimetres: 4.9 to 5 and 7.2 to 7.
    QCOMPARE(ReportDesigner::snap(QPointF(4.9 * s, 7.2 * s)), QPointF(5 * s, 7 * s));

    // the property panel
    designer.findChild<QLineEdit*>("edText")->setText(QStringLiteral("单位："));
    designer.findChild<QCheckBox*>("cbBold")->setChecked(true);
    designer.findChild<QDoubleSpinBox*>("spFontSize")->setValue(12.5);
    auto* alignBox = designer.findChild<QComboBox*>("cbAlign");
    alignBox->setCurrentIndex(alignBox->findData(int(ReportHAlign::Right)));
    designer.findChild<QLineEdit*>("edName")->setText(QStringLiteral("memo_dw"));
    // The panel edits reach the object only through Apply; the name is kept so findObject still
    // finds it.
    designer.findChild<QPushButton*>("btnApply")->click();
    // The field goes after the applied text, as the expected value shows.
    designer.insertField(QStringLiteral("[RMzyzz.dwmc]"));
    const ReportObject* memo = designer.currentTemplate().findObject("memo_dw");
    QCOMPARE(memo->text, QStringLiteral("单位：[RMzyzz.dwmc]"));
    QVERIFY(memo->font.bold);
    QCOMPARE(memo->font.size, 12.5);
    QCOMPARE(memo->align, ReportHAlign::Right);
    // The family was not touched, so it stays the default.
    QCOMPARE(memo->font.family, ReportFont::defaultFamily());

    // add and delete
    designer.addObject(ReportObjectKind::Line);
    const int objects = int(designer.currentTemplate().bands.at(band).objects.size());
    QCOMPARE(objects, int(original.bands.at(band).objects.size()) + 1);
    designer.deleteSelected();
    designer.addBand(ReportBandType::MasterHeader);
    QCOMPARE(designer.currentTemplate().bands.size(), original.bands.size() + 1);
    // The added band lands at index 1.
    QCOMPARE(designer.currentTemplate().bands.at(1).type, ReportBandType::MasterHeader);
    designer.deleteBand(1);
    QCOMPARE(designer.currentTemplate().bands.size(), original.bands.size());

    // undo back to the start, redo to the end
    QUndoStack* undo = designer.undoStack();
    const ReportTemplate edited = designer.currentTemplate();
    // Undoing to the bottom of the stack restores the original, so every edit above was recorded
    // as an undo step.
    while (undo->canUndo())
        undo->undo();
    QVERIFY(designer.currentTemplate() == original);
    while (undo->canRedo())
        undo->redo();
    QVERIFY(designer.currentTemplate() == edited);
    // Index 1 keeps only the first command, the 5 mm by 3 mm move, applied.
    undo->setIndex(1); // only the move
    QApplication::processEvents();

    // a real drag with the mouse moves the object by whole millimetres
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto* view = designer.findChild<QGraphicsView*>("gvPage");
    // The selected item that has a parent, that is, the object item inside its band.
    QGraphicsItem* item = nullptr;
    for (QGraphicsItem* i : designer.scene()->items())
        if (i->isSelected() && i->parentItem())
            item = i;
    QVERIFY(item);
    view->ensureVisible(item);
    const QPoint from = view->mapFromScene(item->sceneBoundingRect().center() - QPointF(8, 0));
    // 10.3 mm converted to view pixels through the view's horizontal scale; snapping makes it 10
    // mm, giving 15 mm in total.
    const QPoint to = from + QPoint(qRound(10.3 * s * view->transform().m11()), 0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(5, 0));
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
    QCOMPARE(designer.currentTemplate().findObject("memo_dw")->rect.topLeft(),
             was.topLeft() + QPointF(15, 3));
    // Back to the state after the first move, which is what gets saved.
    undo->undo();
    QApplication::processEvents();

    QVERIFY(designer.save());
    // Saving shows no prompt at all.
    QVERIFY(prompter.texts().isEmpty());
    Report back;
    QVERIFY(back.loadFromFile(path, &why));
    QVERIFY(back.layoutTemplate() == designer.currentTemplate());
    // The file holds the 5 mm by 3 mm move.
    QCOMPARE(back.findObject("memo_dw")->rect.topLeft(), was.topLeft() + QPointF(5, 3));
    // and it prints moved
    ReportSampleData::bind(back);
    const ReportDocument printed = back.prepare();
    for (const auto& op : printed.pages.first().ops)
        if (op.name == QLatin1String("memo_dw"))
            QCOMPARE(op.rect.topLeft(),
                     was.topLeft() + QPointF(5, 3) +
                         QPointF(back.layoutTemplate().page.left, back.layoutTemplate().page.top));
}

void TestReportScreens::designerAsksBeforeClosingUnsaved_data()
{
    // answer is queued for the save question; open says whether the designer is still visible
    // afterwards, saved whether the file holds the move.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes: saves and closes") << int(PromptButton::Yes) << false << true;
    QTest::newRow("no: discards and closes") << int(PromptButton::No) << false << false;
    QTest::newRow("cancel: stays open") << int(PromptButton::Cancel) << true << false;
}

void TestReportScreens::designerAsksBeforeClosingUnsaved()
{
    QFETCH(int, answer);
    QFETCH(bool, open);
    QFETCH(bool, saved);
    ScriptedPrompter prompter;
    const QString path = ReportTemplates::path(QStringLiteral("门诊单据.rmf"));
    Report report;
    QString why;
    QVERIFY(report.loadFromFile(path, &why));
    ReportDesigner designer(report);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    // closing unchanged asks nothing
    QVERIFY(designer.selectByName(QStringLiteral("memo_dw")));
    const auto [band, index] = designer.selection();
    const QRectF was = designer.currentTemplate().bands.at(band).objects.at(index).rect;
    const double s = ReportDesigner::Scale;
    // A 4 mm move makes the template modified, so closing has to ask.
    designer.objectDragged(
        band, index, QRectF((was.x() + 4) * s, was.y() * s, was.width() * s, was.height() * s));
    // the toolbar keeps its captions (the step is in the tooltip), so 关闭 stays where it was
    auto* undoAction = designer.findChild<QAction*>(QStringLiteral("actUndo"));
    QVERIFY(undoAction && undoAction->isEnabled());
    QCOMPARE(undoAction->text(), QStringLiteral("撤销"));
    QCOMPARE(undoAction->toolTip(), QStringLiteral("撤销移动对象"));
    prompter.queueAnswer(PromptButton(answer));
    // "关闭" on the toolbar
    QAction* close = nullptr;
    // Found by caption; if several actions share it, the last one wins.
    for (QAction* a : designer.findChildren<QAction*>())
        if (a->text() == QStringLiteral("关闭"))
            close = a;
    QVERIFY(close);
    close->trigger();
    // Exactly one prompt, the save question, offering Yes, No and Cancel.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("当前报表模板已经修改，现在保存吗？")});
    QCOMPARE(prompter.prompts().first().buttons,
             PromptButton::Yes | PromptButton::No | PromptButton::Cancel);
    QCOMPARE(designer.isVisible(), open);
    Report back;
    QVERIFY(back.loadFromFile(path, &why));
    // The file's x moved by 4 mm only when Yes saved it.
    QCOMPARE(back.findObject(QStringLiteral("memo_dw"))->rect.x(), was.x() + (saved ? 4 : 0));
    if (open) {
        // the title bar's close asks again; No closes
        prompter.queueAnswer(PromptButton::No);
        designer.close();
        QVERIFY(!designer.isVisible());
        QCOMPARE(prompter.texts().size(), 2);
    }
}

void TestReportScreens::designerDrawsObjectsAsTheyPrint()
{
    // An 18 pt bold centred title: the designer draws it with the painter of the preview and
    // the PDF, so what the designer shows is what prints.
    ReportTemplate t;
    ReportBand header;
    header.type = ReportBandType::PageHeader;
    header.height = 20;
    ReportObject title;
    title.name = QStringLiteral("title");
    title.text = QStringLiteral("示范公司医疗费报销单");
    // Millimetres within the band: 120 mm wide, 12 mm high.
    title.rect = QRectF(10, 2, 120, 12);
    title.font.size = 18;
    title.font.bold = true;
    title.align = ReportHAlign::Center;
    title.frame = FrameBottom;
    header.objects << title;
    t.bands << header;
    Report report;
    report.setTemplate(t);
    ReportDesigner designer(report);
    ReportObjectItem* item = nullptr;
    for (QGraphicsItem* i : designer.scene()->items())
        if (auto* o = dynamic_cast<ReportObjectItem*>(i))
            item = o;
    QVERIFY(item);
    // Deselected so the item paints as unselected before the pixel comparison.
    item->setSelected(false);

    const ReportDocument doc = report.prepare();
    QCOMPARE(doc.pages.size(), 1);
    ReportDrawOp printed;
    for (const auto& op : doc.pages.first().ops)
        if (op.name == QLatin1String("title"))
            printed = op;
    // the same draw operation, but for its place on the page
    ReportDrawOp shown = item->drawOp();
    QCOMPARE(shown.font, printed.font);
    QCOMPARE(shown.align, printed.align);
    QCOMPARE(shown.frame, printed.frame);
    QCOMPARE(shown.text, printed.text);
    QCOMPARE(shown.rect.size(), printed.rect.size());

    // and the same pixels: the designer's item beside the page as the preview paints it
    const double s = ReportDesigner::Scale;
    // The object's rectangle at the designer's Scale, the area the item paints.
    QImage canvas(qRound(title.rect.width() * s), qRound(title.rect.height() * s),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        QStyleOptionGraphicsItem option;
        // The item paints from the canvas origin in its own coordinates.
        item->paint(&p, &option, nullptr);
    }
    // The whole page at the same Scale, so the cut below is comparable pixel for pixel.
    QImage page(qRound(doc.page.width * s), qRound(doc.page.height * s), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        ReportPainter::paintPage(p, doc, 0, QRectF(0, 0, page.width(), page.height()));
    }
    // The printed rectangle already includes the page margins, so the cut lands on the title.
    const QImage cut = page.copy(qRound(printed.rect.x() * s), qRound(printed.rect.y() * s),
                                 canvas.width(), canvas.height());
    int differing = 0, inked = 0;
    // A two-pixel border at each edge stays out of both counts.
    for (int y = 2; y < canvas.height() - 2; ++y)
        for (int x = 2; x < canvas.width() - 2; ++x) {
            differing += canvas.pixel(x, y) != cut.pixel(x, y);
            inked += cut.pixel(x, y) != qRgb(255, 255, 255);
        }
    QVERIFY(inked > 200); // the title is there
    // At most one differing pixel per fifty inked ones; for example, 1000 inked pixels allow 20.
    QVERIFY2(differing <= inked / 50,
             qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(inked)));
}

void TestReportScreens::templateEditorListsAndOpens()
{
    // Fills the registry that the lookup below checks.
    RegisterScreens();
    QVERIFY(ScreenRegistry::contains(QStringLiteral("Tfrmdesignreport")));
    {
        Tfrmdesignreport screen;
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral("报表编辑"));
        QCOMPARE(screen.list()->iconSize(), QSize(64, 64));
        QStringList names;
        for (int i = 0; i < screen.list()->count(); ++i)
            names << screen.list()->item(i)->text();
        names.sort();
        QStringList shipped = ReportTemplates::shippedNames();
        shipped.sort();
        // Sorted on both sides, so only the set of names matters, not the list order.
        QCOMPARE(names, shipped);
        // nothing selected: nothing opens
        screen.list()->setCurrentItem(nullptr);
        // With no current item a double-click opens nothing.
        QCOMPARE(whileModal([&] { screen.ListView1DblClick(); }), QString());
        screen.list()->setCurrentRow(0);
        // With a row selected, the designer opens as a modal dialog named ReportDesigner, which
        // whileModal then closes.
        QCOMPARE(whileModal([&] { screen.ListView1DblClick(); }), QStringLiteral("ReportDesigner"));
    }
    // a template added to the folder shows at the next opening
    QVERIFY(
        QFile::copy(ReportTemplates::path("报销单据.rmf"), ReportTemplates::path("新的模板.rmf")));
    Tfrmdesignreport again;
    again.show();
    // The count includes the copied template, which is listed under its file name.
    QCOMPARE(again.list()->count(), 7);
    QVERIFY(!again.list()->findItems("新的模板.rmf", Qt::MatchExactly).isEmpty());
}

// QTEST_MAIN creates the application and runs each private slot, with init before every one.
QTEST_MAIN(TestReportScreens)
#include "tst_reportscreens.moc"
