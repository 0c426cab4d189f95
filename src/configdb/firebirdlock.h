#pragma once
#include "core/appcontext.h"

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

} // namespace velmic
