// The general voucher on a large register in a fresh SQLite file: loading a person with 200
// earlier vouchers (the previous amount and the open voucher) among N vouchers, settling a
// voucher of 50 lines, and each keystroke of the person picker on 100 000 persons and of the
// item picker on 20 000 items; prints the times next to the raw statements' own times.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/bench_vouchers [vouchers]
#include "BenchDatabase.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "vouchers/VoucherSession.h"
#include "vouchers/ui/TfrmSelectGr.h"
#include "vouchers/ui/TfrmSelectYlxm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int Persons = 100000;
constexpr int Items = 20000;
constexpr qint64 Target = 4242; // the person with 200 earlier vouchers

void fill(int vouchers)
{
    Transaction tx;
    RunScratchSql(QStringLiteral("insert into dwxx (dwmc) values (?)"), {QStringLiteral("大单位")});
    RunScratchSql(QStringLiteral("insert into ddyljg (mc, yylx) values (?, ?)"),
                  {QStringLiteral("市第一人民医院"), QStringLiteral("三级")});
    RunScratchSql(QStringLiteral("update ndxtcs set mzzfxe = ?, zyzfxe = ?"), {1e9, 1e9});
    RunScratchSql(QStringLiteral("insert into qfbz (fylx, qfbz) values (?, ?)"),
                  {QStringLiteral("住院"), 1000});
    for (const auto& [bound, ratio] : {std::pair{5000, 0.8}, std::pair{20000, 0.9}})
        RunScratchSql(QStringLiteral("insert into bxbl (fylx, zfje, zfbl) values (?, ?, ?)"),
                      {QStringLiteral("住院"), bound, ratio});
    QSqlQuery p(Database::connection());
    p.prepare(QStringLiteral("insert into grxx (dwid, xm, xb, gmsfhm, rylb, cssj, gzsj, sfzf) "
                             "values (1, ?, ?, ?, ?, ?, ?, ?)"));
    const QString names = QStringLiteral("张王李赵刘陈杨黄周吴");
    for (int i = 0; i < Persons; ++i) {
        p.addBindValue(names.at(i % 10) + QStringLiteral("%1").arg(i));
        p.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        p.addBindValue(QStringLiteral("3301061980%1").arg(i, 8, 10, QLatin1Char('0')));
        p.addBindValue(QStringLiteral("在职职工"));
        p.addBindValue(QStringLiteral("1980-01-01"));
        p.addBindValue(QStringLiteral("2000-01-01"));
        p.addBindValue(QStringLiteral("否"));
        p.exec();
    }
    QSqlQuery m(Database::connection());
    m.prepare(QStringLiteral("insert into ylxm (mc, xmlb, zfbl, dj, pybh, sfsy) "
                             "values (?, ?, ?, ?, ?, ?)"));
    const QStringList classes{QStringLiteral("甲类药品"), QStringLiteral("乙类药品"),
                              QStringLiteral("自费")};
    for (int i = 0; i < Items; ++i) {
        m.addBindValue(QStringLiteral("药品%1").arg(i));
        m.addBindValue(classes.at(i % 3));
        m.addBindValue(i % 3 == 1 ? 1500 : 0);
        m.addBindValue(100 + i % 50000);
        m.addBindValue(QStringLiteral("yp%1").arg(i));
        m.addBindValue(QStringLiteral("是"));
        m.exec();
    }
    // settled headers of both types over the year, 200 of them the target's general ones
    QSqlQuery v(Database::connection());
    v.prepare(QStringLiteral("insert into zyzz (ybnd, fylx, dwbh, grbh, xm, gl, yymc, rysj, ylfy, "
                             "bxfy, zfje, czy, sj, sfyjs, sfycx) "
                             "values (2026, ?, 1, ?, ?, 2000, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < vouchers; ++i) {
        const bool target = i % (vouchers / 200) == 0;
        const qint64 person = target ? Target : 1 + (qint64(i) * 7919) % Persons;
        const QString day =
            QDate(2026, 1, 1).addDays(i % 360).toString(QStringLiteral("yyyy-MM-dd"));
        v.addBindValue(target || i % 3 ? QStringLiteral("住院") : QStringLiteral("门诊"));
        v.addBindValue(person);
        v.addBindValue(names.at(int(person % 10)));
        v.addBindValue(QStringLiteral("市第一人民医院"));
        v.addBindValue(day);
        v.addBindValue(100000 + i % 5000);
        v.addBindValue(60000);
        v.addBindValue(20000 + i % 300);
        v.addBindValue(QStringLiteral("测"));
        v.addBindValue(day);
        v.addBindValue(QStringLiteral("是"));
        v.addBindValue(i % 50 ? QStringLiteral("否") : QStringLiteral("是"));
        v.exec();
    }
    tx.commit();
}

double rawMs(const QString& sql, const QVariantList& values = {})
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = OpenQuerySql(sql, values);
    while (q.next()) {
    }
    return t.nsecsElapsed() / 1e6;
}

