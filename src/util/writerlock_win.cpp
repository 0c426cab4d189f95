#include "util/writerlock.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QLockFile>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SafeFile)
};

} // namespace

// Qt's lock file, which tells a stale lock (its holder gone) by itself.
struct WriterLock::State {
    explicit State(const QString &target) : lock(target + QStringLiteral(".lock")) {}
    QLockFile lock;
};

WriterLock::WriterLock(const QString &target, const QString &shown, const Access &, int timeoutMs)
    : m_state(std::make_unique<State>(target))
{
    // tryLock waits up to timeoutMs. QLockFile takes over a stale lock whose holder is gone.
    if (!m_state->lock.tryLock(timeoutMs)) {
        // LockFailedError means another holder still has the lock. Other errors mean the lock file
        // could not be made.
        if (m_state->lock.error() == QLockFile::LockFailedError)
            throw Error(Text::tr("เขียน %1 ไม่ได้: ไฟล์ถูกล็อกโดยโปรแกรมอื่น ลองใหม่อีกครั้งภายหลัง").arg(shown));
        throw Error(Text::tr("เขียน %1 ไม่ได้: สร้างไฟล์ล็อกของไฟล์นี้ไม่ได้").arg(shown));
    }
}

WriterLock::~WriterLock() = default;

// No folder lock here: lock() always succeeds.
FolderLock::FolderLock(const QString &) {}
FolderLock::~FolderLock() = default;
bool FolderLock::lock(int) { return true; }

} // namespace velmic
