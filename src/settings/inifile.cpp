#include "settings/inifile.h"
#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <utility>

#ifdef Q_OS_WIN
#include <QLockFile>
#include <QSaveFile>
#else
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmic {

namespace {

// The profile functions' blanks; other control characters are text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Names compare without regard to the case of a to z only, as the Windows
// service does; other letters must match exactly.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool hasOuterQuotes(QStringView v)
{
    return v.size() >= 2 && isQuote(v.front()) && v.back() == v.front();
}

QStringView unquote(QStringView v)
{
    return hasOuterQuotes(v) ? v.sliced(1, v.size() - 2) : v;
}

// The text that reads back as exactly v after the reader trims blanks and
// removes one pair of outer quotes.
QString writtenValue(const QString &v)
{
    if (v.isEmpty())
        return v;
    if (isBlank(v.front()) || isBlank(v.back()) || hasOuterQuotes(v))
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

enum class Kind { Blank, Comment, Section, Key, Text };

// What one line means to the reader. name is a section name or a key;
// valueBegin/valueEnd delimit a key's value, trimmed but still quoted.
struct Parsed {
    Kind kind = Kind::Blank;
    QStringView name;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

Parsed parse(QStringView line)
{
    Parsed p;
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size())
        return p;
    if (line[i] == u';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (line[i] == u'[') {
        p.kind = Kind::Section;
        qsizetype close = line.indexOf(u']', i + 1);
        if (close < 0)
            close = line.size();
        p.name = trimBlanks(line.sliced(i + 1, close - i - 1));
        return p;
    }
    const qsizetype eq = line.indexOf(u'=', i);
    if (eq < 0) {
        p.kind = Kind::Text;
        return p;
    }
    p.kind = Kind::Key;
    p.name = trimBlanks(line.sliced(i, eq - i));
    qsizetype b = eq + 1, e = line.size();
    while (b < e && isBlank(line[b]))
        ++b;
    while (e > b && isBlank(line[e - 1]))
        --e;
    p.valueBegin = b;
    p.valueEnd = e;
    return p;
}

QStringView valueOf(QStringView line, const Parsed &p)
{
    return unquote(line.sliced(p.valueBegin, p.valueEnd - p.valueBegin));
}

// UTF-16LE by hand: it keeps lone surrogates and needs no aligned buffer.
QString fromUtf16Le(const QByteArray &bytes)
{
    QString s(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return s;
}

QByteArray toUtf16Le(const QString &s)
{
    QByteArray bytes(s.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        bytes[2 * i] = char(u & 0xff);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A line's text as the profile functions read it: a U+FEFF that begins the
// line is a character of it (QString::fromUtf8 would drop it as a byte-order
// mark, and a key that begins with it would never read back).
QString lineFromUtf8(const QByteArray &raw)
{
    qsizetype marks = 0;
    while (raw.sliced(marks * kUtf8Bom.size()).startsWith(kUtf8Bom))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(raw);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(raw.sliced(marks * kUtf8Bom.size()));
}
const QByteArray kUtf16LeBom("\xFF\xFE");

} // namespace

// ------------------------------------------------------------------------
// The file system: reading a settings file, the writers' lock, and the atomic
// replacement.

namespace {

// What reading a settings file found.
struct FileState {
    bool exists = false;
    // Set when the file is there but cannot be used; bytes are then empty.
    QString error;
    QByteArray bytes;
#ifndef Q_OS_WIN
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
#endif
};

const QString kTooLarge = QStringLiteral("it is larger than %1 MiB, which no settings file is")
                              .arg(IniFile::kMaxFileSize / (1024 * 1024));

#ifdef Q_OS_WIN

FileState readSettingsFile(const QString &path)
{
    FileState s;
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    s.exists = true;
    if (!info.isFile()) {
        s.error = QStringLiteral("it is not a regular file");
        return s;
    }
    if (info.size() > IniFile::kMaxFileSize) {
        s.error = kTooLarge;
        return s;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s.error = QStringLiteral("the file exists but could not be read: ") + file.errorString();
        return s;
    }
    s.bytes = file.read(IniFile::kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        s.error = QStringLiteral("the file exists but could not be read: ") + file.errorString();
        s.bytes.clear();
    } else if (s.bytes.size() > IniFile::kMaxFileSize) {
        s.error = kTooLarge;
        s.bytes.clear();
    }
    return s;
}

#else

QString sysError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("something else");
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("it is not a regular file but %1").arg(kindOf(mode));
}

bool isMissing(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

// Reads a regular file (through links) of at most kMaxFileSize bytes, without
// ever blocking: anything else is reported, not read.
FileState readSettingsFile(const QString &path)
{
    FileState s;
    const QByteArray p = native(path);
    struct stat st;
    // Looked at before it is opened: opening a FIFO or a device may block or
    // have effects of its own.
    if (::stat(p.constData(), &st) != 0) {
        const int err = errno;
        if (!isMissing(err)) {
            s.exists = true;
            s.error = QStringLiteral("the file exists but could not be read: ") + sysError(err);
        }
        return s;
    }
    s.exists = true;
    if (!S_ISREG(st.st_mode)) {
        s.error = notRegular(st.st_mode);
        return s;
    }
    int fd;
    do
        fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (isMissing(err))
            s.exists = false;
        else
            s.error = QStringLiteral("the file exists but could not be read: ") + sysError(err);
        return s;
    }
    // What was opened is what counts: the name may have changed meanwhile.
    if (::fstat(fd, &st) != 0) {
        s.error = QStringLiteral("the file exists but could not be read: ") + sysError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        s.error = notRegular(st.st_mode);
    } else if (st.st_size > IniFile::kMaxFileSize) {
        s.error = kTooLarge;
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
                if (got > IniFile::kMaxFileSize) {
                    s.error = kTooLarge;
                    break;
                }
                bytes.resize(qMin<qsizetype>(bytes.size() * 2, IniFile::kMaxFileSize + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                s.error = QStringLiteral("the file exists but could not be read: ") + sysError(errno);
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
            throw Error(QStringLiteral("Cannot write %1: %2 is a symbolic link in a folder that others may write, "
                                       "and such a link is not followed; the file was left as it was")
                            .arg(shown, QDir::toNativeSeparators(current)));
        }
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(native(current).constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            throw Error(QStringLiteral("Cannot write %1: its link cannot be followed: %2")
                            .arg(shown, sysError(n < 0 ? errno : ENAMETOOLONG)));
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, sysError(ELOOP)));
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

// The writers' lock of one file: an exclusive flock() on "<file>.lock". The
// holder removes the lock file when it is done; whoever then holds a lock on
// the removed file notices (the name no longer leads to it) and starts over.
class WriterLock {
public:
    WriterLock(const QString &target, const QString &shown, mode_t mode, gid_t group, bool keepGroup,
               int timeoutMs)
        : m_path(native(target + QStringLiteral(".lock")))
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
        auto locked = [&] {
            return Error(QStringLiteral("Cannot write %1: the file is locked by another program (waited %2 s); "
                                        "try again later")
                             .arg(shown)
                             .arg(double(qMax(0, timeoutMs)) / 1000.0));
        };
        for (;;) {
            open(shown, mode, group, keepGroup);
            auto pause = std::chrono::milliseconds(1);
            for (;;) {
                if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                    break;
                const int err = errno;
                if (err == EINTR)
                    continue;
                if (err != EWOULDBLOCK) {
                    release(false);
                    throw Error(QStringLiteral("Cannot write %1: cannot lock %2: %3")
                                    .arg(shown, QFile::decodeName(m_path), sysError(err)));
                }
                const auto now = Clock::now();
                if (now >= deadline) {
                    release(false);
                    throw locked();
                }
                std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
                pause = std::min(pause * 2, std::chrono::milliseconds(10));
            }
            if (stillNamed())
                return;
            // Its holder removed it after we opened it: lock the one there now.
            release(false);
            if (Clock::now() >= deadline)
                throw locked();
        }
    }
    ~WriterLock() { release(true); }
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

private:
    void open(const QString &shown, mode_t mode, gid_t group, bool keepGroup)
    {
        for (int tries = 0; tries < 100; ++tries) {
            m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (m_fd >= 0) {
                // The same group as the file and no access for others; it
                // holds nothing, so a failure here costs nothing.
                if (keepGroup)
                    (void)::fchown(m_fd, uid_t(-1), group);
                (void)::fchmod(m_fd, mode);
                return;
            }
            int err = errno;
            if (err == EEXIST) {
                // Left by a writer that was killed, or held by one now.
                m_fd = ::open(m_path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (m_fd < 0 && errno == EACCES)
                    m_fd = ::open(m_path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (m_fd >= 0) {
                    struct stat st;
                    if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
                        return;
                    ::close(m_fd);
                    m_fd = -1;
                    err = EINVAL;
                } else {
                    err = errno;
                    if (err == ENOENT)
                        continue; // removed by its holder in between
                }
                if (err == EINVAL || err == ELOOP)
                    throw Error(QStringLiteral("Cannot write %1: its lock file %2 is not a regular file")
                                    .arg(shown, QFile::decodeName(m_path)));
            }
            throw Error(QStringLiteral("Cannot write %1: cannot open its lock file %2: %3")
                            .arg(shown, QFile::decodeName(m_path), sysError(err)));
        }
        throw Error(QStringLiteral("Cannot write %1: cannot open its lock file %2")
                        .arg(shown, QFile::decodeName(m_path)));
    }

    bool stillNamed() const
    {
        struct stat mine, named;
        return ::fstat(m_fd, &mine) == 0 && ::lstat(m_path.constData(), &named) == 0 && mine.st_dev == named.st_dev
            && mine.st_ino == named.st_ino;
    }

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

// The replacement: a temporary file in the same folder, made readable by no
// one but its owner, given the file's owner (when we may) and group, written
// in full, given its final mode, flushed to the disk, and renamed over the
// file. Any failure removes the temporary file and leaves the file as it was.
void replaceFile(const QString &target, const QByteArray &bytes, const FileState &old, mode_t mode,
                 const QString &shown)
{
    const QFileInfo info(target);
    const QByteArray folder = native(info.path());
    const QByteArray finalPath = native(target);
    QByteArray temp = folder + '/' + temporaryPrefix(native(info.fileName())) + "XXXXXX";
    // mkostemp creates the file with O_EXCL and mode 0600.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot write %1: cannot create a temporary file in its folder: %2; the file "
                                   "was left as it was")
                        .arg(shown, sysError(errno)));
    auto fail = [&](const QString &why) -> Error {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        ::unlink(temp.constData());
        return Error(QStringLiteral("Cannot write %1: %2; the file was left as it was").arg(shown, why));
    };

    if (old.exists) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            throw fail(sysError(errno));
        if ((st.st_uid != old.uid || st.st_gid != old.gid) && ::fchown(fd, old.uid, old.gid) != 0) {
            // Only root may give a file away. The group is what the other
            // programs read the file through, and a member may keep it.
            if (st.st_gid != old.gid && ::fchown(fd, uid_t(-1), old.gid) != 0)
                throw fail(QStringLiteral("cannot keep its group (group id %1): %2; the programs that read it "
                                          "through that group could no longer read it")
                               .arg(old.gid)
                               .arg(sysError(errno)));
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
            throw fail(QStringLiteral("cannot set its permissions: ") + sysError(err));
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
    if (::rename(temp.constData(), finalPath.constData()) != 0)
        throw fail(sysError(errno));

    // The rename itself reaches the disk with the folder. The file is already
    // replaced, so a failure here is no failure of the save.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

#endif

} // namespace

// ------------------------------------------------------------------------

void IniFile::Content::load(const QByteArray &bytes)
{
    lines.clear();
    strayTail.clear();
    encoding = Encoding::Utf8;
    newline = QStringLiteral("\r\n");

    qsizetype start = 0;
    if (bytes.startsWith(kUtf16LeBom)) {
        encoding = Encoding::Utf16LeBom;
        start = kUtf16LeBom.size();
    } else if (bytes.startsWith(kUtf8Bom)) {
        encoding = Encoding::Utf8Bom;
        start = kUtf8Bom.size();
    }
    const bool utf16 = encoding == Encoding::Utf16LeBom;
    const qsizetype unit = utf16 ? 2 : 1;
    // A stray odd byte at the end of a UTF-16 file is no code unit; it is
    // written back last, where it cannot shift the lines written before it.
    const qsizetype end = start + (bytes.size() - start) / unit * unit;
    strayTail = bytes.sliced(end);
    auto unitAt = [&](qsizetype pos) -> char16_t {
        return utf16 ? char16_t(uchar(bytes[pos]) | (uchar(bytes[pos + 1]) << 8)) : char16_t(uchar(bytes[pos]));
    };
    auto addLine = [&](QByteArray raw, const QString &lineBreak) {
        Line line;
        line.text = utf16 ? fromUtf16Le(raw) : lineFromUtf8(raw);
        line.raw = std::move(raw);
        line.lineBreak = lineBreak;
        lines.append(std::move(line));
    };

    qsizetype lineStart = start, pos = start;
    while (pos < end) {
        const char16_t c = unitAt(pos);
        if (c != u'\r' && c != u'\n') {
            pos += unit;
            continue;
        }
        const qsizetype breakAt = pos;
        pos += unit;
        QString lineBreak = c == u'\r' ? QStringLiteral("\r") : QStringLiteral("\n");
        if (c == u'\r' && pos < end && unitAt(pos) == u'\n') {
            lineBreak = QStringLiteral("\r\n");
            pos += unit;
        }
        addLine(bytes.sliced(lineStart, breakAt - lineStart), lineBreak);
        lineStart = pos;
    }
    if (lineStart < end)
        addLine(bytes.sliced(lineStart, end - lineStart), QString());

    for (const Line &line : std::as_const(lines)) {
        if (!line.lineBreak.isEmpty()) {
            newline = line.lineBreak;
            break;
        }
    }
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    const FileState state = readSettingsFile(m_path);
    m_content.exists = state.exists;
    m_content.readError = state.error;
    if (state.exists && state.error.isEmpty())
        m_content.load(state.bytes);
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &line : m_content.lines) {
        const Parsed p = parse(line.text);
        // The profile functions return the names as a list ended by an empty
        // one, so an empty name cannot be listed.
        if (p.kind == Kind::Section && !p.name.isEmpty())
            names << p.name.toString();
    }
    return names;
}

qsizetype IniFile::Content::findSection(QStringView name) const
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, name))
            return i;
    }
    return -1;
}

qsizetype IniFile::Content::sectionEnd(qsizetype header) const
{
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (parse(lines.at(i).text).kind == Kind::Section)
            return i;
    }
    return lines.size();
}

qsizetype IniFile::Content::findKey(qsizetype header, QStringView key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    // The profile functions trim the names they are given, as they trim the
    // names in the file.
    const qsizetype header = m_content.findSection(trimBlanks(section));
    if (header < 0)
        return defaultValue;
    const qsizetype at = m_content.findKey(header, trimBlanks(key));
    if (at < 0)
        return defaultValue;
    const QString &text = m_content.lines.at(at).text;
    return valueOf(text, parse(text)).toString();
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const qsizetype header = m_content.findSection(trimBlanks(section));
    return header >= 0 && m_content.findKey(header, trimBlanks(key)) >= 0;
}

bool IniFile::namesMatch(QStringView a, QStringView b)
{
    return sameName(trimBlanks(a), trimBlanks(b));
}

void IniFile::refuse(const QString &why) const
{
    throw Error(QStringLiteral("Cannot write to %1: %2").arg(describePath(), why));
}

QString IniFile::checkedSectionName(const QString &section) const
{
    // Each refusal stops a write that would read back as something else, or
    // that would plant lines (keys, sections) the caller never asked for.
    if (hasLineBreak(section))
        refuse(QStringLiteral("the section name '%1' holds a line break").arg(section));
    if (section.contains(u']'))
        refuse(QStringLiteral("the section name '%1' holds \"]\"").arg(section));
    const QString name = trimBlanks(section).toString();
    if (name.isEmpty())
        refuse(QStringLiteral("the section name is empty"));
    return name;
}

void IniFile::stage(Operation op)
{
    const QString why = op.applyTo(m_content);
    if (!why.isEmpty())
        refuse(why);
    m_operations.append(std::move(op));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = checkedSectionName(section);
    const QString keyName = trimBlanks(key).toString();
    if (hasLineBreak(key))
        refuse(QStringLiteral("the key name '%1' holds a line break").arg(key));
    if (key.contains(u'='))
        refuse(QStringLiteral("the key name '%1' holds \"=\"").arg(key));
    if (keyName.isEmpty())
        refuse(QStringLiteral("the key name is empty"));
    // Written first on its line, such a key would make a comment or a section.
    if (keyName.front() == u';' || keyName.front() == u'[')
        refuse(QStringLiteral("the key name '%1' begins with \"%2\"").arg(key, keyName.front()));
    if (hasLineBreak(value))
        refuse(QStringLiteral("the value of key '%1' holds a line break").arg(key));
    stage({Operation::Kind::SetValue, sectionName, keyName, value});
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    // A name that no line can hold matches no line: there is nothing to remove.
    const QString sectionName = trimBlanks(section).toString();
    const QString keyName = trimBlanks(key).toString();
    if (sectionName.isEmpty() || keyName.isEmpty())
        return;
    stage({Operation::Kind::RemoveKey, sectionName, keyName, {}});
}

void IniFile::removeSection(const QString &section)
{
    const QString sectionName = trimBlanks(section).toString();
    if (sectionName.isEmpty())
        return;
    stage({Operation::Kind::RemoveSection, sectionName, {}, {}});
}

void IniFile::renameSection(const QString &from, const QString &to)
{
    const QString newName = checkedSectionName(to);
    stage({Operation::Kind::RenameSection, checkedSectionName(from), newName, {}});
}

void IniFile::addSection(const QString &name)
{
    stage({Operation::Kind::AddSection, checkedSectionName(name), {}, {}});
}

void IniFile::requireSection(const QString &name)
{
    stage({Operation::Kind::RequireSection, checkedSectionName(name), {}, {}});
}

void IniFile::expectValue(const QString &section, const QString &key, const QString &value)
{
    stage({Operation::Kind::ExpectValue, checkedSectionName(section), trimBlanks(key).toString(), value});
}

QString IniFile::Content::readValue(const QString &sectionName, const QString &keyName) const
{
    const qsizetype header = findSection(sectionName);
    const qsizetype at = header < 0 ? -1 : findKey(header, keyName);
    if (at < 0)
        return {};
    const Line &line = lines.at(at);
    return valueOf(line.text, parse(line.text)).toString();
}

QString IniFile::Operation::applyTo(Content &content) const
{
    switch (kind) {
    case Kind::SetValue:
        content.setValue(section, key, value);
        break;
    case Kind::RemoveKey:
        content.removeKey(section, key);
        break;
    case Kind::RemoveSection:
        content.removeSection(section);
        break;
    case Kind::RenameSection:
        return content.renameSection(section, key);
    case Kind::AddSection:
        return content.addSection(section);
    case Kind::RequireSection:
        if (content.findSection(section) < 0)
            return QStringLiteral("there is no section '%1'").arg(section);
        break;
    case Kind::ExpectValue:
        if (content.readValue(section, key) != value)
            return QStringLiteral("the value of %1 in section '%2' is no longer the one read").arg(key, section);
        break;
    }
    return {};
}

void IniFile::Content::setValue(const QString &sectionName, const QString &keyName, const QString &value)
{
    const QString written = writtenValue(value);

    const qsizetype header = findSection(sectionName);
    if (header < 0) {
        insertLine(lines.size(), QLatin1Char('[') + sectionName + QLatin1Char(']'));
        insertLine(lines.size(), keyName + QLatin1Char('=') + written);
        return;
    }

    const qsizetype at = findKey(header, keyName);
    if (at >= 0) {
        Line &line = lines[at];
        const Parsed p = parse(line.text);
        // A value that already reads back right keeps its line as it is.
        if (valueOf(line.text, p) == value)
            return;
        // Only the value changes: indentation, the key's spelling, the blanks
        // around "=" and after the value stay.
        line.text = line.text.left(p.valueBegin) + written + line.text.mid(p.valueEnd);
        line.edited = true;
        return;
    }

    // Below the section's last line of content, so that comments and blank
    // lines that close the section stay below it.
    qsizetype last = header;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Kind kind = parse(lines.at(i).text).kind;
        if (kind == Kind::Key || kind == Kind::Text)
            last = i;
    }
    insertLine(last + 1, keyName + QLatin1Char('=') + written);
}

void IniFile::Content::removeKey(const QString &sectionName, const QString &keyName)
{
    const qsizetype header = findSection(sectionName);
    if (header < 0)
        return;
    for (qsizetype at; (at = findKey(header, keyName)) >= 0;)
        lines.remove(at);
}

namespace {
bool isComment(const QString &text)
{
    return parse(text).kind == Kind::Comment;
}
} // namespace

void IniFile::Content::removeSection(const QString &sectionName)
{
    for (qsizetype header; (header = findSection(sectionName)) >= 0;) {
        qsizetype begin = header;
        while (begin > 0 && isComment(lines.at(begin - 1).text))
            --begin;
        qsizetype end = sectionEnd(header);
        if (end < lines.size()) {
            while (end - 1 > header && isComment(lines.at(end - 1).text))
                --end;
        }
        lines.remove(begin, end - begin);
    }
}

qsizetype IniFile::Content::findOtherSection(QStringView name, qsizetype except) const
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == except)
            continue;
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, name))
            return i;
    }
    return -1;
}

