/*
 * Tests SheetReader, SheetValues and SheetDates. SheetReader opens a spreadsheet by path and hands
 * out its rows through next until that returns false, leaving any failure in error(). SheetValues
 * turns a cell into stored text, a date or a scaled decimal, and SheetDates::fromSerial converts
 * spreadsheet serial numbers. Files come from fixtures under QUENLO_TEST_DATA or are built in the
 * member temporary directory: raw bytes through write, workbooks through XlsxMembers and WriteZip,
 * and OpenDocument packages as literal zip members. readAll collects the rows and then copies the
 * reader's error, so a test sees both the rows read before a failure and its message.
 */
#include "sheets/SheetDates.h"
#include "sheets/SheetReader.h"
#include "sheets/SheetValues.h"
#include "support/ZipWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Needed so SheetCell can serve as a column type in values_data.
Q_DECLARE_METATYPE(SheetCell)

// The spreadsheet readers on files made by LibreOffice Calc and on hand-made ones for what a
// spreadsheet program does not write, and the rules that turn cells into stored values.
class TestSheetReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void officeFiles_data();
    void officeFiles();
    void handMadeXlsx_data();
    void handMadeXlsx();
    void packageParts_data();
    void packageParts();
    void activeSheet_data();
    void activeSheet();
    void booleansAndErrors_data();
    void booleansAndErrors();
    void odsCellTexts_data();
    void odsCellTexts();
    void csvFields();
    void csvSeparators_data();
    void csvSeparators();
    void hostileFiles_data();
    void hostileFiles();
    void malformed_data();
    void malformed();
    void values_data();
    void values();
    void missingHeaders();
    void serials_data();
    void serials();

private:
    // Writes the bytes to a file in the temporary directory and returns its path, or an empty path
    // if they could not be written whole.
    QString write(const QString& name, const QByteArray& bytes);
    // Zips the workbook parts into a file in the temporary directory and returns its path, or an
    // empty path on failure.
    QString xlsx(const QString& name, const XlsxParts& parts);
    // The directory lives as long as the test object, so files made by the data functions still
    // exist when the test functions read them.
    QTemporaryDir m_dir;
};

namespace {
QString fixture(const char* name)
{
    // If QUENLO_TEST_DATA is unset, qEnvironmentVariable returns an empty string and the path
    // begins with "/sheets/".
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// Every row of the file, or a failure with the reader's message.
QList<SheetRow> readAll(const QString& path, QString* error)
{
    // If open fails, error holds the reason open set and no rows come back. Otherwise rows are
    // collected until next returns false, and error() is copied; the tests expect it to be empty
    // after a complete read.
    QList<SheetRow> rows;
    auto r = SheetReader::open(path, error);
    if (!r)
        return rows;
    SheetRow row;
    // next overwrites row on each call, so each pass appends a copy.
    while (r->next(row))
        rows << row;
    *error = r->error();
    return rows;
}

// A row's cells as the import reads them, by header.
QStringList valuesOf(const SheetRow& row, const QHash<QString, int>& at, const QStringList& texts,
                     const QStringList& dates)
{
    // Text headers come first, then date headers, each in list order. A refused cell contributes
    // its reason in place of a value, so one comparison covers both outcomes.
    QStringList out;
    for (const QString& h : texts) {
        const auto v = SheetValues::text(row.cell(at.value(h)), h);
        out << (v.ok() ? v.text : v.reason);
    }
    for (const QString& h : dates) {
        const auto v = SheetValues::date(row.cell(at.value(h)), h);
        out << (v.ok() ? v.text : v.reason);
    }
    return out;
}

// Builds a text cell from a UTF-8 literal for the values tests.
SheetCell text(const char* t)
{
    return SheetCell::textCell(QString::fromUtf8(t));
}
// Builds a number cell from the literal digits, as a reader would store them.
SheetCell number(const char* t)
{
    return SheetCell::numberCell(QString::fromUtf8(t));
}
} // namespace

QString TestSheetReader::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QString TestSheetReader::xlsx(const QString& name, const XlsxParts& parts)
{
    const QString path = m_dir.filePath(name);
    return WriteZip(path, XlsxMembers(parts)) ? path : QString();
}

void TestSheetReader::officeFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("typedCells"); // number and date cells, not only text
    // typedCells is false for the text formats, whose cells all arrive as text.
    QTest::newRow("xlsx") << fixture("persons.xlsx") << true;
    QTest::newRow("xls") << fixture("persons.xls") << true;
    QTest::newRow("ods") << fixture("persons.ods") << true;
    QTest::newRow("csv utf-8") << fixture("persons.csv") << false;
    QTest::newRow("csv gbk") << fixture("persons-gbk.csv") << false;
    // The 1904 date system shifts every date serial, so this file checks that the reader applies
    // the workbook's date system.
    QTest::newRow("xlsx in the 1904 date system, with Excel 2013's extension element")
        << fixture("persons-1904.xlsx") << true;
    QTest::newRow("xls: formulas, a chart, the register shown on the second sheet")
        << fixture("persons-formulas.xls") << true;
    QTest::newRow("fods") << fixture("persons.fods") << true;
    QTest::newRow("csv separated by semicolons") << fixture("persons-semicolon.csv") << false;
    QTest::newRow("UTF-16 text separated by tabs") << fixture("persons-utf16.txt") << false;
}

