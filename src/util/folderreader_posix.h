#pragma once
#include "util/folderreader.h"
#include <QString>
#include <dirent.h>

namespace velmic {

// Reads the visible entries of one folder one at a time, in the order the file
// system returns them: hidden entries, "." and ".." are passed over. A folder
// that cannot be opened reads as empty (isOpen() tells the two apart). Entries
// are read as they come rather than into a list first, so a walk that finds
// what it looks for stops without reading the rest.
class FolderReader {
public:
    // Every entry is read; callers match the names.
    explicit FolderReader(const QString &folder);
    // The subfolder called name of an open reader's folder, links followed;
    // anything that is no folder, or cannot be opened, reads as empty.
    FolderReader(const FolderReader &parent, const char *name);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    bool isOpen() const;
    // True when a folder is there but could not be listed in full: opening it
    // was refused or failed, or reading its entries failed part-way (then
    // next() has ended early). A name that holds no folder (nothing there, a
    // file, a dangling link) is not unreadable, only empty.
    bool unreadable() const;
    // The open folder's identity, from its descriptor: no other path lookup;
    // false when it cannot be had.
    bool identity(FolderId &id) const;
    // Moves to the next visible entry; false at the end.
    bool next();
    QString name() const;
    // What the entry is, a link counting as what it points to.
    bool isFolder() const;
    bool isPlainFile() const;

    // The entry's own name in the file system's encoding.
    const char *rawName() const { return m_entry->d_name; }
    // Without a stat: false only when the entry surely is no folder.
    bool mayBeFolder() const;

private:
    DIR *m_dir = nullptr;
    const dirent *m_entry = nullptr;
    int m_error = 0; // errno of a failed open
    int typeOfEntry() const; // S_IFDIR, S_IFREG, ... or 0 when unknown
    bool m_readFailed = false;
};

} // namespace velmic
