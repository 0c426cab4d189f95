#include "util/folderreader.h"

#include <QFile>

#ifndef Q_OS_WIN
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace velmic {

#ifdef Q_OS_WIN

FolderReader::FolderReader(const QString &searchPattern)
{
    m_handle = FindFirstFileW(reinterpret_cast<LPCWSTR>(searchPattern.utf16()), &m_data);
    m_pending = m_handle != INVALID_HANDLE_VALUE;
    if (!m_pending)
        m_error = GetLastError();
}

FolderReader::~FolderReader()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        FindClose(m_handle);
}

bool FolderReader::isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

bool FolderReader::unreadable() const
{
    // No match for the pattern, or no such folder, is no refusal.
    return m_readFailed
        || (m_handle == INVALID_HANDLE_VALUE && m_error != ERROR_FILE_NOT_FOUND && m_error != ERROR_PATH_NOT_FOUND
            && m_error != ERROR_DIRECTORY && m_error != ERROR_INVALID_NAME);
}

bool FolderReader::identityOf(const QString &folder, FolderId &id)
{
    // Opening for attributes only: no access to the contents is needed.
    const HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(folder.utf16()), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return false;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool FolderReader::next()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    for (;;) {
        if (!m_pending && !FindNextFileW(m_handle, &m_data)) {
            m_readFailed = GetLastError() != ERROR_NO_MORE_FILES;
            return false;
        }
        m_pending = false;
        // A search still skips hidden and system entries, and the folder's
        // own "." and "..".
        if (m_data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        const QString n = name();
        if (n == u"." || n == u"..")
            continue;
        return true;
    }
}

QString FolderReader::name() const { return QString::fromWCharArray(m_data.cFileName); }

bool FolderReader::isFolder() const { return (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool FolderReader::isPlainFile() const { return !isFolder(); }

#else // POSIX

FolderReader::FolderReader(const QString &folder)
{
    QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty())
        path = "/";
    m_dir = ::opendir(path.constData());
    if (!m_dir)
        m_error = errno;
}

FolderReader::FolderReader(const FolderReader &parent, const char *name)
{
    if (!parent.m_dir)
        return;
    // Opening with O_DIRECTORY both tells whether the entry is a folder (links
    // followed) and lists it, so a folder costs one open and no stat.
    const int fd = ::openat(::dirfd(parent.m_dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    m_dir = ::fdopendir(fd);
    if (!m_dir) {
        m_error = errno;
        ::close(fd);
    }
}

FolderReader::~FolderReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool FolderReader::isOpen() const { return m_dir != nullptr; }

bool FolderReader::unreadable() const
{
    // Nothing there, no folder there, or a link that leads nowhere.
    return m_readFailed || (!m_dir && m_error != 0 && m_error != ENOENT && m_error != ENOTDIR && m_error != ELOOP);
}

bool FolderReader::identity(FolderId &id) const
{
    struct stat st;
    if (!m_dir || ::fstat(::dirfd(m_dir), &st) != 0)
        return false;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

bool FolderReader::next()
{
    if (!m_dir)
        return false;
    for (;;) {
        // readdir tells the end from a failure only through errno.
        errno = 0;
        m_entry = ::readdir(m_dir);
        if (!m_entry) {
            m_readFailed = errno != 0;
            return false;
        }
        // Hidden names, "." and ".." all begin with a dot.
        if (m_entry->d_name[0] != '.')
            return true;
    }
}

QString FolderReader::name() const { return QFile::decodeName(m_entry->d_name); }

// The entry usually says what it is; only a link (which counts as what it
// points to) or a file system that leaves the type open needs a stat.
int FolderReader::typeOfEntry() const
{
    switch (m_entry->d_type) {
    case DT_DIR:
        return S_IFDIR;
    case DT_REG:
        return S_IFREG;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        return ::fstatat(::dirfd(m_dir), m_entry->d_name, &st, 0) == 0 ? int(st.st_mode & S_IFMT) : 0;
    }
    default:
        return 0;
    }
}

bool FolderReader::isFolder() const { return typeOfEntry() == S_IFDIR; }

bool FolderReader::isPlainFile() const { return typeOfEntry() == S_IFREG; }

bool FolderReader::mayBeFolder() const
{
    return m_entry->d_type == DT_DIR || m_entry->d_type == DT_LNK || m_entry->d_type == DT_UNKNOWN;
}

#endif

} // namespace velmic