// One register saved by LibreOffice in every format reads the same, row by row: the ID
// number stored as a number cell as its digits, date cells and date texts as dates, blank
// cells as nothing, a header with blanks around it found.
void TestSheetReader::officeFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, typedCells);
    QString error;
    const QList<SheetRow> rows = readAll(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The header row plus five persons.
    QCOMPARE(rows.size(), 6);
    const QStringList texts{"身份证号", "姓名", "性别", "人员类别", "是否止付", "止付原因"};
    const QStringList dates{"出生时间", "工作时间", "退休时间"};
    // Returns a header-to-column map, or nothing with error set when a header is missing.
    const auto at = SheetValues::findHeaders(rows.first(), texts + dates, &error);
    QVERIFY2(at, qPrintable(error));
    // Text columns first, then dates. The 15-digit ID stays as it is, the lower-case final x is
    // kept, and a missing retirement date is empty.
    const QList<QStringList> expected{
        {"33010619800101123X", "张三", "男", "在职", "否", "", "1980-01-01", "2000-07-01", ""},
        {"330106550101123", "李四", "女", "退休", "否", "", "1955-01-01", "1975-03-15",
         "2010-01-01"},
        {"11010519491231002X", "王五", "男", "退休", "是", "调离", "1949-12-31", "1968-09-01",
         "2009-12-31"},
        {"23010219900228001X", "赵六", "男", "在职", "否", "", "1990-02-28", "2012-08-01", ""},
        {"44030119850615432x", "欧阳娜娜", "女", "在职", "否", "", "1985-06-15", "2008-07-01",
         "2045-06-15"}};
    for (int i = 0; i < expected.size(); ++i) {
        // Row numbers start at 1 with the header, so the person at expected index i is on row i +
        // 2.
        QCOMPARE(rows.at(i + 1).number, i + 2);
        QCOMPARE(valuesOf(rows.at(i + 1), *at, texts, dates), expected.at(i));
    }
    // Row 2 is 李四, whose ID is a number cell and birth date a date cell in the typed formats; the
    // retirement date was typed as text, so it is text in every format.
    const SheetRow& lisi = rows.at(2);
    QCOMPARE(lisi.cell(at->value("身份证号")).kind,
             typedCells ? SheetCell::Kind::Number : SheetCell::Kind::Text);
    QCOMPARE(lisi.cell(at->value("出生时间")).kind,
             typedCells ? SheetCell::Kind::Date : SheetCell::Kind::Text);
    QCOMPARE(lisi.cell(at->value("退休时间")).kind, SheetCell::Kind::Text); // "2010/1/1"
}

void TestSheetReader::handMadeXlsx_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QStringList>("expected"); // "row:column=value" of every cell read
    // Shared string 0 joins two rich runs and skips the phonetic rPh run. SheetValues::text trims
    // the blanks that xml:space keeps and those around the inline text.
    QTest::newRow("shared rich text, phonetic runs left out, inline strings")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
               "<c r=\"B1\" t=\"inlineStr\"><is><t> 身份 </t></is></c>"
               "<c r=\"C1\" "
               "t=\"inlineStr\"><is><r><t>证</t></r><r><rPr><b/></rPr><t>号</t></r></is></c></row>")
        << QByteArray("<si><r><t>张</t></r><r><rPr><i/></rPr><t xml:space=\"preserve\">三 </t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>zhang</t></rPh></si>")
        << false << QStringList{"1:0=张三", "1:1=身份", "1:2=证号"};
    // A cell without r takes the next column and a row without r the row after the previous one,
    // here 3. The empty row 9 has no cells to list, and B10 is column 1.
    QTest::newRow("omitted cells and rows, references left out")
        << QByteArray("<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>c</t></is></c></row>"
                      "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>5</v></c></row>"
                      "<row r=\"9\"/>"
                      "<row r=\"10\"><c r=\"B10\"><v>7</v></c></row>")
        << QByteArray() << false << QStringList{"2:2=c", "3:0=a", "3:1=5", "10:1=7"};
    // s indexes cellXfs: 1 is built-in date format 14, 2 the custom date-and-time 164, 3 built-in
    // 10, 4 the custom date 165, and 0 general. Serial 45352 is 2024-03-01, and 45352.5 is noon of
    // that day.
    QTest::newRow("date styles: built-in, custom codes; a percentage stays a number")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45352</v></c>"
               "<c r=\"B1\" s=\"2\"><v>45352.5</v></c><c r=\"C1\" s=\"3\"><v>0.15</v></c>"
               "<c r=\"D1\" s=\"4\"><v>45352</v></c><c r=\"E1\" s=\"0\"><v>45352</v></c></row>")
        << QByteArray() << false
        << QStringList{"1:0=2024-03-01", "1:1=2024-03-01 12:00:00", "1:2=0.15", "1:3=2024-03-01",
                       "1:4=45352"};
    // The two systems differ by 1462 days: 45352 - 1462 = 43890 is 2024-03-01 under 1904, and
    // serial 0 is 1904-01-01.
    QTest::newRow("1904 date system")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" "
                      "s=\"1\"><v>43890</v></c></row>")
        << QByteArray() << true << QStringList{"1:0=1904-01-01", "1:1=2024-03-01"};
    // A str formula gives its cached value, a formula without v gives nothing, t="b" with 1 gives
    // TRUE, and t="d" carries an ISO date text.
    QTest::newRow("formulas with cached values, booleans, ISO dates")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v>abc</v></c>"
               "<c r=\"B1\"><f>1+1</f><v>2</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
               "<c r=\"D1\" t=\"d\"><v>2024-03-01T00:00:00</v></c><c r=\"E1\"><f>X</f></c></row>")
        << QByteArray() << false << QStringList{"1:0=abc", "1:1=2", "1:2=TRUE", "1:3=2024-03-01"};
    // A t="s" cell without v or with an empty v, and a number cell with an empty v, all read as
    // empty; only D1 is listed.
    QTest::newRow("shared-string cells and values without a value are empty")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"/><c r=\"B1\" t=\"s\"><v/></c>"
                      "<c r=\"C1\"><v/></c><c r=\"D1\" t=\"s\"><v>0</v></c></row>")
        << QByteArray("<si><t>x</t></si>") << false << QStringList{"1:3=x"};
    // Letters count in base 26 from A as 0: c is 2 and ab is 26 + 1 = 27.
    QTest::newRow("lower-case cell references")
        << QByteArray("<row r=\"1\"><c r=\"c1\"><v>3</v></c><c r=\"ab1\"><v>4</v></c></row>")
        << QByteArray() << false << QStringList{"1:2=3", "1:27=4"};
    // _x000D__x000A_ gives CR LF, and the surrogate pair D83D DE00 joins into U+1F600. _x005F_
    // stands for an underscore, so the _x0041_ after it stays literal text.
    QTest::newRow("_xHHHH_ escapes in shared, inline and formula texts")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                      "<c r=\"B1\" t=\"inlineStr\"><is><t>a_x0009_b</t></is></c>"
                      "<c r=\"C1\" t=\"str\"><f>X</f><v>c_x005F_x0041_</v></c></row>")
        << QByteArray("<si><t>张_x000D__x000A_三_xD83D__xDE00_</t></si>") << false
        << QStringList{"1:0=张\r\n三\U0001F600", "1:1=a\tb", "1:2=c_x0041_"};
    // An error value becomes a refusal reason naming the header 号.
    QTest::newRow("booleans and error values")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>0</v></c>"
                      "<c r=\"B1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>")
        << QByteArray() << false
        << QStringList{"1:0=FALSE", "1:1=号 \"#DIV/0!\" 是工作表中的错误值（公式无法计算）"};
    // An 18-digit integer keeps its digits. An exponent form carrying more than 15 significant
    // digits is refused, while a 15-digit one is expanded. 12.0 reads as 12, and the binary noise
    // of 0.30000000000000004 reads as 0.3.
    QTest::newRow("ID numbers in number cells: digits kept, lost digits refused")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\"><v>330106198001011234</v></c>"
               "<c r=\"B1\"><v>3.3010619800101101E+17</v></c><c r=\"C1\"><v>330106550101123</v></c>"
               "<c r=\"D1\"><v>3.30106550101123E+14</v></c><c r=\"E1\"><v>12.0</v></c>"
               "<c r=\"F1\"><v>0.30000000000000004</v></c></row>")
        << QByteArray() << false
        << QStringList{"1:0=330106198001011234",
                       "1:1=号 \"3.3010619800101101E+17\" 是超过 15 "
                       "位的数字，文件已不能精确保存；请以文本格式存放",
                       "1:2=330106550101123",
                       "1:3=330106550101123",
                       "1:4=12",
                       "1:5=0.3"};
}

