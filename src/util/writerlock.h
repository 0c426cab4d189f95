#pragma once
#include <QString>

#include <memory>

namespace velmic {

// The writers' lock of one settings file, "<file>.lock": every writer of the
// tool takes it before it reads the file for a change and holds it until the
// replacement is in place, so that no writer's change is lost under another's.
// The holder removes the lock file when it is done; whoever then holds a lock
// on the removed file notices and starts over. Each platform's is in
// writerlock_posix.cpp or writerlock_win.cpp.
class WriterLock {
public:
    // How a lock file is made where there is none: its permission bits and,
    // when keepGroup, its group (the file's), so that it gives no one more
    // than the file does. Where the platform has neither, unused.
    struct Access {
        unsigned mode = 0600;
        unsigned group = 0;
        bool keepGroup = false;
    };
    // Waits up to timeoutMs for the other writers; raises Error naming the
    // file as shown when the lock cannot be had.
    WriterLock(const QString &target, const QString &shown, const Access &access, int timeoutMs);
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// An exclusive lock on a folder, so that two processes never build the same
// file in it at once. The system drops it when its holder ends, however it
// ends. Where the folder cannot be locked (no such folder, no locks on its
// file system, or no such locks on the platform) lock() grants it at once.
class FolderLock {
public:
    explicit FolderLock(const QString &dir);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    // False when another process holds the lock for longer than timeoutMs.
    bool lock(int timeoutMs);

private:
    int m_fd = -1;
};

} // namespace velmic
