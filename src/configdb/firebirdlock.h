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

} // namespace velmic
