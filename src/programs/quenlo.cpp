/*
 * Entry point of the desktop program. It accepts only --data-dir, in the spaced or the "=" form,
 * then registers a CJK font when one of two known files loads. It fixes the data folder and
 * installs a prompter before the screens are registered. Startup may end the program with status 0
 * before the event loop runs. Otherwise the main window it hands over lives until app.exec()
 * returns, and its fatalError signal ends the loop with status 1.
 */
#include "app/ui/Screens.h"
#include "app/ui/Startup.h"
#include "app/ui/TMain.h"
#include "base/DataFolder.h"
#include "base/ui/QtPrompter.h"

#include <QApplication>
#include <QFontDatabase>
#include <cstdio>

namespace {
// The CJK font for screens and printouts, when installed.
void useCjkFont()
{
    for (const char* path : {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        // The first file that loads ends the search even when it yields no family; the second file
        // is tried only when the first cannot be added.
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                QFont f(families.first());
                f.setPointSize(10);
                QApplication::setFont(f);
            }
            return;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlo"));
    QString dataDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data-dir") && i + 1 < args.size()) {
            dataDir = args.at(++i);
        } else if (args.at(i).startsWith(QLatin1String("--data-dir="))) {
            // "--data-dir=" is 11 characters long, so "--data-dir=/srv/q" leaves "/srv/q".
            dataDir = args.at(i).mid(11);
        } else {
            std::fprintf(stderr, "usage: quenlo [--data-dir DIR]\n");
            return 2;
        }
    }
    useCjkFont();
    DataFolder::setCurrent(DataFolder::resolve(dataDir));
    QtPrompter prompter;
    Prompter::install(&prompter);

    RegisterScreens();
    Startup startup;
    if (!startup.run())
        return 0;
    std::unique_ptr<TMain> main = startup.takeMainWindow();
    QObject::connect(main.get(), &TMain::fatalError, &app, [] { QApplication::exit(1); });
    const int status = app.exec();
    // The prompter is a local of main, so it is uninstalled before it goes out of scope.
    Prompter::install(nullptr);
    return status;
}
