/*
 * Runs quenloctl as a child process on one data folder in a temporary directory, then checks what
 * it prints, its exit status and, by querying the SQLite database directly, what it wrote.
 * initTestCase creates the folder once with four units and two person categories, and every later
 * test shares it, so the order matters. Qt Test runs the slots in their declared order and the
 * data rows in the order they were added. The first persons row expects an empty person table, the
 * rows after it expect the same five ID numbers again, and exportLists expects those persons to
 * have been left in unit 3. run starts the program, and countRows opens the database for a single
 * query and closes it again before the next run.
 */
#include "db/Database.h"
#include "grid/SheetExport.h"
#include "sheets/SheetReader.h"
#include "support/CtlOperator.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl import and export of persons and items, run as a program on a new data folder.
class TestImportCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void personsEachFormatThenSkip_data();
    void personsEachFormatThenSkip();
    void refusedRowsAndStop();
    void personRules_data();
    void personRules();
    void items();
    void exportLists_data();
    void exportLists();
    void badArguments_data();
    void badArguments();
    void sheet_data();
    void sheet();

private:
    int run(const QStringList& args, QString* out, QString* err = nullptr);
    int countRows(const char* sql, const QVariantList& values = {});
    QTemporaryDir m_dir;
    QString m_folder;
};

namespace {
// Fixture files are read from the sheets folder under the directory named by the QUENLO_TEST_DATA
// environment variable.
QString fixture(const char* name)
{
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}
} // namespace

// Returns the exit code, or -1 when the program did not exit normally, so a crash never equals an
// expected status of 0, 1 or 2.
int TestImportCommand::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    // Passes "pw", the same password that the init run in initTestCase gives the admin.
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("pw")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(60000);
    *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    const QString e = QString::fromUtf8(p.readAllStandardError());
    if (err)
        *err = e;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int TestImportCommand::countRows(const char* sql, const QVariantList& values)
{
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    if (!Database::open(s))
        return -1;
    const int n = QueryScalar(QString::fromUtf8(sql), values).toInt();
    Database::close();
    return n;
}

// A failed QCOMPARE here aborts the whole test, because every later test needs this folder.
void TestImportCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("office"));
    QString out;
    QCOMPARE(run({"init", "--org", "某某公司", "--year", "2026", "--admin-password", "pw"}, &out),
             0);
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    // The rows below refer to these units by the numbers 1 to 4. Unit 99 is used as one that does
    // not exist.
    for (const char* unit : {"一厂", "二厂", "三厂", "四厂"})
        RunScratchSql(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                      {QString::fromUtf8(unit), QString::fromUtf8(unit)});
    // the person categories of the sheets, entered in 人员类别 before the first import
    for (const char* category : {"在职", "退休"})
        RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"),
                      {QString::fromUtf8(category)});
    Database::close();
}

void TestImportCommand::personsEachFormatThenSkip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("unit");
    // Units rotate among 1, 2 and 3, and each row moves the same five persons into its own unit.
    // The last row leaves them in unit 3, where exportLists looks for them.
    QTest::newRow("xlsx") << fixture("persons.xlsx") << "1";
    QTest::newRow("xls") << fixture("persons.xls") << "2";
    QTest::newRow("ods") << fixture("persons.ods") << "3";
    QTest::newRow("xlsx in the 1904 date system") << fixture("persons-1904.xlsx") << "1";
    QTest::newRow("xls with formulas and a chart") << fixture("persons-formulas.xls") << "2";
    QTest::newRow("csv separated by semicolons") << fixture("persons-semicolon.csv") << "1";
    QTest::newRow("UTF-16 text") << fixture("persons-utf16.txt") << "3";
}

