#include "util/documentscan.h"
#include "util/folders_platform.h"

namespace velmic {

namespace {

QString withSeparator(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    return folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + folders_platform::separator();
}

} // namespace

DocumentScan::DocumentScan(const QString &wwwrootDir, const QString &prefix)
    : m_root(rootFolder(withSeparator(wwwrootDir))), m_prefix(prefix)
{
}

DocumentScan::Result DocumentScan::run()
{
    m_walked = 0;
    m_unreadable.clear();
    m_result = walk();
    return m_result;
}

} // namespace velmic
