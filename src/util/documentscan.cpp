#include "util/documentscan.h"
#include "core/text.h"
#include "util/folderreader.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmic {

namespace {

// The walk goes exactly this deep: documents lie directly in the third level.
constexpr int kDocumentLevel = 3;
// A folder whose listing failed part-way is told after what was walked below it.
constexpr int kAfterItsFolders = std::numeric_limits<int>::max();

QString withSeparator(const QString &folder)
{
    if (folder.isEmpty())
        return QDir::rootPath();
    return folder.endsWith(u'\\') || folder.endsWith(u'/') ? folder : folder + QDir::separator();
}

bool hasPdfEnding(NativeName name)
{
    if (name.size() < 4)
        return false;
    const NativeChar *t = name.data() + name.size() - 4;
    return t[0] == '.' && (t[1] | 0x20) == 'p' && (t[2] | 0x20) == 'd' && (t[3] | 0x20) == 'f';
}

// Whether name, with a to z made capitals, holds upperNeedle. Both are as the
// file system holds names (UTF-8 or UTF-16), where a unit a to z is always
// that letter, so this answers as upperAZ(decoded name).contains(upper prefix)
// would, without decoding every name.
bool containsUpper(NativeName name, NativeName upperNeedle)
{
    if (upperNeedle.size() > name.size())
        return false;
    NativeChar local[256]; // NAME_MAX is 255
    NativePath heap;
    NativeChar *folded = local;
    if (name.size() > std::size(local)) {
        heap.resize(name.size());
        folded = heap.data();
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const NativeChar c = name[i];
        folded[i] = (c >= 'a' && c <= 'z') ? NativeChar(c - ('a' - 'A')) : c;
    }
    return NativeName(folded, name.size()).find(upperNeedle) != NativeName::npos;
}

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

// Where a folder stands in the order of one walk (depth first, entries in
// the order listed): the place of each entry on the way down to it.
using Place = std::vector<int>;

Place below(const Place &place, int entry)
{
    Place p = place;
    p.push_back(entry);
    return p;
}

} // namespace

// The folders of the first two levels are tasks that any thread of the walk
// takes; a third-level folder is read by the thread that found it.
class DocumentScan::Walk {
public:
    explicit Walk(DocumentScan &scan) : m_scan(scan) {}
    Result run();

private:
    struct Task {
        NativePath path; // ending in a separator
        QString shown;   // as wwwroot was given, then "/" and each name
        int level = 0;
        std::array<FolderId, kDocumentLevel> ancestors{};
        Place place;
    };
    enum class Entry { Go, Skip, Stop };

    bool stopping() const
    {
        return m_found.load(std::memory_order_relaxed) || m_scan.m_cancel.load(std::memory_order_relaxed);
    }
    Entry enter(const FolderId &id, int level, const std::array<FolderId, kDocumentLevel> &ancestors);
    // Calls visit(its entry number) for each entry of dir that may be a
    // folder, while visit returns true; false when the walk is to stop.
    template <typename Visit>
    bool forEachFolder(FolderReader &dir, Visit visit)
    {
        int entry = 0;
        while (dir.next()) {
            if (stopping())
                return false;
            ++entry;
            if (dir.mayBeFolder() && !visit(entry))
                return false;
        }
        return true;
    }
    void work();
    void walkFolder(Task &task);
    void walkThirdLevel(FolderReader &dir, const Task &task);
    bool holdsDocument(FolderReader &dir);
    void unreadable(Place place, const QString &shown);
    void foundDocument();

    DocumentScan &m_scan;
    NativePath m_upperPrefix;
    std::atomic<bool> m_found{false};

    std::mutex m_queueLock; // guards what follows
    std::condition_variable m_wake;
    std::vector<Task> m_tasks; // taken last in, first out: depth first
    int m_busy = 0;

    std::mutex m_enterLock; // guards what follows, and the scan's count
    std::unordered_set<Visit, VisitHash> m_seen;
    std::vector<std::pair<Place, QString>> m_unreadable;
};

DocumentScan::Result DocumentScan::Walk::run()
{
    m_upperPrefix = FolderReader::encodePath(upperAZ(m_scan.m_prefix));
    Task root;
    root.path = FolderReader::encodePath(m_scan.m_root);
    root.shown = m_scan.m_root;
    m_tasks.push_back(std::move(root));

    std::vector<std::thread> helpers;
    for (int i = 1; i < m_scan.m_threads; ++i) {
        try {
            helpers.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break; // fewer threads walk, no less
        }
    }
    work();
    for (std::thread &t : helpers)
        t.join();

    std::stable_sort(m_unreadable.begin(), m_unreadable.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[place, shown] : m_unreadable)
        m_scan.m_unreadable.append(shown);
    if (m_found.load())
        return Result::Found;
    return m_scan.m_cancel.load() ? Result::Cancelled : Result::NotFound;
}

