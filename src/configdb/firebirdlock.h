#pragma once
#include "core/appcontext.h"
#include <QString>
#include <QtGlobal>

namespace velmic {

// Points the embedded database engine at a lock folder that the tool's
// administrators can all write, unless the administrator has chosen one
// (FIREBIRD_LOCK). The engine's default folder belongs to whichever user
// made it first, so another administrator could not open the database.
// Call it before the first database is opened; when the folder cannot be
// made, the engine's default stays.
void useSharedLockFolder(const AppContext &ctx);

// Run as root, the embedded engine gives each lock file it makes to the user
// and group "firebird" where that user exists, and the other administrators
// can then never open the database again. This gives the lock files of the
// folder that useSharedLockFolder chose back to root and the folder's group,
// readable and writable by that group. Does nothing unless run as root with
// that folder in use. Call it after each embedded attach and at exit.
void mendLockFileOwnership();

// The embedded engine maps its lock files into memory and writes them
// through the mapping: on a full file system that write kills the process
// (SIGBUS) instead of failing. Room for them is asked for before an attach.
constexpr qint64 kLockFilesRoom = 2 * 1024 * 1024;
// The folder the engine keeps its lock files in (FIREBIRD_LOCK, else its
// default).
QString lockFolder();
// Free bytes where path is (a missing path: its nearest existing parent);
// -1 when that cannot be told.
qint64 freeBytes(const QString &path);
// Raises Error, naming the folder and what is free, when the lock folder has
// less than kLockFilesRoom free.
void requireRoomForLockFiles();

} // namespace velmic
