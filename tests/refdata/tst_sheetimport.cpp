/*
 * Runs the person and medical-item sheet imports of PersonService and ItemService end to end, on
 * fixture sheets in several formats found under QUENLO_TEST_DATA and on CSV files written by the
 * test, and checks both the stored rows and the ImportReport: result, counts, refusal and remark
 * lines, failed row and the user-facing outcome message. Duplicate handling is scripted through
 * ImportOptions.onDuplicate, built by answering, which can also record every question asked.
 * Progress callbacks are used to cancel an import and to delete the SQLite file mid-write, and
 * dryRun checks that nothing is stored. Triggers from refuseBadName make the database itself
 * reject one row, to test rollback and batch error reporting; rules that depend on today pin the
 * clock first.
 */
#include "base/Clock.h"
#include "db/Database.h"
#include "refdata/ItemService.h"
#include "refdata/PersonService.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The person and item imports end to end: real files in, rows in the database checked.
class TestSheetImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void personsFromEveryFormat_data();
    void personsFromEveryFormat();
    void duplicates_data();
    void duplicates();
    void duplicateMovesUnit();
    void refusedRows();
    void personRules_data();
    void personRules();
    void idNumbers_data();
    void idNumbers();
    void formulaCellsInXls();
    void itemsFromEveryFormat_data();
    void itemsFromEveryFormat();
    void itemRules();
    void writeFailureLeavesNothing();
    void writesInBatches_data();
    void writesInBatches();
    void textsKeptAsWritten_data();
    void textsKeptAsWritten();
    void databaseDeletedWhileWritingFailsTheImport();
    void cancel_data();
    void cancel();
    void dryRunWritesNothing();
    void fileRefused_data();
    void fileRefused();

private:
    // Writes body as UTF-8 to a freshly numbered file in the temporary folder and returns its
    // path, or an empty path when the file cannot be opened.
    QString csv(const QString& body);
    QTemporaryDir m_dir;
    // Counts files written so far; each csv call takes the next number, so sheets written in one
    // test never overwrite each other.
    int m_files = 0;
};

namespace {
// Nine columns in the order every test row uses; being row 1, it makes the first data row sheet
// row 2 in refusal and failure messages.
const QString PersonHeader =
    QStringLiteral("姓名,性别,人员类别,身份证号,出生时间,工作时间,退休时间,是否止付,止付原因\n");

// Fixture sheets sit in a sheets folder under the QUENLO_TEST_DATA environment variable.
QString fixture(const char* name)
{
    return qEnvironmentVariable("QUENLO_TEST_DATA") + QStringLiteral("/sheets/") +
           QString::fromUtf8(name);
}

// A sheet of `count` persons "人0", "人1", … with the ID numbers 0, 1, …
QString manyPersons(int count)
{
    // Each ID number equals its row index, so every row is distinct and none is a duplicate.
    QString body = PersonHeader;
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("人%1,男,在职,%1,1970-01-01,,,否,\n").arg(i);
    return body;
}

// Triggers that refuse to write a person named "坏", as a constraint of the database would.
void refuseBadName()
{
    // SQLite needs one trigger per event, and raise(abort) fails the statement; PostgreSQL uses a
    // single plpgsql trigger function for insert and update. Both carry the text refused by test
    // that the failure checks look for.
    if (Database::backend() == Backend::Sqlite) {
        for (const char* event : {"insert", "update"})
            RunScratchSql(QStringLiteral("create trigger refuse_bad_%1 before %1 on grxx when "
                                         "new.xm = '坏' begin select raise(abort, 'refused by "
                                         "test'); end")
                              .arg(QLatin1String(event)));
    } else {
        RunScratchSql(
            QStringLiteral("create function refuse_bad() returns trigger language plpgsql "
                           "as $$ begin if new.xm = '坏' then raise exception 'refused by "
                           "test'; end if; return new; end $$"));
        RunScratchSql(QStringLiteral("create trigger refuse_bad before insert or update on grxx "
                                     "for each row execute function refuse_bad()"));
    }
}

qint64 addUnit(const char* name)
{
    return InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                             {QString::fromUtf8(name), QString::fromUtf8(name)},
                             QStringLiteral("idbh"));
}

// The person categories the sheets use, as the 人员类别 code table holds them.
void addCategories()
{
    // Only 在职 and 退休 are offered, so a sheet category such as 临时工 is refused.
    for (const char* category : {"在职", "退休"})
        RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"),
                      {QString::fromUtf8(category)});
}

qint64 addPerson(qint64 unit, const char* name, const char* id)
{
    // Only unit, name and ID number are set; the other columns keep whatever the table gives them.
    return InsertReturningId(QStringLiteral("insert into grxx (dwid, xm, gmsfhm) values (?, ?, ?)"),
                             {unit, QString::fromUtf8(name), QString::fromUtf8(id)},
                             QStringLiteral("idbh"));
}

