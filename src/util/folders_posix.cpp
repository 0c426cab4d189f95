#include "util/folders.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace velmic {

namespace {

// Only "nothing there" answers count as missing; a refused access is taken as
// an existing folder, so that forceFolder does not try to create folders above
// one it may merely not look into.
bool directoryExists(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return false;
    default:
        return true;
    }
}

// There are no drives: an absolute path keeps its root and anything else is
// taken from "/", so the tool never creates folders relative to whatever the
// working folder happens to be.
QString applyDriveRule(const QString &path)
{
    if (path.startsWith(u'/'))
        return path;
    return QLatin1Char('/') + path;
}

constexpr QChar kSep = u'/';

void createDir(const QString &path)
{
    ::mkdir(QFile::encodeName(path).constData(), 0777);
}

} // namespace

namespace folders_detail {

QChar separator() { return kSep; }
bool directoryExists(const QString &path) { return ::velmic::directoryExists(path); }
QString applyDriveRule(const QString &path) { return ::velmic::applyDriveRule(path); }
void createDir(const QString &path) { ::velmic::createDir(path); }
QString withNativeSeparators(const QString &path) { return path; }

} // namespace folders_detail

} // namespace velmic
