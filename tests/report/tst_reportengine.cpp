/*
 * Tests the report engine on fixture data: Chinese capital amounts, LayoutReport's pagination and
 * master–detail linking, value formats, unknown-name reporting, XML save and load of templates
 * with their error messages, shipped templates against golden text files, PDF output read back
 * with pdftotext and pdffonts, installing shipped templates into a folder, and writes on a full
 * disk. Helpers build text objects, bands and a small page with a repeating header and footer, and
 * read texts or positions back from a laid-out ReportDocument. initTestCase fixes the clock before
 * any test runs, so anything taken from it is the same each run. Golden files come from the folder
 * named by QUENLO_TEST_DATA.
 */
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Money.h"
#include "grid/ListPrint.h"
#include "report/Report.h"
#include "report/ReportCapitalFigures.h"
#include "report/ReportPainter.h"
#include "report/ReportSampleData.h"
#include "report/ReportTemplates.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Registers ReportDataset with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(ReportDataset)

// Templates, layout, painting and the shipped templates, on fixture data.
class TestReportEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void capitalFigures_data();
    void capitalFigures();
    void pagination();
    void masterDetail();
    void valueFormats_data();
    void valueFormats();
    void unknownNames();
    void saveLoadRoundTrip();
    void loadFailures_data();
    void loadFailures();
    void missingObject();
    void shippedLayouts_data();
    void shippedLayouts();
    void pdfTextReadBack();
    void installKeepsEditedTemplates();
    void installReplacesUnreadableTemplates();
    void fullDiskKeepsTemplatesAndPdfs();
    void hostileValuesAndExpressions();
};

namespace {
ReportObject text(double x, double w, const QString& t, const QString& name = QString())
{
    ReportObject o;
    // Every object starts at the top of its band with a height of 8 mm; the optional name is what
    // findObject looks up.
    o.rect = QRectF(x, 0, w, 8);
    o.text = t;
    o.name = name;
    return o;
}

ReportBand band(ReportBandType type, double height, QList<ReportObject> objects,
                const QString& dataset = QString())
{
    ReportBand b;
    b.type = type;
    b.height = height;
    b.objects = std::move(objects);
    b.dataset = dataset;
    return b;
}

// A 100 × 100 mm page with 10 mm margins: 80 mm between header top and footer bottom.
ReportTemplate smallPage()
{
    ReportTemplate t;
    t.page = {100, 100, 10, 10, 10, 10};
    // The footer text lands at y 80 (page height 100 minus bottom margin 10 minus band height 10),
    // which pagination checks on every page.
    t.bands << band(ReportBandType::PageHeader, 10, {text(0, 80, "Head [Page] of [Pages]")})
            << band(ReportBandType::PageFooter, 10, {text(0, 80, "第[Page]页 共[Pages]页")});
    return t;
}

QVariant money(qint64 cents)
{
    // Wrapping Money in the QVariant sends the value through the engine's Money formatting, not
    // the double path.
    return QVariant::fromValue(Money::fromCents(cents));
}

// Texts of one page, in drawing order.
QStringList pageTexts(const ReportDocument& doc, int page)
{
    QStringList t;
    // Only text operations are kept, so frames and other kinds do not shift first() and last().
    for (const auto& op : doc.pages.at(page).ops)
        if (op.kind == ReportObjectKind::Text)
            t << op.text;
    return t;
}

// The vertical position of the first text on a page that starts with `prefix`.
double yOf(const ReportDocument& doc, int page, const QString& prefix)
{
    for (const auto& op : doc.pages.at(page).ops)
        if (op.text.startsWith(prefix))
            return op.rect.y();
    // -1 means no text on that page starts with the prefix; positions are in page millimetres.
    return -1;
}

QString fixture(const QString& name)
{
    // If the variable is unset the path starts at "/reports/", and the golden file will not be
    // found.
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/reports/") + name;
}
} // namespace

void TestReportEngine::initTestCase()
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
}

