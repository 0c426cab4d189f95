#include "util/folderreader.h"

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

namespace velmic {

struct FolderReader::State {
    NativePath folder; // ending in a separator
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false; // data holds an entry not yet handed out
    DWORD error = 0;      // why the search could not start
    bool readFailed = false;

    ~State()
    {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
    void open(NativePath path)
    {
        if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
            path += L'\\';
        folder = std::move(path);
        handle = FindFirstFileW((folder + L'*').c_str(), &data);
        pending = handle != INVALID_HANDLE_VALUE;
        if (!pending)
            error = GetLastError();
    }
};

FolderReader::FolderReader(const QString &folder) : m_state(std::make_unique<State>())
{
    m_state->open(encodePath(folder));
}

FolderReader::FolderReader(const NativePath &folder) : m_state(std::make_unique<State>())
{
    m_state->open(folder);
}

FolderReader::FolderReader(const FolderReader &parent, NativeName name) : m_state(std::make_unique<State>())
{
    if (parent.m_state->handle == INVALID_HANDLE_VALUE)
        return;
    m_state->open(parent.m_state->folder + NativePath(name));
}

FolderReader::~FolderReader() = default;

bool FolderReader::isOpen() const { return m_state->handle != INVALID_HANDLE_VALUE; }

bool FolderReader::unreadable() const
{
    const State &s = *m_state;
    // No such folder, or no folder there, is no refusal.
    return s.readFailed
        || (s.handle == INVALID_HANDLE_VALUE && s.error != ERROR_FILE_NOT_FOUND && s.error != ERROR_PATH_NOT_FOUND
            && s.error != ERROR_DIRECTORY && s.error != ERROR_INVALID_NAME);
}

bool FolderReader::identity(FolderId &id) const
{
    if (m_state->handle == INVALID_HANDLE_VALUE)
        return false;
    // A search handle tells no identity: the folder is opened for its
    // attributes only, which needs no access to its contents.
    const HANDLE h = CreateFileW(m_state->folder.c_str(), FILE_READ_ATTRIBUTES,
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
    State &s = *m_state;
    if (s.handle == INVALID_HANDLE_VALUE)
        return false;
    for (;;) {
        if (!s.pending && !FindNextFileW(s.handle, &s.data)) {
            s.readFailed = GetLastError() != ERROR_NO_MORE_FILES;
            return false;
        }
        s.pending = false;
        // A search still lists hidden and system entries, and the folder's
        // own "." and "..".
        if (s.data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        const NativeName n = nativeName();
        if (n == L"." || n == L"..")
            continue;
        return true;
    }
}

NativeName FolderReader::nativeName() const { return NativeName(m_state->data.cFileName); }

// The search tells every entry's attributes, links to folders included.
bool FolderReader::mayBeFolder() const { return isFolder(); }

bool FolderReader::isFolder() const { return (m_state->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool FolderReader::isPlainFile() const { return !isFolder(); }

QString FolderReader::decodeName(NativeName name)
{
    return QString::fromWCharArray(name.data(), qsizetype(name.size()));
}

NativePath FolderReader::encodePath(const QString &path) { return path.toStdWString(); }

} // namespace velmic
