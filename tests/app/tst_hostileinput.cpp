/*
 * Drives each registered screen and each editor dialog through every editable text field, one
 * fresh instance per field, typing a quote, percent, underscore, backslash, 200 characters, an
 * emoji, an emoji cut by the field's limit, and nothing. addForms builds a table of Form recipes
 * keyed by name. Each recipe says how to open the dialog, how to fill the other fields a save
 * needs, what follows the typing, whether it saves, and which boxes search which grid column. seed
 * puts rows holding the hostile characters in the database before the recipes are built, and
 * everyTextField_data crosses every recipe with every value. Each row then checks four things: no
 * statement failed, no half emoji stayed in the field, a saved value reached some text column or a
 * prompt refused it, and searches list only matching rows.
 */
#include "app/ui/ScreenRegistry.h"
#include "app/ui/Screens.h"
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "edit/ui/TFrmTemplateEditDialog.h"
#include "grid/SqlListModel.h"
#include "grid/ui/DataGrid.h"
#include "policy/ui/PolicyRowDialogs.h"
#include "policy/ui/TNdxtcsManage.h"
#include "refdata/CodeTableService.h"
#include "refdata/ui/CodeTableScreens.h"
#include "refdata/ui/TFrmSjlrDwxx.h"
#include "refdata/ui/TFrmSjlrGrXxEdit.h"
#include "refdata/ui/TFrmSjlrYlxmXx.h"
#include "refdata/ui/TfrmDdyljg.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "users/ui/UserDialogs.h"
#include "vouchers/VoucherFixture.h"
#include "vouchers/ui/TfrmSelectYlxm.h"
#include "vouchers/ui/TfrmZybx.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>

// Every text field of every screen and editor takes a quote, %, _, a backslash, 200
// characters, an emoji outside the BMP and an empty value; then the screen saves or searches.
// The database never refuses a statement, and the value is either stored and found literally
// or the screen says why not.
class TestHostileInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyTextField_data();
    void everyTextField();

private:
    // Only boxes named in Form::searches get the grid check; the key is the box's object name.
    struct Search
    {
        QString column;     // the grid column the box matches by "contains"
        bool seeded = true; // the seed holds a row for each hostile character in that column
    };
    // Recipe for one dialog. fill and act may be empty, in which case the field is only typed into
    // and sent Enter.
    struct Form
    {
        std::function<QDialog*()> open;
        // ordinary text in the other fields a save needs, unique to `tag`
        std::function<void(QDialog*, const QString& tag)> fill;
        // what the clerk does after typing (Enter in the field comes first)
        std::function<void(QDialog*)> act;
        // When true and the typed value stayed literal, the value must turn up in some text column
        // or be refused by a prompt.
        bool saves = false;
        QHash<QString, Search> searches; // by the box's object name
        QStringList notSaved; // boxes of a saving form its action does not save (look-ups)
    };
    void seed();
    void addForms();

    // Declared before m_db, so the temporary data folder is removed only after the database object
    // is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
    // The seeded fixture whose unit, person, year and hospital the recipes read when they open or
    // fill a dialog.
    VoucherFixture m_f;
    QMap<QString, Form> m_forms;
};

namespace {
// Index i of HostileNames pairs with index i of HostileCodes; seed writes names into name columns
// and codes into code columns such as pybh and pybm.
const QStringList HostileNames = {"引'号", "百%分", "下_划", "反\\斜", "笑😀脸"};
const QStringList HostileCodes = {"a'b", "a%b", "a_b", "a\\b", "a😀b"};

// Rejects every modal dialog a screen opens (pickers, choosers), so that nothing blocks.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        // A poll is used because a modal exec runs its own event loop; the timer still fires
        // inside it and rejects whatever modal dialog is active at that moment.
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// Returns true when some ancestor between w and form is a spin box, combo box, item view or
// DataGrid, so the line edits those widgets hold inside them are not counted as fields; an
// editable combo box is counted through the combo itself.
bool insideOther(QWidget* w, QWidget* form)
{
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) ||
            qobject_cast<QAbstractItemView*>(p) || qobject_cast<DataGrid*>(p))
            return true;
    return false;
}

// The text fields the clerk can type into, in the order the form made them.
QList<QWidget*> textFields(QWidget* form)
{
    QList<QWidget*> out;
    // everyTextField uses an index into this list across separate instances, so each instance of a
    // form must yield the same fields in the same order.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || !w->isEnabled() || insideOther(w, form))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly())
            out << w;
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
            out << w;
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && !p->isReadOnly())
            out << w;
        else if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->isReadOnly())
            out << w;
    }
    return out;
}

