#pragma once

namespace velmic {

// Which folder is open, whatever path led to it: every link to one folder
// gives the same identity (POSIX: device and inode; Windows: volume serial
// number and file index). Each platform's FolderReader, in
// folderreader_posix.h and folderreader_win.h, tells it.
struct FolderId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FolderId &) const = default;
};

} // namespace velmic
