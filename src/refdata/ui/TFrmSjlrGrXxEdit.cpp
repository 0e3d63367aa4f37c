/*
 * An edit dialog for one person of grxx within a unit. It is built in the client area of
 * TFrmTemplateEditDialog as a two-column grid of labelled edits, combo boxes and date boxes, all
 * bound to one EditRecord whose poster saves through PersonService. The record is not kept as a
 * member; startNew, person and idNumberEntered reach it through the binding of the xm edit.
 * Leaving the ID number offers to upgrade a 15-digit number, fills the birth date and sex from it
 * and reports disagreements. BtnPostClick checks the person, confirms doubtful or duplicate ID
 * numbers and posts. After an add it clears the form for the next person, and after a modify it
 * closes.
 */
#include "refdata/ui/TFrmSjlrGrXxEdit.h"

#include "base/Prompter.h"
#include "base/ui/DateBox.h"
#include "base/ui/ShowOutcome.h"
#include "db/Database.h"
#include "edit/EditRecord.h"
#include "edit/ui/RecordBinder.h"
#include "refdata/PersonService.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The keys match the object names under which the controls are bound, since each control is bound
// by its object name.
QVariantMap rowOf(const Person& p)
{
    return {{QStringLiteral("idbh"), p.idbh},     {QStringLiteral("dwid"), p.dwid},
            {QStringLiteral("xm"), p.xm},         {QStringLiteral("xb"), p.xb},
            {QStringLiteral("gmsfhm"), p.gmsfhm}, {QStringLiteral("rylb"), p.rylb},
            {QStringLiteral("zgsf"), p.zgsf},     {QStringLiteral("cssj"), p.cssj},
            {QStringLiteral("gzsj"), p.gzsj},     {QStringLiteral("txsj"), p.txsj},
            {QStringLiteral("sfzf"), p.sfzf},     {QStringLiteral("zfyy"), p.zfyy},
            {QStringLiteral("bzxx"), p.bzxx}};
}
} // namespace

