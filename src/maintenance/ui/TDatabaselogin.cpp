/*
 * Lets the operator edit the PostgreSQL connection settings, test them with
 * Database::testConnection and write them through ConnectionConfig. The constructor fills the
 * fields from the stored settings. Any edit clears the remembered test and disables the save
 * button. A successful test keeps the exact settings it used in m_tested and enables saving, and
 * save writes only m_tested. After a save, when the configured backend is not yet PostgreSQL and
 * the tested database has a schema, it asks whether to switch the backend from the next start.
 */
#include "maintenance/ui/TDatabaselogin.h"

#include "base/Prompter.h"
#include "base/ui/EnterToNextFilter.h"
#include "db/ConnectionConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Caption = QStringLiteral("提示信息");

// The hourglass while the server is asked.
struct WaitCursor
{
    // The cursor is restored when the enclosing block ends, also when the load or the test throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Masked edits show password characters; the user name box is created masked as well.
QLineEdit* edit(QWidget* parent, const char* name, bool masked = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}
} // namespace

TDatabaselogin::TDatabaselogin(QWidget* parent)
    : QDialog(parent), m_server(new QComboBox(this)), m_port(edit(this, "edPort")),
      m_user(edit(this, "edUser", true)), m_password(edit(this, "edPassword", true)),
      m_database(edit(this, "edDatabase")), m_save(new QPushButton(QStringLiteral("保存"), this))
{
    setObjectName(QStringLiteral("TDatabaselogin"));
    setWindowTitle(QStringLiteral("配置数据库连接"));
    m_server->setObjectName(QStringLiteral("cbServer"));
    m_server->setEditable(true);
    m_server->setMinimumWidth(240);
    // Typing is limited to the port range, but an empty or partial entry is still possible, so
    // test checks the number again.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器名称:"), m_server);
    form->addRow(QStringLiteral("端      口:"), m_port);
    form->addRow(QStringLiteral("用  户  名:"), m_user);
    form->addRow(QStringLiteral("密      码:"), m_password);
    form->addRow(QStringLiteral("数  据  库:"), m_database);

    auto* testButton = new QPushButton(QStringLiteral("测试"), this);
    testButton->setObjectName(QStringLiteral("btnTest"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_save->setEnabled(false);
    auto* back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("btnBack"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {testButton, m_save, back}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(testButton, &QPushButton::clicked, this, &TDatabaselogin::test);
    connect(m_save, &QPushButton::clicked, this, &TDatabaselogin::save);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_server, &QComboBox::editTextChanged, this, &TDatabaselogin::fieldEdited);
    for (QLineEdit* e : {m_port, m_user, m_password, m_database})
        connect(e, &QLineEdit::textEdited, this, &TDatabaselogin::fieldEdited);
    EnterToNextFilter::install(this);

    {
        WaitCursor wait;
        // setEditText on the editable combo box emits editTextChanged, which reaches fieldEdited
        // while the fields are being filled.
        const ConnectionSettings s = ConnectionConfig::load();
        m_server->setEditText(s.host);
        m_port->setText(QString::number(s.port));
        m_user->setText(s.user);
        m_password->setText(s.password);
        m_database->setText(s.database);
    }
    // Settings read from the file count as untested, so saving stays disabled until a test
    // succeeds.
    m_tested.reset();
    m_save->setEnabled(false);
    setFixedSize(sizeHint());
}

// The backend is always PostgreSQL. An empty or non-numeric port becomes 0 through toInt, and the
// password is trimmed like the other fields.
ConnectionSettings TDatabaselogin::fields() const
{
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.host = m_server->currentText().trimmed();
    s.port = m_port->text().trimmed().toInt();
    s.user = m_user->text().trimmed();
    s.password = m_password->text().trimmed();
    s.database = m_database->text().trimmed();
    return s;
}

void TDatabaselogin::fieldEdited()
{
    // settings that no test has connected with are never saved
    m_tested.reset();
    m_save->setEnabled(false);
}

void TDatabaselogin::test()
{
    const ConnectionSettings s = fields();
    // The checks run in field order and stop at the first gap, with the focus on that field; for
    // example an empty port box gives port 0 and the port message.
    if (s.host.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入PostgreSQL服务器的名称！"), Caption,
                       PromptIcon::Information);
        m_server->setFocus();
        return;
    }
    if (s.port < 1 || s.port > 65535) {
        ShowMessageBox(QStringLiteral("请输入PostgreSQL服务器的端口，默认为5432"), Caption,
                       PromptIcon::Information);
        m_port->setFocus();
        return;
    }
    if (s.user.isEmpty()) {
        ShowMessageBox(QStringLiteral("请输入PostgreSQL服务器的用户名称，默认为postgres"), Caption,
                       PromptIcon::Information);
        m_user->setFocus();
        return;
    }
    bool ok;
    {
        WaitCursor wait;
        // The test also writes the schema version it found into m_testedSchema, which save reads
        // later.
        ok = Database::testConnection(s, nullptr, &m_testedSchema);
    }
    if (ok) {
        m_tested = s;
        m_save->setEnabled(true);
        ShowMessageBox(QStringLiteral("测试成功！"), Caption, PromptIcon::Information);
    } else {
        // A failed test drops any earlier successful one, so save cannot write settings other than
        // those of the last test that connected.
        fieldEdited();
        ShowErrorBox(QStringLiteral("测试连接,请重新检查输入的信息！"), QStringLiteral("错误信息"));
    }
}

void TDatabaselogin::save()
{
    if (!m_tested)
        return;
    if (!ConnectionConfig::saveServer(*m_tested)) {
        ShowMessageBox(QStringLiteral("连接信息保存失败,请稍后重试！"), Caption,
                       PromptIcon::Information);
        return;
    }
    ShowMessageBox(QStringLiteral("连接信息保存成功,请返回！"), Caption, PromptIcon::Information);
    // When the program already runs on PostgreSQL the backend is not switched and nothing more is
    // asked.
    if (ConnectionConfig::load().backend == Backend::Postgres)
        return;
    // A schema version of 0 means the tested database has none of this program's tables, so the
    // operator is told to copy the local database there first and the backend stays as it is.
    if (m_testedSchema == 0) {
        // switching to a database without our tables would only fail at the next start
        ShowMessageBox(QStringLiteral("数据库%1中还没有本系统的数据，请先用\"quenloctl migrate "
                                      "--to-postgres\"把本机数据库复制到服务器，再启用它。")
                           .arg(m_tested->database),
                       Caption, PromptIcon::Information);
        return;
    }
    if (ShowMessageBox(QStringLiteral("是否从下次启动起使用此数据库服务器？"), Caption,
                       PromptIcon::Question,
                       PromptButton::Yes | PromptButton::No) != PromptButton::Yes)
        return;
    // Only the backend setting changes here. The server settings were already written by
    // saveServer above, so a failure leaves the new server saved with the old backend.
    if (ConnectionConfig::setBackend(Backend::Postgres))
        ShowMessageBox(QStringLiteral("下次启动时将连接数据库服务器%1上的数据库%2。")
                           .arg(m_tested->host, m_tested->database),
                       Caption, PromptIcon::Information);
    else
        ShowMessageBox(QStringLiteral("连接信息保存失败,请稍后重试！"), Caption,
                       PromptIcon::Information);
}