QString IniFile::Content::renameSection(const QString &from, const QString &to)
{
    // Every section of that name: one left behind would come to light under
    // the old name (the profile functions read the first of a name only).
    QList<qsizetype> headers;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, from))
            headers << i;
    }
    if (headers.isEmpty())
        return QStringLiteral("there is no section '%1'").arg(from);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, to) && !headers.contains(i))
            return QStringLiteral("a section '%1' exists already").arg(to);
    }
    for (const qsizetype header : std::as_const(headers)) {
        Line &line = lines[header];
        const Parsed p = parse(line.text);
        if (p.name == to)
            continue;
        const qsizetype at = p.name.constData() - line.text.constData();
        line.text = line.text.left(at) + to + line.text.mid(at + p.name.size());
        line.edited = true;
    }
    return {};
}

QString IniFile::Content::addSection(const QString &name)
{
    if (findSection(name) >= 0)
        return QStringLiteral("a section '%1' exists already").arg(name);
    insertLine(lines.size(), QLatin1Char('[') + name + QLatin1Char(']'));
    return {};
}

void IniFile::Content::insertLine(qsizetype index, const QString &text)
{
    // Only the file's last line can lack a line break.
    if (index > 0 && lines[index - 1].lineBreak.isEmpty())
        lines[index - 1].lineBreak = newline;
    Line line;
    line.text = text;
    line.lineBreak = newline;
    line.edited = true;
    lines.insert(index, std::move(line));
}

