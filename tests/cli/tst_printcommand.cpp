/*
 * Runs quenloctl print and export against one demo folder and reads the PDFs back through
 * pdftotext, checking vouchers, report templates, lists and a saved column layout. Other cases
 * give bad arguments and check the exit status and message. Further cases check that the data
 * folder named on the command line is validated before any command, and that an export never
 * overwrites the database or js.ini. The last cases check that print and export refuse unsafe
 * targets and leave them, a linked file and js.db unchanged. run() signs in as the demo operator;
 * runRaw() takes the whole argument list and an environment.
 */
#include "base/Money.h"
#include "db/Database.h"
#include "grid/LayoutStore.h"
#include "queries/VoucherQueryService.h"
#include "report/ReportCapitalFigures.h"
#include "support/CtlOperator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// quenloctl print, run as a program on a demo data folder; the PDFs are read back.
class TestPrintCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void settledVoucher();
    void templates();
    void lists_data();
    void lists();
    void listFollowsTheSavedFormat();
    void badInput_data();
    void badInput();
    void dataFolderChecks();
    void exportNeverReplacesTheDatabase();
    void targetsRefused_data();
    void targetsRefused();

private:
    // Adds --data-dir with the demo folder and the demo sign-in; -1 after an abnormal exit.
    int run(const QStringList& args, QString* err = nullptr);
    // Static and adds no --data-dir, so callers choose the folder option or leave it out entirely.
    static int runRaw(const QStringList& args, QString* err,
                      const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // With -layout, columns stay on their lines. The text is empty when pdftotext cannot run.
    QString pdfText(const QString& file);
    QTemporaryDir m_dir;
    QString m_folder;
};

int TestPrintCommand::run(const QStringList& args, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(120000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString TestPrintCommand::pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestPrintCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    QString err;
    QCOMPARE(run({QStringLiteral("demo")}, &err), 0);
}

void TestPrintCommand::settledVoucher()
{
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    // The settled voucher with the highest bxfy, so the largest amounts are checked.
    QSqlQuery q = OpenQuerySql(QStringLiteral("select lsh, xm, bxfy, ylfy from zyzz "
                                              "where sfyjs = ? order by bxfy desc"),
                               {QStringLiteral("是")});
    QVERIFY(q.next());
    const QString lsh = q.value(0).toString();
    const QString name = q.value(1).toString();
    const Money bxfy = Money::fromStored(q.value(2));
    const Money ylfy = Money::fromStored(q.value(3));
    Database::close();

    const QString pdf = m_dir.filePath(QStringLiteral("voucher.pdf"));
    QString err;
    QCOMPARE(run({"print", "voucher", lsh, "--out", pdf}, &err), 0);
    const QString text = pdfText(pdf);
    // Each value must appear in the PDF text: the unit header, the name, both amounts as text,
    // bxfy in capital figures from ChineseCapitalAmount, and the serial line.
    for (const QString& s :
         {QStringLiteral("报销单位：示范公司"), name, bxfy.toText(), ylfy.toText(),
          ChineseCapitalAmount(bxfy), QStringLiteral("流水号：") + lsh})
        QVERIFY2(text.contains(s), qPrintable(s + "\n" + text));

    // the same voucher with its lines
    const QString lines = m_dir.filePath(QStringLiteral("lines.pdf"));
    // Same voucher under the 报销单据加明细 template, which adds the lines and a total.
    QCOMPARE(run({"print", "voucher", lsh, "--out", lines, "--template", "报销单据加明细"}, &err),
             0);
    const QString withLines = pdfText(lines);
    QVERIFY(withLines.contains(QStringLiteral("医疗费用报销明细单")));
    QVERIFY(withLines.contains(QStringLiteral("合计")));
    QVERIFY(withLines.contains(ChineseCapitalAmount(bxfy)));
}

void TestPrintCommand::templates()
{
    // Each template prints with its sample data on a single page and writes nothing to stderr.
    for (const char* name :
         {"报销单据", "报销单据加明细", "门诊单据", "门诊单据2", "历年帐户情况", "人员帐户信息"}) {
        const QString pdf = m_dir.filePath(QString::fromUtf8(name) + ".pdf");
        QString err;
        QCOMPARE(run({"print", "template", QString::fromUtf8(name), "--out", pdf}, &err), 0);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY(pdfText(pdf).contains(QStringLiteral("第1页 共1页")));
    }
    QVERIFY(pdfText(m_dir.filePath("人员帐户信息.pdf")).contains("1139.50"));
}

void TestPrintCommand::lists_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("values"); // a query of texts that print whole, each somewhere
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("pageNumbers");
    // Each row holds the list's arguments, its heading, a query of values that must appear whole,
    // the column titles, and whether "第1页 共" appears.
    QTest::newRow("units") << QStringList{"units"} << "示范公司单位信息"
                           << "select dwmc, dwdz, khyhmc, lxdz from dwxx"
                           << QStringList{"单位名称", "开户银行名称", "法人身份证号", "备注信息"}
                           << true;
    QTest::newRow("persons of a unit")
        << QStringList{"persons", "--unit", "1"} << "人员信息"
        << "select xm, gmsfhm, rylb, zgsf from grxx where dwid = 1"
        << QStringList{"姓名", "性别", "人员类别", "职位", "止付原因"} << true;
    QTest::newRow("items") << QStringList{"items"} << "示范公司医疗项目信息"
                           << "select mc, xmlb, gg from ylxm"
                           << QStringList{"名称", "项目类别", "自付比例", "规格"} << false;
    QTest::newRow("hospitals") << QStringList{"hospitals"} << "示范公司定点医院信息"
                               << "select mc, khyh, yhzh from ddyljg"
                               << QStringList{"医院名称", "开户银行", "是否注销"} << false;
    QStringList voucherTitles;
    // Titles come from VoucherQueryService's General columns, the same definitions the voucher
    // list uses.
    for (const GridColumn& c : VoucherQueryService::columns(VoucherKind::General))
        voucherTitles << c.title;
    // Only vouchers with sfycx 否 and sfyjs 是 are joined with their unit name. Amounts are divided
    // by 100 and shown with two decimals, so a stored 12345 is expected as 123.45.
    QTest::newRow("vouchers, all 24 columns")
        << QStringList{"vouchers", "--from", "2000-01-01", "--to", "2100-12-31"} << "报销情况查询"
        << "select b.dwmc, a.xm, a.rylb, a.yylx, a.yymc, a.ryzd, a.ks, a.ys, a.czy, "
           "printf('%.2f', a.bxfy / 100.0), printf('%.2f', a.ylfy / 100.0) "
           "from zyzz a, dwxx b where a.dwbh = b.idbh and a.sfycx = '否' and a.sfyjs = '是'"
        << voucherTitles << false;
}

