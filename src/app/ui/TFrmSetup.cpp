/*
 * Collects an organisation name, a current year and an administrator password typed twice, then
 * has DatabaseSetup check the values and create the database in the given folder. The constructor
 * builds the form and connects the OK button to create(). create() compares the two passwords,
 * validates the options and creates the data folder, accepting the dialog only when each step
 * succeeds. Any failure shows a message and leaves the dialog open for another try.
 */
#include "app/ui/TFrmSetup.h"

#include "base/Clock.h"
#include "base/Prompter.h"
#include "base/ui/DialogButtons.h"
#include "base/ui/EnterToNextFilter.h"
#include "base/ui/InputLimit.h"
#include "setup/DatabaseSetup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TFrmSetup::TFrmSetup(const QString& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("TFrmSetup"));
    setWindowTitle(QStringLiteral("建立新的数据库"));
    m_org = new QLineEdit(this);
    m_org->setObjectName(QStringLiteral("EdtOrganization"));
    LimitInput(m_org, 100);
    // The year starts at today's year from Clock. The validator allows zero to four digits, so an
    // empty field passes and reaches create() as year 0 through toInt().
    m_year = new QLineEdit(QString::number(Clock::today().year()), this);
    m_year->setObjectName(QStringLiteral("EdtYear"));
    m_year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), m_year));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EdtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    LimitInput(m_password, 20);
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(QStringLiteral("EdtRepeat"));
    m_repeat->setEchoMode(QLineEdit::Password);
    LimitInput(m_repeat, 20);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("数据目录：%1 中还没有数据库。").arg(folder), this));
    form->addRow(QStringLiteral("单位名称："), m_org);
    form->addRow(QStringLiteral("当前年度："), m_year);
    form->addRow(QStringLiteral("管理员密码："), m_password);
    form->addRow(QStringLiteral("再次输入密码："), m_repeat);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    m_ok = AddDialogButtons(this, layout).ok;
    connect(m_ok, &QPushButton::clicked, this, &TFrmSetup::create);
}

void TFrmSetup::create()
{
    // The passwords are compared before anything else is validated. On a mismatch the repeat field
    // is emptied and the first password is selected, so the user types both again.
    if (m_password->text() != m_repeat->text()) {
        ShowMessageBox(QStringLiteral("两次输入的密码不一致，请重新输入！"),
                       QStringLiteral("提示信息"), PromptIcon::Information);
        m_repeat->clear();
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    // The organisation is trimmed, but the password is passed exactly as typed, spaces included.
    const DatabaseSetup::Options options{m_org->text().trimmed(), m_year->text().toInt(),
                                         m_password->text()};
    const QString problem = DatabaseSetup::validate(options);
    if (!problem.isEmpty()) {
        ShowMessageBox(problem, QStringLiteral("提示信息"), PromptIcon::Information);
        return;
    }
    QString why;
    // On failure, createDataFolder fills why, and that reason is appended to the error message.
    if (!DatabaseSetup::createDataFolder(m_folder, options, &why)) {
        ShowErrorBox(QStringLiteral("数据库建立失败：") + why, QStringLiteral("错误信息"));
        return;
    }
    ShowMessageBox(QStringLiteral("数据库建立成功，请用用户编号1和刚才设置的密码登录。"),
                   QStringLiteral("提示信息"), PromptIcon::Information);
    // The dialog is accepted only after the success message has been dismissed, so exec() returns
    // success only for a created database.
    accept();
}