int count(const char* table)
{
    // The table name is spliced into the SQL text; callers pass fixed table names only.
    return QueryScalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// Every person as "name|sex|category|ID|birth|work|retired|stopped|reason|unit", in number order.
QStringList persons()
{
    QStringList out;
    // Columns are read in a fixed order and joined with |; a null column becomes an empty string,
    // which is why blank fields show as || in expectations.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select xm, xb, rylb, gmsfhm, cssj, gzsj, txsj, "
                                              "sfzf, zfyy, dwid from grxx order by idbh"));
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 10; ++i)
            f << q.value(i).toString();
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

QString nameOf(const char* id)
{
    return QueryScalar(QStringLiteral("select xm from grxx where gmsfhm = ?"),
                       {QString::fromUtf8(id)})
        .toString();
}

ImportOptions answering(DuplicateAnswer a, QList<ImportDuplicate>* asked = nullptr)
{
    ImportOptions o;
    // Every duplicate gets the same answer; when asked is given, each question is also appended
    // there, so that list must outlive the import.
    o.onDuplicate = [a, asked](const ImportDuplicate& d) {
        if (asked)
            *asked << d;
        return a;
    };
    return o;
}
} // namespace

QString TestSheetImport::csv(const QString& body)
{
    const QString path = m_dir.filePath(QStringLiteral("sheet%1.csv").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(body.toUtf8());
    return path;
}

void TestSheetImport::personsFromEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    // The same five persons in xlsx, xls, ods and CSV, one CSV in GBK encoding; each must import
    // identically.
    for (const char* f :
         {"persons.xlsx", "persons.xls", "persons.ods", "persons.csv", "persons-gbk.csv"})
        QTest::newRow(f) << fixture(f);
}

// Every data row of a LibreOffice sheet becomes a person of the unit with its dates and ID
// number exact; the same sheet again with "skip" adds nobody.
void TestSheetImport::personsFromEveryFormat()
{
    QFETCH(QString, file);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const ImportReport r = PersonService::importSheet(file, unit, {});
    // On failure the report's error text is printed with the failed check.
    QVERIFY2(r.result == ImportReport::Result::Done, qPrintable(r.error));
    QCOMPARE(r.summary(), QStringLiteral("added 5, updated 0, skipped 0, refused 0"));
    // the rows came with their line: the file and the counts
    QCOMPARE(
        QueryScalar(QStringLiteral("select cz from czrz order by bh desc")).toString(),
        QStringLiteral("导入人员信息，单位编号%1：%2：").arg(unit).arg(QFileInfo(file).fileName()) +
            r.counts());
    const QString u = QString::number(unit);
    QCOMPARE(
        persons(),
        QStringList(
            {"张三|男|在职|33010619800101123X|1980-01-01|2000-07-01||否||" + u,
             "李四|女|退休|330106550101123|1955-01-01|1975-03-15|2010-01-01|否||" + u,
             "王五|男|退休|11010519491231002X|1949-12-31|1968-09-01|2009-12-31|是|调离|" + u,
             "赵六|男|在职|23010219900228001X|1990-02-28|2012-08-01||否||" + u,
             "欧阳娜娜|女|在职|44030119850615432x|1985-06-15|2008-07-01|2045-06-15|否||" + u}));
    QCOMPARE(PersonService::importOutcome(r).message,
             QStringLiteral("导入个人信息完成：新增 5 条，修改 0 条，跳过 0 条，未导入 0 条"));

    // Importing the same file again with every duplicate skipped adds nobody: all five are counted
    // as skipped.
    const ImportReport again =
        PersonService::importSheet(file, unit, answering(DuplicateAnswer::Skip));
    QCOMPARE(again.summary(), QStringLiteral("added 0, updated 0, skipped 5, refused 0"));
    QCOMPARE(count("grxx"), 5);
}

void TestSheetImport::duplicates_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("names"); // of A1 and N1
    QTest::addColumn<int>("persons");
    QTest::addColumn<QList<int>>("askedRows");
    // Worked through for update: 甲 and 丁 and 戊 are added (3), 乙 updates A1 and 丙 updates 甲's N1
    // (2), so 1 stored plus 3 added gives 4 persons.
    QTest::newRow("update") << int(DuplicateAnswer::Update)
                            << "added 3, updated 2, skipped 0, refused 0" << QStringList{"乙", "丙"}
                            << 4 << QList<int>{3, 4};
    QTest::newRow("skip") << int(DuplicateAnswer::Skip)
                          << "added 3, updated 0, skipped 2, refused 0" << QStringList{"旧名", "甲"}
                          << 4 << QList<int>{3, 4};
    // Stop at the first question, sheet row 3, keeps 甲 from row 2 only: one added, two persons in
    // all, and one question asked.
    QTest::newRow("stop keeps the rows before it")
        << int(DuplicateAnswer::Stop) << "added 1, updated 0, skipped 0, refused 0"
        << QStringList{"旧名", "甲"} << 2 << QList<int>{3};
}