QByteArray IniFile::Content::encode(const QString &text) const
{
    return encoding == Encoding::Utf16LeBom ? toUtf16Le(text) : text.toUtf8();
}

QByteArray IniFile::Content::render() const
{
    QByteArray bytes;
    if (encoding == Encoding::Utf8Bom)
        bytes += kUtf8Bom;
    else if (encoding == Encoding::Utf16LeBom)
        bytes += kUtf16LeBom;
    for (const Line &line : lines) {
        bytes += line.edited ? encode(line.text) : line.raw;
        bytes += encode(line.lineBreak);
    }
    return bytes + strayTail;
}

QString IniFile::describePath() const
{
    return QLatin1Char('\'') + QDir::toNativeSeparators(m_path) + QLatin1Char('\'');
}

void IniFile::save()
{
    if (m_operations.isEmpty())
        return;
    const QString shown = describePath();
    // The object's view was not the file; its changes were decided on nothing.
    if (!m_content.readError.isEmpty())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, m_content.readError));

#ifdef Q_OS_WIN
    const QString target = m_path;
#else
    const QString target = followLinks(m_path, shown);
#endif
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw Error(QStringLiteral("Cannot write %1: its folder does not exist").arg(shown));

#ifdef Q_OS_WIN
    QLockFile lock(target + QStringLiteral(".lock"));
    if (!lock.tryLock(m_lockTimeoutMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw Error(QStringLiteral("Cannot write %1: the file is locked by another program; try again later")
                            .arg(shown));
        throw Error(QStringLiteral("Cannot write %1: cannot create its lock file").arg(shown));
    }
    const FileState now = readSettingsFile(target);
#else
    mode_t newMode = toMode(m_newPerms);
    if (m_holdsSecrets)
        newMode &= ~mode_t(S_IRWXO);
    // The lock file follows the file as it is now: its group, no access for others.
    struct stat before;
    const bool existed = ::stat(native(target).constData(), &before) == 0 && S_ISREG(before.st_mode);
    // Replacing the file needs only the folder's write permission; an editor
    // asks for the file's own, and so does this writer: a member of a
    // group-writable folder must not take over a file it may only read.
    if (existed && ::faccessat(AT_FDCWD, native(target).constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        throw Error(QStringLiteral("Cannot write %1: you may read it but not change it (%2); the file was left as it "
                                   "was")
                        .arg(shown, sysError(EACCES)));
    const mode_t lockMode = ((existed ? before.st_mode : newMode) & (S_IRWXU | S_IRWXG) & ~mode_t(S_IXUSR | S_IXGRP))
        | S_IRUSR | S_IWUSR;
    const WriterLock lock(target, shown, lockMode, existed ? before.st_gid : gid_t(-1), existed, m_lockTimeoutMs);
    removeStaleTemporaries(info.path(), native(info.fileName()));
    const FileState now = readSettingsFile(target);
#endif
    if (!now.error.isEmpty())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, now.error));

    // Our changes, on the file as it is now: another writer's changes stay.
    Content fresh;
    fresh.exists = now.exists;
    if (now.exists)
        fresh.load(now.bytes);
    for (const Operation &op : std::as_const(m_operations)) {
        const QString why = op.applyTo(fresh);
        if (!why.isEmpty())
            throw Error(QStringLiteral("Cannot write %1: %2; another program changed the file meanwhile, so "
                                       "nothing was written")
                            .arg(shown, why));
    }
    const QByteArray bytes = fresh.render();

#ifdef Q_OS_WIN
    // Unbuffered, so that a failed write is reported by write() itself rather
    // than lost in a flush at commit().
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    if (!now.exists && !file.setPermissions(m_newPerms))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write %1: %2; the file was left as it was").arg(shown, why));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2; the file was left as it was").arg(shown, file.errorString()));
#else
    mode_t mode = now.exists ? (now.mode & (S_IRWXU | S_IRWXG | S_IRWXO)) : toMode(m_newPerms);
    if (m_holdsSecrets)
        mode &= ~mode_t(S_IRWXO);
    replaceFile(target, bytes, now, mode, shown);
#endif

    fresh.exists = true;
    m_content = std::move(fresh);
    m_operations.clear();
}

} // namespace velmic
