#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace velmic {

// Looks for documents that still carry a document type's prefix: PDF files
// exactly three folder levels below wwwroot whose names contain the prefix
// (letters a to z compared without case; the prefix untrimmed). The walk stops
// at the first such file.
//
// Links are followed: document folders may live on another disk. But a link
// never leads the walk in circles or through one folder many times over:
//  - a folder on the current path from wwwroot down (an ancestor: same device
//    and inode) is never entered again. A link to "." or to a parent folder
//    leads nowhere, which is what stops loops;
//  - a folder already walked at the same level is not walked again, since it
//    can hold nothing new there. So N links to one folder cost one walk of
//    it, not N (at three levels, N^3). The same folder met at another level
//    is walked there too, so every level-3 folder of a tree is read.
// Identities come from the opened folder itself (fstat of its descriptor), so
// following a link costs no extra path lookup.
//
// A folder that is there but cannot be read (no permission, a read error) is
// not taken for "no documents": it is listed in unreadableFolders(), and the
// walk goes on with the others.
//
// The walk shares its folders among as many threads as the machine has cores
// (at most four): on a large store most of the time is the file system's
// answers, which come in parallel. Its outcome does not depend on that:
// unreadable folders are listed in the order one walk would meet them.
//
// run() may go on another thread than the one that made the scan: cancel()
// may then be called from any thread. The progress callback, if any, is
// called after each folder is entered with the count so far, from whichever
// thread of the walk entered it, one call at a time and in increasing counts
// (keep it cheap: the walk's other threads wait meanwhile).
class DocumentScan {
public:
    enum class Result { Found, NotFound, Cancelled };
    using Progress = std::function<void(int foldersWalked)>;

    DocumentScan(const QString &wwwrootDir, const QString &prefix);
    ~DocumentScan();
    DocumentScan(const DocumentScan &) = delete;
    DocumentScan &operator=(const DocumentScan &) = delete;

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Makes a running (or a later) run() stop soon and return Cancelled.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

    Result run();

    // After run(): what it returned, the folders entered, and the folders
    // that could not be read, as wwwroot was given followed by the path below
    // it, in the order met.
    Result result() const { return m_result; }
    int foldersWalked() const { return m_walked; }
    const QStringList &unreadableFolders() const { return m_unreadable; }

    // Threads the walk uses: the cores, at most four; setThreads() for
    // measurements.
    static int defaultThreads();
    void setThreads(int threads) { m_threads = threads < 1 ? 1 : threads; }

private:
    class Walk;
    friend class Walk;

    QString m_root; // wwwroot, ending in a separator
    QString m_prefix;
    Progress m_progress;
    std::atomic<bool> m_cancel{false};
    Result m_result = Result::NotFound;
    int m_walked = 0;
    QStringList m_unreadable;
    int m_threads = defaultThreads();
};

} // namespace velmic
