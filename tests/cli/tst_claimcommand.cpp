#include "base/Money.h"
#include "db/Database.h"
#include "support/CtlOperator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quenloctl claim and verify, run as programs on a demo data folder.
class TestClaimCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void demoDataVerifies();
    void claimSettlesLikeTheScreen();
    void refusals_data();
    void refusals();
    void duplicateClaimIsRefused_data();
    void duplicateClaimIsRefused();
    void verifyReportsABrokenAccumulator();

private:
    int run(const QStringList& args, QString* out = nullptr, QString* err = nullptr);
    // Runs a statement or query on the demo database between runs of the program.
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // Persons who may claim and have no voucher yet, by number.
    QStringList freshIdNumbers();
    QTemporaryDir m_dir;
    QString m_folder;
};

int TestClaimCommand::run(const QStringList& args, QString* out, QString* err)
{
    QProcess p;
    p.setProcessEnvironment(operatorEnvironment(QStringLiteral("demo")));
    p.start(QStringLiteral(QUENLO_BIN_DIR "/quenloctl"),
            QStringList{QStringLiteral("--data-dir"), m_folder} + args);
    p.waitForFinished(120000);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QVariant TestClaimCommand::scalar(const QString& sql, const QVariantList& values)
{
    return folderScalar(m_folder, sql, values);
}

QStringList TestClaimCommand::freshIdNumbers()
{
    ConnectionSettings s;
    s.sqliteFile = m_folder + QStringLiteral("/js.db");
    QStringList out;
    if (!Database::open(s))
        return out;
    QSqlQuery q = OpenQuerySql(
        QStringLiteral("select gmsfhm from grxx g where coalesce(sfzf, '') <> ? and "
                       "length(gzsj) >= 4 and length(gmsfhm) > 0 and not exists "
                       "(select 1 from zyzz z where z.grbh = g.idbh) and 1 = (select count(*) "
                       "from grxx o where o.gmsfhm = g.gmsfhm) order by idbh"),
        {QStringLiteral("是")});
    while (q.next())
        out << q.value(0).toString();
    q.finish();
    Database::close();
    return out;
}

void TestClaimCommand::initTestCase()
{
    m_folder = m_dir.filePath(QStringLiteral("demo"));
    QString err;
    QCOMPARE(run({QStringLiteral("demo")}, nullptr, &err), 0);
}

void TestClaimCommand::demoDataVerifies()
{
    QString out, err;
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
    QCOMPARE(out, QString());
}

void TestClaimCommand::claimSettlesLikeTheScreen()
{
    const QStringList persons = freshIdNumbers();
    QVERIFY(persons.size() >= 2);
    const QString hospital = scalar(QStringLiteral("select mc from ddyljg order by bh")).toString();
    const QString item = scalar(QStringLiteral("select bh from ylxm order by bh")).toString();
    const QString other =
        scalar(QStringLiteral("select bh from ylxm where dj > 0 order by bh desc")).toString();
    auto claim = [&](const QString& person, QStringList extra) {
        QStringList args = {"claim",
                            "--person",
                            person,
                            "--type",
                            "住院",
                            "--hospital",
                            hospital,
                            "--date",
                            "2026-03-01",
                            "--diagnosis",
                            "O'Brien 病",
                            "--line",
                            item + ":3:1250.5",
                            "--line",
                            other + ":2"};
        return args + extra;
    };

    // without --settle the voucher stays open with its lines; then it is extended and settled
    QString out, err;
    QCOMPARE(run(claim(persons.at(0), {}), &out, &err), 0);
    QJsonObject open = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(open.value(QStringLiteral("settled")).toBool(), false);
    const qint64 lsh = open.value(QStringLiteral("lsh")).toInteger();
    QVERIFY(lsh > 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from zymx where lsh = ?"), {lsh}).toInt(), 2);

    // a claim for the person adds to the open voucher only when it names it
    const QStringList extend{"claim",      "--person",   persons.at(0), "--type",
                             "住院",       "--hospital", hospital,      "--date",
                             "2026-03-01", "--line",     item + ":1:0", "--settle"};
    QCOMPARE(run(extend, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("此人已有未结算的住院报销单，流水号为 %1").arg(lsh)) &&
                 err.contains(QStringLiteral("--extend %1").arg(lsh)),
             qPrintable(err));
    QCOMPARE(run(extend + QStringList{"--extend", QString::number(lsh + 1000)}, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("流水号 %1 不是此人未结算的住院报销单").arg(lsh + 1000)),
             qPrintable(err));
    QCOMPARE(scalar(QStringLiteral("select count(*) from zymx where lsh = ?"), {lsh}).toInt(), 2);
    QCOMPARE(run(extend + QStringList{"--extend", QString::number(lsh)}, &out, &err), 0);
    const QJsonObject settled = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(settled.value(QStringLiteral("lsh")).toInteger(), lsh);
    QCOMPARE(settled.value(QStringLiteral("settled")).toBool(), true);
    QCOMPARE(scalar(QStringLiteral("select count(*) from zymx where lsh = ?"), {lsh}).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("select sfyjs from zyzz where lsh = ?"), {lsh}).toString(),
             QStringLiteral("是"));
    QCOMPARE(Money::fromStored(scalar(QStringLiteral("select bxfy from zyzz where lsh = ?"), {lsh}))
                 .toDouble(),
             settled.value(QStringLiteral("bxfy")).toDouble());
    QCOMPARE(scalar(QStringLiteral("select ryzd from zyzz where lsh = ?"), {lsh}).toString(),
             QStringLiteral("O'Brien 病"));

    // the same claim for another person gives the same figures
    QCOMPARE(run(claim(persons.at(1), {"--line", item + ":1:0", "--settle"}), &out, &err), 0);
    QJsonObject again = QJsonDocument::fromJson(out.toUtf8()).object();
    QVERIFY(again.value(QStringLiteral("lsh")).toInteger() != lsh);
    for (const char* key : {"ylfy", "zffy", "ylzf", "zff", "bxfy", "zfje", "message"})
        QCOMPARE(again.value(QLatin1String(key)), settled.value(QLatin1String(key)));
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
}

void TestClaimCommand::refusals_data()
{
    QTest::addColumn<QStringList>("change"); // option, value
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown person")
        << QStringList{"--person", "000"} << "没有找到相应的人员，请检查输入是否正确";
    QTest::newRow("stopped person")
        << QStringList{"--person", "STOPPED"} << "此人不在报销范围之内或已经止付";
    QTest::newRow("bad price") << QStringList{"--line", "ITEM:1:abc"} << "单价不是有效的数字：abc";
    QTest::newRow("unknown item") << QStringList{"--line", "999999:1"}
                                  << "没有编号为 999999 的医疗项目";
    QTest::newRow("unknown hospital")
        << QStringList{"--hospital", "无此医院"} << "没有找到此定点医院：无此医院";
    QTest::newRow("doctor too long")
        << QStringList{"--doctor", "一二三四五六七八九"} << "医师不能超过8个字符！";
    QTest::newRow("unknown type") << QStringList{"--type", "牙科"} << "费用类型不存在：牙科";
    QTest::newRow("date with a minus sign")
        << QStringList{"--date", "-2026-01-01"} << "须在1900-01-01到2100-12-31之间";
    QTest::newRow("date before 1900")
        << QStringList{"--date", "1899-12-31"} << "须在1900-01-01到2100-12-31之间";
    QTest::newRow("date after 2100")
        << QStringList{"--date", "2101-01-01"} << "须在1900-01-01到2100-12-31之间";
    QTest::newRow("price above the item editor's")
        << QStringList{"--line", "ITEM:1:10000"} << "单价必须是0到9999.99之间的数，最多2位小数！";
    QTest::newRow("absurd price") << QStringList{"--line", "ITEM:1:9999999999"}
                                  << "单价必须是0到9999.99之间的数，最多2位小数！";
    QTest::newRow("negative price")
        << QStringList{"--line", "ITEM:1:-5"} << "单价必须是0到9999.99之间的数，最多2位小数！";
    // --settle alone settles an open voucher; a person without one gets no empty voucher
    QTest::newRow("settle without lines, nothing open")
        << QStringList{"--line", "REMOVE"} << "此人没有未结算的住院报销单";
}

void TestClaimCommand::refusals()
{
    QFETCH(QStringList, change);
    QFETCH(QString, message);
    const QString item = scalar(QStringLiteral("select bh from ylxm order by bh")).toString();
    QString stopped = scalar(QStringLiteral("select gmsfhm from grxx where sfzf = ? order by idbh"),
                             {QStringLiteral("是")})
                          .toString();
    if (change.at(1) == QLatin1String("STOPPED") && stopped.isEmpty()) {
        scalar(QStringLiteral("update grxx set sfzf = ? where idbh = (select min(idbh) from grxx)"),
               {QStringLiteral("是")});
        stopped =
            scalar(QStringLiteral("select gmsfhm from grxx where sfzf = ?"), {QStringLiteral("是")})
                .toString();
    }
    QStringList args = {"claim",
                        "--person",
                        freshIdNumbers().value(0),
                        "--type",
                        "住院",
                        "--hospital",
                        scalar(QStringLiteral("select mc from ddyljg order by bh")).toString(),
                        "--date",
                        "2026-03-01",
                        "--line",
                        item + ":2",
                        "--settle"};
    const int at = args.indexOf(change.at(0));
    QString value = change.at(1);
    value.replace(QStringLiteral("STOPPED"), stopped).replace(QStringLiteral("ITEM"), item);
    if (at < 0)
        args << change.at(0) << value;
    else if (value == QLatin1String("REMOVE"))
        args.remove(at, 2);
    else
        args[at + 1] = value;
    const int headers = scalar(QStringLiteral("select count(*) from zyzz")).toInt();
    const int lines = scalar(QStringLiteral("select count(*) from zymx")).toInt();
    QString out, err;
    QCOMPARE(run(args, &out, &err), 1);
    QCOMPARE(out, QString());
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(scalar(QStringLiteral("select count(*) from zyzz")).toInt(), headers);
    QCOMPARE(scalar(QStringLiteral("select count(*) from zymx")).toInt(), lines);
}

void TestClaimCommand::duplicateClaimIsRefused_data()
{
    QTest::addColumn<bool>("outpatient");
    QTest::newRow("general") << false;
    QTest::newRow("outpatient") << true;
}

// The same bill twice is refused, naming the first voucher, and writes nothing: by hospital and
// date, and at settlement by the lines on another date; --allow-duplicate enters it.
void TestClaimCommand::duplicateClaimIsRefused()
{
    QFETCH(bool, outpatient);
    QString id;
    for (const QString& fresh : freshIdNumbers())
        if (scalar(QStringLiteral("select count(*) from mzzz z, grxx g where z.grbh = g.idbh and "
                                  "g.gmsfhm = ?"),
                   {fresh})
                .toInt() == 0) {
            id = fresh;
            break;
        }
    QVERIFY(!id.isEmpty());
    const QString hospital = scalar(QStringLiteral("select mc from ddyljg order by bh")).toString();
    const QString item =
        scalar(QStringLiteral("select bh from ylxm where dj > 0 order by bh")).toString();
    const QString header = outpatient ? QStringLiteral("mzzz") : QStringLiteral("zyzz");
    const QString lineTable = outpatient ? QStringLiteral("mzmx") : QStringLiteral("zymx");
    auto claim = [&](const char* date) {
        QStringList args{"claim"};
        if (outpatient)
            args << "--outpatient"
                 << "--person"
                 << scalar(QStringLiteral("select idbh from grxx where gmsfhm = ?"), {id})
                        .toString();
        else
            args << "--person" << id << "--type" << QStringLiteral("住院");
        return args + QStringList{"--hospital", hospital,    "--date",  QString::fromLatin1(date),
                                  "--line",     item + ":2", "--settle"};
    };
    QString out, err;
    QCOMPARE(run(claim("2024-02-29"), &out, &err), 0);
    const qint64 first =
        QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("lsh")).toInteger();
    const int headers = scalar(QStringLiteral("select count(*) from ") + header).toInt();
    const int lines = scalar(QStringLiteral("select count(*) from ") + lineTable).toInt();
    const QString named =
        QStringLiteral("可能重复报销：流水号 %1 的%2（%3 2024-02-29，")
            .arg(first)
            .arg(outpatient ? QStringLiteral("门诊单据") : QStringLiteral("报销单"),
                 outpatient ? QStringLiteral("门诊时间") : QStringLiteral("费用时间"));
    for (const char* date : {"2024-02-29", "2024-03-01"}) {
        QCOMPARE(run(claim(date), &out, &err), 1);
        QCOMPARE(out, QString());
        QVERIFY2(err.contains(named) && err.contains(QStringLiteral("--allow-duplicate")),
                 qPrintable(err));
        QCOMPARE(err.contains(QStringLiteral("明细（项目、单价和数量）相同")),
                 date == QByteArray("2024-03-01"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from ") + header).toInt(), headers);
        QCOMPARE(scalar(QStringLiteral("select count(*) from ") + lineTable).toInt(), lines);
    }
    QCOMPARE(run(claim("2024-03-01") << "--allow-duplicate", &out, &err), 0);
    QCOMPARE(scalar(QStringLiteral("select count(*) from ") + header).toInt(), headers + 1);
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
}

void TestClaimCommand::verifyReportsABrokenAccumulator()
{
    const qint64 person =
        scalar(QStringLiteral("select grbh from zyzz where sfyjs = ? order by lsh"),
               {QStringLiteral("是")})
            .toLongLong();
    QVERIFY(person > 0);
    scalar(QStringLiteral("update grxx set zyzfje = zyzfje + 1234, mzlj = mzlj - 1 "
                          "where idbh = ?"),
           {person});
    QString out, err;
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 1);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("person %1 ").arg(person)) &&
                 lines.at(0).contains(QStringLiteral(": zyzfje is ")),
             qPrintable(out));
    QVERIFY2(lines.at(1).contains(QStringLiteral(": mzlj is ")), qPrintable(out));
    scalar(QStringLiteral("update grxx set zyzfje = zyzfje - 1234, mzlj = mzlj + 1 "
                          "where idbh = ?"),
           {person});
    QCOMPARE(run({QStringLiteral("verify")}, &out, &err), 0);
}

QTEST_GUILESS_MAIN(TestClaimCommand)
#include "tst_claimcommand.moc"