// Duplicates of a stored person and of an earlier row are asked in sheet order; an empty ID
// number is never a duplicate.
void TestSheetImport::duplicates()
{
    QFETCH(int, answer);
    QFETCH(QString, summary);
    QFETCH(QStringList, names);
    QFETCH(int, persons);
    QFETCH(QList<int>, askedRows);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    // The stored person with ID A1 is what sheet row 3, written with spaces as " A1 ", duplicates.
    const qint64 stored = addPerson(unit, "旧名", "A1");
    // Rows 5 and 6 leave the ID number empty and must never be asked about, though both are empty.
    const QString file = csv(PersonHeader + QStringLiteral("甲,男,在职,N1,1980-01-01,,,否,\n"
                                                           "乙,男,在职, A1 ,1981-01-01,,,否,\n"
                                                           "丙,女,在职,N1,1982-01-01,,,否,\n"
                                                           "丁,女,在职,,1983-01-01,,,否,\n"
                                                           "戊,女,在职,,1984-01-01,,,否,\n"));
    QList<ImportDuplicate> asked;
    const ImportReport r =
        PersonService::importSheet(file, unit, answering(DuplicateAnswer(answer), &asked));
    QCOMPARE(r.summary(), summary);
    QList<int> rows;
    for (const auto& d : asked)
        rows << d.row;
    QCOMPARE(rows, askedRows);
    // The first question concerns the stored person, so it carries that person's number and stays
    // within the same unit.
    QCOMPARE(asked.first().existingId, stored);
    QCOMPARE(asked.first().question,
             QStringLiteral("身份证号'A1'已经存在，按确定修改人员信息，按取消返回"));
    QCOMPARE(asked.first().caption, QStringLiteral("身份证号重复"));
    QVERIFY(!asked.first().movesUnit);
    // The second question, for 丙 on row 4, points at 甲 on row 2 of the same sheet.
    if (asked.size() > 1)
        QCOMPARE(asked.at(1).earlierRow, 2);
    QCOMPARE(QStringList({nameOf("A1"), nameOf("N1")}), names);
    QCOMPARE(count("grxx"), persons);
    // The result is Stopped exactly when the answer was Stop.
    QCOMPARE(r.result == ImportReport::Result::Stopped,
             DuplicateAnswer(answer) == DuplicateAnswer::Stop);
    if (r.result == ImportReport::Result::Stopped)
        QVERIFY(PersonService::importOutcome(r).message.isEmpty()); // no completion message
}

// Updating a person of another unit says so in the question, and moves the person.
void TestSheetImport::duplicateMovesUnit()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 here = addUnit("一厂");
    addCategories();
    const qint64 there = addUnit("二厂");
    // The stored person belongs to 二厂 while the sheet is imported into 一厂.
    const qint64 id = addPerson(there, "旧名", "A1");
    QList<ImportDuplicate> asked;
    const ImportReport r =
        PersonService::importSheet(csv(PersonHeader + QStringLiteral("新名,男,在职,A1,,,,,\n")),
                                   here, answering(DuplicateAnswer::Update, &asked));
    QCOMPARE(r.summary(), QStringLiteral("added 0, updated 1, skipped 0, refused 0"));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().movesUnit);
    // When the update moves a person between units, the question gains a second line naming the
    // current unit and its number.
    QCOMPARE(asked.first().question,
             QStringLiteral("身份证号'A1'已经存在，按确定修改人员信息，按取消返回\n"
                            "该人员现属单位“二厂”（编号%1），按确定将其移到本单位。")
                 .arg(there));
    // Updating changes the person's unit to the one being imported into.
    QCOMPARE(QueryScalar(QStringLiteral("select dwid from grxx where idbh = ?"), {id}).toLongLong(),
             here);
}

// Bad rows are reported with their sheet row and reason; the good ones are imported.
void TestSheetImport::refusedRows()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    // Sheet rows 2 to 7: row 3 has month 13, row 4 a nine-character name, row 5 no name, row 6 a
    // retirement date with month 13; rows 2 and 7 are good.
    const ImportReport r = PersonService::importSheet(
        csv(PersonHeader + QStringLiteral("张三,男,在职,1,1960-01-01,,,否,\n"
                                          "李四,男,在职,2,1961-13-45,,,否,\n"
                                          "欧阳某某某某某某某,女,在职,3,,,,否,\n"
                                          ",女,在职,4,,,,否,\n"
                                          "王五,女,在职,5,1962-01-01,,2022/13/1,否,\n"
                                          "赵六,女,在职,6,,,,否,\n")),
        unit, {});
    // Refusals are listed in sheet order, each with its row and reason.
    QCOMPARE(r.refusalLines(),
             QStringList({"第3行：出生时间 \"1961-13-45\" 不是日期",
                          "第4行：姓名 \"欧阳某某某某某某某\" 超过 8 个字符", "第5行：姓名 为空",
                          "第6行：退休时间 \"2022/13/1\" 不是日期"}));
    QCOMPARE(r.summary(), QStringLiteral("added 2, updated 0, skipped 0, refused 4"));
    QCOMPARE(QStringList({nameOf("1"), nameOf("6")}), QStringList({"张三", "赵六"}));
    QCOMPARE(count("grxx"), 2);
}