void DocumentScan::Walk::work()
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> hold(m_queueLock);
            m_wake.wait(hold, [this] { return !m_tasks.empty() || m_busy == 0 || stopping(); });
            if (m_tasks.empty() || stopping())
                return; // every folder walked, or no more wanted
            task = std::move(m_tasks.back());
            m_tasks.pop_back();
            ++m_busy;
        }
        walkFolder(task);
        bool idle;
        {
            std::lock_guard<std::mutex> hold(m_queueLock);
            idle = --m_busy == 0;
        }
        if (idle || stopping())
            m_wake.notify_all();
    }
}

// False (Skip) when the folder is on the current path or was walked at this
// level already; else records it as both and counts it.
DocumentScan::Walk::Entry DocumentScan::Walk::enter(const FolderId &id, int level,
                                                    const std::array<FolderId, kDocumentLevel> &ancestors)
{
    for (int i = 0; i < level; ++i)
        if (ancestors[size_t(i)] == id)
            return Entry::Skip;
    std::lock_guard<std::mutex> hold(m_enterLock);
    if (stopping())
        return Entry::Stop;
    if (!m_seen.insert(Visit{id, level}).second)
        return Entry::Skip;
    ++m_scan.m_walked;
    if (m_scan.m_progress)
        m_scan.m_progress(m_scan.m_walked);
    return stopping() ? Entry::Stop : Entry::Go;
}

void DocumentScan::Walk::walkFolder(Task &task)
{
    FolderReader dir(task.path);
    FolderId id;
    if (!dir.isOpen() || !dir.identity(id)) {
        if (dir.isOpen() || dir.unreadable())
            unreadable(task.place, task.shown);
        return;
    }
    if (enter(id, task.level, task.ancestors) != Entry::Go)
        return;
    task.ancestors[size_t(task.level)] = id;
    if (task.level == kDocumentLevel - 1) {
        walkThirdLevel(dir, task);
        return;
    }
    std::vector<Task> folders;
    const bool go = forEachFolder(dir, [&](int entry) {
        const NativeName name = dir.nativeName();
        Task sub;
        sub.path = task.path;
        sub.path.append(name).push_back(kNativeSeparator);
        sub.shown = task.shown + FolderReader::decodeName(name) + u'/';
        sub.level = task.level + 1;
        sub.ancestors = task.ancestors;
        sub.place = below(task.place, entry);
        folders.push_back(std::move(sub));
        return true;
    });
    if (!go)
        return;
    if (dir.unreadable())
        unreadable(below(task.place, kAfterItsFolders), task.shown);
    if (folders.empty())
        return;
    {
        std::lock_guard<std::mutex> hold(m_queueLock);
        // The first listed is taken first, as one walk would go.
        std::move(folders.rbegin(), folders.rend(), std::back_inserter(m_tasks));
    }
    m_wake.notify_all();
}

void DocumentScan::Walk::walkThirdLevel(FolderReader &dir, const Task &task)
{
    const bool go = forEachFolder(dir, [&](int entry) {
        FolderReader sub(dir, dir.nativeName());
        FolderId id;
        if (!sub.isOpen() || !sub.identity(id)) {
            if (sub.isOpen() || sub.unreadable())
                unreadable(below(task.place, entry), task.shown + dir.name());
            return true;
        }
        const Entry e = enter(id, kDocumentLevel, task.ancestors);
        if (e != Entry::Go)
            return e == Entry::Skip;
        if (holdsDocument(sub)) {
            foundDocument();
            return false;
        }
        if (sub.unreadable())
            unreadable(below(task.place, entry), task.shown + dir.name());
        return true;
    });
    if (go && dir.unreadable())
        unreadable(below(task.place, kAfterItsFolders), task.shown);
}

bool DocumentScan::Walk::holdsDocument(FolderReader &dir)
{
    while (dir.next()) {
        if (stopping())
            return false;
        // The name first: it costs no system call, the file type may.
        const NativeName name = dir.nativeName();
        if (hasPdfEnding(name) && containsUpper(name, m_upperPrefix) && dir.isPlainFile())
            return true;
    }
    return false;
}

void DocumentScan::Walk::foundDocument()
{
    m_found.store(true);
    // Threads waiting for a task learn that none is wanted.
    { std::lock_guard<std::mutex> hold(m_queueLock); }
    m_wake.notify_all();
}

void DocumentScan::Walk::unreadable(Place place, const QString &shown)
{
    QString path = shown;
    if (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    path = QDir::fromNativeSeparators(path);
    std::lock_guard<std::mutex> hold(m_enterLock);
    m_unreadable.emplace_back(std::move(place), std::move(path));
}

DocumentScan::DocumentScan(const QString &wwwrootDir, const QString &prefix)
    : m_root(withSeparator(wwwrootDir)), m_prefix(prefix)
{
}

DocumentScan::~DocumentScan() = default;

int DocumentScan::defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores, 1u, 4u));
}

DocumentScan::Result DocumentScan::run()
{
    m_walked = 0;
    m_unreadable.clear();
    m_result = Walk(*this).run();
    return m_result;
}

} // namespace velmic
