#include "util/folders.h"
#include "util/folderreader.h"

#include <QStringView>

namespace velmic {

namespace {

using namespace folders_detail;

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

// "*" and "?" wildcards, case-sensitive like the file names themselves.
bool wildcardMatch(QStringView name, QStringView mask)
{
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starM = ++m;
            starN = n;
        } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (starM >= 0) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// The Windows search appends ".*" to the mask, and there ".*" also matches a
// name without any dot; both readings are kept.
bool maskMatches(const QString &name, const QString &mask)
{
    return wildcardMatch(name, mask) || wildcardMatch(name, QString(mask + QStringLiteral(".*")));
}

} // namespace

void listSubfolders(const QString &folder, QStringList &list, const QString &mask)
{
    FolderReader dir(folder);
    const bool matchAll = mask == u"*";
    while (dir.next()) {
        if (!dir.isFolder())
            continue;
        const QString name = dir.name();
        if (matchAll || maskMatches(name, mask))
            list.append(name);
    }
}

void forceFolder(const QString &path)
{
    forceFolderNormalized(applyDriveRule(withNativeSeparators(path)));
}

} // namespace velmic