// Cells as the import reads them (SheetValues::text), from hand-made workbooks.
void TestSheetReader::handMadeXlsx()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, strings);
    QFETCH(bool, date1904);
    QFETCH(QStringList, expected);
    XlsxParts p;
    p.sheetData = sheetData;
    p.sharedStrings = strings;
    p.date1904 = date1904;
    // Custom formats 164 and 165, referred to below by cellXfs.
    p.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm;@\"/>"
                "<numFmt numFmtId=\"165\" "
                "formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>";
    // The position of each xf is the s index the rows use, so the order of these five entries
    // matters.
    p.cellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                "<xf numFmtId=\"10\"/><xf numFmtId=\"165\"/>";
    QString error;
    const QList<SheetRow> rows = readAll(xlsx(QStringLiteral("hand.xlsx"), p), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList got;
    // Lists each non-empty cell as "row:column=value", with 0-based columns.
    for (const auto& row : rows)
        for (int c = 0; c < row.cells.size(); ++c)
            if (row.cells.at(c).kind != SheetCell::Kind::Empty) {
                // 号 is the header that refusal reasons name.
                const auto v = SheetValues::text(row.cells.at(c), QStringLiteral("号"));
                got << QStringLiteral("%1:%2=%3")
                           .arg(row.number)
                           .arg(c)
                           .arg(v.ok() ? v.text : v.reason);
            }
    QCOMPARE(got, expected);
}

namespace {
// The members of a one-sheet workbook with `edit` applied to the part named `part`.
QList<QPair<QString, QByteArray>> editedXlsx(const QString& part,
                                             const std::function<void(QByteArray&)>& edit)
{
    // The base workbook has one sheet whose A1 holds 张三; tests edit one member to bend the
    // package's relations.
    XlsxParts p;
    p.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>张三</t></is></c></row>";
    auto members = XlsxMembers(p);
    for (auto& m : members)
        if (m.first == part)
            edit(m.second);
    return members;
}

// The prefix shared by relationship type URIs; a part type such as "theme" or "chartsheet" is
// appended.
const QByteArray RelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
} // namespace