void TestSheetImport::personRules_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("refusal"); // empty: the row is imported
    // Each row is one data line under the header, so its refusal, when there is one, names sheet
    // row 2.
    QTest::newRow("category in the code table") << "张三,男,退休,1,1950-01-01,1970-01-01,,否,"
                                                << "";
    QTest::newRow("category not in the code table")
        << "张三,男,临时工,1,1950-01-01,1970-01-01,,否,"
        << "第2行：人员类别 \"临时工\" 不在人员类别表中";
    // With today pinned at 2026-03-10, birth on that day passes and any later day is refused.
    QTest::newRow("born today") << "张三,男,在职,1,2026-03-10,,,否,"
                                << "";
    QTest::newRow("born tomorrow") << "张三,男,在职,1,2026-03-11,,,否,"
                                   << "第2行：出生时间 \"2026-03-11\" 晚于今天";
    QTest::newRow("born in 2999") << "张三,男,在职,1,2999-01-01,,,否,"
                                  << "第2行：出生时间 \"2999-01-01\" 晚于今天";
    QTest::newRow("work starts on the birth day") << "张三,男,在职,1,1980-05-05,1980-05-05,,否,"
                                                  << "";
    QTest::newRow("work starts the day before birth")
        << "张三,男,在职,1,1980-05-05,1980-05-04,,否,"
        << "第2行：工作时间 \"1980-05-04\" 早于出生时间 \"1980-05-05\"";
    // A work start with no birth date has nothing to be compared with, so it is accepted.
    QTest::newRow("work date without a birth date") << "张三,男,在职,1,,1980-05-04,,否,"
                                                    << "";
}

// The import refuses what the person editor refuses: a category it does not offer, a birth
// after today and a work start before the birth.
void TestSheetImport::personRules()
{
    QFETCH(QString, row);
    QFETCH(QString, refusal);
    QUENLO_INSTALLED_DB(db);
    // The birth-after-today rule reads Clock, so today is pinned for repeatable results.
    Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const qint64 unit = addUnit("一厂");
    addCategories();
    const ImportReport r = PersonService::importSheet(csv(PersonHeader + row + "\n"), unit, {});
    // The fixed time is dropped before the checks, so a failing check cannot return with it still
    // set.
    Clock::install(nullptr);
    QCOMPARE(r.refusalLines(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(count("grxx"), refusal.isEmpty() ? 1 : 0);
}

void TestSheetImport::idNumbers_data()
{
    QTest::addColumn<QString>("row");
    // stored is sex, birth and ID number as saved, joined with |; remark is the one expected
    // remark line, or empty.
    QTest::addColumn<QString>("stored"); // xb|cssj|gmsfhm
    QTest::addColumn<QString>("remark");
    QTest::newRow("a valid number fills sex and birth") << "张三,,在职,11010519491231002X,,,,否,"
                                                        << "女|1949-12-31|11010519491231002X"
                                                        << "";
    // Values the row fills itself are kept even where the number says otherwise, and no remark is
    // made.
    QTest::newRow("filled values are kept") << "张三,男,在职,11010519491231002x,1950-01-01,,,否,"
                                            << "男|1950-01-01|11010519491231002x"
                                            << "";
    // A 15-digit number still fills sex and birth but is stored as typed, unconverted.
    QTest::newRow("15 digits fill and stay as they are") << "张三,,在职,110105490101123,,,,否,"
                                                         << "男|1949-01-01|110105490101123"
                                                         << "";
    QTest::newRow("wrong check digit: imported and pointed out")
        << "张三,男,在职,110101198001010011,1980-01-01,,,否,"
        << "男|1980-01-01|110101198001010011"
        << "第2行：身份证号 \"110101198001010011\" 校验位不正确";
    // The number's date cannot be read, so no birth is filled and the row is imported with a
    // remark.
    QTest::newRow("no date in the number") << "张三,男,在职,110105199002290018,,,,否,"
                                           << "男||110105199002290018"
                                           << "第2行：身份证号 \"110105199002290018\" "
                                              "中的出生日期不正确";
    // A number not in the 15- or 18-digit form gets no check at all.
    QTest::newRow("another kind of number is not checked") << "张三,男,在职,A1,,,,否,"
                                                           << "男||A1"
                                                           << "";
}

// The import takes a row whose ID number is wrong and says so (sheets carry old and mistyped
// numbers); a valid number fills the sex and birth date a row leaves empty.
void TestSheetImport::idNumbers()
{
    QFETCH(QString, row);
    QFETCH(QString, stored);
    QFETCH(QString, remark);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const ImportReport r = PersonService::importSheet(csv(PersonHeader + row + "\n"), unit, {});
    // A wrong ID number never refuses a row; it shows up only among the remarks.
    QCOMPARE(r.refusalLines(), QStringList());
    QCOMPARE(r.remarkLines(), remark.isEmpty() ? QStringList() : QStringList{remark});
    QSqlQuery q = OpenQuerySql(QStringLiteral("select xb, cssj, gmsfhm from grxx"));
    QVERIFY(q.next());
    QCOMPARE(
        QStringList({q.value(0).toString(), q.value(1).toString().left(10), q.value(2).toString()})
            .join(QLatin1Char('|')),
        stored);
}

// Formula cells of an .xls carry the result Excel stored with them: a text formula gives
// its text, and a boolean result in a date column is refused with its reason.
void TestSheetImport::formulaCellsInXls()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const ImportReport r = PersonService::importSheet(fixture("persons-formula.xls"), unit, {});
    // The boolean formula result TRUE in the birth column is refused with its text; the text
    // formula row imports as X1.
    QCOMPARE(r.refusalLines(), QStringList{"第3行：出生时间 \"TRUE\" 不是日期"});
    QCOMPARE(r.summary(), QStringLiteral("added 1, updated 0, skipped 0, refused 1"));
    QCOMPARE(persons(), QStringList{"张三|男|在职|X1||||||" + QString::number(unit)});
}

void TestSheetImport::itemsFromEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    // The same five items in four formats; each must import identically.
    for (const char* f : {"items.xlsx", "items.xls", "items.ods", "items.csv"})
        QTest::newRow(f) << fixture(f);
}

