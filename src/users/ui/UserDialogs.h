#pragma once

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;
struct ServiceOutcome;

// What the four operator dialogs share: named password and text fields in a form, the button
// row, and a refusal shown with the focus on its field.
class UserDialog : public QDialog
{
    Q_OBJECT
public:
    QLineEdit* edit(const QString& name) const { return m_edits.value(name); }
    QPushButton* okButton() const { return m_ok; }

protected:
    UserDialog(const char* objectName, const QString& caption, QWidget* parent);
    QLineEdit* addField(const char* name, const char* label, int maxLength, bool secret);
    void addButtons(const QString& okCaption, const QString& cancelCaption);
    // Shows the outcome's message and moves the focus to the field it names.
    void showOutcome(const ServiceOutcome& outcome);
    virtual void confirm() = 0;

private:
    QHash<QString, QLineEdit*> m_edits;
    QPushButton* m_ok = nullptr;
};

// "添加用户": adds operators one after another; the dialog stays open after each.
class TFrmyhtj : public UserDialog
{
    Q_OBJECT
public:
    explicit TFrmyhtj(QWidget* parent = nullptr);
    // Numbers of the operators added while it was open.
    int added() const { return m_added; }

protected:
    void showEvent(QShowEvent* event) override;
    void confirm() override;

private:
    int m_added = 0;
};

// "修改用户信息": a new name for the listed operator.
class TFrmyhxg : public UserDialog
{
    Q_OBJECT
public:
    TFrmyhxg(qint64 number, const QString& name, QWidget* parent = nullptr);

protected:
    void confirm() override;

private:
    qint64 m_number;
};

// " 修改用户密码": the administrator changes a listed operator's password.
class TFrmXgmm : public UserDialog
{
    Q_OBJECT
public:
    TFrmXgmm(qint64 number, const QString& name, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void confirm() override;

private:
    qint64 m_number;
    QString m_name;
};

// "用户密码修改": the logged-in operator's own password; stays open after a change.
class TUpdatePwd : public UserDialog
{
    Q_OBJECT
public:
    explicit TUpdatePwd(QWidget* parent = nullptr);

protected:
    void confirm() override;
};
