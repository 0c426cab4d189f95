#pragma once
#include "core/dialogs.h"
#include <functional>

namespace velmic {

// Runs one handler; an escaping Error (or any std::exception) becomes the
// error report, an Abort ends it silently. Returns true when the handler ran
// to its end. Nothing escapes into the event loop.
bool runGuarded(Dialogs &dialogs, const std::function<void()> &handler);

} // namespace velmic
