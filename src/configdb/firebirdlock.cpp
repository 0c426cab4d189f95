#include "configdb/firebirdlock.h"
#include "core/errors.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifndef Q_OS_WIN
#  include <cerrno>
#  include <dirent.h>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace velmic {

#ifndef Q_OS_WIN
namespace {
// The folder useSharedLockFolder chose; set once, before any thread starts.
QByteArray &sharedLockFolder()
{
    static QByteArray dir;
    return dir;
}
} // namespace
#endif

void useSharedLockFolder(const AppContext &ctx)
{
#ifdef Q_OS_WIN
    Q_UNUSED(ctx);
#else
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    // Beside the database, in the folder the administrators' group already
    // writes; the set-group-ID bit gives every lock file that group, and the
    // engine makes its lock files group-writable itself.
    const QByteArray dir = QFile::encodeName(ctx.path(QStringLiteral("data/.firebird-lock")));
    if (::mkdir(dir.constData(), 02770) == 0)
        ::chmod(dir.constData(), 02770);
    else if (errno != EEXIST)
        return;
    struct stat st;
    if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(dir.constData(), W_OK | X_OK) != 0)
        return;
    qputenv("FIREBIRD_LOCK", dir);
    sharedLockFolder() = dir;
#endif
}

QString lockFolder()
{
    const QString set = qEnvironmentVariable("FIREBIRD_LOCK");
    return set.isEmpty() ? QStringLiteral("/tmp/firebird") : set;
}

qint64 freeBytes(const QString &path)
{
    QString at = QFileInfo(path).absoluteFilePath();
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
    if (free < 0 || free >= needed)
        return;
    throw Error(QStringLiteral("พื้นที่ว่างที่ %1 เหลือ %2 KB ไม่พอสำหรับไฟล์ล็อกของฐานข้อมูล (ต้องการอย่างน้อย %3 KB) "
                               "จึงยังไม่เปิดฐานข้อมูล: เพิ่มพื้นที่ว่างแล้วเปิดโปรแกรมใหม่")
                    .arg(QDir::toNativeSeparators(folder))
                    .arg(free / 1024)
                    .arg(needed / 1024));
}

void mendLockFileOwnership()
{
#ifndef Q_OS_WIN
    const QByteArray &dir = sharedLockFolder();
    if (dir.isEmpty() || ::geteuid() != 0)
        return;
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    struct stat folder;
    DIR *entries = ::fstat(dirFd, &folder) == 0 ? ::fdopendir(::dup(dirFd)) : nullptr;
    if (entries) {
        while (const dirent *e = ::readdir(entries)) {
            // Through a descriptor of the file itself: a link planted in the
            // group's folder is never followed by root.
            const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st;
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                if (st.st_uid != 0 || st.st_gid != folder.st_gid)
                    (void)::fchown(fd, 0, folder.st_gid);
                if ((st.st_mode & 0660) != 0660)
                    (void)::fchmod(fd, (st.st_mode & 07777) | 0660);
            }
            ::close(fd);
        }
        ::closedir(entries);
    }
    ::close(dirFd);
#endif
}

} // namespace velmic
