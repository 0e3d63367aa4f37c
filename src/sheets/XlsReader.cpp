#include "sheets/XlsReader.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
constexpr auto ProgramName = "quenlo-xls-reader";
// the reader hands out rows as fast as they are asked for; this long without a byte means it
// is stuck
constexpr int TimeoutMs = 120000;
} // namespace

XlsReader::~XlsReader()
{
    if (m_reader.state() != QProcess::NotRunning) {
        m_reader.kill();
        m_reader.waitForFinished();
    }
}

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

bool XlsReader::stopped()
{
    m_ended = true;
    if (m_reader.state() != QProcess::NotRunning) {
        m_reader.kill();
        m_reader.waitForFinished();
    }
    return fail(QStringLiteral("文件已损坏或不是 .xls 工作簿（读取程序中途停止）"));
}

XlsRowStream::Reader::Step XlsReader::step(SheetRow& row)
{
    using Step = XlsRowStream::Reader::Step;
    while (true) {
        const Step s = m_stream->next(row);
        if (s != Step::More)
            return s;
        if (m_reader.state() == QProcess::NotRunning && m_reader.bytesAvailable() == 0)
            return Step::Malformed; // ended without its end mark
        if (!m_reader.waitForReadyRead(TimeoutMs) && m_reader.bytesAvailable() == 0 &&
            m_reader.state() != QProcess::NotRunning) {
            m_reader.kill();
            m_reader.waitForFinished();
            m_ended = true;
            fail(QStringLiteral("文件已损坏或不是 .xls 工作簿（读取没有结束）"));
            return Step::Malformed;
        }
    }
}

bool XlsReader::open(const QString& path)
{
    const QString program = readerProgram();
    if (program.isEmpty())
        return fail(QStringLiteral(".xls 读取程序（%1）没有安装在本程序旁边")
                        .arg(QString::fromLatin1(ProgramName)));
    m_reader.setProgram(program);
    m_reader.setArguments({QFileInfo(path).absoluteFilePath()});
    m_reader.setStandardInputFile(QProcess::nullDevice());
    // what a crashing reader prints means nothing to the operator
    m_reader.setStandardErrorFile(QProcess::nullDevice());
    m_reader.start(QIODevice::ReadOnly);
    if (!m_reader.waitForStarted())
        return fail(QStringLiteral("无法启动 .xls 读取程序：%1").arg(m_reader.errorString()));
    m_stream = std::make_unique<XlsRowStream::Reader>(&m_reader);
    // the first row or the end: a refused file is refused here
    using Step = XlsRowStream::Reader::Step;
    const Step s = step(m_ahead);
    if (s == Step::Row) {
        m_hasAhead = true;
        return true;
    }
    if (s == Step::End)
        return finished(); // a refusal, or a sheet without rows
    return error().isEmpty() ? stopped() : false;
}

bool XlsReader::next(SheetRow& row)
{
    if (m_hasAhead) {
        m_hasAhead = false;
        row = m_ahead;
        m_lastRow = row.number;
        return true;
    }
    if (m_ended || !m_stream)
        return false;
    using Step = XlsRowStream::Reader::Step;
    const Step s = step(row);
    if (s == Step::Row) {
        m_lastRow = row.number;
        return true;
    }
    if (s == Step::Malformed)
        return error().isEmpty() ? stopped() : false;
    finished();
    return false;
}

bool XlsReader::finished()
{
    // the end mark: the reader must have ended well, and said nothing against the file
    m_ended = true;
    if (!m_reader.waitForFinished(TimeoutMs) || m_reader.exitStatus() != QProcess::NormalExit ||
        m_reader.exitCode() != 0)
        return stopped();
    if (!m_stream->refusal().isEmpty())
        return fail(m_stream->refusal());
    return true;
}
