#include "configdb/firebirdlock.h"
#include <QFile>

#ifndef Q_OS_WIN
#  include <cerrno>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace velmic {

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
#endif
}

} // namespace velmic
