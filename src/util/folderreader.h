#pragma once
#include <QString>

#ifdef Q_OS_WIN
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <dirent.h>
#endif

namespace velmic {

// Which folder is open, whatever path led to it: every link to one folder
// gives the same identity (POSIX: device and inode; Windows: volume serial
// number and file index).
struct FolderId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FolderId &) const = default;
};

// Reads the visible entries of one folder one at a time, in the order the file
// system returns them: hidden entries, "." and ".." are passed over. A folder
// that cannot be opened reads as empty (isOpen() tells the two apart). Entries
// are read as they come rather than into a list first, so a walk that finds
// what it looks for stops without reading the rest.
class FolderReader {
public:
#ifdef Q_OS_WIN
    // searchPattern is a folder followed by a Windows search pattern
    // ("C:\\docs\\*.pdf"): the system matches the names.
    explicit FolderReader(const QString &searchPattern);
#else
    // Every entry is read; callers match the names.
    explicit FolderReader(const QString &folder);
    // The subfolder called name of an open reader's folder, links followed;
    // anything that is no folder, or cannot be opened, reads as empty.
    FolderReader(const FolderReader &parent, const char *name);
#endif
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    bool isOpen() const;
    // True when a folder is there but could not be listed in full: opening it
    // was refused or failed, or reading its entries failed part-way (then
    // next() has ended early). A name that holds no folder (nothing there, a
    // file, a dangling link) is not unreadable, only empty.
    bool unreadable() const;
#ifdef Q_OS_WIN
    // The identity of folder (ending in a separator); false when it cannot be
    // had. A search handle tells no identity, so this opens the folder.
    static bool identityOf(const QString &folder, FolderId &id);
#else
    // The open folder's identity, from its descriptor: no other path lookup;
    // false when it cannot be had.
    bool identity(FolderId &id) const;
#endif
    // Moves to the next visible entry; false at the end.
    bool next();
    QString name() const;
    // What the entry is, a link counting as what it points to.
    bool isFolder() const;
    bool isPlainFile() const;

#ifndef Q_OS_WIN
    // The entry's own name in the file system's encoding.
    const char *rawName() const { return m_entry->d_name; }
    // Without a stat: false only when the entry surely is no folder.
    bool mayBeFolder() const;
#endif

private:
#ifdef Q_OS_WIN
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_data{};
    bool m_pending = false; // m_data holds an entry not yet handed out
    DWORD m_error = 0; // why the search could not start
#else
    DIR *m_dir = nullptr;
    const dirent *m_entry = nullptr;
    int m_error = 0; // errno of a failed open
    int typeOfEntry() const; // S_IFDIR, S_IFREG, ... or 0 when unknown
#endif
    bool m_readFailed = false;
};

} // namespace velmic
