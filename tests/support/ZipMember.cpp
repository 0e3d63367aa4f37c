/*
 * Reads one zip member into memory through minizip's unz calls, returning an empty array whenever
 * the archive, the member or the read fails.
 */
#include "support/ZipMember.h"

#include <QFile>
#include <unzip.h>

QByteArray ReadZipMember(const QString& zipFile, const QString& member)
{
    unzFile zip = unzOpen64(QFile::encodeName(zipFile).constData());
    if (!zip)
        return {};
    QByteArray out;
    // The 1 asks for a case-sensitive name match.
    if (unzLocateFile(zip, member.toUtf8().constData(), 1) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        // Closing the member is where minizip checks the CRC.
        if (unzCloseCurrentFile(zip) != UNZ_OK || n < 0)
            out.clear(); // a damaged member (bad CRC) reads as nothing
    }
    unzClose(zip);
    return out;
}
