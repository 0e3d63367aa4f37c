// Checks that includes between the folders of src/ only go down the layers:
//   base <- db <- report <- grid <- edit <- features <- setup <- app, cli <- programs
// and base <- sheets <- report, grid, features (reading and writing spreadsheet files)
// (edit sits on grid: the list template is a grid with its editor). A folder's ui/ may include
// what its core may, the core itself and the ui/ of those folders; a core folder never includes
// a ui/ folder; the programs include anything. Prints every include that breaks the rule and
// exits 1; a folder missing from the table is an error too, so a new one gets its place.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {
const QStringList Lower = {QStringLiteral("base"),   QStringLiteral("db"),
                           QStringLiteral("grid"),   QStringLiteral("edit"),
                           QStringLiteral("report"), QStringLiteral("sheets")};
const QStringList Features = {QStringLiteral("users"),      QStringLiteral("refdata"),
                              QStringLiteral("policy"),     QStringLiteral("vouchers"),
                              QStringLiteral("personnel"),  QStringLiteral("queries"),
                              QStringLiteral("maintenance")};

// Folder -> the folders it may include besides itself.
QHash<QString, QStringList> allowedTable()
{
    QHash<QString, QStringList> t;
    t[QStringLiteral("base")] = {};
    t[QStringLiteral("db")] = {QStringLiteral("base")};
    // reading and writing spreadsheet files needs nothing but the base
    t[QStringLiteral("sheets")] = {QStringLiteral("base")};
    // reports save as spreadsheets through the sheet writer
    t[QStringLiteral("report")] = {QStringLiteral("base"), QStringLiteral("db"),
                                   QStringLiteral("sheets")};
    // a list prints as a laid-out report and exports through the sheet writer
    t[QStringLiteral("grid")] = t[QStringLiteral("report")] + QStringList{QStringLiteral("report")};
    t[QStringLiteral("edit")] = {QStringLiteral("base"), QStringLiteral("db"),
                                 QStringLiteral("grid")};
    for (const QString& f : Features)
        t[f] = Lower;
    // Where one feature uses another's service.
    t[QStringLiteral("vouchers")] << QStringLiteral("policy") << QStringLiteral("refdata");
    // year-end sets the new year's limits in the operator context the way the login does
    t[QStringLiteral("maintenance")] << QStringLiteral("policy");
    // a backup is checked with the voucher check before it is restored
    t[QStringLiteral("maintenance")] << QStringLiteral("vouchers");
    // the voucher queries reprint through the voucher printout
    t[QStringLiteral("queries")] << QStringLiteral("vouchers");
    // the fund analysis counts the persons of the current policy year against its limits
    t[QStringLiteral("queries")] << QStringLiteral("policy");
    t[QStringLiteral("setup")] = Lower + Features;
    t[QStringLiteral("app")] = t[QStringLiteral("setup")] + QStringList{QStringLiteral("setup")};
    t[QStringLiteral("cli")] = t[QStringLiteral("app")] + QStringList{QStringLiteral("app")};
    t[QStringLiteral("programs")] = t[QStringLiteral("cli")] + QStringList{QStringLiteral("cli")};
    return t;
}

struct Place
{
    QString folder;
    bool ui = false;
};

Place placeOf(const QString& relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    const QString folder = parts.value(0);
    const bool ui = parts.size() > 2 && parts.value(1) == QLatin1String("ui");
    return {folder, ui || folder == QLatin1String("programs")};
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: check_layering SRC_DIR\n";
        return 2;
    }
    const QDir root(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const auto table = allowedTable();
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    int violations = 0;
    int files = 0;
    QSet<QString> unknownFolders;
    QDirIterator it(root.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = root.relativeFilePath(path);
        const Place from = placeOf(rel);
        if (!table.contains(from.folder)) {
            unknownFolders.insert(from.folder);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            err << rel << ": cannot be read\n";
            return 2;
        }
        ++files;
        int lineNo = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++lineNo;
            const auto m = include.match(line);
            if (!m.hasMatch() || !m.captured(1).contains(QLatin1Char('/')))
                continue;
            const Place to = placeOf(m.captured(1));
            if (!table.contains(to.folder))
                continue; // not one of ours (a library header with a path)
            const bool folderOk =
                to.folder == from.folder || table[from.folder].contains(to.folder);
            const bool uiOk = !to.ui || from.ui;
            if (!folderOk || !uiOk) {
                err << rel << ':' << lineNo << ": " << from.folder << (from.ui ? "/ui" : "")
                    << " may not include " << m.captured(1) << '\n';
                ++violations;
            }
        }
    }
    for (const QString& f : unknownFolders) {
        err << f << ": folder without a place in the layers\n";
        ++violations;
    }
    err.flush();
    QTextStream(stdout) << files << " files checked, " << violations << " violations\n";
    return violations == 0 ? 0 : 1;
}
