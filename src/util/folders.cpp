#include "util/folders.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_WIN
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <cerrno>
#  include <dirent.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#endif

namespace velmic {

int LastPos(const QString &sub, const QString &s)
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
// say) is taken as an existing folder, so that ForceDir does not try to create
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

void ListSubDirs(const QString &folder, QStringList &list, const QString &mask)
{
    QString pattern = folder;
    if (!pattern.endsWith(u'\\') && !pattern.endsWith(u'/'))
        pattern += u'\\';
    pattern += mask + QStringLiteral(".*");

    WIN32_FIND_DATAW fd;
    const HANDLE h = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.utf16()), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
    } closer{h};
    do {
        // A search for folders still skips hidden and system entries.
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const QString name = QString::fromWCharArray(fd.cFileName);
        if (name == u"." || name == u"..")
            continue;
        list.append(name);
    } while (FindNextFileW(h, &fd));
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
// an existing folder, so that ForceDir does not try to create folders above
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

void ListSubDirs(const QString &folder, QStringList &list, const QString &mask)
{
    QByteArray dirPath = QFile::encodeName(folder);
    if (dirPath.isEmpty())
        dirPath = "/";
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return;
    struct Closer {
        DIR *d;
        ~Closer() { ::closedir(d); }
    } closer{dir};

    const bool matchAll = mask == u"*";
    while (const dirent *e = ::readdir(dir)) {
        // Hidden names, "." and ".." all begin with a dot.
        if (e->d_name[0] == '.')
            continue;
        // The entry's own type is enough except for links, which count as
        // what they point to, and file systems that leave the type open.
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            isDir = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isDir)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        if (!matchAll && !maskMatches(name, mask))
            continue;
        list.append(name);
    }
}

#endif

namespace {

void forceDirNormalized(const QString &path)
{
    if (directoryExists(path))
        return;
    const int p = LastPos(QString(kSep), path);
    const QString parent = applyDriveRule(p > 0 ? path.left(p - 1) : QString());
    // Every step must get shorter: when even the root or the drive is missing,
    // the chain of parents would otherwise come back to where it started.
    if (parent.size() < path.size() && !directoryExists(parent))
        forceDirNormalized(parent);
    createDir(path);
}

} // namespace

void ForceDir(const QString &path)
{
#ifdef Q_OS_WIN
    // Qt hands out "/" paths; the drive rule is written for "\".
    forceDirNormalized(applyDriveRule(QDir::toNativeSeparators(path)));
#else
    forceDirNormalized(applyDriveRule(path));
#endif
}

} // namespace velmic
