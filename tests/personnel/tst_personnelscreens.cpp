/*
 * Drives three personnel screens through their widgets and checks what each one writes to grxx, to
 * the operation log and to the prompter. On the stop screen, a search runs by number, name or ID
 * number, and the grid's current row decides which of stop and resume is enabled and whether the
 * reason box can be edited. The transfer screen chains the old-unit, person and new-unit boxes
 * ahead of its confirm. The category screen searches on every keystroke and saves a category only
 * after it changes. ScriptedPrompter records each message a screen shows and answers its questions
 * in the order they were queued, so each test builds one before its screen.
 */
#include "base/OperatorContext.h"
#include "grid/ui/DataGrid.h"
#include "personnel/ui/TFrmRsbdRytb.h"
#include "personnel/ui/TfrmDwdd.h"
#include "personnel/ui/Tfrmrylb.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The stop, transfer and category screens driven as an operator would.
class TestPersonnelScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void stopScreenFollowsTheCurrentRow();
    void stopScreenSearches_data();
    void stopScreenSearches();
    void transferScreen();
    void categoryScreen();
};

namespace {
// Stores shortName as dwjc and the same name with a fixed suffix as dwmc, then returns the new
// idbh; categoryScreen later expects the unit box to show the dwmc form.
qint64 addUnit(const QString& shortName)
{
    return InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                             {shortName + QStringLiteral("公司"), shortName},
                             QStringLiteral("idbh"));
}

// Every person gets the same fixed gmsfhm and the 在职 category. sfzf defaults to the not-stopped
// value, and passing QVariant(QString()) gives the never-set row used in
// stopScreenFollowsTheCurrentRow.
qint64 addPerson(qint64 unit, const QString& name, const QVariant& sfzf = QStringLiteral("否"),
                 const QString& reason = QString())
{
    return InsertReturningId(
        QStringLiteral("insert into grxx (dwid, xm, gmsfhm, rylb, sfzf, zfyy) values (?, ?, ?, ?, "
                       "?, ?)"),
        {unit, name, QStringLiteral("110101198001010011"), QStringLiteral("在职"), sfzf, reason},
        QStringLiteral("idbh"));
}

// Reads one column of one person back as text. The column name is spliced into the SQL text, so
// only the literal names used in this file go through it.
QString stored(const char* column, qint64 person)
{
    return QueryScalar(QStringLiteral("select ") + QString::fromLatin1(column) +
                           QStringLiteral(" from grxx where idbh = ?"),
                       {person})
        .toString();
}

// Finds a widget by object name and ends the whole run through qFatal when it is missing, so a
// renamed widget fails at once instead of as a null pointer later.
template <typename T> T* child(QObject* screen, const char* name)
{
    T* w = screen->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}
} // namespace

void TestPersonnelScreens::init()
{
    // Qt Test calls init before each test function, so every test starts with this operator name
    // whatever an earlier one set.
    OperatorContext::current().operatorName = QStringLiteral("甲");
}