// Replaces the field's text as a clerk pasting it would (the field's limits apply).
void put(QWidget* field, const QString& value)
{
    field->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(field)) {
        // Selecting all, then inserting, replaces the old text in one edit; a 200-character value
        // in a QLineEdit with maxLength 10 leaves 10 characters.
        e->selectAll();
        e->insert(value);
    } else if (auto* c = qobject_cast<QComboBox*>(field)) {
        c->lineEdit()->selectAll();
        c->lineEdit()->insert(value);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(field)) {
        p->selectAll();
        p->insertPlainText(value);
    } else if (auto* t = qobject_cast<QTextEdit*>(field)) {
        t->selectAll();
        t->insertPlainText(value);
    }
}

// Unknown widget types give an empty string, which everyTextField treats as not literal, so no
// storage check follows.
QString textOf(QWidget* field)
{
    if (auto* e = qobject_cast<QLineEdit*>(field))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(field))
        return c->currentText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(field))
        return p->toPlainText();
    if (auto* t = qobject_cast<QTextEdit*>(field))
        return t->toPlainText();
    return {};
}

// A high surrogate followed by a low one is a whole pair and is stepped over; any other surrogate
// unit is lone. For "x😀" the pair is skipped and the result is false; if a limit kept only the
// high half, the last unit is lone and the result is true.
bool hasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
    }
    return false;
}

// Rows whose text column holds exactly `text`, over every text column of every table.
int storedMatches(const QString& text)
{
    // Counts exact, parameter-bound matches in every Text column that Schema::tables() lists.
    // Comparing the counts from before and after the action shows whether the value landed
    // anywhere, whichever table the form writes. Table and column names come from the schema; only
    // the value is bound.
    int n = 0;
    for (const TableDef& t : Schema::tables())
        for (const ColumnDef& c : t.columns)
            if (c.type == ColumnType::Text)
                n += QueryScalar(
                         QStringLiteral("select count(*) from %1 where %2 = ?").arg(t.name, c.name),
                         {text})
                         .toInt();
    return n;
}

// Returns the first push button whose object name or caption equals the argument, or nullptr if
// none does.
QPushButton* button(QDialog* form, const QString& nameOrCaption)
{
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->objectName() == nameOrCaption || b->text() == nameOrCaption)
            return b;
    return nullptr;
}

// The returned action does nothing when the button is absent or disabled; the row is then judged
// only by its statements and prompts.
std::function<void(QDialog*)> click(const QString& nameOrCaption)
{
    return [nameOrCaption](QDialog* form) {
        if (QPushButton* b = button(form, nameOrCaption); b && b->isEnabled())
            b->click();
    };
}
} // namespace

