/*
 * Turns the program folder into forward slashes ending in a slash, so path() simply appends.
 */
#include "core/appcontext.h"
#include <QDir>

namespace velmic {

AppContext AppContext::forProgramDir(const QString &dir, const QString &connDefsPath)
{
    QString d = QDir::fromNativeSeparators(dir);
    if (!d.endsWith(u'/'))
        d += u'/';
    return AppContext{d, connDefsPath};
}

} // namespace velmic