void TestSheetReader::packageParts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected"); // the first cell, or the refusal
    // Zips the members into the temporary directory and returns the path, or an empty path on
    // failure.
    const auto book = [this](const char* name, const QList<QPair<QString, QByteArray>>& members) {
        const QString path = m_dir.filePath(QString::fromUtf8(name));
        return WriteZip(path, members) ? path : QString();
    };
    // Moves each member out of xl/ to the zip's root and repoints the package relation at the
    // moved workbook.
    auto atRoot = editedXlsx({}, {});
    for (auto& m : atRoot) {
        if (m.first == QLatin1String("_rels/.rels"))
            m.second.replace("xl/workbook.xml", "workbook.xml");
        m.first.remove(QRegularExpression(QStringLiteral("^xl/")));
    }
    QTest::newRow("the workbook part at the zip's root") << book("root.xlsx", atRoot) << "张三";
    // The added theme relation climbs out of the package through "..". The reader must ignore it
    // and still read the sheet.
    QTest::newRow("a relation that climbs out of the package is not followed")
        << book("climb.xlsx",
                editedXlsx(QStringLiteral("xl/_rels/workbook.xml.rels"),
                           [](QByteArray& x) {
                               x.replace(
                                   "</Relationships>",
                                   "<Relationship Id=\"rId3\" Type=\"" + RelType +
                                       "theme\" Target=\"theme/theme1.xml/../../../../1.txt\"/>"
                                       "</Relationships>");
                           }))
        << "张三";
    // The only worksheet's target climbs out of the package, so reading must fail with this
    // message.
    QTest::newRow("a sheet outside the package is refused")
        << book("outside.xlsx", editedXlsx(QStringLiteral("xl/_rels/workbook.xml.rels"),
                                           [](QByteArray& x) {
                                               x.replace("worksheets/data.xml",
                                                         "../../../worksheets/data.xml");
                                           }))
        << "工作簿已损坏：工作表指向文件之外的部件";
    // A chart sheet is put first and shown with activeTab 0. The reader must pass over it to the
    // first worksheet.
    auto chart = editedXlsx(QStringLiteral("xl/workbook.xml"), [](QByteArray& x) {
        x.replace("<sheets>", "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
                              "<sheet name=\"图\" sheetId=\"2\" r:id=\"rId20\"/>");
    });
    for (auto& m : chart)
        if (m.first == QLatin1String("xl/_rels/workbook.xml.rels"))
            m.second.replace("</Relationships>", "<Relationship Id=\"rId20\" Type=\"" + RelType +
                                                     "chartsheet\" Target=\"chartsheets/c.xml\"/>"
                                                     "</Relationships>");
    QTest::newRow("a chart sheet shown: the first worksheet is read")
        << book("chart.xlsx", chart) << "张三";
}

// How the parts of a package find each other: never outside it, wherever the workbook lies.
void TestSheetReader::packageParts()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QString error;
    const QList<SheetRow> rows = readAll(file, &error);
    // Either the first cell's text or the error is compared, so one expected string covers both
    // outcomes; rows.value(0) gives an empty row when there are none.
    QCOMPARE(error.isEmpty() ? rows.value(0).cell(0).text : error, expected);
}

void TestSheetReader::activeSheet_data()
{
    QTest::addColumn<QString>("file");
    XlsxParts p;
    // The first sheet holds only 说明, so reading it would fail the checks below.
    p.sheetData = "<row><c t=\"inlineStr\"><is><t>说明</t></is></c></row>";
    auto members = XlsxMembers(p);
    for (auto& m : members) {
        // activeTab 1 shows the second sheet, 人员, which is added through relation rId10.
        if (m.first == QLatin1String("xl/workbook.xml"))
            m.second
                .replace("<sheets>",
                         "<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>")
                .replace("</sheets>",
                         "<sheet name=\"人员\" sheetId=\"2\" r:id=\"rId10\"/></sheets>");
        if (m.first == QLatin1String("xl/_rels/workbook.xml.rels"))
            m.second.replace("</Relationships>",
                             "<Relationship Id=\"rId10\" Type=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships/worksheet\" "
                             "Target=\"worksheets/people.xml\"/></Relationships>");
    }
    members << qMakePair(QStringLiteral("xl/worksheets/people.xml"),
                         QByteArray("<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                    "spreadsheetml/2006/main\"><sheetData><row><c t=\"inlineStr\">"
                                    "<is><t>张三</t></is></c></row></sheetData></worksheet>"));
    const QString book = m_dir.filePath(QStringLiteral("tabs.xlsx"));
    QVERIFY(WriteZip(book, members));
    QTest::newRow("xlsx") << book;

    // A one-cell table: %1 is its name and %2 its text.
    const QByteArray table = "<table:table table:name=\"%1\"><table:table-row><table:table-cell "
                             "office:value-type=\"string\"><text:p>%2</text:p></table:table-cell>"
                             "</table:table-row></table:table>";
    const QString ods = m_dir.filePath(QStringLiteral("tabs.ods"));
    // settings.xml names 人员 as ActiveTable, although 说明 comes first in content.xml.
    QVERIFY(WriteZip(
        ods, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
              {QStringLiteral("settings.xml"),
               "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
               "office:1.0\" xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\">"
               "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">人员"
               "</config:config-item></office:document-settings>"},
              {QStringLiteral("content.xml"),
               "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
               "office:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
               "<office:spreadsheet>" +
                   QString::fromUtf8(table).arg("说明", "说明").toUtf8() +
                   QString::fromUtf8(table).arg("人员", "张三").toUtf8() +
                   "</office:spreadsheet></office:body></office:document-content>"}}));
    QTest::newRow("ods") << ods;
}

