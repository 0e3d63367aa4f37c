#include "sheets/SheetDates.h"
#include "sheets/SheetReader.h"
#include "sheets/SheetValues.h"
#include "support/ZipWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void activeSheet_data();
    void activeSheet();
    void csvFields();
    void malformed_data();
    void malformed();
    void values_data();
    void values();
    void missingHeaders();
    void serials_data();
    void serials();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QString xlsx(const QString& name, const XlsxParts& parts);
    QTemporaryDir m_dir;
};

namespace {
QString fixture(const char* name)
{
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// Every row of the file, or a failure with the reader's message.
QList<SheetRow> readAll(const QString& path, QString* error)
{
    QList<SheetRow> rows;
    auto r = SheetReader::open(path, error);
    if (!r)
        return rows;
    SheetRow row;
    while (r->next(row))
        rows << row;
    *error = r->error();
    return rows;
}

// A row's cells as the import reads them, by header.
QStringList valuesOf(const SheetRow& row, const QHash<QString, int>& at, const QStringList& texts,
                     const QStringList& dates)
{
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

SheetCell text(const char* t)
{
    return SheetCell::textCell(QString::fromUtf8(t));
}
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
    QTest::newRow("xlsx") << fixture("persons.xlsx") << true;
    QTest::newRow("xls") << fixture("persons.xls") << true;
    QTest::newRow("ods") << fixture("persons.ods") << true;
    QTest::newRow("csv utf-8") << fixture("persons.csv") << false;
    QTest::newRow("csv gbk") << fixture("persons-gbk.csv") << false;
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
    QCOMPARE(rows.size(), 6);
    const QStringList texts{"身份证号", "姓名", "性别", "人员类别", "是否止付", "止付原因"};
    const QStringList dates{"出生时间", "工作时间", "退休时间"};
    const auto at = SheetValues::findHeaders(rows.first(), texts + dates, &error);
    QVERIFY2(at, qPrintable(error));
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
        QCOMPARE(rows.at(i + 1).number, i + 2);
        QCOMPARE(valuesOf(rows.at(i + 1), *at, texts, dates), expected.at(i));
    }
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
    QTest::newRow("shared rich text, phonetic runs left out, inline strings")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
               "<c r=\"B1\" t=\"inlineStr\"><is><t> 身份 </t></is></c>"
               "<c r=\"C1\" "
               "t=\"inlineStr\"><is><r><t>证</t></r><r><rPr><b/></rPr><t>号</t></r></is></c></row>")
        << QByteArray("<si><r><t>张</t></r><r><rPr><i/></rPr><t xml:space=\"preserve\">三 </t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>zhang</t></rPh></si>")
        << false << QStringList{"1:0=张三", "1:1=身份", "1:2=证号"};
    QTest::newRow("omitted cells and rows, references left out")
        << QByteArray("<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>c</t></is></c></row>"
                      "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>5</v></c></row>"
                      "<row r=\"9\"/>"
                      "<row r=\"10\"><c r=\"B10\"><v>7</v></c></row>")
        << QByteArray() << false << QStringList{"2:2=c", "3:0=a", "3:1=5", "10:1=7"};
    QTest::newRow("date styles: built-in, custom codes; a percentage stays a number")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45352</v></c>"
               "<c r=\"B1\" s=\"2\"><v>45352.5</v></c><c r=\"C1\" s=\"3\"><v>0.15</v></c>"
               "<c r=\"D1\" s=\"4\"><v>45352</v></c><c r=\"E1\" s=\"0\"><v>45352</v></c></row>")
        << QByteArray() << false
        << QStringList{"1:0=2024-03-01", "1:1=2024-03-01 12:00:00", "1:2=0.15", "1:3=2024-03-01",
                       "1:4=45352"};
    QTest::newRow("1904 date system")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" "
                      "s=\"1\"><v>43890</v></c></row>")
        << QByteArray() << true << QStringList{"1:0=1904-01-01", "1:1=2024-03-01"};
    QTest::newRow("formulas with cached values, booleans, ISO dates")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v>abc</v></c>"
               "<c r=\"B1\"><f>1+1</f><v>2</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
               "<c r=\"D1\" t=\"d\"><v>2024-03-01T00:00:00</v></c><c r=\"E1\"><f>X</f></c></row>")
        << QByteArray() << false << QStringList{"1:0=abc", "1:1=2", "1:2=TRUE", "1:3=2024-03-01"};
    QTest::newRow("ID numbers in number cells: digits kept, lost digits refused")
        << QByteArray(
               "<row r=\"1\"><c r=\"A1\"><v>330106198001011234</v></c>"
               "<c r=\"B1\"><v>3.3010619800101101E+17</v></c><c r=\"C1\"><v>330106550101123</v></c>"
               "<c r=\"D1\"><v>3.30106550101123E+14</v></c><c r=\"E1\"><v>12.0</v></c>"
               "<c r=\"F1\"><v>0.30000000000000004</v></c></row>")
        << QByteArray() << false
        << QStringList{
               "1:0=330106198001011234",
               "1:1=号 \"3.3010619800101101E+17\" is a number of more than 15 digits that the "
               "file no longer holds exactly; store it as text",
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
    p.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm;@\"/>"
                "<numFmt numFmtId=\"165\" "
                "formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>";
    p.cellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                "<xf numFmtId=\"10\"/><xf numFmtId=\"165\"/>";
    QString error;
    const QList<SheetRow> rows = readAll(xlsx(QStringLiteral("hand.xlsx"), p), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList got;
    for (const auto& row : rows)
        for (int c = 0; c < row.cells.size(); ++c)
            if (row.cells.at(c).kind != SheetCell::Kind::Empty) {
                const auto v = SheetValues::text(row.cells.at(c), QStringLiteral("号"));
                got << QStringLiteral("%1:%2=%3")
                           .arg(row.number)
                           .arg(c)
                           .arg(v.ok() ? v.text : v.reason);
            }
    QCOMPARE(got, expected);
}

void TestSheetReader::activeSheet_data()
{
    QTest::addColumn<QString>("file");
    XlsxParts p;
    p.sheetData = "<row><c t=\"inlineStr\"><is><t>说明</t></is></c></row>";
    auto members = XlsxMembers(p);
    for (auto& m : members) {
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

    const QByteArray table = "<table:table table:name=\"%1\"><table:table-row><table:table-cell "
                             "office:value-type=\"string\"><text:p>%2</text:p></table:table-cell>"
                             "</table:table-row></table:table>";
    const QString ods = m_dir.filePath(QStringLiteral("tabs.ods"));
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
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().cell(0).text, QStringLiteral("张三"));
}

// Quoted fields hold separators, doubled quotes and line breaks; a record over several lines
// is one row; blank lines are passed over but counted.
void TestSheetReader::csvFields()
{
    const QString path = write(QStringLiteral("fields.csv"),
                               "\xEF\xBB\xBF名称,规格\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n"
                               "\"two\nlines\",x\r\n\r\n\"\",last");
    QString error;
    const QList<SheetRow> rows = readAll(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).cell(0).text, QStringLiteral("名称")); // the byte order mark is gone
    QCOMPARE(rows.at(1).cell(0).text, QStringLiteral("a,b"));
    QCOMPARE(rows.at(1).cell(1).text, QStringLiteral("say \"hi\""));
    QCOMPARE(rows.at(2).cell(0).text, QStringLiteral("two\nlines"));
    QCOMPARE(rows.at(3).number, 5);
    QCOMPARE(rows.at(3).cell(0).kind, SheetCell::Kind::Empty);
    QCOMPARE(rows.at(3).cell(1).text, QStringLiteral("last"));
}

