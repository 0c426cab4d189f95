// The walk over POSIX folders: names are matched as the file system gives
// them, and every folder is opened relative to its parent's descriptor.
#include "util/documentscan_walk.h"
#include "core/text.h"
#include "util/folderreader_posix.h"

#include <QFile>

#include <cstring>

namespace velmic {

namespace {

bool hasPdfEnding(const char *name, size_t n)
{
    if (n < 4)
        return false;
    const char *t = name + n - 4;
    return t[0] == '.' && (t[1] | 0x20) == 'p' && (t[2] | 0x20) == 'd' && (t[3] | 0x20) == 'f';
}

// Whether name, with a to z made capitals, holds upperNeedle. Both are in the
// file names' encoding (UTF-8), where a byte a to z is always that letter, so
// this answers as upperAZ(decoded name).contains(upper prefix) would, without
// decoding every name.
bool containsUpper(const char *name, size_t n, const QByteArray &upperNeedle)
{
    const size_t m = size_t(upperNeedle.size());
    if (m > n)
        return false;
    char local[256]; // NAME_MAX is 255
    QByteArray heap;
    char *folded = local;
    if (n > sizeof local) {
        heap.resize(qsizetype(n));
        folded = heap.data();
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        folded[i] = (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
    }
    return ::memmem(folded, n, upperNeedle.constData(), m) != nullptr;
}

} // namespace

class DocumentScan::Walker : public WalkState {
public:
    using WalkState::WalkState;
    Result run();

private:
    Step walk(FolderReader &dir, int level);
    Step readDocuments(FolderReader &dir);
    void unreadable(int level);
    QByteArray m_upperPrefix;
    // The entry names leading from wwwroot to the folder at each level; each
    // stays valid while its parent's reader stays on it.
    const char *m_names[kDocumentLevel + 1] = {};
};

DocumentScan::Result DocumentScan::Walker::run()
{
    m_upperPrefix = QFile::encodeName(upperAZ(m_scan.m_prefix));
    FolderReader root(m_scan.m_root);
    FolderId id;
    if (!root.isOpen() || !root.identity(id)) {
        if (root.isOpen() || root.unreadable())
            unreadable(0);
        return Result::NotFound;
    }
    mayEnter(id, 0);
    return resultOf(walk(root, 0));
}

DocumentScan::Walker::Step DocumentScan::Walker::walk(FolderReader &dir, int level)
{
    if (cancelled())
        return Step::Stop;
    entered();
    if (level == kDocumentLevel)
        return readDocuments(dir);
    while (dir.next()) {
        if (cancelled())
            return Step::Stop;
        if (!dir.mayBeFolder())
            continue;
        m_names[level + 1] = dir.rawName();
        FolderReader sub(dir, dir.rawName());
        FolderId id;
        if (!sub.isOpen() || !sub.identity(id)) {
            if (sub.isOpen() || sub.unreadable())
                unreadable(level + 1);
            continue;
        }
        if (!mayEnter(id, level + 1))
            continue;
        const Step step = walk(sub, level + 1);
        if (step != Step::Go)
            return step;
    }
    if (dir.unreadable())
        unreadable(level);
    return Step::Go;
}

DocumentScan::Walker::Step DocumentScan::Walker::readDocuments(FolderReader &dir)
{
    while (dir.next()) {
        if (cancelled())
            return Step::Stop;
        // The name first: it costs no system call, the file type may.
        const char *name = dir.rawName();
        const size_t n = std::strlen(name);
        if (hasPdfEnding(name, n) && containsUpper(name, n, m_upperPrefix) && dir.isPlainFile())
            return Step::Found;
    }
    if (dir.unreadable())
        unreadable(kDocumentLevel);
    return Step::Go;
}

void DocumentScan::Walker::unreadable(int level)
{
    QString path = m_scan.m_root;
    if (level == 0) {
        if (path.size() > 1)
            path.chop(1);
    } else {
        for (int i = 1; i <= level; ++i)
            path += QFile::decodeName(m_names[i]) + (i < level ? QStringLiteral("/") : QString());
    }
    m_scan.m_unreadable.append(path);
}

DocumentScan::Result DocumentScan::walk()
{
    return Walker(*this).run();
}

QString DocumentScan::rootFolder(const QString &wwwrootDir)
{
    return wwwrootDir.isEmpty() ? QStringLiteral("/") : wwwrootDir;
}

} // namespace velmic