// The sheet shown when the workbook was saved is the one read, not simply the first.
void TestSheetReader::activeSheet()
{
    QFETCH(QString, file);
    QString error;
    const QList<SheetRow> rows = readAll(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Only the active sheet's single row is read.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().cell(0).text, QStringLiteral("张三"));
}

void TestSheetReader::booleansAndErrors_data()
{
    QTest::addColumn<QString>("file");
    for (const char* f : {"values.xlsx", "values.xls", "values.ods"})
        QTest::newRow(f) << fixture(f);
}

// Formula results saved by LibreOffice: booleans read as TRUE and FALSE, error values as
// errors (never as 1 or 0), numbers as numbers.
void TestSheetReader::booleansAndErrors()
{
    QFETCH(QString, file);
    QString error;
    const QList<SheetRow> rows = readAll(file, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 2);
    QStringList got;
    // Each cell as "kind:text", with the kind as its integer value.
    for (const SheetCell& c : rows.at(1).cells)
        got << QStringLiteral("%1:%2").arg(int(c.kind)).arg(c.text);
    using K = SheetCell::Kind;
    // Text, two booleans, two errors and a number, in column order.
    QCOMPARE(got, QStringList({QStringLiteral("%1:甲").arg(int(K::Text)),
                               QStringLiteral("%1:TRUE").arg(int(K::Boolean)),
                               QStringLiteral("%1:FALSE").arg(int(K::Boolean)),
                               QStringLiteral("%1:#DIV/0!").arg(int(K::Error)),
                               QStringLiteral("%1:#N/A").arg(int(K::Error)),
                               QStringLiteral("%1:5").arg(int(K::Number))}));
}

void TestSheetReader::odsCellTexts_data()
{
    QTest::addColumn<QByteArray>("cell"); // the content of <table:table-cell>
    QTest::addColumn<QString>("expected");
    // The annotation's own paragraph must not join the cell's text.
    QTest::newRow("a comment on the cell is not its text")
        << QByteArray("<office:annotation><dc:creator>李</dc:creator><text:p>核对</text:p>"
                      "</office:annotation><text:p>张三</text:p>")
        << "张三";
    QTest::newRow("blanks that indent a pretty-printed file are not text")
        << QByteArray("\n      <text:p>张三</text:p>\n    ") << "张三";
    // text:s with c="2" gives two spaces and text:tab a tab, paragraphs join with a newline, and
    // spans add their text.
    QTest::newRow("paragraphs, spaces, tabs and spans")
        << QByteArray("<text:p>a<text:s text:c=\"2\"/>b<text:tab/>c</text:p>"
                      "<text:p><text:span>d</text:span>e</text:p>")
        << "a  b\tc\nde";
}

// The text of a cell of an OpenDocument sheet, as the office shows it.
void TestSheetReader::odsCellTexts()
{
    QFETCH(QByteArray, cell);
    QFETCH(QString, expected);
    const QString ods = m_dir.filePath(QStringLiteral("cell.ods"));
    QVERIFY(WriteZip(
        ods, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
              {QStringLiteral("content.xml"),
               "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
               "office:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body><office:spreadsheet>"
               "<table:table table:name=\"a\"><table:table-row><table:table-cell "
               "office:value-type=\"string\">" +
                   cell +
                   "</table:table-cell></table:table-row></table:table></office:spreadsheet>"
                   "</office:body></office:document-content>"}}));
    QString error;
    const QList<SheetRow> rows = readAll(ods, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // rows.value(0) yields an empty row if the file gave none, so the comparison fails rather than
    // crashes.
    QCOMPARE(rows.value(0).cell(0).text, expected);
}

// Quoted fields hold separators, doubled quotes and line breaks; a record over several lines
// is one row; blank lines are passed over but counted.
void TestSheetReader::csvFields()
{
    // Holds a UTF-8 byte order mark, CRLF line ends, a quoted comma, doubled quotes, a quoted line
    // break, a blank line, an empty quoted field, and no final line end.
    const QString path = write(QStringLiteral("fields.csv"),
                               "\xEF\xBB\xBF名称,规格\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n"
                               "\"two\nlines\",x\r\n\r\n\"\",last");
    QString error;
    const QList<SheetRow> rows = readAll(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Header, "a,b", the two-line record, and "last"; the blank line yields no row.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).cell(0).text, QStringLiteral("名称")); // the byte order mark is gone
    QCOMPARE(rows.at(1).cell(0).text, QStringLiteral("a,b"));
    QCOMPARE(rows.at(1).cell(1).text, QStringLiteral("say \"hi\""));
    QCOMPARE(rows.at(2).cell(0).text, QStringLiteral("two\nlines"));
    QCOMPARE(rows.at(3).number, 5);
    // An empty quoted field gives an empty cell, not an empty text.
    QCOMPARE(rows.at(3).cell(0).kind, SheetCell::Kind::Empty);
    QCOMPARE(rows.at(3).cell(1).text, QStringLiteral("last"));
}

void TestSheetReader::csvSeparators_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected"); // "row:cell|cell" of every row
    // The first record decides. "1,50" keeps its comma because semicolons separate.
    QTest::newRow("semicolons, commas inside the fields")
        << QByteArray("名称;单价\n阿司匹林;1,50\n")
        << QStringList{"1:名称|单价", "2:阿司匹林|1,50"};
    QTest::newRow("bars") << QByteArray("a|b|c\n1|2|3") << QStringList{"1:a|b|c", "2:1|2|3"};
    QTest::newRow("tabs, a comma in a field")
        << QByteArray("a\tb\n1,5\t2\n") << QStringList{"1:a|b", "2:1,5|2"};
    // The sep= line names the separator and is not counted, so the first data row is row 1.
    QTest::newRow("a sep= line names it and is no row")
        << QByteArray("sep=;\r\na,b;c\r\n") << QStringList{"1:a,b|c"};
    // The first record spans two lines, and its comma lies inside quotes; the semicolon outside
    // them is the separator.
    QTest::newRow("the first record, not its first line, decides")
        << QByteArray("\"x,\ny,z\";w\n1;2\n") << QStringList{"1:x,\ny,z|w", "2:1|2"};
}

// The separator a spreadsheet program wrote, found from the first record.
void TestSheetReader::csvSeparators()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QString error;
    const QList<SheetRow> rows = readAll(write(QStringLiteral("sep.csv"), text), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList got;
    for (const SheetRow& r : rows) {
        QStringList cells;
        for (const SheetCell& c : r.cells)
            cells << c.text;
        // Each row as "number:cells", with the cells joined by bars.
        got << QStringLiteral("%1:%2").arg(r.number).arg(cells.join(QLatin1Char('|')));
    }
    QCOMPARE(got, expected);
}