void TestSheetReader::malformed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QFile whole(fixture("persons.xlsx"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTest::newRow("truncated zip")
        << write(QStringLiteral("cut.xlsx"), bytes.left(bytes.size() / 2))
        << "the file is damaged: it is not a complete zip archive";
    XlsxParts cut;
    cut.sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>"
                    "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>张";
    auto members = XlsxMembers(cut);
    for (auto& m : members)
        if (m.first.endsWith(QLatin1String("data.xml")))
            m.second.chop(QByteArray("</sheetData></worksheet>").size());
    const QString cutXml = m_dir.filePath(QStringLiteral("cutxml.xlsx"));
    QVERIFY(WriteZip(cutXml, members));
    QTest::newRow("xml cut short") << cutXml << "the sheet is damaged after row 2";
    QTest::newRow("zero bytes") << write(QStringLiteral("empty.xlsx"), {}) << "the file is empty";
    QFile xls(fixture("persons.xls"));
    QVERIFY(xls.open(QIODevice::ReadOnly));
    QTest::newRow("xls cut short") << write(QStringLiteral("cut.xls"), xls.readAll().left(1500))
                                   << "the file is damaged or not an .xls workbook";
    // makes libfreexl read 64 KB past a buffer on its stack (found by fuzzing)
    QTest::newRow("xls libfreexl overreads")
        << fixture("damaged-freexl.xls") << "the file is damaged or not an .xls workbook";
    QTest::newRow("lone quote") << write(QStringLiteral("quote.csv"),
                                         "姓名,性别\n\"张三,男\n李四,女\n")
                                << "row 2: a quoted field has no closing quote";
    QTest::newRow("other binary") << write(QStringLiteral("x.xlsx"), QByteArray("\x7f"
                                                                                "ELF\0\0\1",
                                                                                7))
                                  << "the file is not a spreadsheet the program can read";
    QTest::newRow("zip of something else") << [this] {
        const QString p = m_dir.filePath(QStringLiteral("other.zip"));
        WriteZip(p, {{QStringLiteral("a.txt"), "a"}});
        return p;
    }() << "the file is a zip archive but not an .xlsx or .ods workbook";
    QTest::newRow("a folder") << m_dir.path() << m_dir.path() + " is a folder, not a file";
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("none.xlsx"))
                                  << "the file cannot be opened";
}

