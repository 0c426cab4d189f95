// The walk over Windows folders: the system matches the names against a
// search pattern, and folders are named by their paths.
#include "util/documentscan_walk.h"
#include "core/text.h"
#include "util/folderreader_win.h"

#include <QDir>

namespace velmic {

class DocumentScan::Walker : public WalkState {
public:
    using WalkState::WalkState;
    Result run();

private:
    Step walk(const QString &folder, int level);
    void unreadable(const QString &folder)
    {
        QString path = QDir::fromNativeSeparators(folder);
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        m_scan.m_unreadable.append(path);
    }
    QString m_upperPrefix;
};

DocumentScan::Result DocumentScan::Walker::run()
{
    m_upperPrefix = upperAZ(m_scan.m_prefix);
    // Without the root's identity the walk still goes: no folder below it
    // can then be taken for it.
    FolderId root;
    FolderReader::identityOf(m_scan.m_root, root);
    mayEnter(root, 0);
    return resultOf(walk(m_scan.m_root, 0));
}

DocumentScan::Walker::Step DocumentScan::Walker::walk(const QString &folder, int level)
{
    if (cancelled())
        return Step::Stop;
    entered();
    if (level == kDocumentLevel) {
        // Five stars: the system's own matching of short 8.3 names would let
        // "*.pdf" match other endings.
        FolderReader dir(folder + QStringLiteral("*****.pdf"));
        while (dir.next()) {
            if (cancelled())
                return Step::Stop;
            if (dir.isPlainFile() && upperAZ(dir.name()).contains(m_upperPrefix))
                return Step::Found;
        }
        if (dir.unreadable())
            unreadable(folder);
        return Step::Go;
    }
    FolderReader dir(folder + u'*');
    while (dir.next()) {
        if (cancelled())
            return Step::Stop;
        if (!dir.isFolder())
            continue;
        const QString sub = folder + dir.name() + u'\\';
        FolderId id;
        if (!FolderReader::identityOf(sub, id)) {
            unreadable(sub);
            continue;
        }
        if (!mayEnter(id, level + 1))
            continue;
        const Step step = walk(sub, level + 1);
        if (step != Step::Go)
            return step;
    }
    if (dir.unreadable())
        unreadable(folder);
    return Step::Go;
}

DocumentScan::Result DocumentScan::walk()
{
    return Walker(*this).run();
}

QString DocumentScan::rootFolder(const QString &wwwrootDir)
{
    return wwwrootDir;
}

} // namespace velmic
