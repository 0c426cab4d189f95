#pragma once
#include "util/folderreader.h"
#include <QString>
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

namespace velmic {

// Reads the visible entries of one folder one at a time, in the order the file
// system returns them: hidden entries, "." and ".." are passed over. A folder
// that cannot be opened reads as empty (isOpen() tells the two apart). Entries
// are read as they come rather than into a list first, so a walk that finds
// what it looks for stops without reading the rest.
class FolderReader {
public:
    // searchPattern is a folder followed by a Windows search pattern
    // ("C:\\docs\\*.pdf"): the system matches the names.
    explicit FolderReader(const QString &searchPattern);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    bool isOpen() const;
    // True when a folder is there but could not be listed in full: opening it
    // was refused or failed, or reading its entries failed part-way (then
    // next() has ended early). A name that holds no folder (nothing there, a
    // file, a dangling link) is not unreadable, only empty.
    bool unreadable() const;
    // The identity of folder (ending in a separator); false when it cannot be
    // had. A search handle tells no identity, so this opens the folder.
    static bool identityOf(const QString &folder, FolderId &id);
    // Moves to the next visible entry; false at the end.
    bool next();
    QString name() const;
    // What the entry is, a link counting as what it points to.
    bool isFolder() const;
    bool isPlainFile() const;

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_data{};
    bool m_pending = false; // m_data holds an entry not yet handed out
    DWORD m_error = 0; // why the search could not start
    bool m_readFailed = false;
};

} // namespace velmic