void TestSheetReader::hostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // how the reading ends; empty: it reads
    QTest::addColumn<int>("rows");        // the rows handed out before
    QTest::addColumn<int>("longestCell"); // characters

    const QByteArray bigText(2 * 1024 * 1024, 'x');
    XlsxParts big;
    big.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + bigText +
                    "</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
    // The cell is cut to one character over MaxCellText, so SheetValues can still refuse it by
    // length; row 2 is read after it.
    QTest::newRow("xlsx: a cell of 2 MB is cut, its row kept")
        << xlsx(QStringLiteral("bigcell.xlsx"), big) << "" << 2 << SheetLimits::MaxCellText + 1;
    XlsxParts deep;
    deep.sheetData =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + QByteArray("<a>").repeated(100000);
    // Row 1 is read before the nesting limit stops the reader; its longest cell is "1".
    QTest::newRow("xlsx: elements nested 100 000 deep")
        << xlsx(QStringLiteral("deep.xlsx"), deep) << "工作簿已损坏：工作表：元素嵌套超过 256 层"
        << 1 << 1;
    XlsxParts blank;
    blank.sheetData = QByteArray(100 * 1024 * 1024, ' ');
    // Refused on the inflated size of the sheet before any row.
    QTest::newRow("xlsx: 100 MB of blanks inflated from 100 kB")
        << xlsx(QStringLiteral("blanks.xlsx"), blank) << "文件被拒绝：工作表 解压后超过" << 0 << 0;
    XlsxParts empties;
    empties.sheetData = QByteArray("<a/>").repeated(4 * 1024 * 1024);
    // The element count outruns what the compressed size could hold, so reading stops before any
    // row.
    QTest::newRow("xlsx: 4 million empty elements packed into a few kB")
        << xlsx(QStringLiteral("empties.xlsx"), empties)
        << "工作簿已损坏：工作表：元素多于其压缩大小所能容纳的" << 0 << 0;
    XlsxParts tall;
    tall.sheetData = "<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row>"
                     "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>";
    // Row 1048576 is the last one allowed; the next is refused after one row has been read.
    QTest::newRow("xlsx: a row past the last one")
        << xlsx(QStringLiteral("tall.xlsx"), tall) << "工作表超过 1048576 行" << 1 << 1;
    // The header row, then a row whose repeat count alone reaches 1048576 and so takes the sheet
    // past the last row; the longest cell is 张三, two characters.
    const QString ods = m_dir.filePath(QStringLiteral("repeated.ods"));
    WriteZip(ods, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                   {QStringLiteral("content.xml"),
                    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:"
                    "xmlns:office:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:"
                    "table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                    "<office:body><office:spreadsheet><table:table table:name=\"a\">"
                    "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>姓名"
                    "</text:p></table:table-cell></table:table-row><table:table-row "
                    "table:number-rows-repeated=\"1048576\"><table:table-cell "
                    "office:value-type=\"string\"><text:p>张三</text:p></table:table-cell>"
                    "</table:table-row></table:table></office:spreadsheet></office:body>"
                    "</office:document-content>"}});
    QTest::newRow("ods: a row repeated past the last one")
        << ods << "工作表超过 1048576 行" << 1 << 2;
    // The 1 MB quoted field is cut like the xlsx cell, and its row and the header are both read.
    QTest::newRow("csv: a field of 1 MB is cut, its row kept")
        << write(QStringLiteral("bigfield.csv"), "a,b\n\"" + QByteArray(1 << 20, 'y') + "\",2\n")
        << "" << 2 << SheetLimits::MaxCellText + 1;
}

// A small hostile file costs no more than its caps: cells are cut to what the import refuses
// by length, rows and nesting end in a refusal.
void TestSheetReader::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(int, rows);
    QFETCH(int, longestCell);
    QString error;
    auto reader = SheetReader::open(file, &error);
    QVERIFY2(reader, qPrintable(error));
    SheetRow row;
    int read = 0;
    qsizetype longest = 0;
    // Stops once the reader has given one row more than expected, so a reader that ignores its
    // limits ends quickly and fails the row count.
    while (reader->next(row)) {
        ++read;
        for (const SheetCell& c : row.cells)
            longest = qMax(longest, c.text.size());
        if (read > rows)
            break;
    }
    // An empty message requires a clean end; otherwise the error must begin with it.
    QVERIFY2(message.isEmpty() ? reader->error().isEmpty() : reader->error().startsWith(message),
             qPrintable(reader->error()));
    QCOMPARE(read, rows);
    QCOMPARE(int(longest), longestCell);
}

