#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// quenloctl subcommands. Each capability registers its own in its own file:
//   static const CliCommand::Registrar reg{"name", "usage text", run};
// run() gets the arguments after the subcommand name (the data folder is already set as
// DataFolder::current()) and returns the exit status; messages go to stderr, results to stdout.
// A command registered as ReadsOnly gets an existing data folder and never creates one; one
// registered as NoData does without a data folder.
namespace CliCommand {
using Run = std::function<int(const QStringList& args)>;

enum class Access
{
    Writes,
    ReadsOnly,
    NoData
};

struct Registrar
{
    Registrar(const char* name, const char* usage, Run run, Access access = Access::Writes);
};

struct Entry
{
    QString name;
    QString usage;
    Run run;
    Access access = Access::Writes;
};
const QList<Entry>& all();

// Writes a line to stderr / stdout (UTF-8).
void error(const QString& text);
void out(const QString& text);
// One line of standard input; on a terminal the prompt goes to stderr and nothing is echoed.
// Nothing when the input has ended.
std::optional<QString> readSecret(const char* prompt);
// "user@host" of the one who runs the command.
QString systemUser();
// Reports arguments that cannot be used, with the command's usage; returns exit status 2.
int usageError(const QString& why, const char* usage);

// What a command does with the database. A SQLite database in a data folder that cannot be
// written is opened read-only for the commands that only read, and refused with that reason
// for those that write.
enum class DatabaseUse
{
    Writes,
    ReadsOnly
};
// Opens the data folder's database; false after writing the reason to stderr.
bool openDatabase(DatabaseUse use = DatabaseUse::Writes);

// The operator of a command that changes data: `--operator N` (anywhere on the command line) or
// QUENLO_OPERATOR; the password from standard input (`--password-stdin`), QUENLO_PASSWORD or
// typed on the terminal without echo. The program takes these options out of the arguments
// before a command sees them.
// A command that reads a password of its own with --password-stdin keeps that option; the
// operator's password then comes first on standard input only when --password-stdin is given
// before the command's name. Returns why the options cannot be used, empty when they can.
QString takeOperatorOptions(QStringList& args, bool commandReadsPasswordStdin);
// The operator number given, trimmed; empty when none is.
QString operatorNumber();
// Signs the operator in on the open database as the login screen does (a wrong number or
// password is logged as there) and checks that one of `menuItems` (component names of the main
// menu) is granted to him as the screens grant it. From then on every log line names him and
// "命令行 user@host". False after writing the reason (the missing right) to stderr.
bool signIn(const QStringList& menuItems);
} // namespace CliCommand
