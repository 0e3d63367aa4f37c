/*
 * Runs the quenloctl program as a separate process and checks its voucher exports against
 * VoucherQueryService::search under the same criteria. initTestCase creates a demo data folder
 * with "quenloctl demo". From it, the test reads the unit with the most zyzz rows and the first
 * and last settlement days, which the data rows reuse. run passes --data-dir and the operator
 * environment on every call. screenRows opens js.db itself, runs the screen's query ordered by
 * lsh, and closes the database again before returning. Argument errors must end with exit code 2,
 * a message on stderr and no output file.
 */
#include "db/Database.h"
#include "queries/VoucherQueryService.h"
#include "support/CtlOperator.h"
#include "support/ZipMember.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl export vouchers, run as a program on a demo data folder; the files are read back
// and compared with the query of the screen on the same criteria.
class TestExportVouchers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sameRowsAsTheScreen_data();
    void sameRowsAsTheScreen();
    void workbook();
    void badInput_data();
    void badInput();

private:
    // Waits up to 120 seconds. Returns the exit code, or −1 if the process crashed; stderr is
    // copied into err when err is given.
    int run(const QStringList& args, QString* err = nullptr);
    // The serial numbers the screen's query lists, in its order.
    QStringList screenRows(const VoucherCriteria& c);
    QTemporaryDir m_dir;
    // The demo data folder inside m_dir. It, m_unit, m_first and m_last are all set in
    // initTestCase.
    QString m_folder;
    qint64 m_unit = 0;
    QDate m_first, m_last;
};

namespace {
// Decodes the file as UTF-8, removes the byte-order mark U+FEFF, and splits on CRLF, dropping
// empty lines. A file that cannot be opened yields an empty list, which the callers' isEmpty
// checks catch.
QStringList csvLines(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll())
        .remove(QChar(0xFEFF))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
} // namespace

