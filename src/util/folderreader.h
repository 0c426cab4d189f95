#pragma once
#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace velmic {

// Which folder is open, whatever path led to it: every link to one folder
// gives the same identity (POSIX: device and inode; Windows: volume serial
// number and file index).
struct FolderId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FolderId &) const = default;
};

// Names and paths as the file system holds them: bytes (UTF-8) on POSIX,
// UTF-16 units on Windows. A walk matches them without decoding each one.
#ifdef _WIN32
using NativeChar = wchar_t;
inline constexpr NativeChar kNativeSeparator = L'\\';
#else
using NativeChar = char;
inline constexpr NativeChar kNativeSeparator = '/';
#endif
using NativeName = std::basic_string_view<NativeChar>;
using NativePath = std::basic_string<NativeChar>;

// Reads the visible entries of one folder one at a time, in the order the file
// system returns them: hidden entries, "." and ".." are passed over. A folder
// that cannot be opened reads as empty (isOpen() tells the two apart). Entries
// are read as they come rather than into a list first, so a walk that finds
// what it looks for stops without reading the rest. Each platform's in
// folderreader_posix.cpp or folderreader_win.cpp.
class FolderReader {
public:
    explicit FolderReader(const QString &folder);
    explicit FolderReader(const NativePath &folder);
    // The subfolder called name of an open reader's folder, links followed;
    // anything that is no folder, or cannot be opened, reads as empty.
    FolderReader(const FolderReader &parent, NativeName name);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    bool isOpen() const;
    // True when a folder is there but could not be listed in full: opening it
    // was refused or failed, or reading its entries failed part-way (then
    // next() has ended early). A name that holds no folder (nothing there, a
    // file, a dangling link) is not unreadable, only empty.
    bool unreadable() const;
    // The open folder's identity (POSIX: from its descriptor, no other path
    // lookup); false when it cannot be had.
    bool identity(FolderId &id) const;
    // Moves to the next visible entry; false at the end.
    bool next();
    // The entry's name, valid until the next call of next().
    NativeName nativeName() const;
    QString name() const { return decodeName(nativeName()); }
    // Without asking the file system again: false only when the entry surely
    // is no folder.
    bool mayBeFolder() const;
    // What the entry is, a link counting as what it points to.
    bool isFolder() const;
    bool isPlainFile() const;

    static QString decodeName(NativeName name);
    static NativePath encodePath(const QString &path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace velmic
