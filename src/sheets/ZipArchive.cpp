/*
 * Wraps a minizip handle. ZipArchive owns the handle and finds members by name, while
 * ZipMemberDevice makes a located member the current one and inflates it chunk by chunk as a
 * QIODevice. read() collects a whole small member through such a device.
 */
#include "sheets/ZipArchive.h"

#include <QFile>
#include <unzip.h>

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::open(const QString& path)
{
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    return m_zip != nullptr;
}

bool ZipArchive::locate(const QString& member)
{
    // part names are compared without case, as the package format has it; an archive made
    // on Windows may name its folders with backslashes
    constexpr int IgnoreCase = 2;
    if (!m_zip)
        return false;
    if (unzLocateFile(m_zip, member.toUtf8().constData(), IgnoreCase) == UNZ_OK)
        return true;
    // Example: xl/workbook.xml is tried a second time as xl\workbook.xml, while a name without '/'
    // is not looked up twice.
    QString windows = member;
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return windows != member &&
           unzLocateFile(m_zip, windows.toUtf8().constData(), IgnoreCase) == UNZ_OK;
}

bool ZipArchive::contains(const QString& member)
{
    return locate(member);
}

QByteArray ZipArchive::read(const QString& member, bool* ok)
{
    ZipMemberDevice d(*this);
    QByteArray out;
    bool good = d.openMember(member);
    // A member that declares more than MaxWholeMember uncompressed bytes is refused before
    // anything is inflated.
    good = good && d.total() <= MaxWholeMember;
    if (good) {
        // the declared size may lie: the cap holds for what inflates
        while (out.size() <= MaxWholeMember) {
            // The end of the member and a read error both give an empty chunk; a loop that ends
            // past the cap fails the check below.
            const QByteArray chunk = d.read(1 << 20);
            if (chunk.isEmpty())
                break;
            out += chunk;
        }
        good = out.size() <= MaxWholeMember && !d.damaged();
        d.close();
        good = good && !d.damaged();
    }
    if (ok)
        *ok = good;
    return good ? out : QByteArray();
}

ZipMemberDevice::~ZipMemberDevice()
{
    close();
}

bool ZipMemberDevice::openMember(const QString& member)
{
    unzFile zip = m_archive.handle();
    if (!zip || !m_archive.locate(member))
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    m_entryOpen = true;
    m_damaged = false;
    m_tooLarge = false;
    m_delivered = 0;
    // Example: 1 MiB packed allows 64 + 256 = 320 MiB, and from 7.75 MiB packed the 2 GiB bound
    // rules. Clamping the packed size to 2^40 keeps the product from overflowing.
    m_limit = qMin<qint64>(qint64(2) << 30,
                           (qint64(64) << 20) +
                               256 * qint64(qMin<quint64>(info.compressed_size, quint64(1) << 40)));
    m_total = qint64(info.uncompressed_size);
    m_packed = qint64(qMin<quint64>(info.compressed_size, quint64(1) << 40));
    return QIODevice::open(QIODevice::ReadOnly);
}

void ZipMemberDevice::close()
{
    if (m_entryOpen) {
        // the checksum is checked here, once the member was read to its end
        if (unzCloseCurrentFile(m_archive.handle()) != UNZ_OK && m_delivered >= m_total)
            m_damaged = true;
        m_entryOpen = false;
    }
    if (isOpen())
        QIODevice::close();
}

qint64 ZipMemberDevice::readData(char* data, qint64 maxSize)
{
    if (!m_entryOpen || m_damaged)
        return -1;
    // The limit is checked before each read, so up to one 1 MiB chunk past it can be delivered
    // before reads fail with tooLarge() set.
    if (m_delivered >= m_limit) {
        m_damaged = m_tooLarge = true;
        return -1;
    }
    const int n =
        unzReadCurrentFile(m_archive.handle(), data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
    if (n < 0) {
        m_damaged = true;
        return -1;
    }
    m_delivered += n;
    return n;
}