// Items with their ratio and price exact, and the pinyin code the sheet gives.
void TestSheetImport::itemsFromEveryFormat()
{
    QFETCH(QString, file);
    QUENLO_INSTALLED_DB(db);
    const ImportReport r = ItemService::importSheet(file, {});
    QVERIFY2(r.result == ImportReport::Result::Done, qPrintable(r.error));
    QCOMPARE(r.summary(), QStringLiteral("added 5, updated 0, skipped 0, refused 0"));
    QStringList items;
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select mc, xmlb, zfbl, dj, jx, pybh, sfsy, gg from ylxm order by bh"));
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 8; ++i)
            f << q.value(i).toString();
        items << f.join(QLatin1Char('|'));
    }
    // Ratios are stored times 10000 and prices times 100: 1500 is a ratio of 0.15 and 3580 a price
    // of 35.80.
    QCOMPARE(items, QStringList({"阿莫西林胶囊|甲类药品|0|1250|胶囊|amxljn|是|0.25g*24粒",
                                 "头孢克肟片|乙类药品|1500|3580|片剂|tbkwp|是|100mg*6片",
                                 "床位费|床位费|0|6000||cwf|是|",
                                 "进口心脏支架|自费|10000|999999||jkxzzj|是|",
                                 "维生素C片|乙类|1000|35|片剂|wsscp|否|100mg*100片"}));
    QCOMPARE(ItemService::importOutcome(r).message,
             QStringLiteral("导入医疗项目信息完成：新增 5 条，修改 0 条，跳过 0 条，未导入 0 条"));
}

