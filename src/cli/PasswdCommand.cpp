#include "base/OperatorContext.h"
#include "cli/CliCommand.h"
#include "users/UserService.h"

#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
const char* Usage = "passwd N  (the new password twice on standard input)";

// One line of standard input; on a terminal the prompt goes to stderr and nothing is echoed.
std::optional<QString> readSecret(const char* prompt)
{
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
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

int passwd(const QStringList& args)
{
    bool isNumber = false;
    const qint64 number = args.size() == 1 ? args.at(0).toLongLong(&isNumber) : 0;
    if (!isNumber || number <= 0)
        return CliCommand::usageError(QStringLiteral("an operator number is required"), Usage);
    const auto first = readSecret("New password: ");
    const auto second = first ? readSecret("Retype new password: ") : std::nullopt;
    if (!first || !second) {
        CliCommand::error(QStringLiteral("passwd: the new password must be given twice"));
        return 1;
    }
    if (*first != *second) {
        CliCommand::error(QStringLiteral("passwd: the two passwords differ; nothing changed"));
        return 1;
    }
    if (!CliCommand::openDatabase())
        return 1;
    // the log line names the command line as the one who acted
    OperatorContext::current().operatorName = QStringLiteral("命令行");
    const ServiceOutcome set = UserService::setPassword(number, *first);
    if (!set.ok) {
        CliCommand::error(QStringLiteral("passwd: ") + set.message);
        return 1;
    }
    CliCommand::out(QStringLiteral("password of operator %1 changed").arg(number));
    return 0;
}

// a password is set in an existing data folder; a missing one is never created
const CliCommand::Registrar passwdCommand{"passwd", Usage, passwd, CliCommand::Access::ReadsOnly};
} // namespace