// Each list prints as its screen prints it: the heading, the column titles whole (on every
// page across), every name, unit, hospital and amount whole, page numbers in the footer style.
// No operator is needed.
void TestPrintCommand::lists()
{
    QFETCH(QStringList, list);
    QFETCH(QString, heading);
    QFETCH(QString, values);
    QFETCH(QStringList, titles);
    QFETCH(bool, pageNumbers);
    const QString pdf = m_dir.filePath(list.first() + QStringLiteral(".pdf"));
    QString err;
    // Run through runRaw without any sign-in, so the print must work with no operator.
    QCOMPARE(runRaw(QStringList{"--data-dir", m_folder, "print", "list"} + list +
                        QStringList{"--out", pdf},
                    &err),
             0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(heading));
    // No ellipsis: no value was cut short to fit its column.
    QVERIFY(!text.contains(QStringLiteral("…")));
    for (const QString& t : titles)
        QVERIFY2(text.contains(t), qPrintable(t));
    QCOMPARE(text.contains(QStringLiteral("第1页 共")), pageNumbers);

    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QVERIFY(Database::open(s));
    QStringList expected;
    QSqlQuery q = OpenQuerySql(values, {});
    // Every nonempty, trimmed value of every column of every row is expected somewhere in the
    // text. An empty result fails the check below.
    while (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            if (!q.value(i).toString().trimmed().isEmpty())
                expected << q.value(i).toString().trimmed();
    Database::close();
    QVERIFY(!expected.isEmpty());
    for (const QString& v : expected)
        QVERIFY2(text.contains(v), qPrintable(v));
}

// The columns follow the screen's saved format: hidden columns do not print, renamed ones
// print under their new titles, in the saved order.
void TestPrintCommand::listFollowsTheSavedFormat()
{
    const QString ini = m_folder + QStringLiteral("/Grid.ini");
    // Layout for dwxx: dwmc renamed 单位全称, idbh under its default title, dwjc hidden, in the order
    // dwmc, idbh, dwjc.
    QList<ColumnLayout> layout;
    for (const char* field : {"dwmc", "idbh", "dwjc"}) {
        ColumnLayout l;
        l.field = QString::fromLatin1(field);
        l.title = l.field == QLatin1String("dwmc") ? QStringLiteral("单位全称") : QString();
        l.visible = l.field != QLatin1String("dwjc");
        layout << l;
    }
    // Written to Grid.ini in the data folder, where the list reads its saved format.
    QVERIFY(LayoutStore::writeSection(ini, QStringLiteral("dwxx"), layout));
    const QString pdf = m_dir.filePath(QStringLiteral("saved.pdf"));
    QString err;
    const int status = run({"print", "list", "units", "--out", pdf}, &err);
    // Removed before any check, so a failing check cannot leave this layout for later lists.
    QFile::remove(ini);
    QCOMPARE(status, 0);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("单位全称")));
    QVERIFY(!text.contains(QStringLiteral("单位简称")));
    // The saved order puts the renamed dwmc before idbh, printed as 编号.
    QVERIFY(text.indexOf(QStringLiteral("单位全称")) < text.indexOf(QStringLiteral("编号")));
    QVERIFY(text.contains(QStringLiteral("单位地址"))); // unknown to the store: kept, after
}

