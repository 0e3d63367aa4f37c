/*
 * Command-line entry point that runs one named command against the data folder without showing a
 * window. It first sets up the environment the offscreen platform needs, before the GUI
 * application exists. It then takes the leading options, checks the data folder name and finds the
 * command by name. Operator options before and after the name are taken for the command, and the
 * command's access kind decides whether the folder must exist or be writable. Usage errors end
 * with 2, folder problems with 1, and otherwise the command's own status is returned.
 */
#include "base/DataFolder.h"
#include "cli/CliCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <unistd.h>

namespace {
// The text is built from every registered command's usage line, so a new command appears here
// without changing this function.
void usage()
{
    QString text = QStringLiteral(
        "usage: quenloctl [--data-dir DIR] [--operator N] [--password-stdin] COMMAND [ARGS]\n"
        "a command that changes data needs an operator (--operator N or QUENLO_OPERATOR) and his "
        "password (typed, --password-stdin, or QUENLO_PASSWORD)\ncommands:\n");
    for (const auto& c : CliCommand::all())
        text += QStringLiteral("  ") + c.usage + QLatin1Char('\n');
    std::fputs(text.toUtf8().constData(), stderr);
}
} // namespace

int main(int argc, char** argv)
{
    // Printing and PDF need a GUI application; no window is ever shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform wants a private runtime folder; cron and ssh sessions have none.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        // One folder per user id under the temporary folder, ending in "-1000" for uid 1000, so
        // users on one machine do not share it.
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/quenloctl-runtime-" +
                               QByteArray::number(uint(getuid()));
        QDir().mkpath(QString::fromLocal8Bit(dir));
        // Owner-only read, write and search rights are set even on a folder that already existed.
        QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    // The application is created only after both variables are set, because the platform is chosen
    // when it starts.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString dataDir;
    bool dataDirGiven = false;
    QStringList operatorOptions; // given before the command's name
    // Only words before the command name are treated as options here; everything from the name on
    // is left for the command.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        // "--operator" as the last word has no value and falls through to the unknown-option
        // branch; the same holds for "--data-dir".
        if (opt == QLatin1String("--operator") && !args.isEmpty()) {
            operatorOptions << opt << args.takeFirst();
        } else if (opt.startsWith(QLatin1String("--operator=")) ||
                   opt == QLatin1String("--password-stdin")) {
            operatorOptions << opt;
        } else if (opt == QLatin1String("--data-dir") && !args.isEmpty()) {
            dataDir = args.takeFirst();
            dataDirGiven = true;
        } else if (opt.startsWith(QLatin1String("--data-dir="))) {
            // "--data-dir=" is 11 characters long, so the folder name is whatever follows it.
            dataDir = opt.mid(11);
            dataDirGiven = true;
        } else if (opt == QLatin1String("--help")) {
            usage();
            return 0;
        } else {
            CliCommand::error(QStringLiteral("unknown option %1").arg(opt));
            usage();
            return 2;
        }
    }
    if (args.isEmpty()) {
        usage();
        return 2;
    }
    // An empty folder name would silently mean the program's own folder.
    if (dataDirGiven && dataDir.trimmed().isEmpty()) {
        CliCommand::error(QStringLiteral("--data-dir needs a folder name"));
        return 2;
    }
    // The environment variable is checked only when no --data-dir was given.
    if (!dataDirGiven && qEnvironmentVariableIsSet("QUENLO_DATA_DIR") &&
        qEnvironmentVariable("QUENLO_DATA_DIR").trimmed().isEmpty()) {
        CliCommand::error(QStringLiteral("QUENLO_DATA_DIR is set but empty; name a folder or "
                                         "unset it"));
        return 2;
    }
    const QString name = args.takeFirst();
    for (const auto& c : CliCommand::all()) {
        if (c.name != name)
            continue;
        // migrate reads the server's password with its own --password-stdin
        QString wrong = CliCommand::takeOperatorOptions(operatorOptions, false);
        if (wrong.isEmpty())
            wrong = CliCommand::takeOperatorOptions(args, c.name == QLatin1String("migrate"));
        if (!wrong.isEmpty()) {
            CliCommand::error(wrong);
            return 2;
        }
        // Commands that touch no data run before any folder is resolved or checked.
        if (c.access == CliCommand::Access::NoData)
            return c.run(args);
        const QString folder = DataFolder::resolve(dataDir);
        if (c.access == CliCommand::Access::ReadsOnly) {
            // A read-only command needs a folder that exists, but not a writable one.
            if (!QFileInfo(folder).isDir()) {
                CliCommand::error(
                    QStringLiteral("数据目录不存在：%1").arg(QDir::toNativeSeparators(folder)));
                return 1;
            }
            DataFolder::setCurrent(folder, false);
        } else {
            // A command that changes data runs only when writeProblem reports nothing for the
            // folder.
            const QString problem = DataFolder::writeProblem(folder);
            if (!problem.isEmpty()) {
                CliCommand::error(problem);
                return 1;
            }
            DataFolder::setCurrent(folder);
        }
        return c.run(args);
    }
    // Reached only when no registered command has the given name.
    CliCommand::error(QStringLiteral("unknown command %1").arg(name));
    usage();
    return 2;
}