void TestPersonnelScreens::stopScreenFollowsTheCurrentRow()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 unit = addUnit(QStringLiteral("一厂"));
    // Two people share one name, so the name search below returns both of them.
    const qint64 stopped =
        addPerson(unit, QStringLiteral("李四"), QStringLiteral("是"), QStringLiteral("旧原因"));
    const qint64 neverSet = addPerson(unit, QStringLiteral("李四"), QVariant(QString()));
    ScriptedPrompter prompter;
    TFrmRsbdRytb screen;
    screen.show();
    auto* stop = child<QPushButton>(&screen, "btnStop");
    auto* resume = child<QPushButton>(&screen, "btnResume");
    auto* reason = child<QLineEdit>(&screen, "edReason");
    auto* grid = screen.findChild<DataGrid*>();

    // Choosing name mode disables the number box.
    child<QRadioButton>(&screen, "rbName")->click();
    QVERIFY(!child<QLineEdit>(&screen, "edNumber")->isEnabled());
    child<QLineEdit>(&screen, "edName")->insert(QStringLiteral("李四"));
    screen.find();
    QCOMPARE(grid->model()->rowCount(), 2);
    // the first row is stopped: only resume, the reason shown read-only
    QVERIFY(!stop->isEnabled());
    QVERIFY(resume->isEnabled());
    QVERIFY(reason->isReadOnly());
    QCOMPARE(reason->text(), QStringLiteral("旧原因"));

    // the second row was never set: it counts as not stopped
    grid->setCurrentRow(1);
    QVERIFY(stop->isEnabled());
    QVERIFY(!resume->isEnabled());
    QVERIFY(!reason->isReadOnly());
    // A reason of only spaces counts as empty, so the stop is refused and the prompter holds
    // exactly that one text.
    reason->setText(QStringLiteral("  "));
    stop->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("止付原因不能为空，请录入！")});
    // insert appends to the two spaces, so the box holds the new reason after them; the stored
    // value has no spaces, which shows the screen trims the reason before saving.
    reason->insert(QStringLiteral("调离"));
    stop->click();
    QCOMPARE(prompter.texts().last(), QStringLiteral("止付成功！"));
    QCOMPARE(stored("sfzf", neverSet), QStringLiteral("是"));
    QCOMPARE(stored("zfyy", neverSet), QStringLiteral("调离"));
    // After the stop, row 1 stays current and the buttons now follow its new stopped state.
    QCOMPARE(grid->currentRow(), 1);
    QVERIFY(!stop->isEnabled());
    QVERIFY(resume->isEnabled());
    // The log line names the person by idbh and shows each changed field as old → new, with the
    // never-set value written as the empty placeholder.
    QCOMPARE(
        OperationLogLines().last(),
        QStringLiteral("人员止付　个人编号：%1：是否止付：（空） → 是；止付原因：（空） → 调离")
            .arg(neverSet));

    // back on the first row, resume clears its reason
    grid->setCurrentRow(0);
    // Resume sets the flag back to the not-stopped value and empties zfyy, so the reason box
    // clears and stop becomes enabled again.
    resume->click();
    QCOMPARE(prompter.texts().last(), QStringLiteral("止付取消成功！"));
    QCOMPARE(stored("sfzf", stopped), QStringLiteral("否"));
    QCOMPARE(stored("zfyy", stopped), QString());
    QVERIFY(stop->isEnabled());
    QCOMPARE(reason->text(), QString());
    QCOMPARE(
        OperationLogLines().last(),
        QStringLiteral("人员取消止付　个人编号：%1：是否止付：是 → 否；止付原因：旧原因 → （空）")
            .arg(stopped));
}

void TestPersonnelScreens::stopScreenSearches_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<int>("rows");
    // Each row gives the radio to click, the text typed into its box, the prompts expected and the
    // grid rows expected; a single space counts as empty, just as an empty string does.
    QTest::newRow("number empty") << "rbNumber"
                                  << "" << QStringList{"个人编号不能为空！"} << 0;
    QTest::newRow("name empty") << "rbName"
                                << " " << QStringList{"姓名不能为空！"} << 0;
    QTest::newRow("ID number empty") << "rbIdCard"
                                     << "" << QStringList{"身份证号码不能为空！"} << 0;
    // Only one person exists in this test, so the ID search finds one row and prompts nothing.
    QTest::newRow("ID number") << "rbIdCard"
                               << "110101198001010011" << QStringList{} << 1;
    // nobody found: only resume is enabled, and it asks for a person
    QTest::newRow("nobody") << "rbName"
                            << "王五" << QStringList{"请确定需要取消止付的人员！"} << 0;
}

