#include "util/safefile.h"
#include "util/writerlock.h"
#include "core/changerecord.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SafeFile)
};

// What reading a settings file found, with what a replacement keeps of it.
struct FileState : SettingsFileState {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

QString tooLarge(qint64 maxSize)
{
    return Text::tr("ไฟล์ใหญ่กว่า %1 MiB ซึ่งไม่มีไฟล์การตั้งค่าใดใหญ่ขนาดนี้").arg(maxSize / (1024 * 1024));
}

QString sysError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// One whole sentence per kind, so that a translation never has to fit a
// noun into a sentence of another language.
QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return Text::tr("ไม่ใช่ไฟล์ธรรมดา แต่เป็นโฟลเดอร์");
    if (S_ISFIFO(mode))
        return Text::tr("ไม่ใช่ไฟล์ธรรมดา แต่เป็น FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Text::tr("ไม่ใช่ไฟล์ธรรมดา แต่เป็นอุปกรณ์");
    if (S_ISSOCK(mode))
        return Text::tr("ไม่ใช่ไฟล์ธรรมดา แต่เป็นซ็อกเก็ต");
    return Text::tr("ไม่ใช่ไฟล์ธรรมดา แต่เป็นอย่างอื่น");
}

QString isLink()
{
    return Text::tr("เป็นลิงก์สัญลักษณ์ (symbolic link) ซึ่งโปรแกรมไม่ตามในที่นี้");
}

QString unreadable(int err)
{
    return Text::tr("มีไฟล์อยู่แต่อ่านไม่ได้: %1").arg(sysError(err));
}

bool isMissing(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

enum class Links { Follow, Refuse };

// Reads a regular file of at most maxSize bytes, without ever blocking:
// anything else is reported, not read. With Links::Refuse a link is reported
// too, never followed.
FileState readFileState(const QString &path, Links links = Links::Follow, qint64 maxSize = kMaxSettingsFileSize)
{
    FileState s;
    const QByteArray p = native(path);
    struct stat st;
    // Looked at before it is opened: opening a FIFO or a device may block or
    // have effects of its own.
    if ((links == Links::Follow ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0) {
        const int err = errno;
        if (!isMissing(err)) {
            s.exists = true;
            s.error = unreadable(err);
        }
        return s;
    }
    s.exists = true;
    if (S_ISLNK(st.st_mode)) {
        s.error = isLink();
        return s;
    }
    if (!S_ISREG(st.st_mode)) {
        s.error = notRegular(st.st_mode);
        return s;
    }
    int fd;
    do
        fd = ::open(p.constData(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (isMissing(err))
            s.exists = false;
        else
            s.error = err == ELOOP && links == Links::Refuse ? isLink() : unreadable(err);
        return s;
    }
    // What was opened is what counts: the name may have changed meanwhile.
    if (::fstat(fd, &st) != 0) {
        s.error = unreadable(errno);
    } else if (!S_ISREG(st.st_mode)) {
        s.error = notRegular(st.st_mode);
    } else if (st.st_size > maxSize) {
        s.error = tooLarge(maxSize);
    } else {
        s.mode = st.st_mode;
        s.uid = st.st_uid;
        s.gid = st.st_gid;
        // The size may change while we read: read to the end, but never more
        // than the limit.
        QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got > maxSize) {
                    s.error = tooLarge(maxSize);
                    break;
                }
                bytes.resize(qMin<qsizetype>(bytes.size() * 2, maxSize + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                s.error = unreadable(errno);
                break;
            }
            if (n == 0) {
                bytes.truncate(got);
                s.bytes = std::move(bytes);
                break;
            }
            got += n;
        }
    }
    ::close(fd);
    return s;
}

// A file only the program's own writers can have made: never a link, and
// not one that every user may write.
FileState readUnplanted(const QString &path, qint64 maxSize)
{
    FileState f = readFileState(path, Links::Refuse, maxSize);
    if (f.exists && f.error.isEmpty() && (f.mode & S_IWOTH)) {
        f.error = Text::tr("ผู้ใช้ทุกคนเขียนไฟล์นี้ได้");
        f.bytes.clear();
    }
    return f;
}

// The file a path names once its links are followed; a missing last target is
// returned as it is, to be created (the link then names the new file).
QString followLinks(const QString &path, const QString &shown)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(native(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // A link that someone else could have planted, in a folder that others
        // than its owner may write, is not followed (as the kernel's
        // protected_symlinks rule does in sticky folders): root would write
        // wherever it points.
        struct stat folder;
        const QString folderPath = QFileInfo(current).path();
        if (st.st_uid != ::geteuid()
            && (::stat(native(folderPath).constData(), &folder) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)))) {
            throw Error(Text::tr("เขียน %1 ไม่ได้: %2 เป็นลิงก์สัญลักษณ์ (symbolic link) ในโฟลเดอร์ที่ผู้อื่นเขียนได้ "
                                 "และโปรแกรมไม่ตามลิงก์เช่นนี้ ไฟล์ยังคงเดิม")
                            .arg(shown, QDir::toNativeSeparators(current)));
        }
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(native(current).constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            throw Error(Text::tr("เขียน %1 ไม่ได้: ตามลิงก์ของไฟล์นี้ไม่ได้: %2")
                            .arg(shown, sysError(n < 0 ? errno : ENAMETOOLONG)));
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, sysError(ELOOP)));
}

mode_t toMode(QFileDevice::Permissions p)
{
    mode_t m = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &[flag, bit] : bits) {
        if (p.testFlag(flag))
            m |= bit;
    }
    return m;
}

