#include "util/folderreader_posix.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmic {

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

} // namespace velmic
