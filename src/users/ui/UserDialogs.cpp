/*
 * Builds the four operator dialogs on UserDialog, which lays out an empty form as the first item
 * of a vertical layout. UserDialog adds named line edits to that form and keeps them in a hash by
 * object name. Each subclass adds its fields and then the buttons, whose OK calls the subclass's
 * confirm. confirm passes the field texts to UserService and hands the ServiceOutcome to
 * showOutcome, which shows the message and focuses the field the outcome names.
 */
#include "users/ui/UserDialogs.h"

#include "base/OperatorContext.h"
#include "base/ServiceOutcome.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/InputLimit.h"
#include "base/ui/ShowOutcome.h"
#include "db/OperationLog.h"
#include "users/UserService.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

UserDialog::UserDialog(const char* objectName, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // The form must stay item 0 of this layout, because addField and TFrmXgmm find it there by
    // index.
    layout->addLayout(new QFormLayout);
}

QLineEdit* UserDialog::addField(const char* name, const char* label, int maxLength, bool secret)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 or less leaves the field unlimited.
    if (maxLength > 0)
        LimitInput(e, maxLength);
    if (secret)
        e->setEchoMode(QLineEdit::Password);
    auto* form = static_cast<QFormLayout*>(layout()->itemAt(0)->layout());
    form->addRow(QString::fromUtf8(label), e);
    // Keyed by object name, which is how edit and showOutcome find the field; a second field with
    // the same name would replace the first in the hash.
    m_edits.insert(e->objectName(), e);
    return e;
}

void UserDialog::addButtons(const QString& okCaption, const QString& cancelCaption)
{
    // The buttons go into the dialog's vertical layout below the form, and only the OK button is
    // kept.
    m_ok = AddDialogButtons(this, static_cast<QBoxLayout*>(layout()), cancelCaption, okCaption).ok;
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
}

void UserDialog::showOutcome(const ServiceOutcome& outcome)
{
    ShowOutcome(outcome);
    // An empty or unknown focus name finds no edit, and the focus stays where it was.
    if (QLineEdit* e = m_edits.value(outcome.focus)) {
        e->setFocus();
        e->selectAll();
    }
}

TFrmyhtj::TFrmyhtj(QWidget* parent) : UserDialog("TFrmyhtj", QStringLiteral("添加用户"), parent)
{
    // the number comes from the database; the edit only shows where it would stand
    addField("number", "用户编号：", 0, false)->setEnabled(false);
    addField("name", "用户姓名：", 8, false);
    addField("password", "密码：", 20, true);
    addField("confirmation", "密码确认：", 20, true);
    addButtons(QStringLiteral("确 定"), QStringLiteral("取 消"));
}

void TFrmyhtj::showEvent(QShowEvent* event)
{
    // Logged every time the dialog is shown, before the focus moves to the name field.
    WriteOperationLog(QStringLiteral("添加用户"));
    edit(QStringLiteral("name"))->setFocus();
    QDialog::showEvent(event);
}

void TFrmyhtj::confirm()
{
    const ServiceOutcome o = UserService::add(edit(QStringLiteral("name"))->text(),
                                              edit(QStringLiteral("password"))->text(),
                                              edit(QStringLiteral("confirmation"))->text());
    showOutcome(o);
    if (!o.ok)
        return;
    // Counted only on success; the fields are then cleared for the next operator and the dialog
    // stays open.
    ++m_added;
    for (const char* f : {"number", "name", "password", "confirmation"})
        edit(QString::fromLatin1(f))->clear();
    edit(QStringLiteral("name"))->setFocus();
}

TFrmyhxg::TFrmyhxg(qint64 number, const QString& name, QWidget* parent)
    : UserDialog("TFrmyhxg", QStringLiteral("修改用户信息"), parent), m_number(number)
{
    QLineEdit* n = addField("number", "用户编号：", 0, false);
    n->setText(QString::number(number));
    n->setEnabled(false);
    addField("name", "用户姓名：", 8, false)->setText(name.trimmed());
    addButtons(QStringLiteral("确定"), QStringLiteral("取消"));
}

void TFrmyhxg::confirm()
{
    const QString name = edit(QStringLiteral("name"))->text();
    // The check gets the number as text from the disabled field, while rename uses the number
    // given to the constructor.
    const ServiceOutcome checked =
        UserService::checkRename(edit(QStringLiteral("number"))->text(), name);
    if (!checked.ok) {
        showOutcome(checked);
        return;
    }
    const ServiceOutcome stored = UserService::rename(m_number, name);
    if (!stored.ok) {
        showOutcome(stored);
        return;
    }
    // Accepted only after both the check and the rename succeed, which is what makes the list
    // refresh and reselect its row.
    accept();
}

TFrmXgmm::TFrmXgmm(qint64 number, const QString& name, QWidget* parent)
    : UserDialog("TFrmXgmm", QStringLiteral(" 修改用户密码"), parent), m_number(number),
      m_name(name.trimmed())
{
    // The operator's name is a label row added before the fields. It is not in the edits hash, so
    // no outcome can move the focus to it.
    auto* form = static_cast<QFormLayout*>(layout()->itemAt(0)->layout());
    auto* who = new QLabel(m_name, this);
    who->setObjectName(QStringLiteral("LblName"));
    form->addRow(QStringLiteral("用户："), who);
    addField("old", "原有密码：", 20, true);
    addField("new", "修改密码：", 20, true);
    addField("confirmation", "密码确认：", 20, true);
    addButtons(QStringLiteral("确定"), QStringLiteral("取消"));
}

void TFrmXgmm::showEvent(QShowEvent* event)
{
    WriteOperationLog(QStringLiteral(" 修改用户密码"));
    edit(QStringLiteral("old"))->setFocus();
    QDialog::showEvent(event);
}

void TFrmXgmm::confirm()
{
    // Uses the number and trimmed name given at construction rather than the text of any field.
    const ServiceOutcome o = UserService::changePassword(
        m_number, m_name, edit(QStringLiteral("old"))->text(), edit(QStringLiteral("new"))->text(),
        edit(QStringLiteral("confirmation"))->text());
    showOutcome(o);
    if (o.ok)
        accept();
}

TUpdatePwd::TUpdatePwd(QWidget* parent)
    : UserDialog("TUpdatePwd", QStringLiteral("用户密码修改"), parent)
{
    addField("old", "原始密码：", 20, true);
    addField("new", "新 密 码：", 20, true);
    addField("confirmation", "确认密码：", 20, true);
    addButtons(QStringLiteral("确定"), QStringLiteral("返回"));
}

void TUpdatePwd::confirm()
{
    // Works on the logged-in operator's id. The dialog is never accepted here, so it stays open
    // after any outcome.
    showOutcome(UserService::changeOwnPassword(
        OperatorContext::current().operatorId, edit(QStringLiteral("old"))->text(),
        edit(QStringLiteral("new"))->text(), edit(QStringLiteral("confirmation"))->text()));
}
