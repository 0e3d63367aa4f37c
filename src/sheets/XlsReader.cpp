#include "sheets/XlsReader.h"

#include "sheets/XlsRowStream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {
constexpr auto ProgramName = "quenlo-xls-reader";
// a whole .xls sheet reads in a second or two; far longer means the reader is stuck
constexpr int TimeoutMs = 120000;
} // namespace

QString XlsReader::readerProgram()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(ProgramName);
    for (const QString& candidate :
         {dir + QLatin1Char('/') + name, dir + QStringLiteral("/../libexec/quenlo/") + name}) {
        const QFileInfo f(candidate);
        if (f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    return {};
}

bool XlsReader::open(const QString& path)
{
    const QString program = readerProgram();
    if (program.isEmpty())
        return fail(QStringLiteral("the .xls reader (%1) is not installed beside this program")
                        .arg(QString::fromLatin1(ProgramName)));
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({QFileInfo(path).absoluteFilePath()});
    reader.setStandardInputFile(QProcess::nullDevice());
    // what a crashing reader prints means nothing to the operator
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start();
    if (!reader.waitForStarted())
        return fail(
            QStringLiteral("the .xls reader cannot be started: %1").arg(reader.errorString()));
    if (!reader.waitForFinished(TimeoutMs)) {
        reader.kill();
        reader.waitForFinished();
        return fail(QStringLiteral("the file is damaged or not an .xls workbook (reading it did "
                                   "not end)"));
    }
    const XlsRowStream::Decoded d = XlsRowStream::decode(reader.readAllStandardOutput());
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0 || !d.wellFormed)
        return fail(QStringLiteral("the file is damaged or not an .xls workbook (its reader "
                                   "stopped)"));
    if (!d.refusal.isEmpty())
        return fail(d.refusal);
    m_rows = d.rows;
    return true;
}

bool XlsReader::next(SheetRow& row)
{
    if (m_next >= m_rows.size())
        return false;
    row = m_rows.at(m_next++);
    return true;
}
