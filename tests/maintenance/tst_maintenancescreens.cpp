/*
 * Exercises the year-end, backup and restore screens by clicking their buttons and typing keys. A
 * ScriptedPrompter queues answers to their message boxes and records the texts. Each test installs
 * a test database, prepares it through SQL, then checks the screens' prompts, progress bars and
 * the stored values they change. Folder choosing goes through ModalDialog objects that handle the
 * Tfrmselpath opened by the next choose() call. The clock is fixed so backup file names are
 * predictable and reset afterwards with Clock::install(nullptr).
 */
#include "base/Clock.h"
#include "base/OperatorContext.h"
#include "maintenance/BackupService.h"
#include "maintenance/ui/TfrmNdjs.h"
#include "maintenance/ui/Tfrmbackup.h"
#include "maintenance/ui/Tfrmrestore.h"
#include "maintenance/ui/Tfrmselpath.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "support/ui/ModalDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The year-end and backup screens driven as an operator would.
class TestMaintenanceScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void yearEndScreen();
    void backupScreen();
    void restoreScreen();
};

namespace {
int storedYear()
{
    // The stored working year, which year-end advances and restore sets back.
    return QueryScalar(QStringLiteral("select xtnd from gdxtcs")).toInt();
}
} // namespace

void TestMaintenanceScreens::yearEndScreen()
{
    QUENLO_INSTALLED_DB(db);
    // A person with an outpatient total of 500, so the year-end reset to zero is visible.
    RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, mzlj) values (1, ?, 500)"),
                  {QStringLiteral("张三")});
    OperatorContext::current().currentYear = QStringLiteral("2026");
    ScriptedPrompter prompter;
    TfrmNdjs screen;
    screen.show();
    auto* progress = screen.findChild<QProgressBar*>();

    // without the next year's parameters
    screen.settle();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("还没有设置新的年度系统参数，请检查!")});
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("提示信息"));

    // Parameter row for 2027; its mzzfxe of 4000 reappears later as the operator context's
    // outpatientLimit.
    RunScratchSql(QStringLiteral("insert into ndxtcs (xtnd, mzzfxe, zyzfxe) values (?, ?, ?)"),
                  {2027, 4000.0, 70000.0});
    prompter.clear();
    // Cancelling the confirmation must leave the year, the steps and the progress bar untouched.
    prompter.queueAnswer(PromptButton::Cancel);
    screen.settle();
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("确认进入年度结算吗？执行过后所有数据将清零并执行新的年度"
                                        "参数，请确认!")});
    QCOMPARE(storedYear(), 2026);
    QVERIFY(!screen.stepDone(1));
    QCOMPARE(progress->value(), 0);

    prompter.clear();
    // Once confirmed, all four steps complete, the bar reaches 4 and the year moves to the new
    // row's 2027.
    prompter.queueAnswer(PromptButton::Ok);
    screen.settle();
    QCOMPARE(prompter.texts().size(), 2);
    QCOMPARE(prompter.texts().last(),
             QStringLiteral("恭喜，年度结算已经完成，以后将进入新年度的报销!"));
    for (int step = 1; step <= 4; ++step)
        QVERIFY(screen.stepDone(step));
    QCOMPARE(progress->value(), 4);
    QCOMPARE(storedYear(), 2027);
    QCOMPARE(OperatorContext::current().currentYear, QStringLiteral("2027"));
    QCOMPARE(OperatorContext::current().outpatientLimit, 4000);
    // The accumulated outpatient amount drops from 500 to 0.
    QCOMPARE(QueryScalar(QStringLiteral("select mzlj from grxx")).toInt(), 0);
}