void TestReportEngine::capitalFigures_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    // Worked cases for the zero rules: 1010 cents is 10.10 yuan and has one 零 between 元 and 角;
    // 100100 is 1001 yuan, where the empty hundreds and tens give a single 零; 10000050 is
    // 100000.50, where the empty group below 万 gives no 零 before 元.
    QTest::newRow("zero") << qint64(0) << "零元整";
    QTest::newRow("five fen") << qint64(5) << "伍分";
    QTest::newRow("fifty fen") << qint64(50) << "伍角整";
    QTest::newRow("10.10") << qint64(1010) << "壹拾元零壹角整";
    QTest::newRow("1.05") << qint64(105) << "壹元零伍分";
    QTest::newRow("1001") << qint64(100100) << "壹仟零壹元整";
    QTest::newRow("12000") << qint64(1200000) << "壹万贰仟元整";
    QTest::newRow("100000.50") << qint64(10000050) << "壹拾万元零伍角整";
    QTest::newRow("100001") << qint64(10000100) << "壹拾万零壹元整";
    QTest::newRow("10010000") << qint64(1001000000) << "壹仟零壹万元整";
    QTest::newRow("100010000.99") << qint64(10001000099) << "壹亿零壹万元零玖角玖分";
    QTest::newRow("1680.32") << qint64(168032) << "壹仟陆佰捌拾元零叁角贰分";
    // A negative amount gets the 负 prefix in front of the figures for its magnitude.
    QTest::newRow("negative") << qint64(-123456) << "负壹仟贰佰叁拾肆元伍角陆分";
}

void TestReportEngine::capitalFigures()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(ChineseCapitalAmount(Money::fromCents(cents)), text);
}

void TestReportEngine::pagination()
{
    ReportTemplate t = smallPage();
    ReportObject amount = text(40, 40, "[D.amount]");
    amount.format = QStringLiteral("0.00");
    t.bands << band(ReportBandType::Master, 10, {text(0, 80, "Voucher [M.name]")}, "M")
            << band(ReportBandType::DetailHeader, 10, {text(0, 80, "Item")})
            << band(ReportBandType::Detail, 15, {text(0, 40, "row [D.no]"), amount}, "D")
            << band(ReportBandType::Summary, 10, {text(0, 80, "Total [Sum(D.amount)]")});
    ReportData data;
    data.bind("M", ReportDataset({"name"}, {{"V1"}}));
    QList<QVariantList> rows;
    for (int i = 1; i <= 6; ++i)
        rows << QVariantList{i, money(i * 100050)};
    data.bind("D", ReportDataset({"no", "amount"}, rows));
    const ReportDocument doc = LayoutReport(t, data);

    // page 1: header 10-20, master 20-30, detail header 30-40, rows at 40 and 55; row 3 would
    // end at 85 > 80 and moves whole to page 2, after the repeated header and detail header
    QCOMPARE(doc.pages.size(), 3);
    // Each page repeats the header, the detail header and the footer, and [Pages] is the final
    // count of 3.
    for (int p = 0; p < 3; ++p) {
        const QString of = QStringLiteral(" of 3");
        QCOMPARE(pageTexts(doc, p).first(), QStringLiteral("Head %1").arg(p + 1) + of);
        QCOMPARE(pageTexts(doc, p).last(), QStringLiteral("第%1页 共3页").arg(p + 1));
        QCOMPARE(yOf(doc, p, "第"), 80.0);
        QVERIFY(pageTexts(doc, p).contains("Item"));
    }
    QCOMPARE(pageTexts(doc, 0).filter("row ").size(), 2);
    // Page 2: header 10–20, detail header 20–30, rows 3 to 5 at 30, 45 and 60; row 6 would end at
    // 90 > 80, so page 3 holds row 6 and then the summary.
    QCOMPARE(pageTexts(doc, 1).filter("row ").size(), 3);
    QVERIFY(!pageTexts(doc, 0).contains("row 3"));
    QCOMPARE(yOf(doc, 1, "Item"), 20.0);
    QCOMPARE(yOf(doc, 1, "row 3"), 30.0);
    QCOMPARE(pageTexts(doc, 1).count("Voucher V1"), 0); // the master band does not repeat
    QVERIFY(pageTexts(doc, 0).contains("2001.00"));
    QVERIFY(pageTexts(doc, 2).contains("Total 21010.50"));
    QVERIFY(doc.unknownNames.isEmpty());
}

