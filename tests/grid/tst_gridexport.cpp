/*
 * Checks SheetExport writing rows to .xlsx or .csv, from a SQL query with writeQuery or from a row
 * source with write. The source fills a QVariantList and returns true while it gives a row, and
 * false to end. Tests cover reading back both formats, date cells, the scale of ratios, and
 * failures that leave any existing file unchanged with no stray files. They also cover file modes,
 * refusal of program data files, CSV cells that could act as formulas, and lists longer than one
 * sheet. xlsx content is checked by reading xl/worksheets/sheetN.xml out of the zip.
 */
#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "grid/SheetExport.h"
#include "support/FullDisk.h"
#include "support/TestDatabase.h"
#include "support/ZipMember.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestGridExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportReadsBack_data();
    void exportReadsBack();
    void dateCellsOnlyForRealDates_data();
    void dateCellsOnlyForRealDates();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void wholeLargeResultIsWritten();
    void ratioTakesItsScaleFromTheSchema();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void targetModeKeptAndReadOnlyRefused_data();
    void targetModeKeptAndReadOnlyRefused();
    void programFilesAreNeverOverwritten();
    void csvCellsAreNeverFormulas_data();
    void csvCellsAreNeverFormulas();
    void listLongerThanASheet();
    void otherExtensionsRefused_data();
    void otherExtensionsRefused();
};