// A self-pay ratio is a number from 0 to 1 and a price fits its column; an item name is
// matched trimmed.
void TestSheetImport::itemRules()
{
    QUENLO_INSTALLED_DB(db);
    // The stored 床位费 has ratio 0 and price 5000, i.e. 50.00, and is matched by the padded name in
    // the sheet.
    RunScratchSql(QStringLiteral("insert into ylxm (mc, zfbl, dj) values (?, ?, ?)"),
                  {QStringLiteral("床位费"), 0, 5000});
    QList<ImportDuplicate> asked;
    // Data rows run from sheet row 2 (甲) to row 9 (庚); rows 2 to 7 each break one ratio or price
    // rule.
    const ImportReport r = ItemService::importSheet(
        csv(QStringLiteral("名称,项目类别,自付比例,单价,剂型,拼音编码,是否使用,规格\n"
                           "甲,自费,15,1,,,是,\n"
                           "乙,自费,15%,1,,,是,\n"
                           "丙,自费,-0.1,1,,,是,\n"
                           "丁,自费,0.1,10000,,,是,\n"
                           "戊,自费,0.1,-1,,,是,\n"
                           "己,自费,0.1,,,,是,\n"
                           " 床位费 ,床位费,0,70.5,,cwf,是,\n"
                           "庚,自费,0.12345,12.345,,,是,10mg\x1e\x1f*2\n")),
        answering(DuplicateAnswer::Update, &asked));
    // Ratio 15 and -0.1 are outside 0 to 1, 15% is not a plain number, and 10000 exceeds the
    // largest price 9999.99 (stored 999999).
    QCOMPARE(r.refusalLines(), QStringList({"第2行：自付比例 \"15\" 不是 0 到 1 之间的比例",
                                            "第3行：自付比例 \"15%\" 不是数字",
                                            "第4行：自付比例 \"-0.1\" 不是 0 到 1 之间的比例",
                                            "第5行：单价 \"10000\" 大于 9999.99",
                                            "第6行：单价 \"-1\" 是负数", "第7行：单价 为空"}));
    // 庚 is added and the trimmed 床位费 updated; the six refused rows write nothing.
    QCOMPARE(r.summary(), QStringLiteral("added 1, updated 1, skipped 0, refused 6"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().question,
             QStringLiteral("医疗项目：'床位费'已经存在，按确定修改医疗项目，按取消返回"));
    QCOMPARE(asked.first().caption, QStringLiteral("医疗项目重复"));
    // Price 70.5 is stored as 7050.
    QCOMPARE(
        QueryScalar(QStringLiteral("select dj from ylxm where mc = ?"), {QStringLiteral("床位费")})
            .toLongLong(),
        7050);
    QSqlQuery q = OpenQuerySql(QStringLiteral("select zfbl, dj, gg from ylxm where mc = ?"),
                               {QStringLiteral("庚")});
    QVERIFY(q.next());
    // Worked: 0.12345 times 10000 is 1234.5, stored as 1235; the price 12.345 times 100 is 1234.5,
    // also stored as 1235.
    QCOMPARE(q.value(0).toLongLong(), 1235); // rounded to the column's four decimals
    QCOMPARE(q.value(1).toLongLong(), 1235);
    QCOMPARE(q.value(2).toString(), QStringLiteral("10mg\x1e\x1f*2")); // control characters kept
    QCOMPARE(count("ylxm"), 2);
    // a row without a pinyin code gets the name's, so that the item picker finds it
    QCOMPARE(
        QueryScalar(QStringLiteral("select pybh from ylxm where mc = ?"), {QStringLiteral("庚")})
            .toString(),
        QStringLiteral("g"));
    // and an update from such a row does not blank the code
    const ImportReport again = ItemService::importSheet(
        csv(QStringLiteral("名称,项目类别,自付比例,单价,剂型,拼音编码,是否使用,规格\n"
                           "床位费,床位费,0,80,,,是,\n")),
        answering(DuplicateAnswer::Update, &asked));
    QCOMPARE(again.summary(), QStringLiteral("added 0, updated 1, skipped 0, refused 0"));
    QCOMPARE(QueryScalar(QStringLiteral("select pybh from ylxm where mc = ?"),
                         {QStringLiteral("床位费")})
                 .toString(),
             QStringLiteral("cwf"));
}

// The database refusing one row rolls back every row of the import.
void TestSheetImport::writeFailureLeavesNothing()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    refuseBadName();
    const ImportReport r = PersonService::importSheet(
        csv(PersonHeader +
            QStringLiteral("张三,男,在职,1,,,,,\n李四,男,在职,2,,,,,\n坏,男,在职,3,,,,,\n"
                           "王五,男,在职,4,,,,,\n")),
        unit, {});
    // The trigger refuses 坏, data row 3, which is sheet row 4 counting the header.
    QCOMPARE(r.result, ImportReport::Result::WriteFailed);
    QCOMPARE(r.failedRow, 4);
    QVERIFY2(r.error.contains(QLatin1String("refused by test")), qPrintable(r.error));
    // Even the two rows before the refused one are gone: the whole import is undone.
    QCOMPARE(count("grxx"), 0);
    const ServiceOutcome o = PersonService::importOutcome(r);
    QVERIFY(!o.ok);
    // The outcome message starts with the refused person's name and ends with the import-error
    // line.
    QVERIFY(o.message.startsWith(QStringLiteral("坏信息错误")));
    QVERIFY(o.message.endsWith(QStringLiteral("导入个人信息异常！")));
}

void TestSheetImport::writesInBatches_data()
{
    // updating first imports the persons 人0 … 人1200, then imports rows named 新0 … with the same ID
    // numbers.
    QTest::addColumn<bool>("updating"); // the rows update the persons a first import added
    QTest::addColumn<int>("refused");   // the data row named "坏" (from 0), -1 for none
    // SQLite inserts 256 rows to a statement, then single rows; PostgreSQL inserts these 1201
    // rows in two COPY chunks, rows 0-999 and 1000-1200, and updates 256 rows to a pipeline
    for (const bool updating : {false, true}) {
        const char* what = updating ? "update" : "insert";
        QTest::addRow("%s 1201 rows", what) << updating << -1;
        QTest::addRow("%s, refused: first row", what) << updating << 0;
        // With 256 rows to an SQLite statement, row 300 lies in the second statement (rows 256 to
        // 511); four full statements cover rows 0 to 1023, so row 1100 falls among the single-row
        // inserts after them.
        QTest::addRow("%s, refused: inside the second statement", what) << updating << 300;
        QTest::addRow("%s, refused: first row of the second chunk", what) << updating << 1000;
        QTest::addRow("%s, refused: among the single rows", what) << updating << 1100;
        QTest::addRow("%s, refused: last row", what) << updating << 1200;
    }
}

