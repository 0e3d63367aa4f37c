/*
 * Tests ListPrint, which lays out rows under column titles into a ReportDocument of pages and draw
 * operations and can print that to a PDF. Some cases check the layout directly through layout,
 * finding draw operations by their text and comparing their rectangles. Others call printToPdf and
 * read the file back with the pdftotext and pdfinfo command-line tools, which must be on the path.
 * The cases cover paging down and across in bands, where heading and titles go in each style,
 * wrapping long cells, grouped two-level titles, a row taller than a page, the footer row, and
 * targets printToPdf must refuse.
 */
#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "grid/ListPrint.h"
#include "report/ReportPainter.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestGridPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesDownAndAcross();
    void emptyTitleListPrintsNothing_data();
    void emptyTitleListPrintsNothing();
    void headingAndTitlePlaces_data();
    void headingAndTitlePlaces();
    void longTextsPrintWhole_data();
    void longTextsPrintWhole();
    void cellsKeepEveryCharacter_data();
    void cellsKeepEveryCharacter();
    void twoLevelTitles();
    void aRowTallerThanAPageGoesOn();
    void numbersPrintWholeAndTheFooterUnderTheLastRow_data();
    void numbersPrintWholeAndTheFooterUnderTheLastRow();
    void refusedTargetsStayAsTheyWere_data();
    void refusedTargetsStayAsTheyWere();
};