void TestMaintenanceScreens::backupScreen()
{
    QUENLO_INSTALLED_DB(db);
    // Fixed clock so the backup file name is known in advance.
    Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(9, 30)));
    QTemporaryDir target;
    ScriptedPrompter prompter;
    {
        Tfrmbackup screen;
        screen.show();
        QCOMPARE(screen.folder(), QString());
        // Storing and backing up with no folder each give their own prompt, in click order.
        screen.findChild<QPushButton*>(QStringLiteral("btnStore"))->click();
        screen.findChild<QPushButton*>(QStringLiteral("btnBackup"))->click();
        QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("备份路径尚未选择"),
                                                QStringLiteral("备份路径尚未设置")}));

        // the folder chooser: cancel keeps the folder, OK takes the selected one
        ModalDialog<Tfrmselpath> cancelled([](Tfrmselpath* d) { d->reject(); });
        screen.choose();
        QCOMPARE(screen.folder(), QString());
        ModalDialog<Tfrmselpath> chosen([&](Tfrmselpath* d) {
            d->selectPath(target.path());
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        screen.choose();
        // Compared as QDir so differences in path spelling do not matter.
        QCOMPARE(QDir(screen.folder()), QDir(target.path()));

        // backing up into the chosen folder without storing it
        prompter.clear();
        // Uses the chosen folder even though it was never stored.
        screen.findChild<QPushButton*>(QStringLiteral("btnBackup"))->click();
        // a server database is dumped by pg_dump under the day's name
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("备份成功")});
        QCOMPARE(prompter.prompts().first().caption, QStringLiteral("提示"));
        // The name is the fixed day in yy-MM-dd form, with the extension set by the backend.
        QVERIFY(QFileInfo(QDir(target.path())
                              .filePath(db.backend() == Backend::Sqlite
                                            ? QStringLiteral("26-12-09.db")
                                            : QStringLiteral("26-12-09.sql")))
                    .isFile());
    }
    // not stored: a new screen shows none
    {
        Tfrmbackup screen;
        QCOMPARE(screen.folder(), QString());
        ModalDialog<Tfrmselpath> chosen([&](Tfrmselpath* d) {
            d->selectPath(target.path());
            d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        screen.choose();
        prompter.clear();
        // Storing persists the folder, so the next screen starts with it.
        screen.storeFolder();
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("备份路径设置成功")});
    }
    Tfrmbackup again;
    QCOMPARE(QDir(again.folder()), QDir(target.path()));
    // a folder that went away
    QVERIFY(QDir(target.path()).removeRecursively());
    prompter.clear();
    again.backUp();
    QVERIFY(prompter.texts().first().startsWith(QStringLiteral("备份失败，错误代码为：")));
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("重要信息"));
    // Restores the real clock for later tests.
    Clock::install(nullptr);
}

void TestMaintenanceScreens::restoreScreen()
{
    QUENLO_INSTALLED_DB(db);
    Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(9, 30)));
    QTemporaryDir backups;
    // Stores the backup folder before the backup is taken.
    RunScratchSql(QStringLiteral("update gdxtcs set bflj = ?"), {backups.path()});
    const QString file = BackupService::backUp(backups.path()).file;
    // The backup holds year 2026; changing it to 2027 makes the restore's effect visible.
    RunScratchSql(QStringLiteral("update gdxtcs set xtnd = ?"), {2027});
    ScriptedPrompter prompter;
    Tfrmrestore screen;
    screen.show();
    auto* progress = screen.findChild<QProgressBar*>(QStringLiteral("pbRestore"));

    screen.findChild<QPushButton*>(QStringLiteral("btnRestore"))->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("备份文件尚未选择")});
    // The prompter supplies the file name that the choose button asks for.
    prompter.queueFileName(file);
    screen.findChild<QPushButton*>(QStringLiteral("btnChoose"))->click();
    QCOMPARE(screen.file(), file);

    // a typed path and Enter ask the question naming the file; cancelled, nothing happens
    auto* box = screen.findChild<QLineEdit*>(QStringLiteral("edFile"));
    box->clear();
    QTest::keyClicks(box, file);
    prompter.clear();
    prompter.queueAnswer(PromptButton::Cancel);
    // Return in the path box asks for confirmation naming the file; cancelled, the year stays 2027
    // and progress 0.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(prompter.texts(),
             QStringList{QStringLiteral("确认用备份文件%1恢复数据库吗？当前数据将先备份，然后全部"
                                        "换成备份文件中的数据，请确认!")
                             .arg(file)});
    QCOMPARE(storedYear(), 2027);
    QCOMPARE(progress->value(), 0);

    prompter.clear();
    prompter.queueAnswer(PromptButton::Ok);
    // Confirmed, the restore runs four steps and reports the restored year and voucher count, two
    // prompts in all.
    screen.restore();
    QCOMPARE(prompter.texts().size(), 2);
    QVERIFY2(prompter.texts().last().startsWith(
                 QStringLiteral("数据库恢复成功：当前年度为2026年，共有报销单据0张。")),
             qPrintable(prompter.texts().last()));
    QCOMPARE(progress->value(), 4);
    QCOMPARE(screen.result(), QStringLiteral("当前年度：2026    报销单据：0张"));
    QCOMPARE(storedYear(), 2026);
    // Escape closes it, as every screen
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(!screen.isVisible());
    Clock::install(nullptr);
}

// Same generated main as the other suites, with widgets available.
QTEST_MAIN(TestMaintenanceScreens)
#include "tst_maintenancescreens.moc"