void TestPersonnelScreens::stopScreenSearches()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, prompts);
    QFETCH(int, rows);
    QUENLO_INSTALLED_DB(db);
    addPerson(addUnit(QStringLiteral("一厂")), QStringLiteral("张三"));
    ScriptedPrompter prompter;
    TFrmRsbdRytb screen;
    screen.show();
    // The object names are ASCII, so toLatin1 gives the name findChild expects.
    auto* radio = child<QRadioButton>(&screen, mode.toLatin1().constData());
    radio->click();
    // Maps each radio to its box: rbNumber to edNumber, rbName to edName, and any other mode to
    // edIdCard.
    const char* boxName = mode == QLatin1String("rbNumber") ? "edNumber"
                          : mode == QLatin1String("rbName") ? "edName"
                                                            : "edIdCard";
    auto* box = child<QLineEdit>(&screen, boxName);
    QVERIFY(box->isEnabled());
    box->insert(text);
    screen.find();
    QCOMPARE(screen.findChild<DataGrid*>()->model()->rowCount(), rows);
    // Only the nobody row reaches this branch, because the empty-input rows have already prompted
    // and the ID row found a person. With no row loaded, stop stays disabled and resume asks for a
    // person, which is the one expected prompt.
    if (rows == 0 && prompter.texts().isEmpty()) {
        QVERIFY(!child<QPushButton>(&screen, "btnStop")->isEnabled());
        child<QPushButton>(&screen, "btnResume")->click();
    }
    QCOMPARE(prompter.texts(), prompts);
}

void TestPersonnelScreens::transferScreen()
{
    QUENLO_INSTALLED_DB(db);
    const qint64 oldUnit = addUnit(QStringLiteral("一厂"));
    const qint64 newUnit = addUnit(QStringLiteral("二厂"));
    const qint64 person = addPerson(oldUnit, QStringLiteral("张三"));
    addPerson(oldUnit, QStringLiteral("李四"));
    ScriptedPrompter prompter;
    TfrmDwdd screen;
    screen.show();
    // The old-unit box lists the two units just added and starts with nothing chosen.
    QCOMPARE(screen.oldUnitBox()->count(), 2);
    QCOMPARE(screen.oldUnitBox()->currentIndex(), -1);

    // each missing choice is named and its list drops down
    screen.confirm();
    // Confirm with nothing chosen names the old unit first and drops its list down. The popup is
    // hidden before the next step so that the later steps start from a closed box.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("老单位不能为空")});
    QVERIFY(screen.oldUnitBox()->view()->isVisible());
    screen.oldUnitBox()->hidePopup();
    // The units are listed in insertion order, so index 0 is 一厂 and index 1 is 二厂, as the log line
    // later confirms. Choosing the old unit fills the person box with its two people, with none of
    // them chosen.
    screen.oldUnitBox()->setCurrentIndex(0);
    QCOMPARE(screen.personBox()->count(), 2);
    QCOMPARE(screen.personBox()->currentText(), QString());
    // New-unit index 0 is the old unit again, which sets up the same-unit refusal below.
    screen.newUnitBox()->setCurrentIndex(0);
    screen.personBox()->setCurrentIndex(0);
    QCOMPARE(screen.personBox()->currentText(), QStringLiteral("张三"));

    // the same unit twice is refused before the question
    prompter.clear();
    screen.confirm();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("老单位与新单位不能相同")});

    screen.newUnitBox()->setCurrentIndex(1);
    prompter.clear();
    // queueAnswer sets the button that the next question returns; Cancel leaves dwid on the old
    // unit.
    prompter.queueAnswer(PromptButton::Cancel);
    screen.confirm();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("是否要对指定的人员进行单位调动？")});
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("提示"));
    QCOMPARE(stored("dwid", person).toLongLong(), oldUnit);

    prompter.clear();
    prompter.queueAnswer(PromptButton::Ok);
    screen.confirm();
    QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("是否要对指定的人员进行单位调动？"),
                                            QStringLiteral("人员单位调动成功！")}));
    QCOMPARE(stored("dwid", person).toLongLong(), newUnit);
    QCOMPARE(OperationLogLines().last(),
             QStringLiteral("人员：张三 人员调动：老单位：一厂  新单位：二厂"));
    // the moved person has left the old unit's list; the new unit lists them
    QCOMPARE(screen.personBox()->count(), 1);
    screen.oldUnitBox()->setCurrentIndex(1);
    QCOMPARE(screen.personBox()->count(), 1);
    screen.personBox()->setCurrentIndex(0);
    QCOMPARE(screen.personBox()->currentText(), QStringLiteral("张三"));
}