namespace {
// A job of the given style with a number column and a name column; row i holds i and "单位" followed
// by i, so a name cell tells which row it belongs to.
ListPrintJob job(int rows, ListPrintJob::Style style)
{
    ListPrintJob j;
    j.style = style;
    j.heading = QStringLiteral("示范公司单位信息");
    j.operatorLine = QStringLiteral("操作员：张三   日期：2026-01-05");
    j.columns = {GridColumn::integer("idbh", "编号"), GridColumn::text("dwmc", "单位名称", 300)};
    for (int i = 1; i <= rows; ++i)
        j.rows << QStringList{QString::number(i), QStringLiteral("单位%1").arg(i)};
    return j;
}

QString pdfPageText(const QString& path, int page)
{
    QProcess p;
    // Extracts one page, counted from 1, to standard output; -layout keeps the cells of a row on
    // one line, which the row patterns below depend on. If the tool cannot run, the result is
    // empty.
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfInfo(const QString& path)
{
    QProcess info;
    // pdfinfo reports the page count and the page size in points; the cases match both as text.
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished();
    return QString::fromUtf8(info.readAllStandardOutput());
}

// The texts of a page of the laid-out document that match a pattern, in drawing order.
QStringList textsOn(const ReportDocument& doc, int page, const QString& pattern)
{
    // Anchoring makes the pattern match whole texts only: "单位\\d+" matches the name cells but not
    // the title "单位名称".
    const QRegularExpression re(QStringLiteral("^(%1)$").arg(pattern));
    QStringList out;
    for (const ReportDrawOp& op : doc.pages.at(page).ops)
        if (re.match(op.text).hasMatch())
            out << op.text;
    return out;
}

const ReportDrawOp* opOf(const ReportDocument& doc, int page, const QString& text)
{
    // The first operation whose text is exactly text, or null; the pointer is valid only while doc
    // lives.
    for (const ReportDrawOp& op : doc.pages.at(page).ops)
        if (op.text == text)
            return &op;
    return nullptr;
}
} // namespace

// A list three pages long and two pages wide: six pages in reading order (all the rows of the
// first columns, then those of the rest), each numbered of six, the frozen columns and the
// column titles on every page.
void TestGridPrint::pagesDownAndAcross()
{
    ListPrintJob j = job(0, ListPrintJob::Style::Footer);
    // The first two columns repeat in every band; the eight long columns after them make the list
    // too wide for one page.
    j.frozenColumns = 2;
    for (int c = 1; c <= 8; ++c)
        j.columns << GridColumn::text("bz", qPrintable(QStringLiteral("说明%1").arg(c)));
    auto fill = [&j](int rows) {
        j.rows.clear();
        for (int i = 1; i <= rows; ++i) {
            QStringList row{QString::number(i), QStringLiteral("单位%1").arg(i)};
            for (int c = 1; c <= 8; ++c)
                row << QStringLiteral("第%1列的一段比较长的说明文字").arg(c);
            j.rows << row;
        }
    };
    // how many rows the first and the following pages hold
    fill(200);
    // A probe with more rows than two pages hold; counting the name cells on pages 0 and 1 gives
    // the rows each holds.
    const ReportDocument probe = ListPrint::layout(j);
    const qsizetype first = textsOn(probe, 0, QStringLiteral("单位\\d+")).size();
    const qsizetype next = textsOn(probe, 1, QStringLiteral("单位\\d+")).size();
    // next may exceed first, since the first page can hold fewer rows than the ones after it.
    QVERIFY(first > 10 && next >= first);
    // first + next + 1 rows fill two pages and put one row on a third, so each band takes three
    // pages: with 30 and 35, 66 rows go 30, 35 and 1.
    fill(int(first + next + 1));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    int pages = 0;
    QVERIFY(ListPrint::printToPdf(j, path, &pages));
    QCOMPARE(pages, 6);
    QVERIFY(pdfInfo(path).contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\n"))));
    const int last = j.rows.size();
    // Pages 1 to 3 are the first band, 4 to 6 the second, each with the same rows.
    for (int p = 1; p <= 6; ++p) {
        const QString text = pdfPageText(path, p);
        // On failure the last 300 characters of the page go into the message.
        QVERIFY2(text.contains(QStringLiteral("第%1页 共6页").arg(p)), qPrintable(text.right(300)));
        QVERIFY(text.contains(QStringLiteral("操作员：张三")));
        // the frozen titles on every page, the first band's columns on pages 1 to 3 only
        QVERIFY(text.contains(QStringLiteral("单位名称")));
        QCOMPARE(text.contains(QStringLiteral("说明1 ")), p <= 3);
        QCOMPARE(text.contains(QStringLiteral("说明8")), p > 3);
        // every band runs from the first row to the last
        QCOMPARE(text.contains(QRegularExpression(QStringLiteral("\\b1 +单位1 "))),
                 p == 1 || p == 4);
        QCOMPARE(text.contains(QStringLiteral("单位%1 ").arg(last)), p == 3 || p == 6);
    }
    const QString page5 = pdfPageText(path, 5);
    // Page 5, the second page of the second band, starts at row first + 1 and shows the last of
    // the long columns.
    QVERIFY(page5.contains(QStringLiteral("单位%1 ").arg(first + 1)));
    QVERIFY(page5.contains(QStringLiteral("第8列的一段比较长的说明文字")));
}

void TestGridPrint::emptyTitleListPrintsNothing_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("pages");
    QTest::newRow("title style") << int(ListPrintJob::Style::Title) << 0;
    // With no rows the title style prints no page, while the footer style still prints one.
    QTest::newRow("page header style") << int(ListPrintJob::Style::Footer) << 1;
}

void TestGridPrint::emptyTitleListPrintsNothing()
{
    QFETCH(int, style);
    QFETCH(int, pages);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.pdf"));
    // Starting at -1 shows printToPdf sets the count even when it is 0.
    int used = -1;
    QVERIFY(ListPrint::printToPdf(job(0, ListPrintJob::Style(style)), path, &used));
    QCOMPARE(used, pages);
    // Zero pages must leave no file or an empty one; one page must leave a file with content.
    QCOMPARE(QFile::exists(path) && QFile(path).size() > 0, pages > 0);
}

void TestGridPrint::headingAndTitlePlaces_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("headingAsTitle");
    QTest::addColumn<bool>("headingOnPage2");
    QTest::addColumn<QString>("titleOnPage1"); // empty: none
    QTest::addColumn<bool>("pageNumbers");
    // headingAsTitle moves the footer style's heading from every page header to page 1 only; the
    // title style repeats the heading, prints its operator line on page 1 only and numbers no
    // page.
    QTest::newRow("footer style, heading in the page header")
        << int(ListPrintJob::Style::Footer) << false << true << "" << true;
    QTest::newRow("footer style, heading as the title")
        << int(ListPrintJob::Style::Footer) << true << false << "" << true;
    QTest::newRow("title style") << int(ListPrintJob::Style::Title) << false << true
                                 << "打印日期：2026-01-05" << false;
}

