#include "util/writerlock.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmic {

namespace {

// Messages are translated under the SafeFile context, the name given to the macro.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SafeFile)
};

// The C library's message for an errno value, decoded from the locale's encoding.
QString sysError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

// An exclusive flock() on the lock file; a lock file whose name no longer
// leads to it was removed by its holder.
struct WriterLock::State {
    State(const QString &target, const QString &shown, mode_t mode, gid_t group, bool keepGroup, int timeoutMs)
        : m_path(QFile::encodeName(target + QStringLiteral(".lock")))
    {
        using Clock = std::chrono::steady_clock;
        // A negative timeout counts as zero, so the deadline is now: one try, then failure.
        const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
        auto locked = [&] {
            // Names the shown file and the wait in seconds. For example, timeoutMs 2500 shows as
            // 2.5.
            return Error(Text::tr("เขียน %1 ไม่ได้: ไฟล์ถูกล็อกโดยโปรแกรมอื่น (รอแล้ว %2 วินาที) ลองใหม่อีกครั้งภายหลัง")
                             .arg(shown, QString::number(double(qMax(0, timeoutMs)) / 1000.0)));
        };
        // Each round opens the name afresh. A round repeats only when the file it locked was
        // unlinked in the meantime.
        for (;;) {
            open(shown, mode, group, keepGroup);
            auto pause = std::chrono::milliseconds(1);
            for (;;) {
                if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                    break;
                const int err = errno;
                // A signal interrupted the call, which is not contention, so it retries at once.
                if (err == EINTR)
                    continue;
                // Any error other than "held by another" ends the wait and closes the descriptor.
                if (err != EWOULDBLOCK) {
                    release(false);
                    throw Error(Text::tr("เขียน %1 ไม่ได้: ล็อก %2 ไม่ได้: %3")
                                    .arg(shown, QFile::decodeName(m_path), sysError(err)));
                }
                const auto now = Clock::now();
                if (now >= deadline) {
                    release(false);
                    throw locked();
                }
                // The sleep never runs past the deadline. Pauses go 1, 2, 4, 8 ms, then stay at 10
                // ms.
                std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
                pause = std::min(pause * 2, std::chrono::milliseconds(10));
            }
            // The lock counts only if the path still leads to the same inode.
            if (stillNamed())
                return;
            // Its holder removed it after we opened it: lock the one there now.
            release(false);
            // With time left, the next round opens whatever lock file the name now leads to.
            if (Clock::now() >= deadline)
                throw locked();
        }
    }
    ~State() { release(true); }

    // Makes up to 100 attempts to create the file, or else to open an existing one. Both opens use
    // O_NOFOLLOW, so a symbolic link is refused.
    void open(const QString &shown, mode_t mode, gid_t group, bool keepGroup)
    {
        for (int tries = 0; tries < 100; ++tries) {
            // O_EXCL tells a new file from an existing one. The file is created owner-only and
            // only then given its group and mode.
            m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (m_fd >= 0) {
                // The same group as the file and no access for others; it
                // holds nothing, so a failure here costs nothing.
                if (keepGroup && ::fchown(m_fd, uid_t(-1), group) != 0) {
                }
                (void)::fchmod(m_fd, mode);
                return;
            }
            int err = errno;
            if (err == EEXIST) {
                // Left by a writer that was killed, or held by one now.
                m_fd = ::open(m_path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                // A writer without write access may still lock the file, because flock needs only
                // an open descriptor.
                if (m_fd < 0 && errno == EACCES)
                    m_fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (m_fd >= 0) {
                    struct stat st;
                    if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
                        return;
                    ::close(m_fd);
                    m_fd = -1;
                    // Anything but a regular file is reported through the same message as a
                    // symbolic link.
                    err = EINVAL;
                } else {
                    err = errno;
                    // The file vanished between the two opens, so the loop tries again to create
                    // it.
                    if (err == ENOENT)
                        continue; // removed by its holder in between
                }
                // ELOOP is what O_NOFOLLOW gives for a symbolic link.
                if (err == EINVAL || err == ELOOP)
                    throw Error(Text::tr("เขียน %1 ไม่ได้: ไฟล์ล็อก %2 ของไฟล์นี้ไม่ใช่ไฟล์ธรรมดา")
                                    .arg(shown, QFile::decodeName(m_path)));
            }
            throw Error(Text::tr("เขียน %1 ไม่ได้: เปิดไฟล์ล็อก %2 ของไฟล์นี้ไม่ได้: %3")
                            .arg(shown, QFile::decodeName(m_path), sysError(err)));
        }
        // Reached only after 100 rounds in which the file kept vanishing between the two opens.
        throw Error(Text::tr("เขียน %1 ไม่ได้: เปิดไฟล์ล็อก %2 ของไฟล์นี้ไม่ได้")
                        .arg(shown, QFile::decodeName(m_path)));
    }

    // Compares the device and inode of the open descriptor with lstat of the path. It is false if
    // either call fails, for example when the path is gone.
    bool stillNamed() const
    {
        struct stat mine, named;
        return ::fstat(m_fd, &mine) == 0 && ::lstat(m_path.constData(), &named) == 0 && mine.st_dev == named.st_dev
            && mine.st_ino == named.st_ino;
    }

    // Only the destructor passes true. The constructor's failure paths just close, so they never
    // remove a file another writer may hold.
    void release(bool removeFile)
    {
        if (m_fd < 0)
            return;
        // Removed while still locked, so that no one can lock it after us and
        // believe it current.
        if (removeFile && stillNamed())
            ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

WriterLock::WriterLock(const QString &target, const QString &shown, const Access &access, int timeoutMs)
    : m_state(std::make_unique<State>(target, shown, mode_t(access.mode), gid_t(access.group), access.keepGroup,
                                      timeoutMs))
{
}

WriterLock::~WriterLock() = default;

// If the folder cannot be opened, m_fd stays -1 and lock() grants at once.
FolderLock::FolderLock(const QString &dir)
    : m_fd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // and so unlocks
}

bool FolderLock::lock(int timeoutMs)
{
    if (m_fd < 0)
        return true;
    // A negative timeoutMs makes QDeadlineTimer never expire, so the wait is unbounded.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Other errors, such as a file system without locks, grant the lock as if it were taken.
        if (errno != EWOULDBLOCK)
            return true;
        if (deadline.hasExpired())
            return false;
        // Polls every 20 ms until the holder ends or the deadline passes.
        QThread::msleep(20);
    }
}

} // namespace velmic
