/*
 * Finds the running executable's folder on Windows from its own module path, not from the command
 * line.
 */
#include "app/executablefolder.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace velmic {

QString executableFolder()
{
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(n)))).absolutePath();
}

} // namespace velmic
