#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A zip file read with minizip (the library the spreadsheet writer links as well), one member
// at a time.
class ZipArchive
{
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // False when the file is not a complete zip archive.
    bool open(const QString& path);
    bool contains(const QString& member);
    // The whole member; nothing when it is missing, damaged or larger than MaxWholeMember
    // (`ok` tells them apart from an empty member).
    QByteArray read(const QString& member, bool* ok = nullptr);
    // The largest member read whole (workbook, relations, styles, settings).
    static constexpr qint64 MaxWholeMember = 32 * 1024 * 1024;

    // Makes the member the archive's current one; false when it has none of that name.
    bool locate(const QString& member);
    void* handle() const { return m_zip; }

private:
    void* m_zip = nullptr;
};

// One member of an open archive as a sequential device, decompressed as it is read, so that
// a large part streams into a parser without being held whole.
class ZipMemberDevice : public QIODevice
{
public:
    explicit ZipMemberDevice(ZipArchive& archive) : m_archive(archive) {}
    ~ZipMemberDevice() override;

    // False when the member is missing or cannot be opened.
    bool openMember(const QString& member);
    bool isSequential() const override { return true; }
    // Uncompressed bytes delivered and in all.
    qint64 delivered() const { return m_delivered; }
    qint64 total() const { return m_total; }
    qint64 packed() const { return m_packed; }
    // The member could not be read whole (damaged data, bad checksum, or more than
    // maxDelivered() bytes).
    bool damaged() const { return m_damaged; }
    // The member inflated past maxDelivered(): a zip bomb rather than a damaged file.
    bool tooLarge() const { return m_tooLarge; }
    // What a member may inflate to: 64 MB and 256 times its compressed size, 2 GB at most,
    // so that reading any member takes time in proportion to the file.
    qint64 maxDelivered() const { return m_limit; }
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZipArchive& m_archive;
    bool m_entryOpen = false;
    bool m_damaged = false;
    bool m_tooLarge = false;
    qint64 m_limit = 0;
    qint64 m_delivered = 0;
    qint64 m_total = 0;
    qint64 m_packed = 0;
};
