#include "util/folders.h"
#include "util/folders_platform.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>


namespace velmic {

int lastPosition(const QString &sub, const QString &s)
{
    const qsizetype n = s.size();
    const qsizetype m = sub.size();
    for (qsizetype i = n - m + 1; i >= 1; --i) {
        if (QStringView(s).mid(i - 1, m) == sub)
            return int(i);
    }
    return 0;
}

namespace {

using namespace folders_platform;

void forceFolderNormalized(const QString &path)
{
    if (directoryExists(path))
        return;
    const int p = lastPosition(QString(separator()), path);
    const QString parent = applyDriveRule(p > 0 ? path.left(p - 1) : QString());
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
