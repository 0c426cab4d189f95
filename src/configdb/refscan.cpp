#include "configdb/refscan.h"
#include "core/text.h"
#include "util/folders.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_WIN
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <cstring>
#  include <dirent.h>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace velmic {

namespace {

const QString kCaption = QStringLiteral("ตั้งค่าโปรแกรม");
const QString kAskFound = QStringLiteral("พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่");
const QString kAskPlain = QStringLiteral("ต้องการลบรายการนี้");

// The walk goes exactly this deep: documents lie directly in the third level.
constexpr int kDocumentLevel = 3;

} // namespace

#ifdef Q_OS_WIN

void ListPdfFiles(const QString &folder, QStringList &names)
{
    QString pattern = folder;
    if (!pattern.endsWith(u'\\') && !pattern.endsWith(u'/'))
        pattern += u'\\';
    pattern += QStringLiteral("*****.pdf");

    WIN32_FIND_DATAW fd;
    const HANDLE h = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.utf16()), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
    } closer{h};
    do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY))
            continue;
        names.append(QString::fromWCharArray(fd.cFileName));
    } while (FindNextFileW(h, &fd));
}

namespace {

bool containsPrefix(const QString &folder, int level, const QString &upperPrefix)
{
    if (level == kDocumentLevel) {
        QStringList pdfs;
        ListPdfFiles(folder, pdfs);
        for (const QString &name : pdfs)
            if (upperAZ(name).contains(upperPrefix))
                return true;
        return false;
    }
    QStringList dirs;
    ListSubDirs(folder, dirs, QStringLiteral("*"));
    for (const QString &dir : dirs)
        if (containsPrefix(folder + dir + u'\\', level + 1, upperPrefix))
            return true;
    return false;
}

bool documentsUsePrefix(const QString &wwwrootDir, const QString &upperPrefix)
{
    QString root = wwwrootDir;
    if (!root.endsWith(u'\\') && !root.endsWith(u'/'))
        root += u'\\';
    return containsPrefix(root, 0, upperPrefix);
}

} // namespace

#else // POSIX

namespace {

struct DirCloser {
    DIR *d;
    ~DirCloser()
    {
        if (d)
            ::closedir(d);
    }
};

bool isHidden(const dirent *e)
{
    // Also covers "." and "..".
    return e->d_name[0] == '.';
}

bool hasPdfEnding(const char *name)
{
    const size_t n = std::strlen(name);
    if (n < 4)
        return false;
    const char *t = name + n - 4;
    return t[0] == '.' && (t[1] | 0x20) == 'p' && (t[2] | 0x20) == 'd' && (t[3] | 0x20) == 'f';
}

// The directory entry usually says what it is; only a link (which counts as
// what it points to) or a file system that leaves the type open needs a stat.
bool isPlainFile(DIR *dir, const dirent *e)
{
    if (e->d_type == DT_REG)
        return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

bool mayBeFolder(const dirent *e)
{
    return e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
}

// Opening with O_DIRECTORY both tells whether the entry is a folder (links
// followed) and lists it, so a folder costs one open and no stat; anything
// that is no folder, or cannot be opened, contributes nothing.
DIR *openSubFolder(DIR *parent, const char *name)
{
    const int fd = ::openat(::dirfd(parent), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    DIR *d = ::fdopendir(fd);
    if (!d)
        ::close(fd);
    return d;
}

// Folders are read one entry at a time instead of into lists first: the order
// (file-system order, depth first) is the same, and a hit ends the walk
// without reading the rest of its folder.
bool containsPrefix(DIR *dir, int level, const QString &upperPrefix)
{
    if (level == kDocumentLevel) {
        while (const dirent *e = ::readdir(dir)) {
            if (isHidden(e) || !hasPdfEnding(e->d_name) || !isPlainFile(dir, e))
                continue;
            if (upperAZ(QFile::decodeName(e->d_name)).contains(upperPrefix))
                return true;
        }
        return false;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (isHidden(e) || !mayBeFolder(e))
            continue;
        DirCloser sub{openSubFolder(dir, e->d_name)};
        if (sub.d && containsPrefix(sub.d, level + 1, upperPrefix))
            return true;
    }
    return false;
}

bool documentsUsePrefix(const QString &wwwrootDir, const QString &upperPrefix)
{
    DirCloser root{::opendir(QFile::encodeName(wwwrootDir).constData())};
    return root.d && containsPrefix(root.d, 0, upperPrefix);
}

} // namespace

void ListPdfFiles(const QString &folder, QStringList &names)
{
    DirCloser dir{::opendir(QFile::encodeName(folder).constData())};
    if (!dir.d)
        return;
    while (const dirent *e = ::readdir(dir.d)) {
        if (isHidden(e) || !hasPdfEnding(e->d_name) || !isPlainFile(dir.d, e))
            continue;
        names.append(QFile::decodeName(e->d_name));
    }
}

#endif

bool ConfirmDocTypeDelete(const QString &wwwrootDir, const QString &prefix, Dialogs &dialogs)
{
    if (trimCtl(prefix).isEmpty())
        return true;
    // The prefix takes part untrimmed: a leading space must be in the name too.
    const bool found = documentsUsePrefix(wwwrootDir, upperAZ(prefix));
    const int reply = dialogs.messageBox(found ? kAskFound : kAskPlain, kCaption,
                                         mb::IconWarning | mb::YesNo);
    return reply != answer::Yes;
}

} // namespace velmic
