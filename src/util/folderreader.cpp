#include "util/folderreader.h"

#include <QFile>

#ifndef Q_OS_WIN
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
}

FolderReader::~FolderReader()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        FindClose(m_handle);
}

bool FolderReader::isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

bool FolderReader::next()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    for (;;) {
        if (!m_pending && !FindNextFileW(m_handle, &m_data))
            return false;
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
}

FolderReader::FolderReader(const FolderReader &parent, const char *name)
{
    if (!parent.m_dir)
        return;
    // Opening with O_DIRECTORY both tells whether the entry is a folder (links
    // followed) and lists it, so a folder costs one open and no stat.
    const int fd = ::openat(::dirfd(parent.m_dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    m_dir = ::fdopendir(fd);
    if (!m_dir)
        ::close(fd);
}

FolderReader::~FolderReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool FolderReader::isOpen() const { return m_dir != nullptr; }

bool FolderReader::next()
{
    if (!m_dir)
        return false;
    while ((m_entry = ::readdir(m_dir))) {
        // Hidden names, "." and ".." all begin with a dot.
        if (m_entry->d_name[0] != '.')
            return true;
    }
    return false;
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