void TestSheetReader::malformed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // Half of a valid workbook, for the truncated-zip row.
    QFile whole(fixture("persons.xlsx"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTest::newRow("truncated zip")
        << write(QStringLiteral("cut.xlsx"), bytes.left(bytes.size() / 2))
        << "文件已损坏：不是完整的 zip 压缩包";
    XlsxParts cut;
    cut.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>"
                    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>张";
    // Drops the closing tags so the XML ends inside the text of row 2.
    auto members = XlsxMembers(cut);
    for (auto& m : members)
        if (m.first.endsWith(QLatin1String("data.xml")))
            m.second.chop(QByteArray("</sheetData></worksheet>").size());
    const QString cutXml = m_dir.filePath(QStringLiteral("cutxml.xlsx"));
    QVERIFY(WriteZip(cutXml, members));
    // The message names the last row read whole.
    QTest::newRow("xml cut short") << cutXml << "工作表第2行之后已损坏";
    QTest::newRow("zero bytes") << write(QStringLiteral("empty.xlsx"), {}) << "文件是空的";
    QFile xls(fixture("persons.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    // The first 1500 bytes of a valid .xls.
    QTest::newRow("xls cut short") << write(QStringLiteral("cut.xls"), xls.readAll().left(1500))
                                   << "文件已损坏或不是 .xls 工作簿";
    // a damaged .xls found by fuzzing (a former reader read past a buffer on it)
    QTest::newRow("xls damaged") << fixture("damaged-freexl.xls") << "文件已损坏或不是 .xls 工作簿";
    QTest::newRow("xls with a password") << fixture("persons-password.xls") << "工作簿设有密码保护";
    // an encrypted .xlsx is a compound file holding an EncryptedPackage stream
    QFile plain(fixture("persons.xls"));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QByteArray encrypted = plain.readAll();
    // The stream name Workbook as a NUL-terminated UTF-16LE string: 9 characters of 2 bytes, or 18
    // bytes.
    const QByteArray workbook = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
    const qsizetype entry = encrypted.indexOf(workbook);
    QVERIFY(entry > 0);
    const QByteArray package("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0\0\0", 34);
    // Renames the directory entry by overwriting 34 bytes from its start, so the rest of
    // Workbook's 64-byte name field is replaced as well.
    encrypted.replace(entry, package.size(), package);
    // In a compound-file directory entry, the name length in bytes, NUL included, follows the
    // 64-byte name field. Here it becomes 34, which fits in its low byte.
    encrypted[entry + 64] = char(package.size());
    QTest::newRow("xlsx with a password")
        << write(QStringLiteral("locked.xlsx"), encrypted) << "工作簿设有密码保护";
    // The Windows-1252 bytes FC and F6 do not form valid UTF-8, so the reader tries GBK and
    // rejects what that gives.
    QTest::newRow("csv in Windows-1252")
        << write(QStringLiteral("latin.csv"), "Name;Stadt\nM\xFCller;K\xF6ln\n")
        << "文本既不是 UTF-8 也不是 UTF-16，按 GBK 读出的也不是中文";
    // "a,b\n" takes 4 bytes, so the first 0x80 is the 5th byte, which the message names.
    QTest::newRow("csv bytes no encoding reads")
        << write(QStringLiteral("bytes.csv"), "a,b\n\x80\x80,c\n")
        << "文本既不是 UTF-8、UTF-16，也不是 GBK：第 5 个字节在这些编码中都无法识别";
    // The bytes FF FE mark UTF-16LE, and the 3 bytes after them hold one and a half characters.
    QTest::newRow("UTF-16 cut in half a character")
        << write(QStringLiteral("half.txt"), QByteArray("\xFF\xFE"
                                                        "a\0b",
                                                        5))
        << "文件标明是 UTF-16 文本，结尾却只有半个字符";
    // The quote opened on row 2 never closes, so the field runs to the end of the file.
    QTest::newRow("lone quote") << write(QStringLiteral("quote.csv"),
                                         "姓名,性别\n\"张三,男\n李四,女\n")
                                << "第2行：带引号的字段没有结束引号";
    // The first bytes of an ELF binary, given an .xlsx name.
    QTest::newRow("other binary") << write(QStringLiteral("x.xlsx"), QByteArray("\x7f"
                                                                                "ELF\0\0\1",
                                                                                7))
                                  << "文件不是本程序能读取的表格";
    // A valid zip whose only member is a.txt.
    QTest::newRow("zip of something else") << [this] {
        const QString p = m_dir.filePath(QStringLiteral("other.zip"));
        WriteZip(p, {{QStringLiteral("a.txt"), "a"}});
        return p;
    }() << "文件是 zip 压缩包，但不是 .xlsx 或 .ods 工作簿";
    // The path of the temporary directory itself, which the message quotes.
    QTest::newRow("a folder") << m_dir.path() << "这是一个文件夹，不是文件：" + m_dir.path();
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("none.xlsx")) << "文件无法打开";
}

// A damaged file gives a clear message, never a crash or a silent short read.
void TestSheetReader::malformed()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QString error;
    // Only the message matters; startsWith allows the details that follow it.
    readAll(file, &error);
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

void TestSheetReader::values_data()
{
    QTest::addColumn<SheetCell>("cell");
    // "date" reads a date. "ratio" reads a decimal at scale 4 and compares its scaled integer,
    // while "shown" compares the decimal's text.
    QTest::addColumn<QString>(
        "kind"); // date; ratio (scale 4) or shown: a decimal as scaled or as shown
    QTest::addColumn<QString>("expected");
    // Dashes, slashes, dots, eight digits and the Chinese form are all stored as yyyy-MM-dd.
    QTest::newRow("date text with dashes") << text("2024-03-01") << "date"
                                           << "2024-03-01";
    QTest::newRow("date text with slashes") << text(" 2024/3/1 ") << "date"
                                            << "2024-03-01";
    QTest::newRow("date text with dots") << text("2024.03.01") << "date"
                                         << "2024-03-01";
    QTest::newRow("date digits") << text("20240301") << "date"
                                 << "2024-03-01";
    // Eight digits in a number cell still read as a date text.
    QTest::newRow("date digits in a number cell") << number("20240301") << "date"
                                                  << "2024-03-01";
    QTest::newRow("date in Chinese") << text("2024年3月1日") << "date"
                                     << "2024-03-01";
    // A time after the date is dropped.
    QTest::newRow("date with a time") << text("2024-03-01 08:30:00") << "date"
                                      << "2024-03-01";
    QTest::newRow("date cell") << SheetCell::dateCell(QDateTime(QDate(1961, 5, 4), QTime(0, 0)))
                               << "date"
                               << "1961-05-04";
    QTest::newRow("no such day") << text("1961-13-45") << "date"
                                 << "出生时间 \"1961-13-45\" 不是日期";
    QTest::newRow("29 February of a common year") << text("2023-02-29") << "date"
                                                  << "出生时间 \"2023-02-29\" 不是日期";
    QTest::newRow("mixed separators") << text("2024-03/01") << "date"
                                      << "出生时间 \"2024-03/01\" 不是日期";
    // A serial in a number cell is not taken as a date; dates come from date cells or date texts.
    QTest::newRow("a serial is not a date text") << number("45352") << "date"
                                                 << "出生时间 \"45352\" 不是日期";
    // The reason quotes the first 100 characters followed by an ellipsis.
    QTest::newRow("a refusal quotes 100 characters")
        << SheetCell::textCell(QString(150, QLatin1Char('9'))) << "date"
        << "出生时间 \"" + QString(100, QLatin1Char('9')) + "…\" 不是日期";
    QTest::newRow("a text longer than a cell may hold")
        << SheetCell::textCell(QString(SheetLimits::MaxCellText + 1, QLatin1Char('a'))) << "date"
        << "出生时间 \"" + QString(100, QLatin1Char('a')) + "…\" 超过 32767 个字符";
    // The NUL shows as U+FFFD in the quoted value.
    QTest::newRow("a NUL character")
        << SheetCell::textCell(QStringLiteral("1961-01-01") + QChar(0)) << "date"
        << "出生时间 \"1961-01-01\uFFFD\" 含有无法保存的空字符（NUL）";
    // A blank date is accepted and stored as empty.
    QTest::newRow("blank date") << text("  ") << "date"
                                << "";
    // At scale 4, 0.15 × 10^4 gives 1500.
    QTest::newRow("ratio") << number("0.15") << "ratio"
                           << "1500";
    QTest::newRow("a number as the sheet shows it") << number("1.5E+1") << "shown"
                                                    << "15";
    QTest::newRow("ratio as text") << text(" .5 ") << "ratio"
                                   << "5000";
    // 0.12345 × 10^4 is 1234.5, which rounds half away from zero to 1235.
    QTest::newRow("ratio rounded half away from zero") << number("0.12345") << "ratio"
                                                       << "1235";
    // The noise beyond the fourth decimal place is rounded away: 3000.
    QTest::newRow("ratio of binary noise") << number("0.30000000000000004") << "ratio"
                                           << "3000";
    QTest::newRow("percent refused") << text("15%") << "ratio"
                                     << "自付比例 \"15%\" 不是数字";
    QTest::newRow("thousands refused") << text("1,000") << "ratio"
                                       << "自付比例 \"1,000\" 不是数字";
    // A date cell in a number column is refused and quoted as its date.
    QTest::newRow("date in a number column")
        << SheetCell::dateCell(QDateTime(QDate(2024, 3, 1), QTime(0, 0))) << "ratio"
        << "自付比例 \"2024-03-01\" 不是数字";
}

void TestSheetReader::values()
{
    QFETCH(SheetCell, cell);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    SheetValues::Value v;
    // Receives the decimal scaled by 10^4 when decimal succeeds.
    qint64 scaled = 0;
    if (kind == QLatin1String("date"))
        v = SheetValues::date(cell, QStringLiteral("出生时间"));
    else
        v = SheetValues::decimal(cell, QStringLiteral("自付比例"), 4, &scaled);
    // A refusal gives its reason; otherwise "ratio" gives the scaled integer, and "date" and
    // "shown" give the stored text.
    const QString got = !v.ok()                          ? v.reason
                        : kind == QLatin1String("ratio") ? QString::number(scaled)
                                                         : v.text;
    QCOMPARE(got, expected);
}

// Every missing header is named in one message.
void TestSheetReader::missingHeaders()
{
    SheetRow header;
    // 姓名 has blanks around it, and 7 sits in a number cell.
    header.cells = {text(" 姓名 "), text("备注"), number("7")};
    QString error;
    QVERIFY(!SheetValues::findHeaders(header, {"姓名", "性别", "出生时间"}, &error));
    // The missing headers are named in the order they were asked for, joined in one message.
    QCOMPARE(error, QStringLiteral("第一行缺少列：性别、出生时间"));
    // Headers match the trimmed text and the text of a number cell; the columns are 0 and 2.
    const auto found = SheetValues::findHeaders(header, {"姓名", "7"}, &error);
    QVERIFY(found);
    QCOMPARE(found->value("姓名"), 0);
    QCOMPARE(found->value("7"), 2);
}

void TestSheetReader::serials_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("system1904");
    QTest::addColumn<QString>("expected");
    // Serial 1 is 1900-01-01. Serial 60 is the phantom 1900-02-29 of the 1900 system, so 59 is 28
    // February and 61 is 1 March.
    QTest::newRow("first day") << 1.0 << false << "1900-01-01 00:00";
    QTest::newRow("before the phantom leap day") << 59.0 << false << "1900-02-28 00:00";
    QTest::newRow("after it") << 61.0 << false << "1900-03-01 00:00";
    // The fraction is the time of day: 0.75 × 24 hours gives 18:00.
    QTest::newRow("a date and a time") << 45352.75 << false << "2024-03-01 18:00";
    // In the 1904 system serial 0 is 1904-01-01, so 1 is the day after.
    QTest::newRow("1904 system") << 1.0 << true << "1904-01-02 00:00";
    // A negative serial gives no date, which reads as the empty string below.
    QTest::newRow("negative") << -1.0 << false << "";
}

void TestSheetReader::serials()
{
    QFETCH(double, serial);
    QFETCH(bool, system1904);
    QFETCH(QString, expected);
    const auto d = SheetDates::fromSerial(serial, system1904);
    QCOMPARE(d ? d->toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(), expected);
}

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
