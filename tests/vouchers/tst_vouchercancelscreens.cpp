/*
 * Drives the four voucher cancellation and restoration screens offscreen against a seeded
 * database. fixture() writes one unit, two persons and their zyzz and mzzz rows. Each test
 * installs the database, seeds it, opens a screen, and clicks its query and action buttons while a
 * ScriptedPrompter records and answers the questions. members checks the per-screen settings row
 * by row from members_data. The other tests exercise TfrmZydjcx's filtered query, its effect on
 * grxx and its number boxes. init fixes the clock and the operator before every test, so the
 * default start date is predictable.
 */
#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "db/Database.h"
#include "grid/ui/DataGrid.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "vouchers/ui/VoucherCancelScreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// Two settled vouchers of each table on 2026-12-10, of persons 赵六 and 孙八, one cancelled
// general voucher; the current year 2026.
struct Fixture
{
    // Ids of the first person, 赵六, and of the shared unit, used later for filters and balance
    // checks.
    qint64 person = 0;
    qint64 unit = 0;
};

Fixture fixture()
{
    // Sets xtnd in gdxtcs to 2026, the same ybnd that every voucher inserted below carries.
    RunScratchSql("update gdxtcs set xtnd = ?", {2026});
    Fixture f;
    f.unit = InsertReturningId("insert into dwxx (dwmc, dwjc) values (?, ?)",
                               {QStringLiteral("机关"), QStringLiteral("机关")}, "idbh");
    // Both persons start with 50000 in zylj and mzlj. cancelFromTheList expects one 10000 voucher
    // to bring zylj down to 40000.
    f.person = InsertReturningId("insert into grxx (dwid, xm, zylj, mzlj) values (?, ?, ?, ?)",
                                 {f.unit, QStringLiteral("赵六"), 50000, 50000}, "idbh");
    const qint64 other =
        InsertReturningId("insert into grxx (dwid, xm, zylj, mzlj) values (?, ?, ?, ?)",
                          {f.unit, QStringLiteral("孙八"), 50000, 50000}, "idbh");
    // Each person gets one settled zyzz row and one settled mzzz row of 10000 on 2026-12-10. That
    // makes two settled rows per table.
    for (const qint64 who : {f.person, other}) {
        const QString name = who == f.person ? QStringLiteral("赵六") : QStringLiteral("孙八");
        InsertReturningId("insert into zyzz (fylx, ybnd, grbh, xm, dwbh, bxfy, sfyjs, sj) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?)",
                          {QStringLiteral("住院"), 2026, who, name, f.unit, 10000,
                           QStringLiteral("是"), QStringLiteral("2026-12-10")},
                          "lsh");
        InsertReturningId(
            "insert into mzzz (ybnd, grbh, xm, dwbh, bxfy, sfyjs, sj) "
            "values (?, ?, ?, ?, ?, ?, ?)",
            {2026, who, name, f.unit, 10000, QStringLiteral("是"), QStringLiteral("2026-12-10")},
            "lsh");
    }
    // A third zyzz row of the first person, unsettled and with sfycx 是. No mzzz row is marked this
    // way, which is why the restoration counts in members_data are 1 and 0.
    InsertReturningId("insert into zyzz (fylx, ybnd, grbh, xm, dwbh, sfyjs, sfycx, sj) "
                      "values (?, ?, ?, ?, ?, ?, ?, ?)",
                      {QStringLiteral("住院"), 2026, f.person, QStringLiteral("赵六"), f.unit,
                       QStringLiteral("否"), QStringLiteral("是"), QStringLiteral("2026-12-10")},
                      "lsh");
    return f;
}

// Builds a screen from its class name. Any name other than the first three gives TfrmZydjcxHy.
std::unique_ptr<VoucherCancelScreen> open(const QString& className)
{
    if (className == QLatin1String("TfrmZydjcx"))
        return std::make_unique<TfrmZydjcx>();
    if (className == QLatin1String("TfrmMzDjCx"))
        return std::make_unique<TfrmMzDjCx>();
    if (className == QLatin1String("TfrmMzDjCxHy"))
        return std::make_unique<TfrmMzDjCxHy>();
    return std::make_unique<TfrmZydjcxHy>();
}

// Finds a push button among the screen's children by its object name.
QPushButton* button(QWidget* screen, const char* name)
{
    return screen->findChild<QPushButton*>(QString::fromLatin1(name));
}
} // namespace

