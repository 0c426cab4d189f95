/*
 * Finds the engine's lock folder and refuses to open the database when the file system under it
 * has less than kLockFilesRoom free.
 */
#include "configdb/firebirdlock.h"
#include "core/errors.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(FirebirdLock)
};

} // namespace

QString lockFolder()
{
    const QString set = qEnvironmentVariable("FIREBIRD_LOCK");
    // An empty FIREBIRD_LOCK counts as unset.
    return set.isEmpty() ? QStringLiteral("/tmp/firebird") : set;
}

qint64 freeBytes(const QString &path)
{
    QString at = QFileInfo(path).absoluteFilePath();
    // Climbs to the nearest existing ancestor; a root's absolutePath is itself, which ends the
    // loop.
    while (!QFileInfo::exists(at) && QFileInfo(at).absolutePath() != at)
        at = QFileInfo(at).absolutePath();
    const QStorageInfo storage(at);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

void requireRoomForLockFiles()
{
    const QString folder = lockFolder();
    const qint64 free = freeBytes(folder);
    const qint64 needed = kLockFilesRoom;
    // Free space that cannot be told (-1) lets the open go ahead. Example: 1,000,000 bytes free
    // reports 976 KB against 2048 KB needed.
    if (free < 0 || free >= needed)
        return;
    throw Error(Text::tr("พื้นที่ว่างที่ %1 เหลือ %2 KB ไม่พอสำหรับไฟล์ล็อกของฐานข้อมูล (ต้องการอย่างน้อย %3 KB) "
                         "จึงยังไม่เปิดฐานข้อมูล: เพิ่มพื้นที่ว่างแล้วเปิดโปรแกรมใหม่")
                    .arg(QDir::toNativeSeparators(folder))
                    .arg(free / 1024)
                    .arg(needed / 1024));
}

} // namespace velmic