// Our temporary files: ".<name>.velmic-" and the six characters of mkstemp.
QByteArray temporaryPrefix(const QByteArray &name)
{
    return "." + name + ".velmic-";
}

bool isOurTemporary(const char *entry, const QByteArray &prefix)
{
    const size_t len = std::strlen(entry);
    if (len != size_t(prefix.size()) + 6 || std::memcmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    for (size_t i = size_t(prefix.size()); i < len; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the temporary files that a save of this file left when it was
// killed. Called under the writers' lock: every save runs under it, so no
// temporary file of ours present now belongs to a save in progress.
void removeStaleTemporaries(const QString &folder, const QByteArray &name)
{
    DIR *dir = ::opendir(native(folder).constData());
    if (!dir)
        return;
    const QByteArray prefix = temporaryPrefix(name);
    QList<QByteArray> stale;
    while (const dirent *e = ::readdir(dir)) {
        if (isOurTemporary(e->d_name, prefix))
            stale << QByteArray(e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray &entry : std::as_const(stale)) {
        const QByteArray p = native(folder) + '/' + entry;
        struct stat st;
        if (::lstat(p.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(p.constData());
    }
}

// The first half of a replacement: a temporary file in the same folder, made
// readable by no one but its owner, given the file's owner (when we may) and
// group, written in full, given its final mode and flushed to the disk. Any
// failure removes it and leaves the file as it was. Returns its path.
QByteArray writeTemporary(const QString &target, const QByteArray &bytes, const FileState &old, mode_t mode,
                          const QString &shown)
{
    const QFileInfo info(target);
    const QByteArray folder = native(info.path());
    QByteArray temp = folder + '/' + temporaryPrefix(native(info.fileName())) + "XXXXXX";
    // mkostemp creates the file with O_EXCL and mode 0600.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw Error(Text::tr("เขียน %1 ไม่ได้: สร้างไฟล์ชั่วคราวในโฟลเดอร์ของไฟล์นี้ไม่ได้: %2 ไฟล์ยังคงเดิม")
                        .arg(shown, sysError(errno)));
    auto fail = [&](const QString &why) -> Error {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ::unlink(temp.constData());
        return Error(Text::tr("เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม").arg(shown, why));
    };

    if (old.exists) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            throw fail(sysError(errno));
        if ((st.st_uid != old.uid || st.st_gid != old.gid) && ::fchown(fd, old.uid, old.gid) != 0) {
            // Only root may give a file away. The group is what the other
            // programs read the file through, and a member may keep it.
            if (st.st_gid != old.gid && ::fchown(fd, uid_t(-1), old.gid) != 0)
                throw fail(Text::tr("คงกลุ่มของไฟล์ (รหัสกลุ่ม %1) ไว้ไม่ได้: %2 "
                                    "ซึ่งจะทำให้โปรแกรมที่อ่านไฟล์นี้ผ่านกลุ่มนั้นอ่านไม่ได้อีกต่อไป")
                               .arg(QString::number(old.gid), sysError(errno)));
        }
    }

    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(sysError(errno));
        if (n == 0)
            throw fail(sysError(EIO));
        done += n;
    }
    // Some file systems (FAT) fix every file's mode; that is no failure when
    // the mode is already the one wanted.
    auto setMode = [&](mode_t m) {
        if (::fchmod(fd, m) == 0)
            return;
        const int err = errno;
        struct stat st;
        if (::fstat(fd, &st) != 0 || (st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) != m)
            throw fail(Text::tr("กำหนดสิทธิ์ของไฟล์ไม่ได้: %1").arg(sysError(err)));
    };
    // The copy stays its owner's alone (mkostemp's 0600) until every byte is
    // on the disk: one left by a kill is nobody else's to read. Its mode is
    // the file's only at the last moment before the rename.
    if (::fsync(fd) != 0)
        throw fail(sysError(errno));
    setMode(mode);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        throw fail(sysError(errno));
    return temp;
}

// The second half: the temporary file renamed over the file. A failure
// removes it and leaves the file as it was.
void renameInto(const QByteArray &temp, const QString &target, const QString &shown)
{
    const QByteArray finalPath = native(target);
    if (::rename(temp.constData(), finalPath.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม").arg(shown, sysError(err)));
    }
    // The rename itself reaches the disk with the folder. The file is already
    // replaced, so a failure here is no failure of the save.
    syncFolder(QFileInfo(target).path());
}

} // namespace

SettingsFileState readSettingsFile(const QString &path) { return readFileState(path); }

struct SettingsFileUpdate::Private {
    QString target, shown;
    Options options;
    std::unique_ptr<WriterLock> lock;
    FileState now;
    // What stage() wrote and commit() has not yet put in place.
    QByteArray stagedPrevious, stagedTarget;

    void removeStaged()
    {
        for (QByteArray *temp : {&stagedPrevious, &stagedTarget}) {
            if (!temp->isEmpty())
                ::unlink(temp->constData());
            temp->clear();
        }
    }
};

SettingsFileUpdate::SettingsFileUpdate(const QString &path, const QString &shown, const Options &options)
    : d(std::make_unique<Private>())
{
    d->shown = shown;
    d->options = options;
    d->target = followLinks(path, shown);
    const QFileInfo info(d->target);
    if (!info.absoluteDir().exists())
        throw Error(Text::tr("เขียน %1 ไม่ได้: ไม่มีโฟลเดอร์ของไฟล์นี้").arg(shown));

    mode_t newMode = toMode(options.newFilePermissions);
    if (options.holdsSecrets)
        newMode &= ~mode_t(S_IRWXO);
    // The lock file follows the file as it is now: its group, no access for others.
    struct stat before;
    const bool existed = ::stat(native(d->target).constData(), &before) == 0 && S_ISREG(before.st_mode);
    // Replacing the file needs only the folder's write permission; an editor
    // asks for the file's own, and so does this writer: a member of a
    // group-writable folder must not take over a file it may only read.
    if (existed && ::faccessat(AT_FDCWD, native(d->target).constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        throw Error(Text::tr("เขียน %1 ไม่ได้: คุณมีสิทธิ์อ่านไฟล์นี้แต่ไม่มีสิทธิ์แก้ไข (%2) ไฟล์ยังคงเดิม")
                        .arg(shown, sysError(EACCES)));
    const mode_t lockMode = ((existed ? before.st_mode : newMode) & (S_IRWXU | S_IRWXG) & ~mode_t(S_IXUSR | S_IXGRP))
        | S_IRUSR | S_IWUSR;
    d->lock = std::make_unique<WriterLock>(
        d->target, shown, WriterLock::Access{unsigned(lockMode), unsigned(existed ? before.st_gid : gid_t(-1)), existed},
        options.lockTimeoutMs);
    removeStaleTemporaries(info.path(), native(info.fileName()));
    removeStaleTemporaries(info.path(), native(QFileInfo(previousPath()).fileName()));
    d->now = readFileState(d->target);
}

SettingsFileUpdate::~SettingsFileUpdate()
{
    // Staged and never committed: the file stays as it was.
    d->removeStaged();
}

const SettingsFileState &SettingsFileUpdate::current() const { return d->now; }

void SettingsFileUpdate::stage(const QByteArray &bytes)
{
    d->removeStaged();
    mode_t mode = d->now.exists ? (d->now.mode & (S_IRWXU | S_IRWXG | S_IRWXO)) : toMode(d->options.newFilePermissions);
    if (d->options.holdsSecrets)
        mode &= ~mode_t(S_IRWXO);
    // Both copies are on the disk before either is put in place, so a write
    // that fails (a full disk, a size limit) leaves the file and its previous
    // version as they were.
    if (d->now.exists && d->now.bytes != bytes)
        d->stagedPrevious = writeTemporary(previousPath(), d->now.bytes, d->now, mode, previousShown());
    try {
        d->stagedTarget = writeTemporary(d->target, bytes, d->now, mode, d->shown);
    } catch (...) {
        d->removeStaged();
        throw;
    }
}

void SettingsFileUpdate::commit()
{
    if (d->stagedTarget.isEmpty())
        return;
    try {
        if (!d->stagedPrevious.isEmpty())
            renameInto(std::exchange(d->stagedPrevious, {}), previousPath(), previousShown());
        renameInto(std::exchange(d->stagedTarget, {}), d->target, d->shown);
    } catch (...) {
        d->removeStaged();
        throw;
    }
}

void SettingsFileUpdate::replace(const QByteArray &bytes)
{
    stage(bytes);
    commit();
}

SettingsFileState SettingsFileUpdate::previous() const
{
    FileState p = readUnplanted(previousPath(), kMaxSettingsFileSize);
    // Whoever may write the file's folder could have put it there; only a
    // copy its owner (or root) made is the file's own.
    const uid_t owner = d->now.exists ? d->now.uid : ::geteuid();
    if (p.exists && p.error.isEmpty() && p.uid != owner && p.uid != 0) {
        p.error = Text::tr("เป็นของผู้ใช้ %1 ไม่ใช่ของเจ้าของไฟล์ (%2) หรือ root").arg(accountName(p.uid), accountName(owner));
        p.bytes.clear();
    }
    return p;
}

QString SettingsFileUpdate::previousPath() const { return d->target + QStringLiteral(".previous"); }

QString SettingsFileUpdate::previousShown() const
{
    return Text::tr("%1 (ฉบับก่อนหน้าของไฟล์ ซึ่งเก็บไว้เป็น %2)").arg(d->shown, QDir::toNativeSeparators(previousPath()));
}

void writeWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access)
{
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st;
    if (::lstat(native(path).constData(), &st) == 0) {
        // Renaming over a link replaces the link, yet whoever planted it
        // meant the name to lead elsewhere: the file is not written at all.
        if (S_ISLNK(st.st_mode))
            throw Error(Text::tr("เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม").arg(shown, isLink()));
        if (!S_ISREG(st.st_mode))
            throw Error(Text::tr("เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม").arg(shown, notRegular(st.st_mode)));
    } else if (!isMissing(errno)) {
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, sysError(errno)));
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    if (access == NewFileAccess::OwnerAndGroup) {
        mode |= S_IRGRP | S_IWGRP;
    } else if (access == NewFileAccess::Umask) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~mask;
    }
    renameInto(writeTemporary(path, bytes, FileState{}, mode, shown), path, shown);
}

SettingsFileState readOwnFile(const QString &path, qint64 maxSize) { return readUnplanted(path, maxSize); }

void syncFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(Text::tr("เปิดไฟล์ \"%1\" ไม่ได้: %2").arg(path, f.errorString()));
    if (::fsync(f.handle()) != 0)
        throw Error(Text::tr("บันทึกไฟล์ \"%1\" ลงดิสก์ไม่ได้: %2").arg(path, sysError(errno)));
}

void syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool placeFile(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw Error(Text::tr("เปลี่ยนชื่อ \"%1\" เป็น \"%2\" ไม่ได้: %3").arg(from, to, sysError(errno)));
#endif
    // Where renaming cannot refuse an existing name, a hard link can.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // No hard links either: the build lock keeps other starts out, so a
    // check before the rename is enough.
    if (QFileInfo::exists(to))
        return false;
    if (::rename(f.constData(), t.constData()) != 0)
        throw Error(Text::tr("เปลี่ยนชื่อ \"%1\" เป็น \"%2\" ไม่ได้: %3").arg(from, to, sysError(errno)));
    return true;
}

} // namespace velmic