// Rows are written many to a statement, a COPY chunk or a pipeline: every row arrives, in
// sheet order, and a row the database refuses is named by its sheet row wherever it lies.
void TestSheetImport::writesInBatches()
{
    QFETCH(bool, updating);
    QFETCH(int, refused);
    constexpr int Rows = 1201;
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    refuseBadName();
    // Row i gets ID number i, so ID order, sheet order and insertion order all match.
    auto sheet = [&](const QStringList& rowNames) {
        QString body = PersonHeader;
        for (int i = 0; i < Rows; ++i)
            body += QStringLiteral("%1,男,在职,%2,1970-01-01,,,否,\n").arg(rowNames.at(i)).arg(i);
        return csv(body);
    };
    QStringList before;
    QStringList names;
    for (int i = 0; i < Rows; ++i) {
        before << QStringLiteral("人%1").arg(i);
        // The refused index is named 坏; the others are 人i for the first import and 新i for the
        // updating one.
        names << (i == refused ? QStringLiteral("坏")
                               : QStringLiteral("%1%2").arg(updating ? "新" : "人").arg(i));
    }
    if (updating)
        QCOMPARE(PersonService::importSheet(sheet(before), unit, {}).added, Rows);
    const ImportReport r =
        PersonService::importSheet(sheet(names), unit, answering(DuplicateAnswer::Update));
    QStringList stored;
    QSqlQuery q = OpenQuerySql(QStringLiteral("select xm, gmsfhm, dwid from grxx order by idbh"));
    while (q.next())
        stored << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() +
                      QLatin1Char('|') + q.value(2).toString();
    // the sheet's rows, or after a refusal what was there before
    const QStringList kept = refused < 0 ? names : updating ? before : QStringList();
    QStringList expected;
    for (int i = 0; i < kept.size(); ++i)
        expected << QStringLiteral("%1|%2|%3").arg(kept.at(i)).arg(i).arg(unit);
    if (refused >= 0) {
        QCOMPARE(r.result, ImportReport::Result::WriteFailed);
        // Sheet row is the data index plus 2: one for the header and one because sheet rows start
        // at 1.
        QCOMPARE(r.failedRow, refused + 2);
        QCOMPARE(r.failedName, QStringLiteral("坏"));
        QVERIFY2(r.error.contains(QLatin1String("refused by test")), qPrintable(r.error));
    } else {
        QCOMPARE(r.summary(), QStringLiteral("added %1, updated %2, skipped 0, refused 0")
                                  .arg(updating ? 0 : Rows)
                                  .arg(updating ? Rows : 0));
    }
    QCOMPARE(stored, expected);
}

void TestSheetImport::textsKeptAsWritten_data()
{
    // Cells are given as the CSV file holds them, quoting and doubled quotes included.
    QTest::addColumn<QString>("cell");   // as the .csv holds it
    QTest::addColumn<QString>("stored"); // 止付原因 as stored, "<null>" for none
    QTest::newRow("backslash") << "C:\\temp\\a"
                               << "C:\\temp\\a";
    // \N and \. are COPY's null marker and end-of-data marker; written in a cell they must arrive
    // as plain text.
    QTest::newRow("backslash N, as COPY writes null") << "\\N"
                                                      << "\\N";
    QTest::newRow("backslash dot, as COPY ends its data") << "\\."
                                                          << "\\.";
    QTest::newRow("tab and line break inside") << "\"a\tb\nc\""
                                               << "a\tb\nc";
    QTest::newRow("quote, percent") << "\"1'2\"\"3%\""
                                    << "1'2\"3%";
    // An empty cell is stored as null, shown here as <null>.
    QTest::newRow("empty") << ""
                           << "<null>";
}

// The characters a bulk write has to escape arrive as the sheet holds them; an empty cell is
// stored as null.
void TestSheetImport::textsKeptAsWritten()
{
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const ImportReport r = PersonService::importSheet(
        csv(PersonHeader + QStringLiteral("张三,男,在职,1,,,,是,%1\n").arg(cell)), unit, {});
    QCOMPARE(r.summary(), QStringLiteral("added 1, updated 0, skipped 0, refused 0"));
    const QVariant v = QueryScalar(QStringLiteral("select zfyy from grxx"));
    QCOMPARE(v.isNull() ? QStringLiteral("<null>") : v.toString(), stored);
}