void TestGridPrint::headingAndTitlePlaces()
{
    QFETCH(int, style);
    QFETCH(bool, headingAsTitle);
    QFETCH(bool, headingOnPage2);
    QFETCH(QString, titleOnPage1);
    QFETCH(bool, pageNumbers);
    QTemporaryDir dir;
    // 120 rows are enough for at least two pages, which is checked below.
    ListPrintJob j = job(120, ListPrintJob::Style(style));
    j.headingAsTitle = headingAsTitle;
    if (j.style == ListPrintJob::Style::Title)
        j.operatorLine = QStringLiteral("操作员：张三   打印日期：2026-01-05");
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    int pages = 0;
    QVERIFY(ListPrint::printToPdf(j, path, &pages));
    QVERIFY(pages >= 2);
    const QString page1 = pdfPageText(path, 1);
    const QString page2 = pdfPageText(path, 2);
    QVERIFY(page1.contains(j.heading));
    QCOMPARE(page2.contains(j.heading), headingOnPage2);
    if (!titleOnPage1.isEmpty()) {
        QVERIFY(page1.contains(titleOnPage1));
        QVERIFY(!page2.contains(titleOnPage1));
    }
    QCOMPARE(page2.contains(QStringLiteral("第2页")), pageNumbers);
    // the rows of page 1 and page 2 follow on without a gap, under the titles of each page
    const int onFirst = int(textsOn(ListPrint::layout(j), 0, QStringLiteral("单位\\d+")).size());
    // The name column is the last, so its text ends the line; "\n" keeps "单位4" from matching
    // inside "单位40".
    QVERIFY(page1.contains(QStringLiteral("单位%1\n").arg(onFirst)));
    QVERIFY(page2.contains(QStringLiteral("单位%1\n").arg(onFirst + 1)));
    QVERIFY(page2.contains(QStringLiteral("单位名称")));
}

void TestGridPrint::longTextsPrintWhole_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("pageSize"); // as pdfinfo reports it, in points
    // Sizes are A4 in points: two narrow columns stay upright, five turn the page across, and ten
    // need two bands even across.
    QTest::newRow("narrow: upright") << 2 << "595 x 842 pts";
    QTest::newRow("wider than upright: across") << 5 << "842 x 595 pts";
    QTest::newRow("wider than across: two bands") << 10 << "842 x 595 pts";
}

// Long texts in every column (the names, units, hospitals and diagnoses of the reimbursement
// query), narrow designed widths: every value prints whole, without an ellipsis.
void TestGridPrint::longTextsPrintWhole()
{
    QFETCH(int, columns);
    QFETCH(QString, pageSize);
    QTemporaryDir dir;
    ListPrintJob j = job(0, ListPrintJob::Style::Title);
    j.columns.clear();
    for (int c = 0; c < columns; ++c)
        j.columns << GridColumn::text("x", qPrintable(QStringLiteral("列%1").arg(c)), 20);
    QStringList values;
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << QStringLiteral("第%1行第%2列示范公司第一分公司").arg(r).arg(c);
        j.rows << row;
        values << row;
    }
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    int pages = 0;
    QVERIFY(ListPrint::printToPdf(j, path, &pages));
    QVERIFY(pdfInfo(path).contains(pageSize));
    QString text;
    for (int p = 1; p <= pages; ++p)
        text += pdfPageText(path, p);
    // No ellipsis anywhere means no cell was cut short; each value must also appear whole in the
    // pages' joined text.
    QVERIFY2(!text.contains(QStringLiteral("…")), qPrintable(text.left(400)));
    for (const QString& v : values)
        QVERIFY2(text.contains(v), qPrintable(v + QLatin1Char('\n') + text.left(600)));
}

void TestGridPrint::cellsKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("lines"); // of the value's cell; 0: more than one
    const QString longName = QStringLiteral("示范公司第一分公司职工医院附属社区卫生服务中心门诊部"
                                            "（城东区解放大道一百二十号科技园区）");
    // The first three rows fit on one line: the column grows to the value or the title, whichever
    // is wider.
    QTest::newRow("short") << "姓名"
                           << "张三" << 1;
    QTest::newRow("as wide as its widest value") << "姓名"
                                                 << "示范公司第一分公司" << 1;
    QTest::newRow("as wide as its title") << "是否已结算"
                                          << "是" << 1;
    QTest::newRow("longer than a column: wraps") << "医院名称" << longName << 0;
    QTest::newRow("one long word: wraps inside it")
        << "帐号" << QStringLiteral("6222").repeated(30) << 0;
    QTest::newRow("words: wraps at spaces")
        << "备注" << QStringLiteral("outpatient visit ").repeated(12).trimmed() << 0;
    QTest::newRow("its own lines") << "备注"
                                   << "第一行\n第二行" << 2;
}

