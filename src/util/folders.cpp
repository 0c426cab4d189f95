#include "util/folders.h"
#include "util/folders_platform.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace velmic {

namespace {

using namespace folders_platform;

void forceFolderNormalized(const QString &path)
{
    if (directoryExists(path))
        return;
    const qsizetype p = path.lastIndexOf(separator());
    const QString parent = applyDriveRule(p >= 0 ? path.left(p) : QString());
    // Every step must get shorter: when even the root or the drive is missing,
    // the chain of parents would otherwise come back to where it started.
    if (parent.size() < path.size() && !directoryExists(parent))
        forceFolderNormalized(parent);
    createDir(path);
}

} // namespace

void forceFolder(const QString &path)
{
    forceFolderNormalized(applyDriveRule(withNativeSeparators(path)));
}

} // namespace velmic
