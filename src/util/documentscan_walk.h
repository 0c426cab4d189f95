#pragma once
// What a walk of a document scan keeps whatever the platform; each platform's
// walk (documentscan_posix.cpp, documentscan_win.cpp) builds on it.
#include "util/documentscan.h"
#include "util/folderreader.h"

#include <unordered_set>

namespace velmic {

class DocumentScan::WalkState {
public:
    // The walk goes exactly this deep: documents lie directly in the third level.
    static constexpr int kDocumentLevel = 3;

    explicit WalkState(DocumentScan &scan) : m_scan(scan) {}

protected:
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
    static Result resultOf(Step step)
    {
        switch (step) {
        case Step::Found:
            return Result::Found;
        case Step::Stop:
            return Result::Cancelled;
        case Step::Go:
            break;
        }
        return Result::NotFound;
    }

    DocumentScan &m_scan;

private:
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

    FolderId m_ancestors[kDocumentLevel + 1];
    std::unordered_set<Visit, VisitHash> m_seen;
};

} // namespace velmic
