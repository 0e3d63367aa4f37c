/*
 * Loads and saves a report's template file and replaces the text of named template objects. Load
 * and save both resolve the path with resolvePath() and build error messages that name the
 * absolute path in native separators. The template and the file name change only when an operation
 * succeeds.
 */
#include "report/Report.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// An existing path or one already ending in .rmf is kept; otherwise .rmf is appended, e.g. "sales"
// with no such file becomes "sales.rmf", and "sales.RMF" stays as is.
QString Report::resolvePath(const QString& path)
{
    if (QFileInfo::exists(path) || path.endsWith(QLatin1String(".rmf"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".rmf");
}

bool Report::loadFromFile(const QString& path, QString* error)
{
    const QString file = resolvePath(path);
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    QFile f(file);
    // Checked before opening so that a missing file, or a directory, gets its own message.
    if (!QFileInfo(file).isFile()) {
        if (error)
            *error = QStringLiteral("报表模板文件不存在：%1").arg(shown);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("报表模板文件无法打开：%1（%2）").arg(shown, f.errorString());
        return false;
    }
    // The file is parsed into a temporary template, so a bad file leaves m_template and m_fileName
    // unchanged.
    ReportTemplate t;
    QString why;
    if (!t.fromXml(f.readAll(), &why)) {
        if (error)
            *error = QStringLiteral("报表模板文件格式错误：%1（%2）").arg(shown, why);
        return false;
    }
    m_template = t;
    m_fileName = file;
    return true;
}

bool Report::saveToFile(const QString& path, QString* error)
{
    const QString file = resolvePath(path);
    QString why;
    // The whole XML is handed to AtomicFile::writeWhole(); m_fileName is updated only after it
    // reports success.
    if (!AtomicFile::writeWhole(file, m_template.toXml(), &why)) {
        if (error)
            *error = QStringLiteral("报表模板文件无法保存：%1（%2）")
                         .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()), why);
        return false;
    }
    m_fileName = file;
    return true;
}

// Changes the object inside m_template in place. The error names the loaded file, or says that no
// template was loaded when m_fileName is empty.
bool Report::setMemoText(const QString& name, const QString& text, QString* error)
{
    ReportObject* o = m_template.findObject(name);
    if (!o) {
        if (error)
            *error = QStringLiteral("报表模板中没有对象“%1”：%2")
                         .arg(name, m_fileName.isEmpty() ? QStringLiteral("（未载入模板）")
                                                         : QDir::toNativeSeparators(m_fileName));
        return false;
    }
    o->text = text;
    return true;
}