void TestReportEngine::masterDetail()
{
    // No page is set, so the default page applies, and four short bands fit on one page.
    ReportTemplate t;
    t.bands << band(ReportBandType::Master, 10, {text(0, 80, "[H.name]")}, "H")
            << band(ReportBandType::Detail, 10, {text(0, 80, "[L.item]")}, "L")
            << band(ReportBandType::Summary, 10,
                    {text(0, 80, "[Sum(L.amount)] [Capital(Sum(L.amount))] [H.name]")});
    ReportData data;
    data.bind("H", ReportDataset({"lsh", "name"}, {{7, "甲"}, {8, "乙"}}));
    // Rows are joined to masters on lsh: the row with lsh 9 has no master and is dropped, and the
    // rows under master 8 keep their dataset order b1, b2.
    data.bind("L", ReportDataset({"lsh", "item", "amount"}, {{8, "b1", money(1200000)},
                                                             {7, "a1", money(5)},
                                                             {8, "b2", money(50)},
                                                             {9, "x", money(1)}}));
    // Ties L to H on lsh; the detail band prints only rows whose lsh matches the current master
    // row.
    data.link("L", "H", "lsh", "lsh");
    const ReportDocument doc = LayoutReport(t, data);
    QCOMPARE(doc.pages.size(), 1);
    // the summary reads the last master row and its lines
    QCOMPARE(doc.texts(),
             QStringList({"甲", "a1", "乙", "b1", "b2", "12000.50 壹万贰仟元零伍角整 乙"}));
}

void TestReportEngine::valueFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("money 0.00") << money(123450) << "0.00"
                                << "1234.50";
    QTest::newRow("money unformatted") << money(-5) << ""
                                       << "-0.05";
    // 0.125 is exact in binary, so 0.13 shows half-up rounding and not rounding to even.
    QTest::newRow("double 0.00 rounds half up") << QVariant(0.125) << "0.00"
                                                << "0.13";
    QTest::newRow("double unformatted") << QVariant(0.1) << ""
                                        << "0.1";
    QTest::newRow("integer 0") << QVariant(57) << "0"
                               << "57";
    // A date-time string with a date format prints only the date part.
    QTest::newRow("date of date-time") << QVariant("2026-03-02 13:04:05") << "yyyy-MM-dd"
                                       << "2026-03-02";
    QTest::newRow("Chinese date") << QVariant("2026-03-02") << "yyyy年M月d日"
                                  << "2026年3月2日";
    // A value that does not parse as a date is printed unchanged.
    QTest::newRow("not a date") << QVariant("soon") << "yyyy-MM-dd"
                                << "soon";
    // A null value prints nothing, even with a number format.
    QTest::newRow("null") << QVariant() << "0.00"
                          << "";
    QTest::newRow("text") << QVariant("王建国") << ""
                          << "王建国";
}

void TestReportEngine::valueFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    ReportTemplate t;
    // The angle brackets make an empty result still show as the text "<>", so every row compares a
    // text.
    ReportObject o = ::text(0, 50, "<[D.v]>");
    o.format = format;
    t.bands << band(ReportBandType::Master, 10, {o}, "D");
    ReportData data;
    data.bind("D", ReportDataset({"v"}, {{value}}));
    QCOMPARE(LayoutReport(t, data).texts(), QStringList{"<" + text + ">"});
}

void TestReportEngine::unknownNames()
{
    ReportTemplate t;
    t.bands << band(ReportBandType::Master, 10,
                    {text(0, 80, "a[X.col]b[D.nope]c[d.\"V\"][[literal]")}, "D");
    ReportData data;
    data.bind("D", ReportDataset({"v"}, {{"ok"}}));
    const ReportDocument doc = LayoutReport(t, data);
    QCOMPARE(doc.texts(), QStringList{"abcok[literal]"});
    QCOMPARE(doc.unknownNames, QStringList({"X", "D.nope"}));
}

