/*
 * Supplies the report templates shipped as Qt resources and keeps a copy of each in the data
 * folder. folder and path call installMissing on every call. That writes each shipped template
 * that is absent from the folder or no longer parses, and leaves the ones that parse as they are.
 * shippedText reads a template from the resources, but only for the names shippedNames lists.
 */
#include "report/ReportTemplates.h"

#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

// Q_INIT_RESOURCE declares a function of the global namespace, so this one lives there
static void initResources()
{
    // the resources live in a static library: referencing them keeps them linked
    static const bool once = [] {
        Q_INIT_RESOURCE(reports);
        return true;
    }();
    Q_UNUSED(once);
}

QStringList ReportTemplates::shippedNames()
{
    return {QStringLiteral("报销单据.rmf"),     QStringLiteral("报销单据加明细.rmf"),
            QStringLiteral("门诊单据.rmf"),     QStringLiteral("门诊单据2.rmf"),
            QStringLiteral("历年帐户情况.rmf"), QStringLiteral("人员帐户信息.rmf")};
}

QByteArray ReportTemplates::shippedText(const QString& fileName)
{
    initResources();
    QFile f(QStringLiteral(":/reports/") + fileName);
    // A name outside the shipped list returns empty even if a resource of that name exists; a
    // resource that cannot be opened also returns empty.
    if (!shippedNames().contains(fileName) || !f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList ReportTemplates::installMissing(const QString& folder, QString* error)
{
    QStringList copied;
    QStringList failed;
    // When the folder cannot be made, nothing is installed, and the message says whether the
    // parent folder is writable.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法建立报表文件夹：%1（%2）")
                         .arg(QDir::toNativeSeparators(folder),
                              QFileInfo(QFileInfo(folder).absolutePath()).isWritable()
                                  ? QStringLiteral("无法创建")
                                  : QStringLiteral("数据目录无法写入"));
        return copied;
    }
    for (const QString& name : shippedNames()) {
        const QString target = QDir(folder).filePath(name);
        bool keepAside = false;
        if (QFileInfo::exists(target)) {
            // an edited template is the operator's; one that cannot be read is replaced,
            // kept aside under a name of its own unless it is empty
            QFile existing(target);
            QString why;
            // A file that opens and parses as a template is kept untouched; otherwise keepAside is
            // set only when the file has content.
            if (existing.open(QIODevice::ReadOnly) &&
                ReportTemplate().fromXml(existing.readAll(), &why))
                continue;
            keepAside = existing.size() > 0;
        }
        // The new content takes effect at commit, which comes after the aside copy is made from
        // the file as it stands.
        AtomicFile file(target);
        bool ok = file.open() && file.write(shippedText(name));
        if (ok && keepAside) {
            const QString aside = target + QStringLiteral(".bad");
            // Removed first because both link and QFile::copy fail when the name already exists;
            // the hard link is tried first, with a copy as the fallback.
            QFile::remove(aside);
            ok = ::link(QFile::encodeName(target).constData(),
                        QFile::encodeName(aside).constData()) == 0 ||
                 QFile::copy(target, aside);
        }
        // An empty errorString here means keeping the old file aside failed.
        if (ok && file.commit())
            copied << name;
        else
            failed << QStringLiteral("%1（%2）")
                          .arg(QDir::toNativeSeparators(target),
                               file.errorString().isEmpty() ? QStringLiteral("无法保留原文件")
                                                            : file.errorString());
    }
    // error is always written when given, and is empty when every write succeeded.
    if (error)
        *error =
            failed.isEmpty()
                ? QString()
                : QStringLiteral("无法复制报表模板：%1").arg(failed.join(QStringLiteral("，")));
    return copied;
}

QString ReportTemplates::folder(QString* error)
{
    // Each call checks the installed templates again; install problems go to error, but the path
    // is returned anyway.
    const QString f = DataFolder::filePath(QStringLiteral("reports"));
    installMissing(f, error);
    return f;
}

QString ReportTemplates::path(const QString& fileName, QString* error)
{
    return QDir(folder(error)).filePath(fileName);
}