namespace {
const QList<GridColumn> Columns{GridColumn::integer("idbh", "编号"), GridColumn::text("xm", "姓名"),
                                GridColumn::money("mzlj", "门诊报销累计", true),
                                GridColumn::date("cssj", "出生日期")};

// Inserts n rows in one transaction through one prepared statement. Row 2's name holds a comma and
// quotes for CSV quoting, amounts are i * 101 hundredths (1.01, 2.02, ...), and the birth day is i
// % 28 + 1, so row 1 is 1980-01-02.
void fill(int n)
{
    Transaction t;
    QSqlQuery q(Database::connection());
    q.prepare(QStringLiteral("insert into grxx (dwid, xm, mzlj, cssj) values (?, ?, ?, ?)"));
    for (int i = 1; i <= n; ++i) {
        q.addBindValue(1);
        q.addBindValue(i == 2 ? QStringLiteral("张,\"三\"") : QStringLiteral("李%1").arg(i));
        q.addBindValue(qlonglong(i * 101));
        q.addBindValue(QStringLiteral("1980-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        QVERIFY(q.exec());
    }
    t.commit();
}

const QString Sql = QStringLiteral("select idbh, xm, mzlj, cssj from grxx");
} // namespace

void TestGridExport::exportReadsBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("xlsx") << QStringLiteral("list.xlsx");
    QTest::newRow("csv") << QStringLiteral("list.csv");
}

void TestGridExport::exportReadsBack()
{
    QFETCH(QString, name);
    QUENLO_INSTALLED_DB(db);
    fill(3);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY2(SheetExport::writeQuery(path, Sql, {}, Columns, QStringLiteral("idbh"), &error),
             qPrintable(error));
    // Hidden files are listed too, so a temporary file left behind by the write would show up
    // here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    // an export is an ordinary file: as readable as any new file of this process
    QFile probe(dir.filePath(QStringLiteral("probe")));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    // Compared with a probe created just now in the same folder, so the check holds whatever the
    // process's umask is.
    QCOMPARE(QFile::permissions(path), QFile::permissions(probe.fileName()));
    probe.remove();
    // writing again replaces the file
    QVERIFY2(SheetExport::writeQuery(path, Sql, {}, Columns, QStringLiteral("idbh"), &error),
             qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    if (name.endsWith(QLatin1String(".csv"))) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(all.startsWith("\xEF\xBB\xBF"));
        // Without SkipEmptyParts the piece after the last CRLF stays, which the size check below
        // counts.
        const QStringList lines = QString::fromUtf8(all.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(0), QStringLiteral("编号,姓名,门诊报销累计,出生日期"));
        QVERIFY(lines.at(1).endsWith(QStringLiteral(",李1,1.01,1980-01-02")));
        // The cell holds a comma and quotes, so it is wrapped in quotes with its inner quotes
        // doubled; row 2's 202 shows as 2.02.
        QVERIFY(lines.at(2).contains(QStringLiteral(",\"张,\"\"三\"\"\",2.02,")));
        QCOMPARE(lines.size(), 5); // title, three rows, empty after the last break
    } else {
        const QString xml =
            QString::fromUtf8(ReadZipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY2(xml.contains(QStringLiteral("<t>门诊报销累计</t>")), qPrintable(xml.left(400)));
        // Money as a number, the date as a serial day number (1980-01-02 is 29222).
        QVERIFY(xml.contains(QStringLiteral("<v>3.03</v>")));
        QVERIFY(xml.contains(QStringLiteral("<v>29222</v>")));
        QVERIFY(xml.contains(QStringLiteral("<t>李3</t>")));
        // Four columns, and a title row plus three rows.
        QVERIFY(xml.contains(QStringLiteral("<dimension ref=\"A1:D4\"/>")));
    }
}

void TestGridExport::dateCellsOnlyForRealDates_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell"); // what the sheet holds
    QTest::newRow("date") << QStringLiteral("1980-01-02") << QStringLiteral("<v>29222</v>");
    // Noon adds half a day to the serial day number.
    QTest::newRow("date and time")
        << QStringLiteral("1980-01-02 12:00:00") << QStringLiteral("<v>29222.5</v>");
    // A real leap day becomes a number. Impossible days, hours, short fields, other separators,
    // wide digits and times without seconds stay as text.
    QTest::newRow("leap day") << QStringLiteral("2024-02-29") << QStringLiteral("<v>45351</v>");
    QTest::newRow("no such day") << QStringLiteral("2023-02-29")
                                 << QStringLiteral("<t>2023-02-29</t>");
    QTest::newRow("no such hour") << QStringLiteral("1980-01-02 24:00:00")
                                  << QStringLiteral("<t>1980-01-02 24:00:00</t>");
    QTest::newRow("short fields") << QStringLiteral("1980-1-2")
                                  << QStringLiteral("<t>1980-1-2</t>");
    QTest::newRow("other separator")
        << QStringLiteral("1980/01/02") << QStringLiteral("<t>1980/01/02</t>");
    QTest::newRow("wide digits") << QStringLiteral("１９８０-01-02")
                                 << QStringLiteral("<t>１９８０-01-02</t>");
    QTest::newRow("time cut short")
        << QStringLiteral("1980-01-02 12:00") << QStringLiteral("<t>1980-01-02 12:00</t>");
}

void TestGridExport::dateCellsOnlyForRealDates()
{
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dates.xlsx"));
    bool given = false;
    QString error;
    QVERIFY2(SheetExport::write(
                 path, {GridColumn::date("cssj", "出生日期")},
                 [&](QVariantList& row) {
                     if (given)
                         return false;
                     row = {stored};
                     given = true;
                     return true;
                 },
                 &error),
             qPrintable(error));
    const QString xml =
        QString::fromUtf8(ReadZipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY2(xml.contains(cell), qPrintable(xml.right(300)));
}

void TestGridExport::failedWriteLeavesNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("xlsx") << QStringLiteral("list.xlsx");
    QTest::newRow("csv") << QStringLiteral("list.csv");
}

void TestGridExport::failedWriteLeavesNoFile()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString error;
    const int rows = 2;
    int given = 0;
    // Returns true while given is 0 and 1 and false on the third call, so two rows are written;
    // given is reset before the source is reused.
    auto source = [&](QVariantList& row) {
        row = {given, QStringLiteral("x")};
        return given++ < rows;
    };
    // A folder that does not exist
    QVERIFY(!SheetExport::write(dir.filePath(QStringLiteral("missing/") + name), Columns, source,
                                &error));
    QVERIFY(!error.isEmpty());
    // A read-only folder
    const QString ro = dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkdir(ro));
    // Read and execute only, for the owner.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile(ro + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
        QFile::remove(ro + QStringLiteral("/probe"));
        return; // permissions do not bind this user (root)
    }
    error.clear();
    given = 0;
    QVERIFY(!SheetExport::write(ro + QLatin1Char('/') + name, Columns, source, &error));
    QVERIFY(!error.isEmpty());
    // Not even a hidden temporary file is left behind.
    QVERIFY(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Write permission is given back so that QTemporaryDir can remove the folder.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestGridExport::wholeLargeResultIsWritten()
{
    QUENLO_INSTALLED_DB(db);
    fill(100000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QVERIFY(SheetExport::writeQuery(path, Sql, {}, Columns, QStringLiteral("idbh")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    int lines = 0;
    QByteArray last;
    while (!f.atEnd()) {
        last = f.readLine();
        ++lines;
    }
    // A title line plus 100000 rows.
    QCOMPARE(lines, 100001);
    // The last row is 李100000, with 100000 * 101 = 10100000 hundredths shown as 101000.00.
    QVERIFY(last.contains(",李100000,101000.00,"));
}

void TestGridExport::ratioTakesItsScaleFromTheSchema()
{
    QUENLO_INSTALLED_DB(db);
    // ylxm.zfbl is decimal(6,4): 0.85 is stored as 8500
    RunScratchSql(QStringLiteral("insert into ylxm (mc, zfbl) values (?, ?)"),
                  {QStringLiteral("青霉素"), 8500});
    const QList<GridColumn> columns{GridColumn::text("mc", "项目名称"),
                                    GridColumn::ratio("ylxm", "zfbl", "自付比例")};
    // The scale comes from ylxm.zfbl in the schema, so displayText divides 8500 by 10^4 and shows
    // four decimals.
    QCOMPARE(columns.at(1).scale, 4);
    QCOMPARE(columns.at(1).displayText(8500), QStringLiteral("0.8500"));
    QTemporaryDir dir;
    QString error;
    const QString sql = QStringLiteral("select mc, zfbl from ylxm");
    QVERIFY2(SheetExport::writeQuery(dir.filePath("r.xlsx"), sql, {}, columns, {}, &error),
             qPrintable(error));
    const QString xml = QString::fromUtf8(
        ReadZipMember(dir.filePath("r.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml")));
    // The sheet stores the number 0.85, while the CSV below keeps the four-decimal display text.
    QVERIFY2(xml.contains(QStringLiteral("<v>0.85</v>")), qPrintable(xml));
    QVERIFY(SheetExport::writeQuery(dir.filePath("r.csv"), sql, {}, columns, {}, &error));
    QFile csv(dir.filePath("r.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().contains(",0.8500\r\n"));
}

void TestGridExport::fullDiskKeepsTheOldFile_data()
{
    // A few rows stay in the writer's buffer until the end, many fail on the way.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    // Three rows and 2000 rows for each format, to fail both at the final flush and partway
    // through.
    QTest::newRow("xlsx few") << QStringLiteral("list.xlsx") << 3;
    QTest::newRow("xlsx many") << QStringLiteral("list.xlsx") << 2000;
    QTest::newRow("csv few") << QStringLiteral("list.csv") << 3;
    QTest::newRow("csv many") << QStringLiteral("list.csv") << 2000;
}

void TestGridExport::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(int, rows);
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString path = disk.filePath(name);
    const QByteArray old("the export of last week");
    // The old file is written before the disk is filled.
    QVERIFY(AtomicFile::writeWhole(path, old, nullptr));
    disk.fill();
    int given = 0;
    auto source = [&](QVariantList& row) {
        row = {given, QStringLiteral("名字%1").arg(given), given * 100,
               QStringLiteral("1980-01-02")};
        return given++ < rows;
    };
    QString error;
    QVERIFY(!SheetExport::write(path, Columns, source, &error));
    QVERIFY2(!error.isEmpty(), qPrintable(error));
    // After the failed write the old bytes are intact and no other entry is left.
    QCOMPARE(FileBytes(path), old);
    QCOMPARE(disk.entries(), QStringList{name});
}

void TestGridExport::targetModeKeptAndReadOnlyRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("xlsx") << QStringLiteral("list.xlsx");
    QTest::newRow("csv") << QStringLiteral("list.csv");
}

void TestGridExport::targetModeKeptAndReadOnlyRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    auto oneRow = [] {
        // Each call returns a new source with its own counter that gives exactly one row, so each
        // write below starts afresh.
        return [given = 0](QVariantList& row) mutable {
            row = {1, QStringLiteral("x"), 100, QString()};
            return given++ < 1;
        };
    };
    QString error;
    // a private file stays private
    QVERIFY(AtomicFile::writeWhole(path, "old", nullptr, 0600));
    QVERIFY2(SheetExport::write(path, Columns, oneRow(), &error), qPrintable(error));
    // The 0600 mode, as QFile reports it for the file's owner, survives the replacement.
    QCOMPARE(QFile::permissions(path),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QVERIFY(FileBytes(path) != "old");
    // a read-only file is refused, also for root
    QVERIFY(AtomicFile::writeWhole(path, "kept", nullptr, 0444));
    // A 0444 target is refused before anything is written, with a message containing "只读".
    QVERIFY(!SheetExport::write(path, Columns, oneRow(), &error));
    QVERIFY2(error.contains(QStringLiteral("只读")), qPrintable(error));
    QCOMPARE(FileBytes(path), QByteArray("kept"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestGridExport::programFilesAreNeverOverwritten()
{
    QUENLO_INSTALLED_DB(db);
    fill(2);
    QVERIFY(
        AtomicFile::writeWhole(DataFolder::filePath(QStringLiteral("Grid.ini")), "[a]\n", nullptr));
    QVERIFY(QDir().mkpath(DataFolder::filePath(QStringLiteral("reports"))));
    // Targets in the data folder: an existing Grid.ini, js.ini and a new file under reports, plus
    // the database file itself under SQLite.
    QStringList targets{DataFolder::filePath(QStringLiteral("Grid.ini")),
                        DataFolder::filePath(QStringLiteral("js.ini")),
                        DataFolder::filePath(QStringLiteral("reports/new.xlsx"))};
    if (Database::backend() == Backend::Sqlite)
        targets << Database::connection().databaseName();
    for (const QString& target : targets) {
        const bool existed = QFile::exists(target);
        const QByteArray before = FileBytes(target);
        QString error;
        QVERIFY2(!SheetExport::writeQuery(target, Sql, {}, Columns, {}, &error),
                 qPrintable(target));
        QVERIFY2(!error.isEmpty(), qPrintable(target));
        // Both existence and bytes are unchanged, so a target that did not exist is not created
        // either.
        QCOMPARE(QFile::exists(target), existed);
        QCOMPARE(FileBytes(target), before);
    }
    // the database still works
    QCOMPARE(QueryScalar(QStringLiteral("select count(*) from grxx")).toInt(), 2);
}

void TestGridExport::csvCellsAreNeverFormulas_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    // Cells starting with =, @, +, -, a tab or a carriage return get a leading apostrophe. Normal
    // CSV quoting then applies, doubling inner quotes and wrapping cells that hold quotes or a
    // carriage return.
    QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\",\"y\")")
                             << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
    QTest::newRow("plus") << QStringLiteral("+1+2") << QStringLiteral("'+1+2");
    QTest::newRow("minus") << QStringLiteral("-A1") << QStringLiteral("'-A1");
    QTest::newRow("tab") << QStringLiteral("\tx") << QStringLiteral("'\tx");
    QTest::newRow("return") << QStringLiteral("\rx") << QStringLiteral("\"'\rx\"");
    // Signed numbers stay as they are, and an = that does not start the cell is untouched.
    QTest::newRow("negative number") << QStringLiteral("-12.50") << QStringLiteral("-12.50");
    QTest::newRow("signed number") << QStringLiteral("+3") << QStringLiteral("+3");
    QTest::newRow("plain") << QStringLiteral("张三=李四") << QStringLiteral("张三=李四");
}

void TestGridExport::csvCellsAreNeverFormulas()
{
    QFETCH(QString, cell);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    int given = 0;
    QVERIFY(SheetExport::write(path, {GridColumn::text("xm", "姓名")}, [&](QVariantList& row) {
        row = {cell};
        return given++ < 1;
    }));
    // mid(3) skips the byte-order mark at the start of the file.
    const QString text = QString::fromUtf8(FileBytes(path).mid(3));
    QCOMPARE(text, QStringLiteral("姓名\r\n") + written + QStringLiteral("\r\n"));
}

// A list longer than a sheet goes on in a second sheet, under the titles again: 1 048 575 rows
// fill the first.
void TestGridExport::listLongerThanASheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    const QList<GridColumn> number{GridColumn::integer("idbh", "编号")};
    QString error;
    QVERIFY2(SheetExport::write(
                 path, number,
                 [n = 0](QVariantList& row) mutable {
                     row = {++n};
                     // n runs from 1 to 1048577, and the next call returns false.
                     return n <= 1048577;
                 },
                 &error),
             qPrintable(error));
    const QByteArray first = ReadZipMember(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Below the title, sheet 1 ends with row 1048576, which holds 1048575.
    QVERIFY(first.contains("<row r=\"1048576\"") && first.contains("<v>1048575</v>"));
    const QByteArray second = ReadZipMember(path, QStringLiteral("xl/worksheets/sheet2.xml"));
    QVERIFY(second.contains("编号"));
    // Sheet 2 has its title in row 1, 1048576 in row 2 and 1048577 in row 3, and no fourth row.
    QVERIFY(second.contains("<row r=\"3\"") && second.contains("<v>1048577</v>"));
    QVERIFY(!second.contains("<row r=\"4\""));
}

void TestGridExport::otherExtensionsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("xls") << QStringLiteral("u.xls");
    QTest::newRow("txt") << QStringLiteral("u.txt");
    QTest::newRow("none") << QStringLiteral("u");
}

// The name's extension decides the format: nothing is written under a name that promises
// another one.
void TestGridExport::otherExtensionsRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString error;
    QVERIFY(!SheetExport::write(
        dir.filePath(name), Columns, [](QVariantList&) { return false; }, &error));
    QVERIFY2(error.startsWith(QStringLiteral("文件名须以 .xlsx 或 .csv 结尾")), qPrintable(error));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// No widgets are used, so no GUI application is created.
QTEST_GUILESS_MAIN(TestGridExport)
#include "tst_gridexport.moc"