// A new user's first import: every row added, then the same sheet again adds nothing. Each
// format goes to a unit of its own after the first moved its persons there (the ID numbers
// are the same), so the second run answers every duplicate with skip.
void TestImportCommand::personsEachFormatThenSkip()
{
    QFETCH(QString, file);
    QFETCH(QString, unit);
    QString out;
    // Only the first data row sees an empty table and adds the persons. Every later row finds the
    // five ID numbers already stored and updates them, which moves them to that row's unit.
    const QString first = countRows("select count(*) from grxx") == 0
                              ? "added 5, updated 0, skipped 0, refused 0"
                              : "added 0, updated 5, skipped 0, refused 0";
    QString err;
    QCOMPARE(
        run({"import", "persons", file, "--unit", unit, "--on-duplicate", "update"}, &out, &err),
        0);
    QCOMPARE(out, first);
    // three of the sheet's ID numbers have a wrong check digit: imported, and said on stderr
    QCOMPARE(err.count(QStringLiteral("校验位不正确")), 3);
    QVERIFY2(err.contains(
                 QStringLiteral("warning: 第2行：身份证号 \"33010619800101123X\" 校验位不正确")),
             qPrintable(err));
    // All five persons are now in this row's unit, so none remain in the unit of the previous row.
    QCOMPARE(countRows("select count(*) from grxx where dwid = ?", {unit.toInt()}), 5);
    // The 15-digit ID number is stored once, with its birth date read as 1955-01-01 in every
    // format, including the 1904 date system.
    QCOMPARE(countRows("select count(*) from grxx where gmsfhm = ? and cssj = ?",
                       {QStringLiteral("330106550101123"), QStringLiteral("1955-01-01")}),
             1);
    // Skipping every row is still a success and gives exit status 0.
    QCOMPARE(run({"import", "persons", file, "--unit", unit, "--on-duplicate", "skip"}, &out), 0);
    QCOMPARE(out, QStringLiteral("added 0, updated 0, skipped 5, refused 0"));
    QCOMPARE(countRows("select count(*) from grxx"), 5);
}

// Refused rows are listed above the counts; the default for a duplicate is to stop; a dry
// run writes nothing. Each gives a non-zero status.
void TestImportCommand::refusedRowsAndStop()
{
    const QString csv = m_dir.filePath(QStringLiteral("bad.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        QStringLiteral("姓名,性别,人员类别,身份证号,出生时间,工作时间,退休时间,是否止付,止付原因\n"
                       "甲,男,在职,X1,1960-01-01,,,否,\n"
                       "乙,男,在职,X2,1961-13-45,,,否,\n"
                       "丙,男,在职,X3,1962-01-01,,,否,\n")
            .toUtf8());
    f.close();
    QString out;
    // The refused row makes the status 1 even in a dry run. The counts still report the two rows
    // that would have been added.
    QCOMPARE(run({"import", "persons", csv, "--unit", "4", "--dry-run"}, &out), 1);
    QCOMPARE(out, QStringLiteral("第3行：出生时间 \"1961-13-45\" 不是日期\n"
                                 "dry run: nothing was written\n"
                                 "added 2, updated 0, skipped 0, refused 1"));
    // The dry run wrote nothing, so unit 4 is still empty.
    QCOMPARE(countRows("select count(*) from grxx where dwid = 4"), 0);
    // A refused row does not hold back the good ones: rows X1 and X3 are written and the status is
    // still 1.
    QCOMPARE(run({"import", "persons", csv, "--unit", "4"}, &out), 1);
    QCOMPARE(out, QStringLiteral("第3行：出生时间 \"1961-13-45\" 不是日期\n"
                                 "added 2, updated 0, skipped 0, refused 1"));
    // Without --on-duplicate the default is stop. The first data row, X1, is now a duplicate, so
    // nothing after it is read and all the counts are zero.
    QCOMPARE(run({"import", "persons", csv, "--unit", "4"}, &out), 1);
    QCOMPARE(out, QStringLiteral("row 2: stopped: 身份证号 \"X1\" already exists (person %1); the "
                                 "rows after it were not read\n"
                                 "added 0, updated 0, skipped 0, refused 0")
                      .arg(countRows("select idbh from grxx where gmsfhm = 'X1'")));
    // Still only the two persons from the second run, because the stopped run wrote nothing.
    QCOMPARE(countRows("select count(*) from grxx where dwid = 4"), 2);
}

void TestImportCommand::personRules_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("category not in the code table")
        << "丁,男,临时工,R1,1980-01-01,2000-01-01,,否,"
        << "第2行：人员类别 \"临时工\" 不在人员类别表中";
    QTest::newRow("born in 2999") << "丁,男,在职,R2,2999-01-01,,,否,"
                                  << "第2行：出生时间 \"2999-01-01\" 晚于今天";
    QTest::newRow("work starts before birth")
        << "丁,男,在职,R3,1980-01-01,1979-12-31,,否,"
        << "第2行：工作时间 \"1979-12-31\" 早于出生时间 \"1980-01-01\"";
}