void TestPrintCommand::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString out = QStringLiteral("x.pdf");
    QTest::newRow("no voucher") << QStringList{"print", "voucher", "99999", "--out", out} << 1
                                << "没有流水号为 99999 的报销单据";
    // "1;drop" is rejected as a usage error, status 2.
    QTest::newRow("not a number") << QStringList{"print", "voucher", "1;drop", "--out", out} << 2
                                  << "must be a number";
    QTest::newRow("no template") << QStringList{"print", "template", "无此模板", "--out", out} << 1
                                 << "无此模板.rmf";
    QTest::newRow("no out") << QStringList{"print", "template", "报销单据"} << 2
                            << "--out FILE.pdf is required";
    QTest::newRow("other kind") << QStringList{"print", "lists", "x", "--out", out} << 2
                                << "unknown kind lists";
    QTest::newRow("other list") << QStringList{"print", "list", "x", "--out", out} << 2
                                << "unknown list x";
    QTest::newRow("persons without a unit")
        << QStringList{"print", "list", "persons", "--out", out} << 2 << "needs --unit N";
    QTest::newRow("no such unit") << QStringList{"print", "list",  "persons", "--unit",
                                                 "999",   "--out", out}
                                  << 1 << "there is no unit 999";
    QTest::newRow("a voucher criterion on units")
        << QStringList{"print", "list", "units", "--cancelled", "--out", out} << 2
        << "unknown or incomplete option --cancelled";
    QTest::newRow("a bad date") << QStringList{"print",      "list",  "vouchers", "--from",
                                               "2026-13-01", "--out", out}
                                << 2 << "needs a date";
    // The 人员帐户信息 template printed for a voucher lacks memo_dw, a failure with status 1.
    QTest::newRow("no memo_dw") << QStringList{"print", "voucher",    "1",           "--out",
                                               out,     "--template", "人员帐户信息"}
                                << 1 << "没有对象“memo_dw”";
}

void TestPrintCommand::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QString err;
    QCOMPARE(run(args, &err), status);
    QVERIFY2(err.contains(message), qPrintable(err));
}

