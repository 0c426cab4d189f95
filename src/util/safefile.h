#pragma once
#include "util/writerlock.h"
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace velmic {

// Files that must never be lost or seen half written: the settings files
// (read without blocking on special files, replaced whole under a lock that
// every writer of the tool takes) and files put in place whole (the
// configuration database of a first start). Each platform's code is in
// safefile_posix.cpp or safefile_win.cpp.

// No settings file is larger; a larger one is refused, not read.
inline constexpr qint64 kMaxSettingsFileSize = 16 * 1024 * 1024;

// What reading a settings file found.
struct SettingsFileState {
    bool exists = false;
    // Set when the file is there but cannot be used; bytes are then empty.
    QString error;
    QByteArray bytes;
};

// Reads a settings file. A special file (a FIFO, a device, a folder...) or a
// file larger than kMaxSettingsFileSize is there but cannot be used: it is
// never opened in a way that blocks or has effects.
SettingsFileState readSettingsFile(const QString &path);

// One change of a settings file, from reading it under the writers' lock to
// replacing it. The constructor follows the path's links (never one that
// someone else could have planted in a folder others may write), refuses a
// file the writer may only read, takes the writers' lock (<file>.lock, which
// every writer of the tool respects, waiting up to lockTimeoutMs), removes
// what killed writers left, and reads the file as it is now (current()). The
// caller decides the new content on that and replace()s the file: a temporary
// file in the same folder, written whole, given the file's owner (when it
// may), group and mode (a new file: newFilePermissions), put on the disk, and
// renamed over the file. Every failure raises Error naming the file as shown
// and the system's reason, leaving the file as it was. The lock is released
// when the object goes.
class SettingsFileUpdate {
public:
    struct Options {
        QFileDevice::Permissions newFilePermissions;
        // The file holds passwords: it is left unreadable by others.
        bool holdsSecrets = false;
        int lockTimeoutMs = 10000;
    };
    SettingsFileUpdate(const QString &path, const QString &shown, const Options &options);
    ~SettingsFileUpdate();
    SettingsFileUpdate(const SettingsFileUpdate &) = delete;
    SettingsFileUpdate &operator=(const SettingsFileUpdate &) = delete;

    const SettingsFileState &current() const;
    // Before the file is replaced, the version it replaces is kept beside it
    // as "<file>.previous" (the file's mode, owner and group; removed by
    // nothing but the next save), so that a bad change can be put back.
    // A failure to keep it leaves the file as it was.
    void replace(const QByteArray &bytes);
    // replace() in two steps, for a change that spans several stores: stage()
    // writes the new content and the version it replaces to temporary files
    // on the disk (every failure of the write shows here, and leaves both
    // files as they were); commit() puts them in place, which only renames.
    // What is staged and never committed is removed when the object goes.
    void stage(const QByteArray &bytes);
    void commit();
    // The version the last save replaced, as read now: an error when it is a
    // link, no regular file, owned by another user than the file's owner or
    // root, or writable by every user (someone who may write the folder may
    // have put it there), without its bytes.
    SettingsFileState previous() const;
    // Where the version before the last save is kept.
    QString previousPath() const;

private:
    // previousPath() as the administrator is told of it.
    QString previousShown() const;
    struct Private;
    std::unique_ptr<Private> d;
};

// Who may read a file that writeWholeFile creates.
enum class NewFileAccess {
    Umask,         // as the umask allows, like any new file
    OwnerOnly,     // it holds passwords for the one who wrote it
    OwnerAndGroup, // the program's group shares it, others never
};
// Writes a whole new file at path (a temporary beside it, on the disk, then
// renamed over it). Never through a link and never over anything but a
// regular file: raises Error naming the path and the reason, leaving what is
// there as it was.
void writeWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access);

// Reads a file of at most maxSize bytes that only the program's own writers
// can have made: a link, anything but a regular file, or a file every user
// may write is reported in error, never read.
SettingsFileState readOwnFile(const QString &path, qint64 maxSize);

// Puts a file's content on the disk; raises Error when it cannot.
void syncFile(const QString &path);
// Puts a folder's entries (a rename into it) on the disk. Best effort: some
// file systems cannot sync a folder.
void syncFolder(const QString &dir);
// Renames from to to unless to exists: false, with from left alone, when it
// does. Raises Error when the rename fails otherwise.
bool placeFile(const QString &from, const QString &to);

} // namespace velmic