// A damaged file gives a clear message, never a crash or a silent short read.
void TestSheetReader::malformed()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QString error;
    readAll(file, &error);
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

void TestSheetReader::values_data()
{
    QTest::addColumn<SheetCell>("cell");
    QTest::addColumn<QString>(
        "kind"); // date; ratio (scale 4) or shown: a decimal as scaled or as shown
    QTest::addColumn<QString>("expected");
    QTest::newRow("date text with dashes") << text("2024-03-01") << "date"
                                           << "2024-03-01";
    QTest::newRow("date text with slashes") << text(" 2024/3/1 ") << "date"
                                            << "2024-03-01";
    QTest::newRow("date text with dots") << text("2024.03.01") << "date"
                                         << "2024-03-01";
    QTest::newRow("date digits") << text("20240301") << "date"
                                 << "2024-03-01";
    QTest::newRow("date digits in a number cell") << number("20240301") << "date"
                                                  << "2024-03-01";
    QTest::newRow("date in Chinese") << text("2024年3月1日") << "date"
                                     << "2024-03-01";
    QTest::newRow("date with a time") << text("2024-03-01 08:30:00") << "date"
                                      << "2024-03-01";
    QTest::newRow("date cell") << SheetCell::dateCell(QDateTime(QDate(1961, 5, 4), QTime(0, 0)))
                               << "date"
                               << "1961-05-04";
    QTest::newRow("no such day") << text("1961-13-45") << "date"
                                 << "出生时间 \"1961-13-45\" is not a date";
    QTest::newRow("29 February of a common year") << text("2023-02-29") << "date"
                                                  << "出生时间 \"2023-02-29\" is not a date";
    QTest::newRow("mixed separators") << text("2024-03/01") << "date"
                                      << "出生时间 \"2024-03/01\" is not a date";
    QTest::newRow("a serial is not a date text") << number("45352") << "date"
                                                 << "出生时间 \"45352\" is not a date";
    QTest::newRow("blank date") << text("  ") << "date"
                                << "";
    QTest::newRow("ratio") << number("0.15") << "ratio"
                           << "1500";
    QTest::newRow("a number as the sheet shows it") << number("1.5E+1") << "shown"
                                                    << "15";
    QTest::newRow("ratio as text") << text(" .5 ") << "ratio"
                                   << "5000";
    QTest::newRow("ratio rounded half away from zero") << number("0.12345") << "ratio"
                                                       << "1235";
    QTest::newRow("ratio of binary noise") << number("0.30000000000000004") << "ratio"
                                           << "3000";
    QTest::newRow("percent refused") << text("15%") << "ratio"
                                     << "自付比例 \"15%\" is not a number";
    QTest::newRow("thousands refused") << text("1,000") << "ratio"
                                       << "自付比例 \"1,000\" is not a number";
    QTest::newRow("date in a number column")
        << SheetCell::dateCell(QDateTime(QDate(2024, 3, 1), QTime(0, 0))) << "ratio"
        << "自付比例 \"2024-03-01\" is not a number";
}

void TestSheetReader::values()
{
    QFETCH(SheetCell, cell);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    SheetValues::Value v;
    qint64 scaled = 0;
    if (kind == QLatin1String("date"))
        v = SheetValues::date(cell, QStringLiteral("出生时间"));
    else
        v = SheetValues::decimal(cell, QStringLiteral("自付比例"), 4, &scaled);
    const QString got = !v.ok()                          ? v.reason
                        : kind == QLatin1String("ratio") ? QString::number(scaled)
                                                         : v.text;
    QCOMPARE(got, expected);
}

// Every missing header is named in one message.
void TestSheetReader::missingHeaders()
{
    SheetRow header;
    header.cells = {text(" 姓名 "), text("备注"), number("7")};
    QString error;
    QVERIFY(!SheetValues::findHeaders(header, {"姓名", "性别", "出生时间"}, &error));
    QCOMPARE(error, QStringLiteral("the first row lacks the columns 性别, 出生时间"));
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
    QTest::newRow("first day") << 1.0 << false << "1900-01-01 00:00";
    QTest::newRow("before the phantom leap day") << 59.0 << false << "1900-02-28 00:00";
    QTest::newRow("after it") << 61.0 << false << "1900-03-01 00:00";
    QTest::newRow("a date and a time") << 45352.75 << false << "2024-03-01 18:00";
    QTest::newRow("1904 system") << 1.0 << true << "1904-01-02 00:00";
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
