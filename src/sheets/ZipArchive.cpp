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

bool ZipArchive::contains(const QString& member)
{
    return m_zip && unzLocateFile(m_zip, member.toUtf8().constData(), 1) == UNZ_OK;
}

QByteArray ZipArchive::read(const QString& member, bool* ok)
{
    ZipMemberDevice d(*this);
    QByteArray out;
    bool good = d.openMember(member);
    if (good) {
        out = d.readAll();
        good = !d.damaged();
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
    if (!zip || unzLocateFile(zip, member.toUtf8().constData(), 1) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    m_entryOpen = true;
    m_damaged = false;
    m_delivered = 0;
    m_total = qint64(info.uncompressed_size);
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
    if (!m_entryOpen)
        return -1;
    const int n =
        unzReadCurrentFile(m_archive.handle(), data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
    if (n < 0) {
        m_damaged = true;
        return -1;
    }
    m_delivered += n;
    return n;
}