// The pure layout: the cell holds the whole value (only line breaks added), is as wide as
// its title and value up to the most a column takes, and grows for every line.
void TestGridPrint::cellsKeepEveryCharacter()
{
    QFETCH(QString, title);
    QFETCH(QString, value);
    QFETCH(int, lines);
    ListPrintJob j;
    // The designed width 10 is too narrow for any title or value here, so every width checked
    // below comes from the content.
    j.columns = {GridColumn::integer("idbh", "编号", 20),
                 GridColumn::text("x", qPrintable(title), 10)};
    j.rows = {{QStringLiteral("1"), value}, {QStringLiteral("2"), QStringLiteral("短")}};
    const ReportDocument doc = ListPrint::layout(j);
    QCOMPARE(doc.pages.size(), 1);
    const ReportDrawOp* titleCell = opOf(doc, 0, title);
    const ReportDrawOp* shortCell = opOf(doc, 0, QStringLiteral("短"));
    QVERIFY(titleCell && shortCell);
    const ReportDrawOp* cell = nullptr;
    // Finds the value's cell by comparing with line breaks removed, which succeeds only if
    // wrapping added breaks and dropped no character.
    for (const ReportDrawOp& op : doc.pages.at(0).ops)
        if (QString(op.text).remove(QLatin1Char('\n')) == QString(value).remove(QLatin1Char('\n')))
            cell = &op;
    QVERIFY2(cell, qPrintable(doc.toText()));
    // Lines are breaks plus one: "第一行\n第二行" gives 2.
    const int shown = int(cell->text.count(QLatin1Char('\n'))) + 1;
    if (lines > 0)
        QCOMPARE(shown, lines);
    else
        QVERIFY(shown > 1);
    // the column: wide enough for the title and (unless it wraps) the value, never beyond
    // the most, and the row as high as its lines
    const double width = cell->rect.width();
    QVERIFY(width <= ListPrint::MaxColumnMm + 1e-6);
    // Title and value share the column, so their cell widths are equal.
    QCOMPARE(titleCell->rect.width(), width);
    const ReportFont body = cell->font;
    ReportFont bold = body;
    bold.bold = true;
    // The title is measured bold, as it is drawn, with padding on both sides.
    QVERIFY(width >= ReportPainter::textWidth(bold, title) + 2 * ReportPainter::TextPadding);
    // Each line is trimmed before measuring, so a space left at a wrap point does not count
    // against the width.
    for (const QString& line : cell->text.split(QLatin1Char('\n')))
        QVERIFY(ReportPainter::textWidth(body, line.trimmed()) + 2 * ReportPainter::TextPadding <=
                width + 1e-6);
    QCOMPARE(body.size, ListPrint::BodyPoints);
    QVERIFY(cell->rect.height() >= shown * ReportPainter::lineHeight(body));
    // A wrapped cell must be at least half again as tall as the one-line cell of the second row.
    QVERIFY(shown == 1 || cell->rect.height() > shortCell->rect.height() * 1.5);
    for (const QString& t : doc.texts())
        QVERIFY(!t.contains(QStringLiteral("…")));
}

// Grouped titles print on two levels: the group's text once over its columns, each column's
// own text under it; a title without a group takes both levels.
void TestGridPrint::twoLevelTitles()
{
    ListPrintJob j;
    // Text before '|' names the group, text after it the column's own title.
    j.columns = {GridColumn::integer("idbh", "编号"),
                 GridColumn::money("mzylfylj", "门诊费用|医疗费用累计"),
                 GridColumn::money("mzlj", "门诊费用|报销金额累计"),
                 GridColumn::money("zyylfylj", "住院费用|医疗费用累计")};
    j.rows = {{"1", "12.00", "10.00", "300.00"}};
    const ReportDocument doc = ListPrint::layout(j);
    QCOMPARE(textsOn(doc, 0, QStringLiteral("门诊费用")).size(), 1);
    QCOMPARE(textsOn(doc, 0, QStringLiteral("住院费用")).size(), 1);
    // The same own title under two groups prints twice, and no text with a raw '|' is drawn.
    QCOMPARE(textsOn(doc, 0, QStringLiteral("医疗费用累计")).size(), 2);
    QVERIFY(textsOn(doc, 0, QStringLiteral(".*\\|.*")).isEmpty());
    const ReportDrawOp* outpatient = opOf(doc, 0, QStringLiteral("门诊费用"));
    const ReportDrawOp* paid = opOf(doc, 0, QStringLiteral("报销金额累计"));
    const ReportDrawOp* number = opOf(doc, 0, QStringLiteral("编号"));
    const ReportDrawOp* value = opOf(doc, 0, QStringLiteral("10.00"));
    QVERIFY(outpatient && paid && number && value);
    // the group spans its two columns and stands above them
    QCOMPARE(outpatient->rect.left(), number->rect.right());
    QCOMPARE(outpatient->rect.right(), paid->rect.right());
    QCOMPARE(outpatient->rect.bottom(), paid->rect.top());
    // the ungrouped title fills both levels; the rows start under them
    QCOMPARE(number->rect.top(), outpatient->rect.top());
    QCOMPARE(number->rect.bottom(), paid->rect.bottom());
    // 10.00 lies under 报销金额累计, so the first row starts where the lower title level ends.
    QCOMPARE(value->rect.top(), paid->rect.bottom());
}

