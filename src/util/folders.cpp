#include "util/folders.h"
#include "util/folderreader.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

// The reader brings <windows.h> on Windows.
#ifndef Q_OS_WIN
#  include <cerrno>
#  include <sys/stat.h>
#  include <sys/types.h>
#endif

namespace velmic {

int lastPosition(const QString &sub, const QString &s)
{
    const qsizetype n = s.size();
    const qsizetype m = sub.size();
    for (qsizetype i = n - m + 1; i >= 1; --i) {
        if (QStringView(s).mid(i - 1, m) == sub)
            return int(i);
    }
    return 0;
}

#ifdef Q_OS_WIN

namespace {

// Error codes that mean "nothing there"; any other failure (a refused access,
// say) is taken as an existing folder, so that forceFolder does not try to create
// folders above one it may merely not look into.
bool directoryExists(const QString &path)
{
    const DWORD attrs = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.utf16()));
    if (attrs != INVALID_FILE_ATTRIBUTES)
        return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
        return false;
    default:
        return true;
    }
}

QString applyDriveRule(const QString &path)
{
    if (path.size() >= 2 && path.at(1) == u':')
        return path;
    if (path.size() >= 3 && path.at(2) == u'\\')
        return QStringLiteral("C:") + path;
    if (path.size() >= 1 && path.at(0) == u'\\')
        return QStringLiteral("C:") + path;
    return QStringLiteral("C:\\") + path;
}

constexpr QChar kSep = u'\\';

} // namespace

void listSubfolders(const QString &folder, QStringList &list, const QString &mask)
{
    QString pattern = folder;
    if (!pattern.endsWith(u'\\') && !pattern.endsWith(u'/'))
        pattern += u'\\';
    FolderReader dir(pattern + mask + QStringLiteral(".*"));
    while (dir.next())
        if (dir.isFolder())
            list.append(dir.name());
}

namespace {

void createDir(const QString &path)
{
    CreateDirectoryW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr);
}

} // namespace

#else // POSIX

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

#endif

namespace {

void forceFolderNormalized(const QString &path)
{
    if (directoryExists(path))
        return;
    const int p = lastPosition(QString(kSep), path);
    const QString parent = applyDriveRule(p > 0 ? path.left(p - 1) : QString());
    // Every step must get shorter: when even the root or the drive is missing,
    // the chain of parents would otherwise come back to where it started.
    if (parent.size() < path.size() && !directoryExists(parent))
        forceFolderNormalized(parent);
    createDir(path);
}

} // namespace

void forceFolder(const QString &path)
{
#ifdef Q_OS_WIN
    // Qt hands out "/" paths; the drive rule is written for "\".
    forceFolderNormalized(applyDriveRule(QDir::toNativeSeparators(path)));
#else
    forceFolderNormalized(applyDriveRule(path));
#endif
}

} // namespace velmic