void TestReportEngine::saveLoadRoundTrip()
{
    QTemporaryDir dir;
    for (const QString& name : ReportTemplates::shippedNames()) {
        ReportTemplate shipped;
        QString why;
        QVERIFY2(shipped.fromXml(ReportTemplates::shippedText(name), &why), qPrintable(why));
        Report r;
        r.setTemplate(shipped);
        // a change as the designer makes it: moved, restyled, renamed
        ReportObject& o = r.layoutTemplate().bands.first().objects.first();
        o.rect.translate(12.5, 3);
        o.font.bold = !o.font.bold;
        o.align = ReportHAlign::Right;
        o.frame = FrameLeft | FrameBottom;
        o.name = QStringLiteral("moved");
        // chopped(4) drops ".rmf" because saveToFile appends it.
        const QString file = dir.filePath(name.chopped(4)); // ".rmf" is appended
        QVERIFY2(r.saveToFile(file, &why), qPrintable(why));
        QVERIFY(QFile::exists(file + ".rmf"));
        Report back;
        QVERIFY2(back.loadFromFile(file, &why), qPrintable(why));
        QCOMPARE(back.fileName(), file + ".rmf");
        // The whole template, not just the moved object, has to survive the round trip.
        QVERIFY(back.layoutTemplate() == r.layoutTemplate());
        QCOMPARE(back.findObject("moved")->rect, o.rect);
    }
    // defaults are not written
    ReportTemplate plain;
    plain.bands << band(ReportBandType::Master, 10, {text(1, 2, "x")});
    const QByteArray xml = plain.toXml();
    QVERIFY(xml.contains("<text x=\"1\" y=\"0\" w=\"2\" h=\"8\">x</text>"));
    // None of these attributes may appear when they hold their default values.
    for (const char* attr : {"page", "size=", "font=", "align=", "frame=", "height=", "bold="})
        QVERIFY2(!xml.contains(attr), attr);
}

void TestReportEngine::loadFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");
    // The message is matched as a substring of why; the file's path is checked in loadFailures.
    QTest::newRow("missing") << QByteArray() << "报表模板文件不存在：";
    QTest::newRow("not xml") << QByteArray("garbage <<") << "报表模板文件格式错误：";
    QTest::newRow("other root") << QByteArray("<html/>") << "the root element is not <report>";
    QTest::newRow("newer version")
        << QByteArray("<report version=\"9\"/>") << "unsupported template version \"9\"";
    QTest::newRow("bad band") << QByteArray("<report version=\"1\"><band type=\"x\"/></report>")
                              << "unknown band type \"x\"";
    QTest::newRow("bad number")
        << QByteArray("<report version=\"1\"><band height=\"ten\" type=\"master\"/></report>")
        << "attribute height is not a number";
    // Dimensions left out take their defaults, 210 by 297 mm, as the expected messages show.
    const auto page = [](const char* attrs) {
        return QByteArray("<report version=\"1\"><page ") + attrs + "/></report>";
    };
    QTest::newRow("zero page") << page("width=\"0\"") << "page size 0 x 297 mm is not usable";
    QTest::newRow("negative page")
        << page("height=\"-10\"") << "page size 210 x -10 mm is not usable";
    // nan and inf are refused as not numbers before any size check can see them.
    QTest::newRow("nan page") << page("width=\"nan\"") << "attribute width is not a number";
    QTest::newRow("infinite page") << page("height=\"inf\"") << "attribute height is not a number";
    QTest::newRow("huge page") << page("width=\"1e9\"") << "is not usable";
    // A 60 mm and a 40 mm margin use up the whole 100 mm width.
    QTest::newRow("margins fill the page")
        << page("width=\"100\" left=\"60\" right=\"40\"") << "page margins leave no room";
    const auto object = [](const QString& text) {
        return QStringLiteral("<report version=\"1\"><band type=\"master\"><text "
                              "name=\"deep\">%1</text></band></report>")
            .arg(text)
            .toUtf8();
    };
    // Refused at load time, with the object's name in the message, long before the depth could
    // strain evaluation.
    QTest::newRow("expression nested 10 000 deep")
        << object("[" + QString("Capital(").repeated(10000) + "D.v" + QString(")").repeated(10000) +
                  "]")
        << "object \"deep\": an expression nests more than 16 levels deep";
    // "D." plus 600 characters is over the 500-character limit.
    QTest::newRow("expression too long") << object("[D." + QString(600, QChar('v')) + "]")
                                         << "an expression is longer than 500 characters";
}