template <typename F> double ms(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Types the text into the box one character at a time and prints each keystroke's time next
// to the raw count of the rows the box then lists.
void typeInto(const char* what, QLineEdit* box, const QString& text, const QString& countSql,
              bool contains = true)
{
    std::printf("  %s:", what);
    for (const QChar c : text) {
        const double t = ms([&] {
            box->insert(QString(c));
            QApplication::processEvents();
        });
        std::printf(
            " '%s' %.1f ms (raw count %.1f ms);", qPrintable(box->text()), t,
            rawMs(countSql, {contains ? QStringLiteral("%") + box->text() + QStringLiteral("%")
                                      : QVariant(box->text().toLongLong())}));
    }
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int vouchers = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    if (!openBenchDatabase(dir))
        return 1;
    DataFolder::setCurrent(dir.path());
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    OperatorContext::current().currentYear = QStringLiteral("2026");
    OperatorContext::current().operatorName = QStringLiteral("测");
    std::printf("filling %d persons, %d items, %d voucher headers: %.0f ms\n", Persons, Items,
                vouchers, ms([&] { fill(vouchers); }));
    RunScratchSql(QStringLiteral("analyze"));

    VoucherSession s;
    double load = 0;
    for (int i = 0; i < 5; ++i)
        load += ms([&] { s.loadPerson(Target, QStringLiteral("住院")); });
    std::printf(
        "load a person with 200 earlier vouchers: %.2f ms (mean of 5); raw previous-amount "
        "sum %.2f ms, raw open-voucher lookup %.2f ms\n",
        load / 5,
        rawMs(QStringLiteral("select sum(zfje) from zyzz where sfycx = ? and grbh = ? and "
                             "ybnd = ? and fylx = ?"),
              {QStringLiteral("否"), Target, 2026, QStringLiteral("住院")}),
        rawMs(QStringLiteral("select lsh from zyzz where sfycx = ? and sfyjs = ? and "
                             "grbh = ? and ybnd = ? and fylx = ? limit 1"),
              {QStringLiteral("否"), QStringLiteral("否"), Target, 2026, QStringLiteral("住院")}));

    s.saveHeader({QStringLiteral("市第一人民医院"), {}, {}, {}, QDate(2026, 12, 1)});
    double lines = 0;
    for (int i = 1; i <= 50; ++i) {
        const auto item = VoucherSession::loadItem(i * 37);
        lines += ms([&] { s.addLine(*item, item->dj.toText(), QStringLiteral("3")); });
    }
    s.finishLines();
    const double preview = ms([&] { s.runPreview(); });
    const double settle = ms([&] {
        const ServiceOutcome o = s.settle();
        if (!o.ok)
            std::fprintf(stderr, "settlement failed: %s\n", qPrintable(o.message));
    });
    // the storage's own cost of a transaction that changes one row and commits
    const double commit = ms([&] {
        Transaction t;
        RunScratchSql(QStringLiteral("update grxx set zylj = zylj + 1 where idbh = ?"), {Target});
        t.commit();
    });
    RunScratchSql(QStringLiteral("update grxx set zylj = zylj - 1 where idbh = ?"), {Target});
    std::printf("voucher of 50 lines: add a line %.2f ms (mean), preview %.2f ms, settle %.2f ms "
                "(with its log line); raw sum of the lines %.2f ms, raw one-row transaction with "
                "its commit %.2f ms\n",
                lines / 50, preview, settle,
                rawMs(QStringLiteral("select sum(ylfy), sum(bxfy) from zymx where lsh = ?"),
                      {s.lastSettled()}),
                commit);

    {
        const VoucherSession::PersonSearch all =
            VoucherSession::findPersons(VoucherSession::SearchBy::Name, QString());
        TfrmSelectGr picker({all.query.sql, all.query.values});
        picker.show();
        QApplication::processEvents();
        auto* name = picker.findChild<QLineEdit*>(QStringLiteral("edtXm"));
        auto* number = picker.findChild<QLineEdit*>(QStringLiteral("edtBh"));
        std::printf("person picker on %d persons, each keystroke:\n", Persons);
        typeInto("by name", name, QStringLiteral("张1234"),
                 QStringLiteral("select count(*) from grxx where xm like ? escape '!'"));
        typeInto("by number", number, QStringLiteral("98765"),
                 QStringLiteral("select count(*) from grxx where idbh = ?"), false);
    }
    {
        TfrmSelectYlxm picker;
        picker.show();
        QApplication::processEvents();
        auto* pinyin = picker.findChild<QLineEdit*>(QStringLiteral("edtPybh"));
        auto* name = picker.findChild<QLineEdit*>(QStringLiteral("edtMc"));
        std::printf("item picker on %d items, each keystroke:\n", Items);
        typeInto("by pinyin", pinyin, QStringLiteral("yp1999"),
                 QStringLiteral("select count(*) from ylxm where pybh like ? escape '!'"));
        typeInto("by name", name, QStringLiteral("药品19"),
                 QStringLiteral("select count(*) from ylxm where mc like ? escape '!'"));
    }
    Database::close();
    return 0;
}