void TestHostileInput::initTestCase()
{
    // The fixed clock keeps every date the screens write the same in each run, and the data folder
    // points into the temporary directory.
    Clock::setFixed(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    DataFolder::setCurrent(m_dir.path());
    m_db = std::make_unique<TestDatabase>();
    QString reason;
    if (!m_db->startInstalled(&reason)) {
        m_db.reset();
        // Without a PostgreSQL test server the whole case is skipped; any other start failure
        // fails it.
        if (reason.startsWith(QLatin1String("no PostgreSQL test server")))
            QSKIP(qPrintable(reason));
        QFAIL(qPrintable(reason));
    }
    // seed must come before addForms, which reads the fixture and queries qfbz. RegisterScreens
    // must also come first, because addForms lists ScreenRegistry::classNames().
    seed();
    RegisterScreens();
    addForms();
}

void TestHostileInput::cleanupTestCase()
{
    m_db.reset();
}

void TestHostileInput::seed()
{
    // The fixture's own rows come first; the hostile rows are added beside them.
    m_f.seed();
    // a row holding each hostile character wherever a screen searches by "contains"
    const QString now = QStringLiteral("2026-06-15 10:00:00");
    for (int i = 0; i < HostileNames.size(); ++i) {
        const QString name = HostileNames.at(i);
        const QString code = HostileCodes.at(i);
        // Each unit's generated idbh becomes the dwid of the person row inserted next, so each
        // hostile person belongs to a hostile unit.
        const qint64 unit =
            InsertReturningId(QStringLiteral("insert into dwxx (dwmc, dwjc) values (?, ?)"),
                              {name, name}, QStringLiteral("idbh"));
        RunScratchSql(QStringLiteral("insert into grxx (dwid, xm, rylb, sfzf) values (?, ?, ?, ?)"),
                      {unit, name, QStringLiteral("在职"), QStringLiteral("否")});
        RunScratchSql(QStringLiteral("insert into ylxm (mc, xmlb, zfbl, dj, pybh, sfsy) "
                                     "values (?, ?, 0, 100, ?, ?)"),
                      {name, QStringLiteral("甲类药品"), code, QStringLiteral("是")});
        RunScratchSql(
            QStringLiteral("insert into ddyljg (mc, yylx, sfyy, sfzx) values (?, ?, ?, ?)"),
            {name, QStringLiteral("三级医院"), QStringLiteral("是"), QStringLiteral("否")});
        // The code goes into pybm, which is the column the EdtPybm search of TFrmYhgl matches; the
        // password is an empty string.
        RunScratchSql(QStringLiteral("insert into yh (xm, pybm, mm) values (?, ?, ?)"),
                      {name, code, QString()});
        RunScratchSql(QStringLiteral("insert into czrz (czy, sj, cz) values (?, ?, ?)"),
                      {name, now, name});
    }
}

void TestHostileInput::addForms()
{
    // the registered screens: Enter in the field, as a clerk searching would
    for (const QString& name : ScreenRegistry::classNames())
        m_forms[name].open = [name] { return ScreenRegistry::create(name, nullptr); };
    // Each pair maps a box's object name to the grid column that must contain what was typed;
    // these are the columns seed filled with hostile text.
    m_forms[QStringLiteral("TdwFrm")].searches = {{QStringLiteral("EdtDwmc"), {"dwmc"}}};
    m_forms[QStringLiteral("TgrFrm")].searches = {{QStringLiteral("EdtXm"), {"xm"}}};
    // This screen searches on its button, so the button is clicked after Enter.
    m_forms[QStringLiteral("TFrmSjlrYlxm")].act = click(QStringLiteral("BtnSearch"));
    m_forms[QStringLiteral("TFrmSjlrYlxm")].searches = {{QStringLiteral("EdtMc"), {"mc"}},
                                                        {QStringLiteral("EdtPybh"), {"pybh"}}};
    m_forms[QStringLiteral("TfrmDdyljg")].searches = {{QStringLiteral("EdtMc"), {"mc"}}};
    m_forms[QStringLiteral("TFrmYhgl")].searches = {{QStringLiteral("EdtPybm"), {"pybm"}},
                                                    {QStringLiteral("EdtXm"), {"xm"}}};
    m_forms[QStringLiteral("TFrmCzrz")].act = click(QStringLiteral("btnSearch"));
    m_forms[QStringLiteral("TFrmCzrz")].searches = {{QStringLiteral("EdtName"), {"czy"}},
                                                    {QStringLiteral("EdtAction"), {"cz"}}};
    m_forms[QStringLiteral("TFrmCBDWRYQK")].searches = {{QStringLiteral("EdtXm"), {"xm"}}};
    // the item picker of the voucher screens searches as it is typed in
    Form& picker = m_forms[QStringLiteral("TfrmSelectYlxm")];
    picker.open = [] { return new TfrmSelectYlxm; };
    // The picker has no act: typing alone must narrow its grid.
    picker.searches = {{QStringLiteral("edtPybh"), {"pybh"}}, {QStringLiteral("edtMc"), {"mc"}}};

    // the editors behind the lists: fill the rest, then save
    const struct
    {
        const char* name;
        const CodeTable& table;
    } codeTables[] = {{"CodeTableDialog/rylb", CodeTable::personCategories()},
                      {"CodeTableDialog/yylx", CodeTable::hospitalTypes()},
                      {"CodeTableDialog/fylx", CodeTable::expenseTypes()}};
    // Each code table editor opens with the same fixed arguments, gets a name carrying the row's
    // tag, and saves through its OK button.
    for (const auto& c : codeTables) {
        Form& f = m_forms[QString::fromLatin1(c.name)];
        // The lambda keeps a pointer to the referenced table rather than capturing the loop
        // element, because codeTables is a local array that goes away when addForms returns.
        const CodeTable* table = &c.table;
        f.open = [table] { return new CodeTableDialog(*table, 0, {}, {}); };
        f.fill = [](QDialog* d, const QString& tag) {
            static_cast<CodeTableDialog*>(d)->nameEdit()->setText(QStringLiteral("类") + tag);
        };
        f.act = [](QDialog* d) { static_cast<CodeTableDialog*>(d)->okButton()->click(); };
        f.saves = true;
    }
    Form& hospital = m_forms[QStringLiteral("TfrmDdyljgMx")];
    hospital.open = [] { return new TfrmDdyljgMx(0); };
    hospital.fill = [](QDialog* d, const QString& tag) {
        auto* h = static_cast<TfrmDdyljgMx*>(d);
        h->edit(QStringLiteral("mc"))->setText(QStringLiteral("医院") + tag);
        // The last entry of the type box is chosen so the save has some type without naming one.
        h->typeBox()->setCurrentIndex(h->typeBox()->count() - 1);
    };
    hospital.act = [](QDialog* d) { static_cast<TfrmDdyljgMx*>(d)->okButton()->click(); };
    hospital.saves = true;

    Form& unit = m_forms[QStringLiteral("TFrmSjlrDwxx")];
    unit.open = [] { return new TFrmSjlrDwxx(0); };
    unit.fill = [](QDialog* d, const QString& tag) {
        auto* u = static_cast<TFrmSjlrDwxx*>(d);
        u->edit(QStringLiteral("dwmc"))->setText(QStringLiteral("单位") + tag);
        u->edit(QStringLiteral("dwjc"))->setText(QStringLiteral("简") + tag);
    };
    unit.act = click(QStringLiteral("保存"));
    unit.saves = true;

    Form& person = m_forms[QStringLiteral("TFrmSjlrGrXxEdit")];
    // The fixture unit id is copied now, so every instance edits a person of that unit.
    const qint64 unitId = m_f.unit;
    person.open = [unitId] { return new TFrmSjlrGrXxEdit(unitId, 0); };
    person.fill = [](QDialog* d, const QString& tag) {
        auto* p = static_cast<TFrmSjlrGrXxEdit*>(d);
        p->edit(QStringLiteral("xm"))->setText(QStringLiteral("人") + tag);
        QComboBox* category = p->box(QStringLiteral("rylb"));
        category->setCurrentIndex(category->count() - 1);
        p->date(QStringLiteral("cssj"))->setDate(QDate(1970, 1, 1));
        p->date(QStringLiteral("gzsj"))->setDate(QDate(1990, 1, 1));
    };
    person.act = [](QDialog* d) { static_cast<TFrmTemplateEditDialog*>(d)->postButton()->click(); };
    person.saves = true;

    Form& item = m_forms[QStringLiteral("TFrmSjlrYlxmXx")];
    item.open = [] { return new TFrmSjlrYlxmXx(0); };
    item.fill = [](QDialog* d, const QString& tag) {
        auto* i = static_cast<TFrmSjlrYlxmXx*>(d);
        i->edit(QStringLiteral("mc"))->setText(QStringLiteral("药") + tag);
        QComboBox* category = i->box(QStringLiteral("xmlb"));
        // findText chooses the category by its text, the same category seed uses for its items.
        category->setCurrentIndex(category->findText(QStringLiteral("甲类药品")));
        i->edit(QStringLiteral("zfbl"))->setText(QStringLiteral("0"));
        i->edit(QStringLiteral("dj"))->setText(QStringLiteral("1"));
    };
    item.act = [](QDialog* d) { static_cast<TFrmTemplateEditDialog*>(d)->postButton()->click(); };
    item.saves = true;

    Form& user = m_forms[QStringLiteral("TFrmyhtj")];
    user.open = [] { return new TFrmyhtj; };
    user.fill = [](QDialog* d, const QString& tag) {
        auto* u = static_cast<TFrmyhtj*>(d);
        u->edit(QStringLiteral("name"))->setText(QStringLiteral("员") + tag);
        u->edit(QStringLiteral("password"))->setText(QStringLiteral("pw"));
        u->edit(QStringLiteral("confirmation"))->setText(QStringLiteral("pw"));
    };
    user.act = [](QDialog* d) { static_cast<TFrmyhtj*>(d)->okButton()->click(); };
    user.saves = true;

    // the policy values typed as text
    Form& year = m_forms[QStringLiteral("TNdxtcsManage")];
    // The entry is the fixture year, with the limits and the ratio given as text, as the dialog
    // holds them.
    const YearParameterService::Entry entry{QString::number(m_f.year), QStringLiteral("30000"),
                                            QStringLiteral("30000"), QStringLiteral("0.5")};
    year.open = [entry] { return new TNdxtcsManage(TNdxtcsManage::Mode::Modify, entry); };
    year.act = [](QDialog* d) { static_cast<TNdxtcsManage*>(d)->okButton()->click(); };
    year.saves = true;
    Form& deductible = m_forms[QStringLiteral("Tfrmsetqfbz")];
    // min(bh) is read once while the seeded qfbz rows stand, and every instance edits that same
    // row.
    const int bh = QueryScalar(QStringLiteral("select min(bh) from qfbz")).toInt();
    deductible.open = [bh] { return new Tfrmsetqfbz(bh, QStringLiteral("住院"), 1000); };
    deductible.act = [](QDialog* d) { static_cast<Tfrmsetqfbz*>(d)->okButton()->click(); };
    deductible.saves = true;
    Form& band = m_forms[QStringLiteral("Tfrmsetbxbl")];
    band.open = [] { return new Tfrmsetbxbl(QStringLiteral("住院"), 5000, 0.8); };
    band.act = [](QDialog* d) { static_cast<Tfrmsetbxbl*>(d)->okButton()->click(); };
    band.saves = true;

    // the voucher header of a found person
    Form& header = m_forms[QStringLiteral("TfrmZybx/header")];
    header.open = [] { return new TfrmZybx; };
    header.fill = [this](QDialog* d, const QString& tag) {
        // a person of their own, so that no open voucher is taken up again
        const QString number =
            QStringLiteral("2201011970%1").arg(tag.toInt(), 8, 10, QLatin1Char('0'));
        // The new person copies every other listed column of the fixture person, so only the name
        // and the number differ.
        RunScratchSql(
            QStringLiteral("insert into grxx (dwid, xm, xb, rylb, gmsfhm, cssj, gzsj, sfzf) "
                           "select dwid, ?, xb, rylb, ?, cssj, gzsj, sfzf from grxx "
                           "where idbh = ?"),
            {QStringLiteral("人") + tag, number, m_f.person});
        auto* id = d->findChild<QLineEdit*>(QStringLiteral("edtSfzh"));
        id->setText(number);
        d->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        auto* hospital = d->findChild<QComboBox*>(QStringLiteral("lcbYymc"));
        // findText gives -1 when the fixture hospital's text is missing, and setCurrentIndex(-1)
        // then leaves the box with no selection.
        hospital->setCurrentIndex(hospital->findText(m_f.hospital));
    };
    header.act = click(QStringLiteral("Button1"));
    // the person look-ups, and the line entry that its own button saves
    header.notSaved = QStringList{QStringLiteral("edtSfzh"), QStringLiteral("edtCxXm"),
                                  QStringLiteral("edtDj"), QStringLiteral("edtSl")};
    header.saves = true;
}

void TestHostileInput::everyTextField_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("value");
    // Rows are named form/value, for example TdwFrm/quote.
    QTest::addColumn<bool>("atLimit"); // the value goes after limit - 1 characters
    const QList<std::pair<const char*, QString>> values = {
        {"quote", QStringLiteral("'")},
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"backslash", QStringLiteral("\\")},
        {"200 characters", QString(200, QChar(0x6D4B))},
        {"emoji", QStringLiteral("😀")},
        // one character short of the field's limit, then an emoji the limit cuts through
        {"emoji across the limit", QStringLiteral("😀")},
        {"empty", QString()}};
    for (auto it = m_forms.cbegin(); it != m_forms.cend(); ++it)
        for (const auto& [tag, value] : values)
            QTest::addRow("%s/%s", qPrintable(it.key()), tag)
                << it.key() << value << (tag == std::string_view("emoji across the limit"));
}