// The unit number given becomes the dwid of every new person, and a positive idbh loads that
// person for editing.
TFrmSjlrGrXxEdit::TFrmSjlrGrXxEdit(qint64 unit, qint64 idbh, QWidget* parent)
    : TFrmTemplateEditDialog(parent), m_unit(unit)
{
    setObjectName(QStringLiteral("TFrmSjlrGrXxEdit"));
    setWindowTitle(QStringLiteral("个人信息编辑"));
    cancelButton()->hide();

    auto* record = new EditRecord(QStringLiteral("grxx"), this);
    record->setPoster([this](EditRecord& r) {
        Person p = person();
        if (r.state() == EditRecord::State::Insert)
            r.setValue(QStringLiteral("idbh"), PersonService::add(p));
        else
            PersonService::modify(p);
    });
    auto* binder = new RecordBinder(record, this);
    auto* grid = new QGridLayout(clientArea());
    int at = 0;
    // Puts each control in the next cell: even counts go to the left pair of columns and odd
    // counts to the right. For example, the fifth control (at 4) lands in row 2, with its label in
    // column 0 and the control in column 1.
    auto place = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), clientArea()), at / 2, (at % 2) * 2);
        grid->addWidget(w, at / 2, (at % 2) * 2 + 1);
        ++at;
    };
    auto line = [&](const char* field, const char* label) {
        auto* e = new QLineEdit(clientArea());
        e->setObjectName(QString::fromLatin1(field));
        m_edits.insert(e->objectName(), e);
        binder->bind(e, e->objectName());
        place(label, e);
        return e;
    };
    auto list = [&](const char* field, const char* label, const QStringList& items) {
        auto* b = new QComboBox(clientArea());
        b->setObjectName(QString::fromLatin1(field));
        b->addItems(items);
        m_boxes.insert(b->objectName(), b);
        binder->bind(b, b->objectName());
        place(label, b);
        return b;
    };
    // The number and unit are shown but can neither be edited nor reached with Tab.
    for (QLineEdit* e : {line("idbh", "编号"), line("dwid", "单位编号")}) {
        e->setEnabled(false);
        e->setFocusPolicy(Qt::NoFocus);
    }
    QLineEdit* name = line("xm", "家属姓名");
    QLineEdit* idNumber = line("gmsfhm", "身份证号");
    connect(idNumber, &QLineEdit::editingFinished, this, &TFrmSjlrGrXxEdit::idNumberEntered);
    list("xb", "性别", {QStringLiteral("男"), QStringLiteral("女")});
    line("zgsf", "职位");
    for (const auto& [field, label] : {std::pair{"cssj", "出生时间"}, std::pair{"gzsj", "参保时间"},
                                       std::pair{"txsj", "退休时间"}}) {
        QDateEdit* d = NewDateBox(clientArea(), field);
        m_dates.insert(d->objectName(), d);
        binder->bind(d, d->objectName());
        place(label, d);
    }
    list("sfzf", "是否止付", {QStringLiteral("否"), QStringLiteral("是")});
    QStringList categories;
    // When the categories cannot be read, the error is shown and the category box is left empty,
    // and the dialog still opens.
    try {
        categories = PersonService::categories();
    } catch (const DatabaseError& e) {
        ShowErrorBox(e.text(), QStringLiteral("错误信息"));
    }
    list("rylb", "人员类别", categories);
    line("bzxx", "备注信息");
    // A stretch in the row after the last one used keeps the controls at the top.
    grid->setRowStretch(at / 2 + 1, 1);
    setFirstControl(name);

    // A failed load shows its error and falls through to a new, empty person, as does a number
    // with no row.
    std::optional<Person> p;
    if (idbh > 0) {
        try {
            p = PersonService::load(idbh);
        } catch (const DatabaseError& e) {
            ShowErrorBox(e.text(), QStringLiteral("错误信息"));
        }
    }
    if (p) {
        // a category no longer in the list is still shown and kept
        if (!p->rylb.isEmpty() && box(QStringLiteral("rylb"))->findText(p->rylb) < 0)
            box(QStringLiteral("rylb"))->addItem(p->rylb);
        record->load(rowOf(*p));
        // A loaded person starts in edit state. Remembering its ID number means that leaving the
        // field unchanged asks nothing.
        record->edit();
        m_idNumberSeen = p->gmsfhm.trimmed();
    } else {
        startNew();
    }
}

// Appends an empty row preset to this unit with 否 for sfzf, and forgets the last ID number seen,
// so the next one entered is processed.
void TFrmSjlrGrXxEdit::startNew()
{
    EditRecord* record = RecordBinder::recordOf(edit(QStringLiteral("xm")));
    record->append();
    record->setValue(QStringLiteral("dwid"), m_unit);
    record->setValue(QStringLiteral("sfzf"), QStringLiteral("否"));
    m_idNumberSeen.clear();
}

void TFrmSjlrGrXxEdit::idNumberEntered()
{
    const QString typed = edit(QStringLiteral("gmsfhm"))->text().trimmed();
    // Runs only when the trimmed text differs from the last one handled, so leaving the field
    // unchanged, or BtnPostClick calling this again, repeats no question.
    if (typed == m_idNumberSeen)
        return;
    m_idNumberSeen = typed;
    EditRecord* record = RecordBinder::recordOf(edit(QStringLiteral("xm")));
    if (const std::optional<QString> upgraded = PersonService::upgradedIdNumber(typed)) {
        if (ShowMessageBox(QStringLiteral("身份证号 \"%1\" 是15位的旧号码，是否转换为18位的 "
                                          "\"%2\"？")
                               .arg(typed, *upgraded),
                           QStringLiteral("提示信息"), PromptIcon::Question,
                           PromptButton::Ok | PromptButton::Cancel) == PromptButton::Ok) {
            record->setValue(QStringLiteral("gmsfhm"), *upgraded);
            // When the upgrade is accepted, the upgraded number becomes the one seen, so it is not
            // questioned again.
            m_idNumberSeen = *upgraded;
        }
    }
    // The facts are read from the record after any upgrade. Birth date and sex are overwritten
    // only with values that are not empty.
    const PersonService::IdNumberFacts facts = PersonService::idNumberFacts(person());
    if (!facts.cssj.isEmpty())
        record->setValue(QStringLiteral("cssj"), facts.cssj);
    if (!facts.xb.isEmpty())
        record->setValue(QStringLiteral("xb"), facts.xb);
    if (!facts.disagreement.isEmpty())
        ShowMessageBox(facts.disagreement, QStringLiteral("提示信息"), PromptIcon::Information,
                       PromptButton::Ok);
}

