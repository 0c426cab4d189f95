#include "util/documentscan.h"
#include "core/text.h"
#include "util/folderreader.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <unordered_set>

namespace velmic {

namespace {

// The walk goes exactly this deep: documents lie directly in the third level.
constexpr int kDocumentLevel = 3;

struct Visit {
    FolderId id;
    int level;
    bool operator==(const Visit &) const = default;
};

struct VisitHash {
    size_t operator()(const Visit &v) const
    {
        const size_t h = std::hash<unsigned long long>()(v.id.inode);
        return h ^ (std::hash<unsigned long long>()(v.id.device) * 0x9E3779B97F4A7C15ull) ^ size_t(v.level);
    }
};

QChar separator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

QString withSeparator(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    return folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + separator();
}

#ifndef Q_OS_WIN

bool hasPdfEnding(const char *name, size_t n)
{
    if (n < 4)
        return false;
    const char *t = name + n - 4;
    return t[0] == '.' && (t[1] | 0x20) == 'p' && (t[2] | 0x20) == 'd' && (t[3] | 0x20) == 'f';
}

bool isPdf(const FolderReader &dir)
{
    const char *name = dir.rawName();
    return hasPdfEnding(name, std::strlen(name)) && dir.isPlainFile();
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

#endif

} // namespace

// One run of the walk: its bookkeeping lives only as long as the run.
class DocumentScan::Walker {
public:
    explicit Walker(DocumentScan &scan) : m_scan(scan) {}
    Result run();

private:
    enum class Step { Go, Found, Stop };

    bool cancelled() const { return m_scan.m_cancel.load(std::memory_order_relaxed); }
    void entered()
    {
        ++m_scan.m_walked;
        if (m_scan.m_progress)
            m_scan.m_progress(m_scan.m_walked);
    }
    // False when the folder is on the current path or was walked at this
    // level already; else records it as both.
    bool mayEnter(const FolderId &id, int level)
    {
        for (int i = 0; i < level; ++i)
            if (m_ancestors[i] == id)
                return false;
        if (!m_seen.insert(Visit{id, level}).second)
            return false;
        m_ancestors[level] = id;
        return true;
    }

    DocumentScan &m_scan;
    FolderId m_ancestors[kDocumentLevel + 1];
    std::unordered_set<Visit, VisitHash> m_seen;

#ifdef Q_OS_WIN
    Step walk(const QString &folder, int level);
    void unreadable(const QString &folder)
    {
        QString path = QDir::fromNativeSeparators(folder);
        if (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        m_scan.m_unreadable.append(path);
    }
    QString m_upperPrefix;
#else
    Step walk(FolderReader &dir, int level);
    Step readDocuments(FolderReader &dir);
    void unreadable(int level);
    QByteArray m_upperPrefix;
    // The entry names leading from wwwroot to the folder at each level; each
    // stays valid while its parent's reader stays on it.
    const char *m_names[kDocumentLevel + 1] = {};
#endif
};

#ifdef Q_OS_WIN

DocumentScan::Result DocumentScan::Walker::run()
{
    m_upperPrefix = upperAZ(m_scan.m_prefix);
    // Without the root's identity the walk still goes: no folder below it
    // can then be taken for it.
    FolderId root;
    FolderReader::identityOf(m_scan.m_root, root);
    mayEnter(root, 0);
    switch (walk(m_scan.m_root, 0)) {
    case Step::Found:
        return Result::Found;
    case Step::Stop:
        return Result::Cancelled;
    case Step::Go:
        break;
    }
    return Result::NotFound;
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

#else // POSIX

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
    switch (walk(root, 0)) {
    case Step::Found:
        return Result::Found;
    case Step::Stop:
        return Result::Cancelled;
    case Step::Go:
        break;
    }
    return Result::NotFound;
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

#endif

DocumentScan::DocumentScan(QString wwwrootDir, const QString &prefix)
    : m_root(withSeparator(wwwrootDir)), m_prefix(prefix)
{
#ifndef Q_OS_WIN
    if (m_root.isEmpty())
        m_root = QStringLiteral("/");
#endif
}

DocumentScan::Result DocumentScan::run()
{
    m_walked = 0;
    m_unreadable.clear();
    Walker walker(*this);
    m_result = walker.run();
    return m_result;
}

void listPdfFiles(const QString &folder, QStringList &names)
{
#ifdef Q_OS_WIN
    FolderReader dir(withSeparator(folder) + QStringLiteral("*****.pdf"));
    while (dir.next())
        if (dir.isPlainFile())
            names.append(dir.name());
#else
    FolderReader dir(folder);
    while (dir.next())
        if (isPdf(dir))
            names.append(dir.name());
#endif
}

} // namespace velmic
