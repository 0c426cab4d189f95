#include "util/folderreader_win.h"

#include <QFile>

namespace velmic {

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

} // namespace velmic
