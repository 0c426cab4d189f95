// The lock folder on POSIX systems: one folder the administrators' group
// writes, and lock files given back to that group after a run as root.
#include "configdb/firebirdlock.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmic {

namespace {
// The folder useSharedLockFolder chose; set once, before any thread starts.
QByteArray &sharedLockFolder()
{
    static QByteArray dir;
    return dir;
}
} // namespace

void useSharedLockFolder(const AppContext &ctx)
{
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
}

void mendLockFileOwnership()
{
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
                // Best effort: a file that stays as it is fails as it did.
                if ((st.st_uid != 0 || st.st_gid != folder.st_gid) && ::fchown(fd, 0, folder.st_gid) != 0) {
                }
                if ((st.st_mode & 0660) != 0660)
                    (void)::fchmod(fd, (st.st_mode & 07777) | 0660);
            }
            ::close(fd);
        }
        ::closedir(entries);
    }
    ::close(dirFd);
}

} // namespace velmic