Person TFrmSjlrGrXxEdit::person() const
{
    // Reads every field from the record, not from the controls, as text except the two numbers.
    // zfyy has no control here, so it keeps whatever the record holds.
    const EditRecord* r = RecordBinder::recordOf(edit(QStringLiteral("xm")));
    Person p;
    p.idbh = r->value(QStringLiteral("idbh")).toLongLong();
    p.dwid = r->value(QStringLiteral("dwid")).toLongLong();
    p.xm = r->text(QStringLiteral("xm"));
    p.xb = r->text(QStringLiteral("xb"));
    p.gmsfhm = r->text(QStringLiteral("gmsfhm"));
    p.rylb = r->text(QStringLiteral("rylb"));
    p.zgsf = r->text(QStringLiteral("zgsf"));
    p.cssj = r->text(QStringLiteral("cssj"));
    p.gzsj = r->text(QStringLiteral("gzsj"));
    p.txsj = r->text(QStringLiteral("txsj"));
    p.sfzf = r->text(QStringLiteral("sfzf"));
    p.zfyy = r->text(QStringLiteral("zfyy"));
    p.bzxx = r->text(QStringLiteral("bzxx"));
    return p;
}

void TFrmSjlrGrXxEdit::BtnPostClick()
{
    EditRecord* record = editRecord();
    // editRecord comes from the template dialog; without one, nothing happens.
    if (!record)
        return;
    // the control being left hands over its text first
    edit(QStringLiteral("xm"))->setFocus();
    // Running the ID handling again here catches a number typed without leaving the field; it does
    // nothing when that number was already handled.
    idNumberEntered();
    const Person p = person();
    // The order is: required fields, then the ID number format warning, which the operator may
    // override, then the duplicate warning, then the post. A database error in the duplicate check
    // or the post shows PostFailedText with the error and keeps the dialog open.
    const ServiceOutcome checked = PersonService::check(p);
    if (!checked.ok) {
        ShowOutcome(checked);
        focusField(checked.focus);
        return;
    }
    const QString idProblem = PersonService::idNumberProblem(p.gmsfhm);
    if (!idProblem.isEmpty() &&
        ShowMessageBox(idProblem + QStringLiteral("，是否仍然保存？"), QStringLiteral("提示信息"),
                       PromptIcon::Question,
                       PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok) {
        focusField(QStringLiteral("gmsfhm"));
        return;
    }
    try {
        if (PersonService::idNumberTaken(p.gmsfhm, p.idbh) &&
            ShowMessageBox(QStringLiteral("该社会保障号重复，是否继续！"),
                           QStringLiteral("提示信息"), PromptIcon::Question,
                           PromptButton::Ok | PromptButton::Cancel) != PromptButton::Ok)
            return;
        // an edited person saved unchanged is written again
        if (record->state() == EditRecord::State::Browse)
            record->edit();
        const bool adding = record->state() == EditRecord::State::Insert;
        record->post();
        // m_saved counts successful posts, and personSaved reports the number, including a new one
        // just assigned by the poster.
        ++m_saved;
        Q_EMIT personSaved(record->value(QStringLiteral("idbh")).toLongLong());
        // A modified person closes the dialog. An added one falls through to startNew, so several
        // people can be entered one after another.
        if (!adding) {
            accept();
            return;
        }
    } catch (const DatabaseError& e) {
        ShowErrorBox(PostFailedText + e.text(), QStringLiteral("错误信息"));
        return;
    }
    startNew();
    edit(QStringLiteral("xm"))->setFocus();
}