void TestHostileInput::everyTextField()
{
    QFETCH(QString, form);
    QFETCH(QString, value);
    QFETCH(bool, atLimit);
    const Form f = m_forms.value(form);
    // The prompter and the modal closer live for the whole data row, across every instance the
    // loop opens.
    ScriptedPrompter prompter;
    ModalCloser closer;
    int fieldCount = 0;
    {
        // A probe instance, filled as the later ones are, counts the fields. The probe is
        // destroyed before the first real instance opens.
        std::unique_ptr<QDialog> probe(f.open());
        probe->show();
        if (f.fill)
            f.fill(probe.get(), QStringLiteral("0"));
        fieldCount = int(textFields(probe.get()).size());
    }
    // Each field gets a fresh instance, so text typed into an earlier field never rides along with
    // a later save.
    for (int i = 0; i < fieldCount; ++i) {
        std::unique_ptr<QDialog> screen(f.open());
        screen->show();
        QApplication::setActiveWindow(screen.get());
        // The counter is static, so tags keep rising across all data rows and each save's other
        // fields carry a number no earlier save used.
        static int saves = 0;
        const QString tag = QString::number(++saves);
        if (f.fill)
            f.fill(screen.get(), tag);
        QWidget* field = textFields(screen.get()).value(i);
        // If an instance yields fewer fields than the probe did, the missing indices are skipped.
        if (!field)
            continue;
        const QString where =
            QStringLiteral("%1 field %2 \"%3\"").arg(form).arg(i).arg(field->objectName());
        prompter.clear();
        // Read just before typing, so only the statements this field sets off are counted.
        const int failedBefore = Database::failedStatements();
        const auto* line = qobject_cast<QLineEdit*>(field);
        // Qt's default maxLength is 32767, so a smaller value means the field sets its own limit;
        // otherwise 200 is used. With maxLength 20 and atLimit, 19 fill characters plus the
        // emoji's two UTF-16 units make 21, and the field keeps 20, cutting through the emoji.
        const int limit = line && line->maxLength() < 32767 ? line->maxLength() : 200;
        const QString typed = atLimit ? QString(limit - 1, QChar(0x6D4B)) + value : value;
        put(field, typed);
        const QString held = textOf(field);
        QVERIFY2(!hasLoneSurrogate(held), qPrintable(where + QStringLiteral(": split emoji")));
        // the field took the value, or as much of it as its column holds
        const bool secret = line && line->echoMode() != QLineEdit::Normal;
        // held must be a non-empty prefix of what was typed, so a field that rewrote the value,
        // and the empty value, are not checked for storage.
        const bool literal = !held.isEmpty() && typed.startsWith(held) && !secret &&
                             !f.notSaved.contains(field->objectName());
        // The count is taken only when it will later be compared.
        const int before = f.saves && literal ? storedMatches(held) : 0;
        // Enter goes to single-line fields and combo boxes only; in a text edit it would add a
        // line break to the value.
        if (!qobject_cast<QPlainTextEdit*>(field) && !qobject_cast<QTextEdit*>(field))
            QTest::keyClick(field, Qt::Key_Return);
        if (f.act)
            f.act(screen.get());
        QVERIFY2(Database::failedStatements() == failedBefore,
                 qPrintable(where + QStringLiteral(": the database refused: ") +
                            Database::lastFailure()));
        QStringList refusals;
        // Prompts with only an OK button whose text lacks 成功 are counted as the screen saying why
        // the value was not kept.
        for (const Prompt& p : prompter.prompts())
            if (p.buttons == PromptButtons(PromptButton::Ok) &&
                !p.text.contains(QStringLiteral("成功")))
                refusals << p.text;
        if (f.saves && literal) {
            // Stored means at least one more exact match than before, anywhere in the schema.
            const bool stored = storedMatches(held) > before;
            QVERIFY2(stored || !refusals.isEmpty(),
                     qPrintable(where + QStringLiteral(": neither stored nor refused")));
        }
        const auto search = f.searches.constFind(field->objectName());
        // The grid is checked only for a value with visible text, since trimming leaves the needle
        // that every row must contain.
        if (search != f.searches.constEnd() && !held.trimmed().isEmpty()) {
            auto* grid = screen->findChild<DataGrid*>();
            QVERIFY(grid);
            // columnOf must find the column the recipe names; otherwise the row fails, reporting
            // the field's place.
            const int column = grid->model()->columnOf(search->column);
            QVERIFY2(column >= 0, qPrintable(where));
            int rows = 0;
            QStringList wrong;
            const QString needle = held.trimmed();
            // forEachRow visits each row of the grid's model, and returning true keeps it going;
            // any row whose column lacks the needle is collected.
            grid->model()->forEachRow([&](const QVariantList& row) {
                ++rows;
                if (!row.value(column).toString().contains(needle))
                    wrong << row.value(column).toString();
                return true;
            });
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(where + QStringLiteral(": found ") + wrong.join(QLatin1Char(','))));
            // A seeded row is required only for needles of at most two UTF-16 units that occur in
            // the joined hostile strings. "%" must find 百%分, and the two-unit emoji must find the
            // emoji rows, while the 200-character value is exempt.
            if (search->seeded &&
                (HostileNames.join(QString()).contains(needle) ||
                 HostileCodes.join(QString()).contains(needle)) &&
                needle.size() <= 2)
                QVERIFY2(rows > 0,
                         qPrintable(where + QStringLiteral(": the seeded row not found")));
        }
    }
}

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
