// Windows keeps the engine's lock files where the engine chooses; the
// engine runs as the administrator who started the tool.
#include "configdb/firebirdlock.h"

namespace velmic {

void useSharedLockFolder(const AppContext &) {}

void mendLockFileOwnership() {}

} // namespace velmic
