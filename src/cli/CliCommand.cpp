/*
 * Implements the services shared by the quenloctl subcommands: the registry that each command's
 * static Registrar fills, output on stderr and stdout, password reading, operator sign-in and
 * opening the database. takeOperatorOptions must run before signIn, because it stores the operator
 * number and the --password-stdin flag in a process-wide OperatorOptions that operatorNumber and
 * signIn read back. signIn logs the operator in through LoginService and checks menu rights.
 * openDatabase checks that a SQLite file can be written and brings an older schema up to date
 * before a command uses the database.
 */
#include "cli/CliCommand.h"

#include "app/LoginService.h"
#include "base/DataFolder.h"
#include "base/OperatorContext.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"
#include "users/MenuCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>
#include <pwd.h>
#include <termios.h>
#include <unistd.h>

namespace {
// A function-local static, so the list exists before the first Registrar in any translation unit
// appends to it during static initialization.
QList<CliCommand::Entry>& registry()
{
    static QList<CliCommand::Entry> r;
    return r;
}

// The operator options taken out of the command line.
struct OperatorOptions
{
    QString number;
    bool passwordFromStdin = false;
};
// Process-wide state written by takeOperatorOptions and read by operatorNumber and signIn; empty
// until options are taken.
OperatorOptions& operatorOptions()
{
    static OperatorOptions o;
    return o;
}

// The caption of a menu item as the menu shows it, for a refusal.
QString menuCaption(const QString& name)
{
    // Searches every top menu's items for the component name; when no item matches, the name
    // itself is returned.
    for (const MenuTopDef& top : MenuCatalog::mainMenu())
        for (const MenuItemDef& item : top.items)
            if (item.name == name)
                return item.caption;
    return name;
}
} // namespace

CliCommand::Registrar::Registrar(const char* name, const char* usage, Run run, Access access)
{
    // Appends without checking for a name already registered.
    registry().append({QString::fromUtf8(name), QString::fromUtf8(usage), std::move(run), access});
}

const QList<CliCommand::Entry>& CliCommand::all()
{
    return registry();
}

void CliCommand::error(const QString& text)
{
    // Every error line starts with the program name.
    std::fprintf(stderr, "quenloctl: %s\n", text.toUtf8().constData());
}

void CliCommand::out(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    // stdout is flushed after each line, so each result line is written out before the next step.
    std::fflush(stdout);
}

