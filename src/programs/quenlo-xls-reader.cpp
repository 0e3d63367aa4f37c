// Reads the active worksheet of the .xls file named on the command line and writes its rows to
// standard output in the form XlsReader reads back (sheets/XlsRowStream). It runs apart from
// the programs, so that whatever a damaged file does to it cannot touch their memory.
#include "sheets/XlsFile.h"
#include "sheets/XlsRowStream.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: quenlo-xls-reader FILE.xls\n");
        return 2;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    QDataStream stream(&out);
    XlsRowStream::writeHeader(stream);
    QString refusal;
    XlsFile::read(
        args.at(1), [&](quint32 total) { XlsRowStream::writeTotal(stream, total); },
        [&](const SheetRow& row) { XlsRowStream::writeRow(stream, row); }, &refusal);
    XlsRowStream::writeEnd(stream, refusal);
    out.flush();
    return stream.status() == QDataStream::Ok ? 0 : 2;
}