// A row the person editor could not have saved is refused with its row and reason, exit 1,
// and nothing is written.
void TestImportCommand::personRules()
{
    QFETCH(QString, row);
    QFETCH(QString, refusal);
    // The same file is rewritten for each data row, with a header and the single row under test.
    const QString csv = m_dir.filePath(QStringLiteral("rules.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((QStringLiteral("姓名,性别,人员类别,身份证号,出生时间,工作时间,退休时间,是否止付,"
                            "止付原因\n") +
             row + QStringLiteral("\n"))
                .toUtf8());
    f.close();
    // The count is taken first, so the check does not depend on the persons that earlier tests
    // left behind.
    const int before = countRows("select count(*) from grxx");
    QString out;
    QCOMPARE(run({"import", "persons", csv, "--unit", "4"}, &out), 1);
    QCOMPARE(out, refusal + QStringLiteral("\nadded 0, updated 0, skipped 0, refused 1"));
    QCOMPARE(countRows("select count(*) from grxx"), before);
}

void TestImportCommand::items()
{
    QString out;
    // The five items from the xls sheet are added. The ods sheet has the same five item codes, so
    // with skip all five are skipped.
    QCOMPARE(run({"import", "items", fixture("items.xls")}, &out), 0);
    QCOMPARE(out, QStringLiteral("added 5, updated 0, skipped 0, refused 0"));
    QCOMPARE(run({"import", "items", fixture("items.ods"), "--on-duplicate", "skip"}, &out), 0);
    QCOMPARE(out, QStringLiteral("added 0, updated 0, skipped 5, refused 0"));
    // Exactly one stored item carries the sheets' values dj 999999 and zfbl 10000, read as
    // numbers.
    QCOMPARE(countRows("select count(*) from ylxm where dj = 999999 and zfbl = 10000"), 1);
}

void TestImportCommand::exportLists_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("rows");
    const QStringList persons{"编号",     "姓名",     "性别",     "身份证号", "人员类别", "职位",
                              "出生时间", "工作时间", "退休时间", "是否止付", "止付原因"};
    // Unit 3 holds the five persons that the last personsEachFormatThenSkip row moved there.
    QTest::newRow("persons xlsx") << QStringList{"export", "persons", "--unit", "3"}
                                  << "persons.xlsx" << persons << 5;
    QTest::newRow("persons csv") << QStringList{"export", "persons", "--unit", "3"} << "persons.csv"
                                 << persons << 5;
    QTest::newRow("items xlsx") << QStringList{"export", "items"} << "items.xlsx"
                                << QStringList{"编号", "名称",     "项目类别", "自付比例", "单价",
                                               "剂型", "拼音编码", "是否使用", "规格"}
                                << 5;
}

// The lists go out with their screens' columns, and read back as they were written.
void TestImportCommand::exportLists()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QStringList, header);
    QFETCH(int, rows);
    const QString path = m_dir.filePath(file);
    QString out;
    // The output path is appended to this row's copy of the arguments.
    QCOMPARE(run(args << path, &out), 0);
    QString error;
    auto reader = SheetReader::open(path, &error);
    QVERIFY2(reader, qPrintable(error));
    SheetRow row;
    // The first row read back is the header. Its cell texts must match the screen's column titles
    // in order.
    QVERIFY(reader->next(row));
    QStringList titles;
    for (const auto& c : row.cells)
        titles << c.text;
    QCOMPARE(titles, header);
    int n = 0;
    // Counts the data rows after the header.
    while (reader->next(row))
        ++n;
    QCOMPARE(n, rows);
    // an exported person list imports back unchanged
    if (file.startsWith(QLatin1String("persons"))) {
        // Importing the export into the same unit updates each person and adds none.
        QCOMPARE(run({"import", "persons", path, "--unit", "3", "--on-duplicate", "update"}, &out),
                 0);
        QCOMPARE(out, QStringLiteral("added 0, updated 5, skipped 0, refused 0"));
        // The lowercase check letter x and the retirement date both survive the round trip through
        // the file unchanged.
        QCOMPARE(countRows("select count(*) from grxx where gmsfhm = ? and txsj = ?",
                           {QStringLiteral("44030119850615432x"), QStringLiteral("2045-06-15")}),
                 1);
    }
}

