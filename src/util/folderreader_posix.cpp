#include "util/folderreader.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmic {

struct FolderReader::State {
    DIR *dir = nullptr;
    const dirent *entry = nullptr;
    int error = 0; // errno of a failed open
    bool readFailed = false;

    ~State()
    {
        if (dir)
            ::closedir(dir);
    }
    void open(const char *path)
    {
        dir = ::opendir(*path ? path : "/");
        if (!dir)
            error = errno;
    }
    // S_IFDIR, S_IFREG, ... or 0 when unknown. The entry usually says what it
    // is; only a link (which counts as what it points to) or a file system
    // that leaves the type open needs a stat.
    int typeOfEntry() const
    {
        switch (entry->d_type) {
        case DT_DIR:
            return S_IFDIR;
        case DT_REG:
            return S_IFREG;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st;
            return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 ? int(st.st_mode & S_IFMT) : 0;
        }
        default:
            return 0;
        }
    }
};

FolderReader::FolderReader(const QString &folder) : m_state(std::make_unique<State>())
{
    m_state->open(QFile::encodeName(folder).constData());
}

FolderReader::FolderReader(const NativePath &folder) : m_state(std::make_unique<State>())
{
    m_state->open(folder.c_str());
}

FolderReader::FolderReader(const FolderReader &parent, NativeName name) : m_state(std::make_unique<State>())
{
    if (!parent.m_state->dir)
        return;
    // A name from the parent's entry ends in its terminating NUL.
    const NativePath ownName(name);
    // Opening with O_DIRECTORY both tells whether the entry is a folder (links
    // followed) and lists it, so a folder costs one open and no stat.
    const int fd =
        ::openat(::dirfd(parent.m_state->dir), ownName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_state->error = errno;
        return;
    }
    m_state->dir = ::fdopendir(fd);
    if (!m_state->dir) {
        m_state->error = errno;
        ::close(fd);
    }
}

FolderReader::~FolderReader() = default;

bool FolderReader::isOpen() const { return m_state->dir != nullptr; }

bool FolderReader::unreadable() const
{
    const State &s = *m_state;
    // Nothing there, no folder there, or a link that leads nowhere.
    return s.readFailed || (!s.dir && s.error != 0 && s.error != ENOENT && s.error != ENOTDIR && s.error != ELOOP);
}

bool FolderReader::identity(FolderId &id) const
{
    struct stat st;
    if (!m_state->dir || ::fstat(::dirfd(m_state->dir), &st) != 0)
        return false;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

bool FolderReader::next()
{
    State &s = *m_state;
    if (!s.dir)
        return false;
    for (;;) {
        // readdir tells the end from a failure only through errno.
        errno = 0;
        s.entry = ::readdir(s.dir);
        if (!s.entry) {
            s.readFailed = errno != 0;
            return false;
        }
        // Hidden names, "." and ".." all begin with a dot.
        if (s.entry->d_name[0] != '.')
            return true;
    }
}

NativeName FolderReader::nativeName() const { return NativeName(m_state->entry->d_name); }

bool FolderReader::mayBeFolder() const
{
    const unsigned char t = m_state->entry->d_type;
    return t == DT_DIR || t == DT_LNK || t == DT_UNKNOWN;
}

bool FolderReader::isFolder() const { return m_state->typeOfEntry() == S_IFDIR; }

bool FolderReader::isPlainFile() const { return m_state->typeOfEntry() == S_IFREG; }

QString FolderReader::decodeName(NativeName name)
{
    return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
}

NativePath FolderReader::encodePath(const QString &path) { return QFile::encodeName(path).toStdString(); }

} // namespace velmic