// A text longer than a page holds goes on over the next pages, line by line, none lost.
void TestGridPrint::aRowTallerThanAPageGoesOn()
{
    const QString cycle = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    // 4000 characters cycling through ten distinct ones, more than one page of this column can
    // hold.
    const QString value = cycle.repeated(400);
    ListPrintJob j;
    j.columns = {GridColumn::integer("idbh", "编号"), GridColumn::text("bz", "备注")};
    j.rows = {{"1", value}, {"2", "短"}};
    const ReportDocument doc = ListPrint::layout(j);
    QVERIFY(doc.pages.size() >= 2);
    QString printed;
    for (int p = 0; p < doc.pages.size(); ++p) {
        QVERIFY(opOf(doc, p, QStringLiteral("备注"))); // the titles head every page
        for (const ReportDrawOp& op : doc.pages.at(p).ops) {
            // Texts made only of the cycle's characters are pieces of the long value; joined in
            // page and drawing order they must equal it, so no line is lost, repeated or
            // reordered.
            const QString t = QString(op.text).remove(QLatin1Char('\n'));
            if (!t.isEmpty() &&
                t.count(QRegularExpression(QStringLiteral("[甲乙丙丁戊己庚辛壬癸]"))) == t.size())
                printed += t;
            // No operation on any page may reach below the bottom margin.
            QVERIFY(op.rect.bottom() <= doc.page.height - doc.page.bottom + 1e-6);
        }
    }
    QCOMPARE(printed, value);
    // The next row follows the long one and lands on the last page.
    QVERIFY(opOf(doc, int(doc.pages.size()) - 1, QStringLiteral("短")));
}

void TestGridPrint::numbersPrintWholeAndTheFooterUnderTheLastRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("otherColumns");
    QTest::addColumn<QString>("pageSize");
    QTest::newRow("one page") << 3 << 0 << "";
    // An empty page size checks nothing, since every text contains it; six columns 160 wide force
    // the page across.
    QTest::newRow("many columns: across") << 3 << 6 << "842 x 595 pts";
    QTest::newRow("footer on the last of two pages") << 0 << 0 << "";
}