// The four cancellation and restoration screens, offscreen.
class TestVoucherCancelScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void members_data();
    void members();
    void cancelFromTheList();
    void numberEnterShowsTheName();
};

void TestVoucherCancelScreens::init()
{
    // Fixed at 2026-12-12 so members can compare the default start date. The fixture's vouchers
    // lie two days earlier.
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    // Every test runs with the same operator name in the shared OperatorContext.
    OperatorContext::current().operatorName = QStringLiteral("张三");
}

void TestVoucherCancelScreens::members_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<int>("frozen");
    QTest::addColumn<bool>("panelOfThree"); // position box and "是否按时间查询"
    QTest::addColumn<int>("listedAll");     // rows after "查询全部"
    QTest::addColumn<QString>("footer");    // the first column's footer; empty: no footer row
    // The values follow the column order above. The row counts match fixture(): two settled
    // vouchers in each table, no cancelled mzzz row and one cancelled zyzz row.
    QTest::newRow("TfrmZydjcx") << "TfrmZydjcx"
                                << "报销单据撤销"
                                << "报销单据撤销" << 6 << false << 2 << "合计：";
    QTest::newRow("TfrmMzDjCx") << "TfrmMzDjCx"
                                << "门诊单据撤销"
                                << "门诊报销单据撤销" << 4 << true << 2 << "合计：";
    QTest::newRow("TfrmMzDjCxHy") << "TfrmMzDjCxHy"
                                  << "门诊单据撤销还原"
                                  << "门诊报销单据还原" << 4 << true << 0 << "合计：";
    QTest::newRow("TfrmZydjcxHy") << "TfrmZydjcxHy"
                                  << "住院单据撤销还原"
                                  << "住院报销单据还原" << 4 << true << 1 << "";
}

void TestVoucherCancelScreens::members()
{
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, actionText);
    QFETCH(int, frozen);
    QFETCH(bool, panelOfThree);
    QFETCH(int, listedAll);
    QFETCH(QString, footer);
    // The database comes first, since fixture() writes into it.
    QUENLO_INSTALLED_DB(db);
    fixture();
    // Records every prompt of this run; the empty-list action below must leave it untouched.
    ScriptedPrompter prompter;
    auto screen = open(className);
    screen->show();
    QCOMPARE(screen->objectName(), className);
    QCOMPARE(screen->windowTitle(), caption);
    QCOMPARE(screen->actionButton()->text(), actionText);
    QCOMPARE(screen->grid()->frozenColumns(), frozen);
    // Screens with the panel of three have a position box and the by-date box but no hospital-type
    // list. TfrmZydjcx has only the list.
    QCOMPARE(screen->positionEdit() != nullptr, panelOfThree);
    QCOMPARE(screen->byDate() != nullptr, panelOfThree);
    QCOMPARE(screen->hospitalTypeList() != nullptr, !panelOfThree);
    QCOMPARE(screen->startDate()->date(), QDate(2026, 12, 12));
    // empty until a query; the action does nothing then, without a message
    QCOMPARE(screen->grid()->model()->totalRows(), 0);
    screen->actionButton()->click();
    QVERIFY(prompter.prompts().isEmpty());

    // SpeedButton4 is the query-all button, and its row count must equal listedAll.
    button(screen.get(), "SpeedButton4")->click();
    QCOMPARE(screen->grid()->model()->totalRows(), listedAll);
    // TfrmMzDjCxHy lists nothing, so its footer and double-click checks are skipped.
    if (listedAll == 0)
        return;
    QCOMPARE(screen->grid()->footerRowShown(), !footer.isEmpty());
    if (!footer.isEmpty())
        QCOMPARE(screen->grid()->footerText(0), footer);

    // a double-click shows the current voucher's lines through the installed line detail
    QList<QPair<VoucherCancelScreen::Kind, qint64>> shown;
    // The line-detail hook is static and shared by every screen. This lambda only records the kind
    // and lsh it is asked to show.
    VoucherCancelScreen::setLineDetail(
        [&shown](QWidget*, VoucherCancelScreen::Kind kind, qint64 lsh) {
            shown.append({kind, lsh});
        });
    screen->grid()->setCurrentRow(0);
    emit screen->grid()->rowActivated(0);
    // Reset straight after use, because the lambda holds a reference to the local list, which dies
    // when members returns.
    VoucherCancelScreen::setLineDetail({});
    QCOMPARE(shown.size(), 1);
    // The kind passed must be the screen's own member kind, and the lsh must be the current row's.
    QCOMPARE(shown.first().first, screen->member().kind);
    QCOMPARE(shown.first().second, screen->grid()->currentValue("lsh").toLongLong());
}

