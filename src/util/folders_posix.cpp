#include "util/folders.h"
#include "util/folderreader_posix.h"
#include "util/folders_platform.h"

#include <QFile>
#include <QStringView>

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

// "*" and "?" wildcards, case-sensitive like the file names themselves.
bool wildcardMatch(QStringView name, QStringView mask)
{
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starM = ++m;
            starN = n;
        } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (starM >= 0) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// The Windows search appends ".*" to the mask, and there ".*" also matches a
// name without any dot; both readings are kept.
bool maskMatches(const QString &name, const QString &mask)
{
    return wildcardMatch(name, mask) || wildcardMatch(name, QString(mask + QStringLiteral(".*")));
}

void createDir(const QString &path)
{
    ::mkdir(QFile::encodeName(path).constData(), 0777);
}

} // namespace

void listSubfolders(const QString &folder, QStringList &list, const QString &mask)
{
    FolderReader dir(folder);
    const bool matchAll = mask == u"*";
    while (dir.next()) {
        if (!dir.isFolder())
            continue;
        const QString name = dir.name();
        if (matchAll || maskMatches(name, mask))
            list.append(name);
    }
}


namespace folders_platform {

QChar separator() { return kSep; }
bool directoryExists(const QString &path) { return ::velmic::directoryExists(path); }
QString applyDriveRule(const QString &path) { return ::velmic::applyDriveRule(path); }
void createDir(const QString &path) { ::velmic::createDir(path); }
QString withNativeSeparators(const QString &path) { return path; }

} // namespace folders_platform

} // namespace velmic