int TestPrintCommand::runRaw(const QStringList& args, QString* err, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"), args);
    p.waitForFinished(120000);
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The data folder named on the command line is checked before a command runs: never empty,
// never created by a command that only reads, and an unwritable one said to be so.
void TestPrintCommand::dataFolderChecks()
{
    QString err;
    const QStringList print{"print", "template", "报销单据", "--out",
                            m_dir.filePath(QStringLiteral("never.pdf"))};
    // "--data-dir=" with no value, "--data-dir" followed by an empty argument, and an empty
    // QUENLO_DATA_DIR are each usage errors with status 2.
    QCOMPARE(runRaw(QStringList{"--data-dir="} + print, &err), 2);
    QVERIFY2(err.contains("--data-dir needs a folder name"), qPrintable(err));
    QCOMPARE(runRaw(QStringList{"--data-dir", ""} + print, &err), 2);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENLO_DATA_DIR"), QString());
    QCOMPARE(runRaw(print, &err, env), 2);
    QVERIFY2(err.contains("QUENLO_DATA_DIR"), qPrintable(err));
    // None of those refusals wrote the output file.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.pdf"))));

    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    for (const QStringList& command :
         {print, QStringList{"export", "units", m_dir.filePath(QStringLiteral("u.csv"))},
          QStringList{"calc", "--type", "住院", "--claim", "1"}}) {
        // With a missing folder, each of the three commands fails with status 1 and leaves the
        // folder uncreated.
        QCOMPARE(runRaw(QStringList{"--data-dir", missing} + command, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("数据目录不存在")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // a folder on a read-only file system (or, where mounting is not permitted, without
    // write permission)
    QTemporaryDir ro;
    const QByteArray where = QFile::encodeName(ro.path());
    // A read-only tmpfs is mounted over the temporary folder when mounting is allowed.
    const bool mounted = ::mount("tmpfs", where.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    // Otherwise the folder keeps only owner read and execute.
    if (!mounted)
        QFile::setPermissions(ro.path(), QFile::ReadOwner | QFile::ExeOwner);
    // The checks run only when one of the two ways really made the folder unwritable; otherwise
    // they are skipped.
    if (mounted || ::access(where.constData(), W_OK) != 0) {
        QCOMPARE(runRaw(QStringList{"--data-dir", ro.path()} + print, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("数据目录无法写入")), qPrintable(err));
        // The unwritable folder is reported instead of the missing template files.
        QVERIFY2(!err.contains(QStringLiteral("报表模板文件不存在")), qPrintable(err));
        // demo into the unwritable folder is refused the same way.
        QCOMPARE(runRaw({"--data-dir", ro.path(), "demo"}, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("数据目录无法写入")), qPrintable(err));
    }
    // The detached unmount and the restored write bit let QTemporaryDir remove the folder
    // afterwards.
    if (mounted)
        ::umount2(where.constData(), MNT_DETACH);
    QFile::setPermissions(ro.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPrintCommand::exportNeverReplacesTheDatabase()
{
    const QString db = m_folder + QStringLiteral("/js.db");
    // The exact bytes of js.db before the exports, compared after them.
    const QByteArray before = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const QString& target : {db, m_folder + QStringLiteral("/js.ini")}) {
        QString err;
        // Exporting onto js.db or js.ini fails with status 1 and some message.
        QCOMPARE(run({"export", "units", target}, &err), 1);
        QVERIFY2(!err.isEmpty(), qPrintable(target));
    }
    QFile f(db);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // The demo folder had no js.ini, and the refused export did not create one.
    QVERIFY(!QFile::exists(m_folder + QStringLiteral("/js.ini")));
    // elsewhere the export works
    QString err;
    QCOMPARE(run({"export", "units", m_dir.filePath(QStringLiteral("units.csv"))}, &err), 0);
}

namespace {
// What lies at a path, without following a link: "absent", "link to X", "pipe", "folder" or
// "file: BYTES".
QString state(const QString& path)
{
    struct stat st = {};
    // lstat does not follow a link, so a link reports itself rather than its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("absent");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    QFile f(path);
    // Contents are read as Latin-1, so any change in the bytes changes the string.
    return f.open(QIODevice::ReadOnly) ? QStringLiteral("file: ") + QString::fromLatin1(f.readAll())
                                       : QStringLiteral("unreadable");
}
} // namespace

void TestPrintCommand::targetsRefused_data()
{
    QTest::addColumn<QString>("command"); // template, voucher or export
    QTest::addColumn<QString>("target");  // DATA/ the data folder, OUT/ a folder of the operator's
    QTest::addColumn<QString>("make");    // what is there before: "", file, pdf, pipe, folder, link
    QTest::addColumn<QString>("refusal"); // empty: written
    const QString data = QStringLiteral("不能覆盖数据目录中的文件");
    // Every DATA/ target is refused with the same message, including files such as js.db-wal that
    // may not exist at all.
    QTest::newRow("print over the database") << "template"
                                             << "DATA/js.db"
                                             << "" << data;
    QTest::newRow("print a voucher over the database") << "voucher"
                                                       << "DATA/js.db"
                                                       << "" << data;
    QTest::newRow("print over the write-ahead log") << "template"
                                                    << "DATA/js.db-wal"
                                                    << "" << data;
    QTest::newRow("print over the shared memory file") << "template"
                                                       << "DATA/js.db-shm"
                                                       << "" << data;
    QTest::newRow("print over the journal") << "template"
                                            << "DATA/js.db-journal"
                                            << "" << data;
    QTest::newRow("print over the settings") << "template"
                                             << "DATA/js.ini"
                                             << "" << data;
    QTest::newRow("print into the templates") << "template"
                                              << "DATA/reports/x.pdf"
                                              << "" << data;
    QTest::newRow("print over a text file") << "template"
                                            << "OUT/notes.pdf"
                                            << "file"
                                            << "已有的文件不是PDF文件，不会覆盖";
    // An existing PDF is the one target that gets replaced; its refusal is empty.
    QTest::newRow("print over an earlier PDF") << "template"
                                               << "OUT/old.pdf"
                                               << "pdf"
                                               << "";
    QTest::newRow("print into a pipe") << "template"
                                       << "OUT/pipe.pdf"
                                       << "pipe"
                                       << "不是普通文件";
    QTest::newRow("print onto a folder") << "template"
                                         << "OUT/dir.pdf"
                                         << "folder"
                                         << "文件夹";
    QTest::newRow("print through a link to a PDF") << "template"
                                                   << "OUT/link.pdf"
                                                   << "link"
                                                   << "符号链接";
    QTest::newRow("export into a pipe") << "export"
                                        << "OUT/pipe.csv"
                                        << "pipe"
                                        << "不是普通文件";
    QTest::newRow("export through a link") << "export"
                                           << "OUT/link.csv"
                                           << "link"
                                           << "符号链接";
    // Under export the shared memory file gives a different message from print's.
    QTest::newRow("export over the shared memory file") << "export"
                                                        << "DATA/js.db-shm"
                                                        << ""
                                                        << "不能覆盖正在使用的数据库";
}

// print and export refuse the data folder's files, special files and links, and print an
// existing file that is no PDF, with exit status 1 and the target as it was.
void TestPrintCommand::targetsRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QString, make);
    QFETCH(QString, refusal);
    QTemporaryDir out;
    QString path = target;
    // DATA/ becomes the demo folder and OUT/ a fresh temporary folder for each row.
    path.replace(QStringLiteral("DATA/"), m_folder + QLatin1Char('/'))
        .replace(QStringLiteral("OUT/"), out.path() + QLatin1Char('/'));
    // the file a link points at: a PDF written earlier, which must stay as it is
    const QString linked = out.filePath(QStringLiteral("linked.pdf"));
    // A few bytes beginning with %PDF-, enough to count as an earlier PDF.
    const QByteArray pdf = "%PDF-1.4 written earlier\n%%EOF\n";
    auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (make == QLatin1String("file"))
        QVERIFY(write(path, "notes of the day\n"));
    else if (make == QLatin1String("pdf"))
        QVERIFY(write(path, pdf));
    else if (make == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (make == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (make == QLatin1String("link"))
        QVERIFY(write(linked, pdf) && QFile::link(linked, path));
    // Taken before the run: the target, the file the link points at and js.db, all compared after
    // a refusal.
    const QString before = state(path);
    const QString linkedBefore = state(linked);
    const QString database = state(m_folder + QStringLiteral("/js.db"));

    QStringList args;
    if (command == QLatin1String("export")) {
        args = {"export", "units", path};
    } else if (command == QLatin1String("voucher")) {
        ConnectionSettings s;
        s.sqliteFile = m_folder + QStringLiteral("/js.db");
        QVERIFY(Database::open(s));
        // The lowest settled voucher serial gives a real voucher to print.
        const QString lsh = QueryScalar(QStringLiteral("select min(lsh) from zyzz where sfyjs = ?"),
                                        {QStringLiteral("是")})
                                .toString();
        Database::close();
        args = {"print", "voucher", lsh, "--out", path};
    } else {
        args = {"print", "template", "报销单据", "--out", path};
    }
    QString err;
    const int status = run(args, &err);
    if (refusal.isEmpty()) {
        QCOMPARE(status, 0);
        // Written: the target now holds new bytes beginning with %PDF-.
        QVERIFY(state(path).startsWith(QStringLiteral("file: %PDF-")));
        QVERIFY(state(path) != before);
        return;
    }
    QCOMPARE(status, 1);
    QVERIFY2(err.contains(refusal), qPrintable(err));
    QCOMPARE(state(path), before);
    QCOMPARE(state(linked), linkedBefore);
    QCOMPARE(state(m_folder + QStringLiteral("/js.db")), database);
    // The listings with and without hidden files must match, so no hidden file such as a temporary
    // copy was left in the output folder.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QDir(out.path()).entryList(QDir::Files | QDir::System));
}

QTEST_MAIN(TestPrintCommand)
#include "tst_printcommand.moc"