// The database file deleted while the rows are written: the import fails with the reason
// instead of counting rows that went nowhere.
void TestSheetImport::databaseDeletedWhileWritingFailsTheImport()
{
    // Deleting the database file mid-write applies to the SQLite backend only.
    if (TestDatabase::requestedBackend() != Backend::Sqlite)
        QSKIP("a SQLite file");
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const QString file = db.settings().sqliteFile;
    ImportOptions o;
    bool removed = false;
    // The file is removed once, at the first writing report that is not the last; returning true
    // lets the import carry on into the missing file.
    o.progress = [&](const ImportProgress& p) {
        if (p.phase == ImportProgress::Phase::Writing && p.done < p.total && !removed)
            removed = QFile::remove(file);
        return true;
    };
    const ImportReport r = PersonService::importSheet(csv(manyPersons(300)), unit, o);
    QVERIFY(removed);
    QCOMPARE(r.result, ImportReport::Result::WriteFailed);
    QCOMPARE(r.error, QStringLiteral("数据库文件已被删除或替换：%1，本次操作未保存").arg(file));
    // No row counts as added when the write went nowhere.
    QCOMPARE(r.added, 0);
    QVERIFY(!PersonService::importOutcome(r).ok);
}

void TestSheetImport::cancel_data()
{
    QTest::addColumn<int>("phase");
    QTest::newRow("while checking") << int(ImportProgress::Phase::Checking);
    QTest::newRow("while writing") << int(ImportProgress::Phase::Writing);
}

// Progress is reported in both phases; cancelling in either leaves nothing written.
void TestSheetImport::cancel()
{
    QFETCH(int, phase);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const QString file = csv(manyPersons(2000));
    ImportOptions o;
    QList<ImportProgress> seen;
    // Returning false in the chosen phase cancels; in the other phase the import goes on.
    o.progress = [&](const ImportProgress& p) {
        seen << p;
        return p.phase != ImportProgress::Phase(phase);
    };
    // With 2000 rows, both phases give progress reports before the cancel.
    const ImportReport r = PersonService::importSheet(file, unit, o);
    QCOMPARE(r.result, ImportReport::Result::Cancelled);
    QCOMPARE(count("grxx"), 0);
    QVERIFY(!seen.isEmpty());
    // The last report seen has some work done and never more than the total.
    QVERIFY(seen.last().done > 0 && seen.last().done <= seen.last().total);
}

void TestSheetImport::dryRunWritesNothing()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    // This ID number is one the fixture sheet also holds, so a dry run with Update must count one
    // update.
    addPerson(unit, "旧名", "33010619800101123X");
    ImportOptions o = answering(DuplicateAnswer::Update);
    o.dryRun = true;
    const ImportReport r = PersonService::importSheet(fixture("persons.xlsx"), unit, o);
    QCOMPARE(r.summary(), QStringLiteral("added 4, updated 1, skipped 0, refused 0"));
    // Counts are reported as for a real import, but the stored person is still the only one and
    // keeps its old name.
    QCOMPARE(persons().size(), 1);
    QCOMPARE(nameOf("33010619800101123X"), QStringLiteral("旧名"));
}

void TestSheetImport::fileRefused_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    // The missing headers are listed in header order, joined with 、.
    QTest::newRow("headers missing")
        << "姓名,性别,身份证号\n张三,男,1\n"
        << int(ImportReport::Result::Unreadable)
        << "第一行缺少列：人员类别、出生时间、工作时间、退休时间、是否止付、止付原因"
        << "获取Execl文件异常或者已经格式化！";
    // A header with no rows under it is NoData, not Unreadable.
    QTest::newRow("headers only") << PersonHeader << int(ImportReport::Result::NoData)
                                  << "工作表的标题行下面没有数据"
                                  << "打开的文件没有数据集！";
    QTest::newRow("empty file") << "" << int(ImportReport::Result::Unreadable) << "文件是空的"
                                << "获取Execl文件异常或者已经格式化！";
    // Row 2 is good, but the unclosed quote on row 3 makes the whole file unreadable, so row 2 is
    // not imported either.
    QTest::newRow("damaged after good rows")
        << PersonHeader + "张三,男,在职,1,,,,,\n\"李四,男,在职,2,,,,,\n"
        << int(ImportReport::Result::Unreadable) << "第3行：带引号的字段没有结束引号"
        << "获取Execl文件异常或者已经格式化！";
}

// A file that cannot be read whole imports nothing and says why.
void TestSheetImport::fileRefused()
{
    QFETCH(QString, body);
    QFETCH(int, result);
    QFETCH(QString, error);
    QFETCH(QString, message);
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit("一厂");
    addCategories();
    const ImportReport r = PersonService::importSheet(csv(body), unit, {});
    QCOMPARE(int(r.result), result);
    QCOMPARE(r.error, error);
    // Only the start of the outcome message is fixed; text after it is not compared.
    QVERIFY(PersonService::importOutcome(r).message.startsWith(message));
    QCOMPARE(count("grxx"), 0);
}

QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
