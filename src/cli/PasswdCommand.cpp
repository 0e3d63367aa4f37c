#include "base/OperatorContext.h"
#include "cli/CliCommand.h"
#include "db/ConnectionConfig.h"
#include "db/Database.h"
#include "users/UserService.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* Usage =
    "passwd N [--recover]   set operator N's password (the new one twice on standard input); "
    "--recover sets operator 1's without a login: on js.db for its file's owner only, on a "
    "server with the server password typed first";

// Whether the one who runs the command may set operator 1's password without his login: he
// can already do anything to the data. On js.db that is the file's owner (or root); on a server
// whoever knows the server password, typed here and never the one kept in js.ini.
bool mayRecover(QString* how)
{
    ConnectionSettings s = ConnectionConfig::load();
    if (s.backend == Backend::Sqlite) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(s.sqliteFile).constData(), &st) != 0) {
            CliCommand::error(QStringLiteral("passwd: 没有数据库文件%1").arg(s.sqliteFile));
            return false;
        }
        if (st.st_uid != geteuid() && geteuid() != 0) {
            CliCommand::error(QStringLiteral("passwd: 只有数据库文件%1的所有者才能不登录恢复系统"
                                             "管理员密码；未执行")
                                  .arg(s.sqliteFile));
            return false;
        }
        *how = QStringLiteral("数据库文件所有者");
        return CliCommand::openDatabase();
    }
    const auto typed = CliCommand::readSecret(
        QStringLiteral("数据库服务器%1用户%2的密码：").arg(s.host, s.user).toUtf8().constData());
    if (!typed || typed->isEmpty()) {
        CliCommand::error(QStringLiteral("passwd: 须输入数据库服务器的密码；未执行"));
        return false;
    }
    s.password = *typed;
    QString why;
    if (!Database::open(s, &why)) {
        CliCommand::error(
            QStringLiteral("passwd: 服务器密码不对或服务器无法连接：%1；未执行").arg(why));
        return false;
    }
    *how = QStringLiteral("数据库服务器密码");
    return true;
}

int passwd(QStringList args)
{
    const bool recover = args.removeAll(QStringLiteral("--recover")) > 0;
    bool isNumber = false;
    const qint64 number = args.size() == 1 ? args.at(0).toLongLong(&isNumber) : 0;
    if (!isNumber || number <= 0)
        return CliCommand::usageError(QStringLiteral("an operator number is required"), Usage);
    if (recover && number != 1)
        return CliCommand::usageError(QStringLiteral("--recover sets operator 1's password only"),
                                      Usage);
    QString how;
    if (recover) {
        if (!mayRecover(&how))
            return 1;
        OperatorContext& ctx = OperatorContext::current();
        ctx.origin = QStringLiteral("命令行 ") + CliCommand::systemUser();
        ctx.operatorName = QStringLiteral("命令行");
    } else {
        // one's own password as 修改密码 changes it, another's as 用户管理 does
        const bool own = CliCommand::operatorNumber() == QString::number(number);
        if (!CliCommand::openDatabase() ||
            !CliCommand::signIn({own ? QStringLiteral("M_XtcsMmxg") : QStringLiteral("N4")}))
            return 1;
    }
    const auto first = CliCommand::readSecret("New password: ");
    const auto second = first ? CliCommand::readSecret("Retype new password: ") : std::nullopt;
    if (!first || !second) {
        CliCommand::error(QStringLiteral("passwd: the new password must be given twice"));
        return 1;
    }
    if (*first != *second) {
        CliCommand::error(QStringLiteral("passwd: the two passwords differ; nothing changed"));
        return 1;
    }
    const ServiceOutcome set = UserService::setPassword(number, *first, how);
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
