#pragma once
#include <QString>

namespace velmic {

// The folder of the running executable, known before any application object
// exists (the window's library and the settings lie beside it).
QString executableFolder();

} // namespace velmic
