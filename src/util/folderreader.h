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
#else
    DIR *m_dir = nullptr;
    const dirent *m_entry = nullptr;
    int typeOfEntry() const; // S_IFDIR, S_IFREG, ... or 0 when unknown
#endif
};

} // namespace velmic