void TestGridPrint::numbersPrintWholeAndTheFooterUnderTheLastRow()
{
    // The unit list as printed: narrow designed columns for account and telephone numbers,
    // ID numbers and dates; they print whole, and the footer row comes after the last row.
    QFETCH(int, rows);
    QFETCH(int, otherColumns);
    QFETCH(QString, pageSize);
    QTemporaryDir dir;
    ListPrintJob j = job(0, ListPrintJob::Style::Footer);
    j.columns << GridColumn::text("khyhzh", "开户银行帐号", 60)
              << GridColumn::text("lxdh", "联系电话", 40)
              << GridColumn::text("frsfzhm", "法人身份证号", 50)
              << GridColumn::date("rq", "日期", 30) << GridColumn::money("je", "金额", true);
    j.columns.last().width = 30;
    for (int i = 0; i < otherColumns; ++i)
        j.columns << GridColumn::text("bz", "备注说明", 160);
    auto fill = [&](int count) {
        j.rows.clear();
        for (int i = 1; i <= count; ++i) {
            // arg(i, 3, 10, '0') pads the row number to three digits: row 7 gives an account
            // ending in 007.
            QStringList row{QString::number(i),
                            QStringLiteral("单位%1").arg(i),
                            QStringLiteral("6222010020030040%1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("0571-86100%1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("33010619800101%1X").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("2026-12-11"),
                            QStringLiteral("1234567.89")};
            for (int k = 0; k < otherColumns; ++k)
                row << QStringLiteral("说明");
            j.rows << row;
        }
    };
    // One footer cell per column, seven here plus one per further column: "合计：" under the numbers,
    // the row count under the names (set once known), a total under the money column.
    j.footer = QStringList{
        QStringLiteral("合计："),     QString(), QString(), QString(), QString(), QString(),
        QStringLiteral("99999999.99")};
    for (int k = 0; k < otherColumns; ++k)
        j.footer << QString();
    if (rows == 0) {
        // exactly as many rows as the first page holds: the footer row spills onto page 2
        fill(200);
        rows = int(textsOn(ListPrint::layout(j), 0, QStringLiteral("单位\\d+")).size());
    }
    fill(rows);
    j.footer[1] = QString::number(rows);
    const QString path = dir.filePath(QStringLiteral("units.pdf"));
    int pages = 0;
    QVERIFY(ListPrint::printToPdf(j, path, &pages));
    QVERIFY(pdfInfo(path).contains(pageSize));
    // The probed count is above 3, so only that row needs two pages; three rows fit on one.
    QCOMPARE(pages, rows > 3 ? 2 : 1);
    QString text;
    for (int p = 1; p <= pages; ++p)
        text += pdfPageText(path, p);
    QVERIFY2(!text.contains(QStringLiteral("…")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QStringLiteral("6222010020030040%1").arg(rows, 3, 10, QLatin1Char('0'))));
    QVERIFY(text.contains(QStringLiteral("0571-86100%1").arg(rows, 3, 10, QLatin1Char('0'))));
    QVERIFY(text.contains(QStringLiteral("33010619800101%1X").arg(rows, 3, 10, QLatin1Char('0'))));
    QVERIFY(text.contains(QStringLiteral("2026-12-11")));
    QVERIFY(text.contains(QStringLiteral("1234567.89")));
    // the footer row, after the last row, on the last page
    const QString last = pdfPageText(path, pages);
    QVERIFY2(last.contains(QStringLiteral("合计：")), qPrintable(last.left(400)));
    QVERIFY(last.contains(QStringLiteral("99999999.99")));
    // On the last page "合计：" must come after the last row's name, that is, below it.
    QVERIFY(last.indexOf(QStringLiteral("合计：")) >
            last.lastIndexOf(QStringLiteral("单位%1").arg(rows)));
}

void TestGridPrint::refusedTargetsStayAsTheyWere_data()
{
    QTest::addColumn<QString>("target"); // in the data folder "data" or beside it
    QTest::addColumn<QString>("refusal");
    QTest::newRow("the database") << "data/js.db"
                                  << "不能覆盖数据目录中的文件";
    QTest::newRow("a link to a PDF") << "link.pdf"
                                     << "这是一个符号链接，不会写入";
    QTest::newRow("a file that is no PDF") << "notes.txt"
                                           << "已有的文件不是PDF文件，不会覆盖";
}

// The list's PDF is refused where the report's is: the file named and a link's file stay as
// they were.
void TestGridPrint::refusedTargetsStayAsTheyWere()
{
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString before = DataFolder::current();
    // The data folder becomes dir/data, so the database target lies inside it; the old folder is
    // restored before any check, since a failing QVERIFY returns at once.
    DataFolder::setCurrent(dir.filePath(QStringLiteral("data")));
    const QList<QPair<QString, QByteArray>> files = {{"data/js.db", "SQLite format 3"},
                                                     {"real.pdf", "%PDF-1.4 last week's\n%%EOF\n"},
                                                     {"notes.txt", "kept"}};
    for (const auto& [name, bytes] : files)
        QVERIFY(AtomicFile::writeWhole(dir.filePath(name), bytes, nullptr));
    // link.pdf points to real.pdf, an existing PDF; printing to the link must change neither.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.pdf")),
                        dir.filePath(QStringLiteral("link.pdf"))));
    QString error;
    const bool printed = ListPrint::printToPdf(job(3, ListPrintJob::Style::Footer),
                                               dir.filePath(target), nullptr, &error);
    DataFolder::setCurrent(before, false);
    QVERIFY(!printed);
    // Only the start of the message is fixed; more may follow.
    QVERIFY2(error.startsWith(refusal), qPrintable(error));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.pdf"))).isSymLink());
    for (const auto& [name, bytes] : files)
        QCOMPARE(FileBytes(dir.filePath(name)), bytes);
    // Hidden and system entries are listed too, so any leftover file would show; the data
    // directory is not a file and does not appear.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"link.pdf", "notes.txt", "real.pdf"}));
}

// QTEST_MAIN, not the GUI-less form used for the layout store tests, so a GUI application exists
// while ListPrint paints to PDF.
QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