void TestImportCommand::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Usage errors exit with 2. A unit that does not exist or a file that cannot be read exits
    // with 1.
    QTest::newRow("no unit") << QStringList{"import", "persons", fixture("persons.csv")} << 2
                             << "import persons needs --unit N";
    QTest::newRow("unknown unit") << QStringList{"import", "persons", fixture("persons.csv"),
                                                 "--unit", "99"}
                                  << 1 << "there is no unit 99";
    QTest::newRow("bad answer") << QStringList{"import", "items", fixture("items.csv"),
                                               "--on-duplicate", "ask"}
                                << 2 << "--on-duplicate is update, skip or stop, not \"ask\"";
    QTest::newRow("unreadable file")
        << QStringList{"import", "items", m_dir.filePath(QStringLiteral("none.xlsx"))} << 1
        << "cannot import " + m_dir.filePath(QStringLiteral("none.xlsx")) + ": 文件无法打开";
    QTest::newRow("export of no unit") << QStringList{"export", "persons", "--unit", "x", "a.xlsx"}
                                       << 2 << "--unit needs a unit number, not \"x\"";
}

void TestImportCommand::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QString out, err;
    // The message only has to appear somewhere on stderr; the text around it is not checked.
    QCOMPARE(run(args, &out, &err), status);
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestImportCommand::sheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // The expected text is the same for all three formats, so xls, xlsx and ods must give
    // identical cell kinds and texts. Each cell is written as its column, a kind letter and its
    // text.
    const QString values =
        "{\"row\":1,\"cells\":[[0,\"T\",\"文字\"],[1,\"T\",\"真\"],[2,\"T\",\"假\"],[3,\"T\","
        "\"除零\"],[4,\"T\",\"无值\"],[5,\"T\",\"数\"]]}\n"
        "{\"row\":2,\"cells\":[[0,\"T\",\"甲\"],[1,\"B\",\"TRUE\"],[2,\"B\",\"FALSE\"],[3,"
        "\"E\",\"#DIV/0!\"],[4,\"E\",\"#N/A\"],[5,\"N\",\"5\"]]}\n"
        "{\"end\":true,\"error\":\"\",\"rows\":2,\"opened\":true}";
    QTest::newRow("xls") << fixture("values.xls") << 0 << values;
    QTest::newRow("xlsx") << fixture("values.xlsx") << 0 << values;
    QTest::newRow("ods") << fixture("values.ods") << 0 << values;
    // Only row 3 is checked. Column 2 is left out of it, and the date in column 7 stays as text.
    QTest::newRow("a date, a number, cells left out")
        << fixture("persons-1904.xlsx") << 0
        << "{\"row\":3,\"cells\":[[0,\"N\",\"330106550101123\"],[1,\"T\",\"李四\"],[3,\"T\","
           "\"女\"],[4,\"T\",\"退休\"],[5,\"D\",\"1955-01-01T00:00:00\"],[6,\"D\","
           "\"1975-03-15T00:00:00\"],[7,\"T\",\"2010/1/1\"],[8,\"T\",\"否\"]]}";
    // The password-protected workbook is refused before any row is read, with exit status 1 and
    // opened false.
    QTest::newRow("refused")
        << fixture("persons-password.xls") << 1
        << "{\"end\":true,\"error\":\"工作簿设有密码保护；请去掉密码另存后再导入\",\"rows\":0,"
           "\"opened\":false}";
}

// quenloctl sheet shows what an import reads from a file, one JSON line a row, and how the
// reading ended.
void TestImportCommand::sheet()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QString out;
    QCOMPARE(run({"sheet", file}, &out), status);
    // When the expected text holds the end record, the output must end with it. Otherwise the
    // row's line must appear followed by a newline, so a longer row that merely starts the same
    // way does not match.
    QVERIFY2(expected.contains(QLatin1String("\"end\"")) ? out.endsWith(expected)
                                                         : out.contains(expected + '\n'),
             qPrintable(out));
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
