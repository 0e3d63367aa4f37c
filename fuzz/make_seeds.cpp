// Writes the seed inputs of the settings and template fuzz targets with the program's own
// writers, so that the seeds are files as the program stores them:
//   make_seeds CORPUS_ROOT   (fills CORPUS_ROOT/<target>/)
#include "base/DataFolder.h"
#include "db/ConnectionConfig.h"
#include "grid/LayoutStore.h"
#include "report/ReportTemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// QFile::copy does not overwrite an existing file, so the target is removed first; the result goes
// into main's ok, so a failed copy shows in the exit code.
bool copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The two columns differ in visibility, footer kind and the optional width, colour and display
// format, so the seed files hold more than default values.
QList<ColumnLayout> columns()
{
    ColumnLayout a;
    a.field = QStringLiteral("yhbh");
    a.width = 60;
    a.title = QStringLiteral("编号");
    a.footerType = FooterType::Count;
    a.footerAlign = 1;
    ColumnLayout b;
    b.field = QStringLiteral("yhmc");
    b.visible = false;
    b.title = QStringLiteral("名称");
    b.colour = QStringLiteral("clRed");
    b.displayFormat = QStringLiteral("0.00");
    b.footerType = FooterType::StaticText;
    b.footerValue = QStringLiteral("合计");
    return {a, b};
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Wrong usage exits with 2, apart from the 1 that reports a failed save or copy.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_ROOT\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds for a folder that already exists, so a second run refills the same
    // target folders.
    for (const char* sub : {"fuzz_js_ini", "fuzz_layout_store", "fuzz_report_template"})
        root.mkpath(QString::fromLatin1(sub));
    // The program's writers save into the current data folder, so a cleared scratch folder is made
    // current; each seed is copied out of it, and the folder is removed at the end.
    const QString scratch = QDir::tempPath() + QStringLiteral("/quenlo-seeds");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    DataFolder::setCurrent(scratch);

    // Each save and copy is folded in with &=, so one failure gives exit code 1 while the
    // remaining seeds are still written.
    bool ok = true;
    ConnectionSettings s;
    s.backend = Backend::Postgres;
    s.host = QStringLiteral("db.example");
    s.port = 5433;
    s.database = QStringLiteral("js");
    s.user = QStringLiteral("quenlo");
    s.password = QStringLiteral("secret");
    // save writes js.ini in the current data folder, which is why the seed is copied from
    // DataFolder::filePath of that name.
    ok &= ConnectionConfig::save(s);
    ok &= copy(DataFolder::filePath(QStringLiteral("js.ini")),
               root.filePath(QStringLiteral("fuzz_js_ini/postgres.ini")));

    const QString grid = DataFolder::filePath(QStringLiteral("Grid.ini"));
    ok &= LayoutStore::writeSection(grid, QStringLiteral("yhgl"), columns());
    ok &= copy(grid, root.filePath(QStringLiteral("fuzz_layout_store/grid.ini")));
    // writeUser and userStoreFile use the store file set here, so it must be set before the user
    // layout is written.
    LayoutStore::setUserStoreFile(DataFolder::filePath(QStringLiteral("GridSave.ini")));
    ok &= LayoutStore::writeUser(QStringLiteral("yhgl"), columns());
    ok &= copy(LayoutStore::userStoreFile(),
               root.filePath(QStringLiteral("fuzz_layout_store/user.ini")));

    ReportTemplate t;
    ReportBand header;
    header.type = ReportBandType::PageHeader;
    ReportObject title;
    title.text = QStringLiteral("报销单据 [RMzyzz.xm]");
    title.rect = QRectF(0, 0, 100, 8);
    title.font.bold = true;
    title.align = ReportHAlign::Center;
    title.frame = FrameAll;
    header.objects << title;
    ReportBand master;
    master.dataset = QStringLiteral("RMzyzz");
    ReportObject amount;
    amount.text = QStringLiteral("[SUM(RMzyzz.je)]");
    amount.format = QStringLiteral("0.00");
    ReportObject line;
    line.kind = ReportObjectKind::Line;
    line.rect = QRectF(0, 9, 190, 0);
    master.objects << amount << line;
    t.bands << header << master;
    QFile out(root.filePath(QStringLiteral("fuzz_report_template/written.rmf")));
    // An empty document counts as a failed write, as does a file that cannot be opened.
    ok &= out.open(QIODevice::WriteOnly) && out.write(t.toXml()) > 0;
    out.close();
    QDir(scratch).removeRecursively();
    return ok ? 0 : 1;
}