void TestVoucherCancelScreens::cancelFromTheList()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fixture();
    ScriptedPrompter prompter;
    TfrmZydjcx screen;
    screen.show();
    // Moves the start back from init's 2026-12-12 to before the vouchers' date of 2026-12-10.
    screen.startDate()->setDate(QDate(2026, 12, 1));
    screen.unitLookup()->setCurrentIndex(screen.unitLookup()->findData(f.unit));
    screen.nameEdit()->insert(QStringLiteral("赵六"));
    // SpeedButton1 queries with the date, unit and name filters set above, and exactly one voucher
    // comes back.
    button(&screen, "SpeedButton1")->click();
    QCOMPARE(screen.grid()->model()->totalRows(), 1);
    // The lsh of the listed voucher, which the confirmation question must name.
    const qint64 lsh = screen.grid()->currentValue(QStringLiteral("lsh")).toLongLong();

    // Cancel in the question changes nothing
    prompter.queueAnswer(PromptButton::Cancel);
    screen.actionButton()->click();
    // The question is its fixed text with the lsh appended.
    QCOMPARE(prompter.texts(), QStringList{"是否确定撤销报销单据：" + QString::number(lsh)});
    QCOMPARE(QueryScalar("select zylj from grxx where idbh = ?", {f.person}).toLongLong(), 50000);

    prompter.clear();
    prompter.queueAnswer(PromptButton::Ok);
    screen.actionButton()->click();
    QCOMPARE(prompter.texts().last(), QStringLiteral("单据撤销成功"));
    // Confirming takes the voucher's bxfy off zylj: 50000 - 10000 = 40000.
    QCOMPARE(QueryScalar("select zylj from grxx where idbh = ?", {f.person}).toLongLong(), 40000);
    // the list is read again with its last query: the voucher is gone
    QCOMPARE(screen.grid()->model()->totalRows(), 0);

    // a stale list cannot subtract twice: another screen still shows the voucher
    TfrmZydjcx stale;
    // A second screen lists what remains after the cancellation, which is one voucher. The update
    // then marks that row as cancelled without the screen knowing.
    button(&stale, "SpeedButton4")->click();
    stale.grid()->setCurrentRow(0);
    RunScratchSql("update zyzz set sfycx = ? where lsh = ?",
                  {QStringLiteral("是"), stale.grid()->currentValue("lsh").toLongLong()});
    prompter.clear();
    prompter.queueAnswer(PromptButton::Ok);
    stale.actionButton()->click();
    // The action fails with this message prefix, and QVERIFY2 prints the full text if it does not.
    QVERIFY2(prompter.texts().last().startsWith(QStringLiteral("单据撤销失败，具体原因为：")),
             qPrintable(prompter.texts().last()));
    // Even after a failure the list is read again, and the only row it showed is now cancelled, so
    // nothing remains.
    QCOMPARE(stale.grid()->model()->totalRows(), 0);
}

void TestVoucherCancelScreens::numberEnterShowsTheName()
{
    QUENLO_INSTALLED_DB(db);
    const Fixture f = fixture();
    ScriptedPrompter prompter;
    TfrmZydjcx screen;
    screen.show();
    screen.personNoEdit()->setFocus();
    // A letter typed before the id is dropped, leaving only the digits. Enter then looks the
    // number up and fills the name box.
    QTest::keyClicks(screen.personNoEdit(), QStringLiteral("a%1").arg(f.person));
    QCOMPARE(screen.personNoEdit()->text(), QString::number(f.person)); // letters are discarded
    QTest::keyClick(screen.personNoEdit(), Qt::Key_Return);
    QCOMPARE(screen.nameEdit()->text(), QStringLiteral("赵六"));

    // Enter in the unit number selects the unit in the lookup and empties the box
    QTest::keyClicks(screen.unitNoEdit(), QString::number(f.unit));
    QTest::keyClick(screen.unitNoEdit(), Qt::Key_Return);
    QCOMPARE(screen.unitLookup()->currentData().toLongLong(), f.unit);
    QVERIFY(screen.unitNoEdit()->text().isEmpty());
}

QTEST_MAIN(TestVoucherCancelScreens)
#include "tst_vouchercancelscreens.moc"