void TestPersonnelScreens::categoryScreen()
{
    QUENLO_INSTALLED_DB(db);
    // Replacing the rylb rows leaves exactly two categories, so one Key_Down in the category box
    // moves from 在职 to 退休.
    RunScratchSql(QStringLiteral("delete from rylb"));
    for (const char* c : {"在职", "退休"})
        RunScratchSql(QStringLiteral("insert into rylb (rylb) values (?)"), {QString::fromUtf8(c)});
    const qint64 unit = addUnit(QStringLiteral("一厂"));
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i)
        ids << addPerson(unit, QStringLiteral("人员%1").arg(i + 1));
    ScriptedPrompter prompter;
    Tfrmrylb screen;
    screen.show();
    auto* number = child<QLineEdit>(&screen, "edNumber");
    auto* category = child<QComboBox>(&screen, "cbRylb");
    auto* save = child<QPushButton>(&screen, "btnSave");
    DataGrid* grid = screen.grid();

    // one search per keystroke, on the exact number typed so far
    const QString last = QString::number(ids.last());
    // Typing all but the last digit searches that prefix as a whole number. With a last idbh of
    // 12, for example, the prefix 1 finds one row only if a person with idbh 1 was added, and 0
    // rows otherwise.
    QTest::keyClicks(number, last.left(last.size() - 1));
    const qint64 prefix = last.left(last.size() - 1).toLongLong();
    QCOMPARE(grid->model()->rowCount(), ids.contains(prefix) ? 1 : 0);
    QTest::keyClicks(number, last.right(1));
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->currentValue(QStringLiteral("idbh")).toLongLong(), ids.last());
    QCOMPARE(category->currentText(), QStringLiteral("在职"));
    QCOMPARE(child<QLineEdit>(&screen, "edDwmc")->text(), QStringLiteral("一厂公司"));

    // saving without a change does nothing
    const int logLines = OperationLogLines().size();
    save->click();
    QVERIFY(prompter.texts().isEmpty());
    QCOMPARE(OperationLogLines().size(), logLines);

    // choosing a category edits the row; a new search drops the edit
    QTest::keyClick(category, Qt::Key_Down);
    QCOMPARE(category->currentText(), QStringLiteral("退休"));
    QVERIFY(screen.isEditing());
    // Backspace searches again on the shorter number, which drops the pending category edit. The
    // last digit is typed again to reload the row before 退休 is chosen a second time.
    QTest::keyClick(number, Qt::Key_Backspace);
    QVERIFY(!screen.isEditing());
    QTest::keyClicks(number, last.right(1));
    QTest::keyClick(category, Qt::Key_Down);
    save->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("人员类别修改成功")});
    QCOMPARE(stored("rylb", ids.last()), QStringLiteral("退休"));
    QCOMPARE(grid->currentValue(QStringLiteral("rylb")).toString(), QStringLiteral("退休"));
    QCOMPARE(
        OperationLogLines().last(),
        QStringLiteral("修改人员类别：人员编号：%1 姓名：人员12 人员类别修改为：退休：人员类别："
                       "在职 → 退休")
            .arg(ids.last()));

    // by name; a name that finds nobody leaves the category empty
    prompter.clear();
    // The number box keeps its text. Inserting a name starts a name search that finds nobody, and
    // saving then refuses because the category box is empty.
    child<QLineEdit>(&screen, "edName")->insert(QStringLiteral("无此人"));
    QCOMPARE(grid->model()->rowCount(), 0);
    save->click();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("人员类别不能为空，请重新选择")});
}

QTEST_MAIN(TestPersonnelScreens)
#include "tst_personnelscreens.moc"