void TestReportEngine::loadFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.rmf");
    QFile g(good);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write(ReportTemplates::shippedText("报销单据.rmf"));
    g.close();
    Report r;
    QString why;
    // A good template is loaded first so the failed load can be shown to keep it.
    QVERIFY(r.loadFromFile(good, &why));
    const ReportTemplate before = r.layoutTemplate();

    const QString bad = dir.filePath("坏的.rmf");
    // An empty content means no file is created at all, which gives the missing-file case.
    if (!content.isEmpty()) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // f closes at the end of this block, so the bytes are on disk before the load.
        f.write(content);
    }
    // A failed load must report both the cause and the path with native separators.
    QVERIFY(!r.loadFromFile(bad, &why));
    QVERIFY2(why.contains(message), qPrintable(why));
    QVERIFY2(why.contains(QDir::toNativeSeparators(bad)), qPrintable(why));
    // the report keeps what it held
    QVERIFY(r.layoutTemplate() == before);
    QCOMPARE(r.fileName(), good);
    QVERIFY(r.findObject("memo_dw"));
}

void TestReportEngine::missingObject()
{
    QTemporaryDir dir;
    Report r;
    QString why;
    // A report with no template has no memo_dw, and the failure names the object.
    QVERIFY(!r.setMemoText("memo_dw", "x", &why));
    QVERIFY2(why.contains("memo_dw"), qPrintable(why));
    ReportTemplates::installMissing(dir.path());
    // The name is given without ".rmf"; the message below shows the extension is added.
    QVERIFY(r.loadFromFile(dir.filePath("人员帐户信息"), &why));
    // setMemoText replaces the named object's text in the loaded template.
    QVERIFY(r.setMemoText("memo20", "12.00", &why));
    QCOMPARE(r.findObject("memo20")->text, QStringLiteral("12.00"));
    QVERIFY(!r.setMemoText("memo_dw", "x", &why));
    QVERIFY2(why.contains("“memo_dw”") && why.contains("人员帐户信息.rmf"), qPrintable(why));
}

void TestReportEngine::shippedLayouts_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : ReportTemplates::shippedNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestReportEngine::shippedLayouts()
{
    QFETCH(QString, name);
    Report r;
    QString why;
    QVERIFY2(r.layoutTemplate().fromXml(ReportTemplates::shippedText(name), &why), qPrintable(why));
    ReportSampleData::bind(r);
    const ReportDocument doc = r.prepare();
    QVERIFY2(doc.unknownNames.isEmpty(), qPrintable(doc.unknownNames.join(", ")));
    const QString golden = fixture(name.chopped(4) + ".txt");
    QFile f(golden);
    // With no golden file, the layout is written to the temp folder to be checked by hand, and the
    // test fails.
    if (!f.open(QIODevice::ReadOnly)) {
        QFile actual(QDir::temp().filePath(name.chopped(4) + ".txt"));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(doc.toText().toUtf8());
        QFAIL(qPrintable("no golden file " + golden + "; the layout is in " + actual.fileName()));
    }
    // The layout as text has to equal the golden file exactly.
    QCOMPARE(doc.toText(), QString::fromUtf8(f.readAll()));
}