std::optional<QString> CliCommand::readSecret(const char* prompt)
{
    // On a terminal, echo is switched off for the read and restored afterward, with a newline on
    // stderr because the typed Enter was not echoed. TCSAFLUSH also discards pending unread input.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.append(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // Nothing only when input ended before any byte; an empty line gives an empty string.
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    // A trailing carriage return from CRLF input is dropped.
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString CliCommand::systemUser()
{
    QString user;
    if (const passwd* pw = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    // Falls back to the numeric effective uid when no user name is found, giving for example
    // 1000@host.
    if (user.isEmpty())
        user = QString::number(geteuid());
    return user + QLatin1Char('@') + QSysInfo::machineHostName();
}

// Removes --operator N, --operator=N and, unless the command reads its own, --password-stdin from
// args. i advances only when nothing was removed. A later --operator overrides an earlier one.
QString CliCommand::takeOperatorOptions(QStringList& args, bool commandReadsPasswordStdin)
{
    OperatorOptions& o = operatorOptions();
    for (int i = 0; i < args.size();) {
        const QString a = args.at(i);
        if (a == QLatin1String("--operator") || a.startsWith(QLatin1String("--operator="))) {
            // --operator has 10 characters, so a longer argument is the --operator= form, whose
            // value starts at index 11. --operator= alone gives an empty number, which
            // operatorNumber replaces with QUENLO_OPERATOR.
            const bool inline_ = a.size() > 10;
            if (!inline_ && i + 1 >= args.size())
                return QStringLiteral("--operator needs an operator number");
            o.number = inline_ ? a.mid(11) : args.at(i + 1);
            args.remove(i, inline_ ? 1 : 2);
        } else if (a == QLatin1String("--password-stdin") && !commandReadsPasswordStdin) {
            o.passwordFromStdin = true;
            args.remove(i);
        } else {
            ++i;
        }
    }
    return {};
}

QString CliCommand::operatorNumber()
{
    const OperatorOptions& o = operatorOptions();
    // A number on the command line wins over the environment variable.
    return (o.number.isEmpty() ? qEnvironmentVariable("QUENLO_OPERATOR") : o.number).trimmed();
}

bool CliCommand::signIn(const QStringList& menuItems)
{
    OperatorContext& ctx = OperatorContext::current();
    ctx.origin = QStringLiteral("命令行 ") + systemUser();
    // a refused login is logged under the command line's name, as the screen logs it
    ctx.operatorName = QStringLiteral("命令行");
    const OperatorOptions& o = operatorOptions();
    const QString number = operatorNumber();
    if (number.isEmpty()) {
        error(QStringLiteral(
            "此命令要修改数据，须指明操作员：--operator N 或环境变量QUENLO_OPERATOR；"
            "未执行"));
        return false;
    }
    std::optional<QString> password;
    // Password sources in order: standard input when asked, QUENLO_PASSWORD, then a prompt on a
    // terminal. With none of these, the sign-in is refused.
    if (o.passwordFromStdin)
        password = readSecret("");
    else if (qEnvironmentVariableIsSet("QUENLO_PASSWORD"))
        password = qEnvironmentVariable("QUENLO_PASSWORD");
    else if (isatty(STDIN_FILENO))
        password = readSecret(QStringLiteral("操作员%1的密码：").arg(number).toUtf8().constData());
    if (!password) {
        error(
            QStringLiteral("须提供操作员%1的密码：在终端输入，或用--password-stdin从标准输入读入，"
                           "或设环境变量QUENLO_PASSWORD；未执行")
                .arg(number));
        return false;
    }
    LoginService::Outcome login;
    QStringList denied;
    try {
        login = LoginService::attempt(number, *password);
        if (login.accepted)
            denied = LoginService::deniedItems();
    } catch (const DatabaseError& e) {
        login = LoginService::failed();
        login.message.message += QStringLiteral("：") + e.text();
    }
    if (!login.accepted) {
        // After a refusal the context is cleared, and its operator name is set back to the command
        // line's, as before the attempt.
        ctx.clearForLogin();
        ctx.operatorName = QStringLiteral("命令行");
        error(login.message.message + QStringLiteral("（操作员%1）未执行").arg(number));
        return false;
    }
    // One granted item of menuItems is enough; an empty list always ends in a refusal.
    for (const QString& item : menuItems)
        if (!denied.contains(item))
            return true;
    QStringList captions;
    for (const QString& item : menuItems)
        captions << QStringLiteral("“%1”").arg(menuCaption(item));
    error(QStringLiteral("操作员%1（%2）没有%3的权限，未执行")
              .arg(number, ctx.operatorName, captions.join(QStringLiteral("或"))));
    ctx.clearForLogin();
    ctx.operatorName = QStringLiteral("命令行");
    return false;
}

int CliCommand::usageError(const QString& why, const char* usage)
{
    error(why);
    error(QStringLiteral("usage: ") + QString::fromUtf8(usage));
    // Status 2 keeps argument errors apart from the status 1 of other failures.
    return 2;
}

bool CliCommand::openDatabase(DatabaseUse use)
{
    ConnectionSettings s = ConnectionConfig::load();
    const QString where =
        s.backend == Backend::Sqlite ? s.sqliteFile : s.host + QLatin1Char('/') + s.database;
    // Only an existing SQLite file is checked; a missing file or another backend goes straight to
    // Database::open.
    if (s.backend == Backend::Sqlite && QFileInfo::exists(s.sqliteFile)) {
        // SQLite writes its log and its lock index beside the file: both must be writable
        const QFileInfo file(s.sqliteFile);
        const bool writable =
            DataFolder::writeProblem(file.absolutePath()).isEmpty() &&
            ::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) == 0;
        if (!writable && use == DatabaseUse::Writes) {
            error(QStringLiteral("数据目录或数据库文件无法写入，此命令要修改数据，未执行：%1")
                      .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
            return false;
        }
        // A reading command on an unwritable folder or file gets a read-only connection.
        s.readOnly = !writable;
    }
    QString why;
    if (!Database::open(s, &why)) {
        error(QStringLiteral("cannot open the database %1: %2").arg(where, why));
        return false;
    }
    const int version = Database::schemaVersion();
    // A schema version of 0 is taken as not a Quenlo database, and the connection is closed.
    if (version == 0) {
        error(QStringLiteral("%1 is not a Quenlo database").arg(where));
        Database::close();
        return false;
    }
    if (version < Schema::Version) {
        // made by an earlier version: brought up to this one once, by the first program that
        // may write it
        QString why = s.readOnly ? QStringLiteral("数据库文件只读") : QString();
        // A read-only connection is never upgraded: the read-only reason stands in for an upgrade
        // error.
        if (why.isEmpty()) {
            try {
                Database::upgradeSchema();
            } catch (const DatabaseError& e) {
                why = e.text();
            }
        }
        if (!why.isEmpty()) {
            error(QStringLiteral("数据库为旧版本（%1），升级失败，未执行：%2").arg(version).arg(why));
            Database::close();
            return false;
        }
    }
    return true;
}
