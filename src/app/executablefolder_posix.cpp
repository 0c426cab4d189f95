#include "app/executablefolder.h"

#include <QFileInfo>

namespace velmic {

QString executableFolder()
{
    // The kernel's own record of what runs, whatever argv[0] says.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace velmic
