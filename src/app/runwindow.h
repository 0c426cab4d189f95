#pragma once
#include "core/appcontext.h"
#include <functional>

namespace velmic {

class SettingsWindow;

// Shows the settings window and runs the event loop until it closes, or until
// SIGTERM, SIGINT or SIGHUP closes it as Cancel would; the process then ends
// by that signal (this does not return). whenShown, when given, runs once the
// window is up. Returns the event loop's exit code.
int runSettingsWindow(const AppContext &ctx, const std::function<void(SettingsWindow &)> &whenShown = {});

} // namespace velmic