void TestReportEngine::pdfTextReadBack()
{
    QTemporaryDir dir;
    Report r;
    QString why;
    QVERIFY(r.layoutTemplate().fromXml(ReportTemplates::shippedText("报销单据.rmf"), &why));
    ReportSampleData::bind(r);
    ReportDocument doc = r.prepare();
    // and a second document of three pages
    ReportTemplate t = smallPage();
    // The body runs from 20 to 80 mm, so each 60 mm band fills it alone and the three rows make
    // three pages.
    t.bands << band(ReportBandType::Master, 60, {text(0, 80, "[D.v]")}, "D");
    ReportData data;
    data.bind("D", ReportDataset({"v"}, {{"一"}, {"二"}, {"三"}}));
    const ReportDocument three = LayoutReport(t, data);

    const QString voucher = dir.filePath("voucher.pdf");
    const QString pages = dir.filePath("pages.pdf");
    QVERIFY2(ReportPainter::writePdf(doc, voucher, &why), qPrintable(why));
    QVERIFY2(ReportPainter::writePdf(three, pages, &why), qPrintable(why));
    // A folder that does not exist makes the write fail, and the message names the file.
    QVERIFY(!ReportPainter::writePdf(doc, dir.filePath("no/such/folder/x.pdf"), &why));
    QVERIFY(why.contains("x.pdf"));

    // If pdftotext cannot run, the output is empty and the checks below fail.
    auto pdfText = [](const QString& file) {
        QProcess p;
        p.start("pdftotext", {"-layout", file, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString v = pdfText(voucher);
    for (const char* s : {"医疗费用报销单", "报销单位：示范公司", "王建国", "第三分厂", "437.20",
                          "人民币肆佰叁拾柒元贰角整", "2026-03-02", "第1页 共1页"})
        QVERIFY2(v.contains(QString::fromUtf8(s)), s);
    const QString p = pdfText(pages);
    // pdftotext ends each page with a form feed, so three of them mean three pages.
    QCOMPARE(p.count(QChar('\f')), 3);
    QVERIFY(p.contains("第2页 共3页"));
    QVERIFY(p.contains("Head 3 of 3"));
    // The second row comes after page 1's footer, so it really is on a later page.
    QVERIFY(p.indexOf("二") > p.indexOf("第1页"));
    // the CJK font is embedded
    QProcess fonts;
    fonts.start("pdffonts", {voucher});
    fonts.waitForFinished(30000);
    const QString f = QString::fromUtf8(fonts.readAllStandardOutput());
    // pdffonts has to list the CJK font with "yes" in its embedded column.
    QVERIFY2(f.contains("WenQuanYi") && f.contains(" yes "), qPrintable(f));
}

void TestReportEngine::installKeepsEditedTemplates()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("reports");
    // An empty folder receives every shipped template, and the list returned names each one.
    QCOMPARE(ReportTemplates::installMissing(folder), ReportTemplates::shippedNames());
    for (const QString& name : ReportTemplates::shippedNames()) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ReportTemplates::shippedText(name));
    }
    const QString edited = QDir(folder).filePath("报销单据.rmf");
    {
        QFile f(edited);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The edited content is still a valid template, so installMissing has to leave it alone.
        f.write("<report version=\"1\"/>");
    }
    QVERIFY(QFile::remove(QDir(folder).filePath("门诊单据2.rmf")));
    // Only the removed file is copied again, and only its name is returned.
    QCOMPARE(ReportTemplates::installMissing(folder), QStringList{"门诊单据2.rmf"});
    QFile f(edited);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<report version=\"1\"/>"));
}

void TestReportEngine::installReplacesUnreadableTemplates()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("reports");
    QVERIFY(QDir().mkpath(folder));
    const QString empty = QDir(folder).filePath("报销单据.rmf");
    const QString cut = QDir(folder).filePath("门诊单据.rmf");
    const QByteArray half = ReportTemplates::shippedText("门诊单据.rmf").left(300);
    // An empty file and one cut at 300 bytes stand for templates that cannot be read.
    QVERIFY(AtomicFile::writeWhole(empty, {}, nullptr));
    QVERIFY(AtomicFile::writeWhole(cut, half, nullptr));
    QString error;
    const QStringList copied = ReportTemplates::installMissing(folder, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Both unreadable files and all the missing ones are replaced, so every shipped name is
    // copied.
    QCOMPARE(copied.size(), ReportTemplates::shippedNames().size());
    QCOMPARE(FileBytes(empty), ReportTemplates::shippedText("报销单据.rmf"));
    QCOMPARE(FileBytes(cut), ReportTemplates::shippedText("门诊单据.rmf"));
    // what could not be read is kept aside, not lost
    QCOMPARE(FileBytes(cut + ".bad"), half);
    // The empty file held nothing, so no ".bad" copy is made of it.
    QVERIFY(!QFile::exists(empty + ".bad"));
    Report r;
    // The replaced file loads as a normal template.
    QVERIFY2(r.loadFromFile(empty, &error), qPrintable(error));
}