int TestExportVouchers::run(const QStringList& args, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(120000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash maps to −1, so it can never equal an expected 0 or 2.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList TestExportVouchers::screenRows(const VoucherCriteria& c)
{
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    // The single marker entry makes the comparison fail visibly instead of comparing two empty
    // lists.
    if (!Database::open(s))
        return {QStringLiteral("cannot open")};
    QStringList out;
    const auto q = VoucherQueryService::search(VoucherKind::General, c, nullptr);
    // The export's lines are compared in order, so this query is ordered by lsh.
    QSqlQuery rows = OpenQuerySql(q->sql + QStringLiteral(" order by lsh"), q->values);
    while (rows.next())
        out << rows.value(QStringLiteral("lsh")).toString();
    rows.finish();
    Database::close();
    return out;
}

void TestExportVouchers::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    QString err;
    QCOMPARE(run({QStringLiteral("demo")}, &err), 0);
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    // the unit with the most settled vouchers, and the span of settlement days
    QSqlQuery q = OpenQuerySql(QStringLiteral("select dwbh, count(*) from zyzz group by dwbh "
                                              "order by count(*) desc, dwbh"));
    QVERIFY(q.next());
    m_unit = q.value(0).toLongLong();
    q.finish();
    // left(10) keeps only the YYYY-MM-DD part of sj so the ISO parse succeeds.
    m_first = QDate::fromString(
        QueryScalar(QStringLiteral("select min(sj) from zyzz")).toString().left(10), Qt::ISODate);
    m_last = QDate::fromString(
        QueryScalar(QStringLiteral("select max(sj) from zyzz")).toString().left(10), Qt::ISODate);
    Database::close();
    // The dates are invalid when zyzz is empty, because min and max then return nothing parseable.
    QVERIFY(m_first.isValid() && m_last.isValid());
}

void TestExportVouchers::sameRowsAsTheScreen_data()
{
    QTest::addColumn<bool>("byUnit");
    QTest::addColumn<bool>("wholeSpan");
    QTest::addColumn<QString>("type");
    QTest::newRow("one unit, every day") << true << true << QString();
    QTest::newRow("every unit, one expense type") << false << true << QStringLiteral("住院");
    // With wholeSpan false, from and to are both m_last, so only the last settlement day is
    // covered.
    QTest::newRow("the last day alone") << false << false << QString();
}

void TestExportVouchers::sameRowsAsTheScreen()
{
    QFETCH(bool, byUnit);
    QFETCH(bool, wholeSpan);
    QFETCH(QString, type);
    VoucherCriteria c = VoucherQueryService::defaults();
    c.from = wholeSpan ? m_first : m_last;
    c.to = m_last;
    QStringList args{QStringLiteral("export"),
                     QStringLiteral("vouchers"),
                     m_dir.filePath(QStringLiteral("vouchers.csv")),
                     QStringLiteral("--from"),
                     c.from.toString(Qt::ISODate),
                     QStringLiteral("--to"),
                     c.to.toString(Qt::ISODate)};
    if (byUnit) {
        c.unit = m_unit;
        args << QStringLiteral("--unit") << QString::number(m_unit);
    }
    if (!type.isEmpty()) {
        c.expenseType = type;
        args << QStringLiteral("--type") << type;
    }
    QString err;
    QCOMPARE(run(args, &err), 0);
    const QStringList lines = csvLines(m_dir.filePath(QStringLiteral("vouchers.csv")));
    QVERIFY(!lines.isEmpty());
    // The header is checked by its first five column titles. Every later line is a data row whose
    // first field is lsh.
    QVERIFY(lines.first().startsWith(QStringLiteral("流水号,结算年度,个人编号,费用类型,单位名称")));
    QStringList listed;
    for (int i = 1; i < lines.size(); ++i)
        listed << lines.at(i).section(QLatin1Char(','), 0, 0);
    const QStringList expected = screenRows(c);
    // The criteria must match at least one voucher, so the equality below is not trivially true.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listed, expected);
}

void TestExportVouchers::workbook()
{
    const QString file = m_dir.filePath(QStringLiteral("vouchers.xlsx"));
    QString err;
    // --unsettled corresponds to includeUnsettled, which is set on the screen's criteria below.
    QCOMPARE(run({"export", "vouchers", file, "--from", m_first.toString(Qt::ISODate), "--to",
                  m_last.toString(Qt::ISODate), "--unsettled"},
                 &err),
             0);
    VoucherCriteria c = VoucherQueryService::defaults();
    c.from = m_first;
    c.to = m_last;
    c.includeUnsettled = true;
    const QByteArray sheet = ReadZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Each "<row " in sheet1.xml is one row: the data rows plus one header row.
    QCOMPARE(sheet.count("<row "), screenRows(c).size() + 1);
}

void TestExportVouchers::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // badInput checks that this path still does not exist after each refused run.
    const QString out = QStringLiteral("/tmp/never-written.csv");
    QTest::newRow("no file") << QStringList{"export", "vouchers"} << "needs a FILE";
    QTest::newRow("bad date") << QStringList{"export", "vouchers", out, "--from", "2026-13-01"}
                              << "--from needs a date YYYY-MM-DD";
    QTest::newRow("date without value")
        << QStringList{"export", "vouchers", out, "--to"} << "--to needs a value";
    QTest::newRow("unit not a number") << QStringList{"export", "vouchers", out, "--unit", "1 or 1"}
                                       << "--unit needs a unit number";
    QTest::newRow("unknown switch")
        << QStringList{"export", "vouchers", out, "--all"} << "unknown argument \"--all\"";
}

void TestExportVouchers::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString err;
    // Exit code 2 means the arguments were refused, and stderr must contain the row's message.
    QCOMPARE(run(args, &err), 2);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/never-written.csv")));
}

QTEST_GUILESS_MAIN(TestExportVouchers)
#include "tst_exportvouchers.moc"