// On a full disk every file the report engine writes fails and leaves the older file whole.
void TestReportEngine::fullDiskKeepsTemplatesAndPdfs()
{
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString reports = disk.filePath("reports");
    QVERIFY(QDir().mkpath(reports));
    const QString templ = disk.filePath("mine.rmf");
    const QString pdf = disk.filePath("old.pdf");
    Report r;
    QString why;
    QVERIFY(r.layoutTemplate().fromXml(ReportTemplates::shippedText("报销单据.rmf"), &why));
    QVERIFY2(r.saveToFile(templ, &why), qPrintable(why));
    QVERIFY(AtomicFile::writeWhole(pdf, "%PDF-1.4 last week's\n%%EOF\n", nullptr));
    const QByteArray oldTemplate = FileBytes(templ);
    const QByteArray oldPdf = FileBytes(pdf);
    // The old files are written and read before the disk is filled, so there is something to
    // protect.
    disk.fill();

    // Widening the page gives the save a real change to write.
    r.layoutTemplate().page.width += 1;
    QVERIFY(!r.saveToFile(templ, &why));
    QVERIFY2(why.contains("mine.rmf"), qPrintable(why));
    QCOMPARE(FileBytes(templ), oldTemplate);

    ReportSampleData::bind(r);
    QVERIFY(!ReportPainter::writePdf(r.prepare(), pdf, &why));
    QVERIFY2(why.contains("old.pdf"), qPrintable(why));
    QCOMPARE(FileBytes(pdf), oldPdf);

    // the list print's PDF too
    ListPrintJob list;
    list.columns = {GridColumn::text("xm", "姓名")};
    list.rows = {{"王建国"}, {"李四"}};
    QVERIFY(!ListPrint::printToPdf(list, pdf));
    QCOMPARE(FileBytes(pdf), oldPdf);

    // Installing into the empty folder copies nothing and reports the first template that failed.
    QVERIFY(ReportTemplates::installMissing(reports, &why).isEmpty());
    QVERIFY2(why.contains("报销单据.rmf"), qPrintable(why));
    // Hidden files are listed too, so no partial or temporary file may remain in the folder.
    QVERIFY(QDir(reports).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Outside the folder, only the two earlier files are left.
    QCOMPARE(disk.entries(), (QStringList{"mine.rmf", "old.pdf"}));
}

// Values beyond what Money holds never print as a wrapped amount, and an expression built in
// the designer beyond the limits is left empty rather than evaluated.
void TestReportEngine::hostileValuesAndExpressions()
{
    ReportTemplate t;
    ReportObject amount = text(0, 50, "<[D.v]>");
    amount.format = "0.00";
    const QString deep =
        "[" + QString("Capital(").repeated(30000) + "D.v" + QString(")").repeated(30000) + "]";
    t.bands << band(ReportBandType::Master, 10,
                    {amount, text(0, 80, "<[Capital(D.v)]>"), text(0, 80, "<" + deep + ">"),
                     text(0, 80, "<[Capital(D.w)]>")},
                    "D");
    ReportData data;
    // 1e300 is far beyond what Money holds; 12.5 is within range.
    data.bind("D", ReportDataset({"v", "w"}, {{1e300, 12.5}}));
    const QStringList texts = LayoutReport(t, data).texts();
    QCOMPARE(texts.size(), 4);
    // The amount prints in exponent form with no minus sign, so it has not wrapped into a negative
    // amount.
    QVERIFY2(!texts.at(0).contains("-") && texts.at(0).contains("e+300"), qPrintable(texts.at(0)));
    // Capital of the out-of-range value prints nothing.
    QCOMPARE(texts.at(1), QString("<>"));
    // The 30 000-level expression is left empty rather than evaluated.
    QCOMPARE(texts.at(2), QString("<>"));
    // 12.5 as a double gives the same words as 1250 cents.
    QCOMPARE(texts.at(3), QString("<") + ChineseCapitalAmount(Money::fromCents(1250)) + ">");
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
