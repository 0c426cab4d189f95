// How the INI layer behaves when the world is hostile: a full disk, a writer
// that may not keep the owner, passwords, a kill in the middle of a save, two
// writers at once, and files that are no regular files. Most cases run the
// save in a child process (fork), which may lower its own limits, drop root,
// or be killed, without touching the test process.
#include "core/errors.h"
#include "settings/conndefs.h"
#include "settings/inifile.h"
#include "core/membership.h"
#include "settings/programsettings.h"
#include "support/progdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QProcess>

#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using velmic::Error;
using velmic::IniFile;

namespace {

// Passed as the default to value(), so that a missing key reads back as this marker and can be
// told apart from a key that holds an empty value.
const QString kDefault = QStringLiteral("<default>");
// A group and a user no file of the machine needs; the kernel takes any number.
constexpr gid_t kSharedGroup = 47113;
// The user id that becomeNobody switches a child to. A file the child creates is owned by this id,
// which is how the tests can tell whether a save replaced the file.
constexpr uid_t kNobody = 65534;
// Set as the primary group in becomeNobody, so that kSharedGroup can reach a child only through
// the supplementary list it is given.
constexpr gid_t kNogroup = 65534;
// What a child that caught an Error exits with.
constexpr int kChildError = 10;

// The system's message for an errno value, such as EFBIG or ENOSPC. The tests check that a save's
// error quotes this text.
QString sysText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Converts a path to the bytes the POSIX calls take.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Everything in a folder, hidden and special entries too.
QStringList entries(const QString &dir)
{
    // The version a save keeps beside the file is tested on its own.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    // Drops names ending in ".previous" before the listing is compared.
    names.removeIf([](const QString &n) { return n.endsWith(QStringLiteral(".previous")); });
    return names;
}

// Uses lstat, so a symbolic link is described as the link itself and not its target.
struct stat statOf(const QString &path)
{
    struct stat st {};
    // When the path is missing or cannot be stat'ed, the mode is 0 and every other field stays
    // zeroed. modeOf then gives 0000.
    if (::lstat(native(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

mode_t modeOf(const QString &path)
{
    // Keeps the permission, set-ID and sticky bits and drops the file-type bits, so that the
    // result can be compared with values such as 0640.
    return statOf(path).st_mode & 07777;
}

QString octal(mode_t m)
{
    // Pads to four octal digits. For example 0640 becomes "640" and then "0640", and 0 becomes
    // "0000".
    return QString::number(m, 8).rightJustified(4, u'0');
}

// A velmic.ini of about size bytes, in the shape of the real one.
QByteArray programIni(int size)
{
    // Starts with a header and a [program] section, then appends numbered slot sections until the
    // requested size is reached.
    QByteArray bytes = "; velmic settings\r\n[program]\r\nFileconfig=/var/lib/ZVX/Share/FDConnectionDefs.ini\r\n"
                       "port=8080\r\nDBCount=3\r\nCountLogin=5\r\n";
    // Only whole slot sections are appended, so the bytes may run past size after the last one.
    for (int i = 0; bytes.size() < size; ++i)
        bytes += QByteArray("[slot") + QByteArray::number(i) + "]\r\nDisplayNameTh=some display name "
            + QByteArray::number(i) + "\r\nDatabase=/srv/velmic/data/payroll" + QByteArray::number(i) + ".fdb\r\n";
    // Cuts the data to size-2 bytes and ends it with CRLF, so the result is exactly size bytes and
    // ends with a line break. For programIni(9800), 9798 bytes are kept and 2 are added, giving
    // 9800. The cut may fall inside a slot line.
    return bytes.left(size - 2) + "\r\n";
}

QByteArray connDefs()
{
    // Holds two sections. The first carries Password=old, which registerConfigDb is expected to
    // replace.
    return "[VLMCWEB]\r\nDatabase=/opt/velmic/data/VLMCWEB.fdb\r\nDriverID=FB\r\nUser_Name=sysdba\r\n"
           "Password=old\r\nExtendedMetadata=true\r\nCharacterSet=UTF8\r\n\r\n[PAYROLL]\r\nDriverID=MSSQL\r\n"
           "Server=10.1.1.1\r\nDatabase=payroll\r\n";
}

void writeBytes(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // The mode is set after the write, so it is exact whatever the umask was when the file was
    // created.
    TempProgramDir::writeFile(path, bytes);
    QVERIFY(::chmod(native(path).constData(), mode) == 0);
}

// In a child: a failed check ends it with its line number as the report.
#define CHILD_CHECK(cond)                                                                                 \
    do {                                                                                                       \
        if (!(cond)) {                                                                                         \
            report = QStringLiteral("check failed at line %1: %2").arg(__LINE__).arg(QLatin1String(#cond));    \
            return 12;                                                                                         \
        }                                                                                                      \
    } while (false)

// A child process running a function; its text report comes back through a pipe.
struct Child {
    // Set by startChild. finishChild kills this process on timeout and reaps it.
    pid_t pid = -1;
    // The read end of the report pipe. finishChild closes it.
    int fd = -1;
};

// What finishChild learns about a child: how it ended, whether it was cut off, and the text it
// sent back.
struct ChildResult {
    bool exited = false;
    int code = -1;    // exit code when exited
    int signal = 0;   // the signal that ended it otherwise
    // Set when the deadline passed before the report pipe reached end of file. The child was then
    // sent SIGKILL.
    bool timedOut = false;
    // The UTF-8 text the child wrote to the pipe before exiting. It is empty when the child was
    // killed before writing.
    QString report;
    QString describe() const
    {
        // A one-line summary of the whole result, used in failure messages and logs.
        return QStringLiteral("exited=%1 code=%2 signal=%3 timedOut=%4 report=%5")
            .arg(exited).arg(code).arg(signal).arg(timedOut).arg(report);
    }
};

// fn returns the exit code and may fill report; an Error becomes kChildError
// with its message as the report.
Child startChild(const std::function<int(QString &)> &fn)
{
    // The pipe is close-on-exec, so a program started later through exec does not keep the write
    // end open and delay end of file.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        qFatal("pipe2");
    // Buffered output is flushed before fork; otherwise the parent and the child would each print
    // it.
    fflush(stdout);
    fflush(stderr);
    // On a failed fork the whole test process stops, because qFatal aborts.
    const pid_t pid = ::fork();
    if (pid < 0)
        qFatal("fork");
    // Child side. The read end is closed, fn runs, the report is sent, and _exit ends the child
    // without running the parent's exit handlers or Qt teardown.
    if (pid == 0) {
        ::close(fds[0]);
        QString report;
        int code = 0;
        try {
            // The exit codes tell outcomes apart. fn chooses its own code, an Error gives
            // kChildError, any other exception gives 11, CHILD_CHECK gives 12, limitFileSize gives
            // 20 and becomeNobody gives 21.
            code = fn(report);
        } catch (const Error &e) {
            report = e.message();
            code = kChildError;
        } catch (...) {
            report = QStringLiteral("unexpected exception");
            code = 11;
        }
        // The report is written in a loop because write() may take only part of it. The first
        // failed or empty write ends the loop, so the parent then sees a truncated report.
        const QByteArray bytes = report.toUtf8();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    // The parent closes its copy of the write end. Once the child exits, no writer remains and
    // finishChild's read sees end of file.
    return {pid, fds[0]};
}

// Collects the report until end of file or until timeoutMs has passed, then reaps the child. A
// child that hangs is killed, so this always returns.
ChildResult finishChild(const Child &child, int timeoutMs)
{
    ChildResult r;
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The time still left, recomputed on each pass so that restarts after EINTR do not extend
        // the deadline.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) {
            // On timeout, the child is sent SIGKILL and the loop stops reading. The waitpid below
            // then collects the killed child.
            r.timedOut = true;
            ::kill(child.pid, SIGKILL);
            break;
        }
        pollfd p{child.fd, POLLIN, 0};
        // Waits on the pipe for at most the time left.
        const int n = ::poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A poll that timed out goes round again. The next pass then sees no time left and kills
        // the child.
        if (n <= 0)
            continue;
        char buf[4096];
        // Reads whatever the child has written so far.
        const ssize_t got = ::read(child.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is end of file: the child has exited or closed its end. A read error
        // also ends the loop.
        if (got <= 0)
            break;
        // Appends the bytes just read to the report.
        bytes.append(buf, got);
    }
    ::close(child.fd);
    int status = 0;
    // Waits for the child to end, retrying when a signal interrupts the wait. After a SIGKILL this
    // waits until the kill has taken effect.
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Either exited is set with the exit code, or signal holds the terminating signal. A process
    // ended by a signal has code -1.
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The collected bytes are decoded as UTF-8, the encoding startChild used.
    r.report = QString::fromUtf8(bytes);
    return r;
}

// Runs fn in a child and waits for it, by default for up to a minute.
ChildResult runChild(const std::function<int(QString &)> &fn, int timeoutMs = 60000)
{
    return finishChild(startChild(fn), timeoutMs);
}

// Lets a child write at most limit bytes into any file; beyond, write()
// fails with EFBIG (SIGXFSZ ignored) or the child is killed by SIGXFSZ.
void limitFileSize(rlim_t limit, bool killed)
{
    ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    // The soft and hard limits are both set, so the child cannot raise the limit again. With a
    // limit of 0, any write of data fails, and the child exits with 20 if the limit cannot be set.
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
        ::_exit(20);
}

// Drops root in a child: user nobody, with the given supplementary groups.
void becomeNobody(const QList<gid_t> &groups)
{
    // setgroups comes first: once setuid has taken the process to nobody, it can no longer change
    // its groups. An empty list leaves only kNogroup. Without root, the child exits with 21.
    if (::setgroups(size_t(groups.size()), groups.constData()) != 0 || ::setgid(kNogroup) != 0
        || ::setuid(kNobody) != 0)
        ::_exit(21);
}

bool isRoot()
{
    // Compares the effective user id, which decides whether the chown, mount and setuid calls are
    // allowed.
    return ::geteuid() == 0;
}

// Holds the advisory lock that writers of path take, until the returned
// descriptor is closed.
int holdWriterLock(const QString &path)
{
    // Creates the companion ".lock" file if needed and blocks in flock until the exclusive lock is
    // held. It returns -1 if the file cannot be opened or locked. Otherwise the lock lasts until
    // the descriptor is closed or the process dies.
    const int fd = ::open(native(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// A QtTest suite. Each slot with a _data companion runs once for each row that companion adds.
class IniFileSafetyTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order they are declared, calling each _data slot first
    // to fill its table.
    void outsideTheGroupIsToldHowToJoin_data();
    void outsideTheGroupIsToldHowToJoin();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void fullTmpfsKeepsTheOldFile_data();
    void fullTmpfsKeepsTheOldFile();

    void groupMemberWritesTheSharedFile_data();
    void groupMemberWritesTheSharedFile();
    void groupThatCannotBeKeptRefusesTheSave();
    void passwordFileNotReadableByOthers_data();
    void passwordFileNotReadableByOthers();
    void secretsSetterOnAnyFile();
    void killedSaveLeavesNoReadableCopy_data();
    void killedSaveLeavesNoReadableCopy();
    void staleTemporaryFilesOfOursOnly();

    void concurrentWritersLoseNothing();
    void stagedChangesReplayedOnTheFileAsItIsNow();
    void lockedFileTimesOut();
    void shortLockIsWaitedFor();

    void specialFilesNeverBlockAndAreNeverReplaced_data();
    void specialFilesNeverBlockAndAreNeverReplaced();
    void linkToRegularFileIsFollowed();
    void plantedLinkInASharedFolderIsNotFollowed_data();
    void plantedLinkInASharedFolderIsNotFollowed();
    void failureThatShowsOnlyAtFsyncKeepsTheOldFile();
};

// ---------------------------------------------------------------- full disk

void IniFileSafetyTest::fullDiskKeepsTheOldFile_data()
{
    // Rows with before empty start with no file, and the save must then not create one.
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<bool>("definitions");  // the connection definitions file, through registerConfigDb
    // The largest number of bytes the child may write to any file, applied through RLIMIT_FSIZE.
    QTest::addColumn<int>("limit");

    // Only 4096 bytes may be written, so a new copy of the 9800-byte file is cut off partway
    // through.
    QTest::newRow("9.8 KB velmic.ini, room for 4 KB") << programIni(9800) << false << 4096;
    QTest::newRow("9.8 KB velmic.ini, no room") << programIni(9800) << false << 0;
    QTest::newRow("39 KB velmic.ini, room for 16 KB") << programIni(39000) << false << 16384;
    // The same failure must hold when the save goes through registerConfigDb instead of IniFile.
    QTest::newRow("definitions file, no room") << connDefs() << true << 0;
    QTest::newRow("definitions file, room for 100 bytes") << connDefs() << true << 100;
    // No file exists and nothing may be written. The save must fail without leaving a new file
    // behind.
    QTest::newRow("new file, no room") << QByteArray() << false << 0;
}

void IniFileSafetyTest::fullDiskKeepsTheOldFile()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, definitions);
    QFETCH(int, limit);

    QTemporaryDir dir;
    // The definitions rows use the file name registerConfigDb is called with; the other rows use
    // the program settings file.
    const QString path = dir.filePath(definitions ? QStringLiteral("FDConnectionDefs.ini") : QStringLiteral("velmic.ini"));
    if (!before.isEmpty())
        writeBytes(path, before, 0640);
    // Taken before the save, so the final comparison shows that a failed save leaves no temporary
    // file behind.
    const QStringList entriesBefore = entries(dir.path());

    // The save runs in a child so that the file-size limit never reaches the test process.
    const ChildResult r = runChild([&](QString &) {
        // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of killing the
        // child.
        limitFileSize(rlim_t(limit), false);
        if (definitions) {
            velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                     QStringLiteral("new secret"));
        } else {
            IniFile ini(path);
            // One existing key is changed and one key is added, so the new content differs from
            // the old file in two places.
            ini.setValue(QStringLiteral("program"), QStringLiteral("port"), QStringLiteral("8081"));
            ini.setValue(QStringLiteral("program"), QStringLiteral("New"), QStringLiteral("value"));
            ini.save();
        }
        return 0;
    });

    qInfo("%s: file now %lld bytes (was %lld), child: %s", QTest::currentDataTag(),
          qlonglong(QFileInfo(path).size()), qlonglong(before.size()), qPrintable(r.describe()));
    // The save must end in an Error whose message names the file and quotes the system's text for
    // EFBIG.
    QVERIFY2(r.exited && r.code == kChildError, qPrintable(r.describe()));
    QVERIFY2(r.report.contains(QDir::toNativeSeparators(path)), qPrintable(r.report));
    QVERIFY2(r.report.contains(sysText(EFBIG)), qPrintable(r.report));
    // With no file beforehand, none may exist now. Otherwise the bytes must be exactly the old
    // ones.
    if (before.isEmpty())
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(TempProgramDir::readFile(path), before);
    // Nothing new in the folder, such as a half-written copy.
    QCOMPARE(entries(dir.path()), entriesBefore);
}

void IniFileSafetyTest::fullTmpfsKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("definitions");
    // How many 4096-byte pages of the tmpfs are left free before the save.
    QTest::addColumn<int>("freePages");

    QTest::newRow("9.8 KB velmic.ini, one page free") << programIni(9800) << false << 1;
    QTest::newRow("9.8 KB velmic.ini, nothing free") << programIni(9800) << false << 0;
    QTest::newRow("39 KB velmic.ini, two pages free") << programIni(39000) << false << 2;
    QTest::newRow("definitions file, nothing free") << connDefs() << true << 0;
}

void IniFileSafetyTest::fullTmpfsKeepsTheOldFile()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, definitions);
    QFETCH(int, freePages);

    // Mounting needs root. Without it the test is skipped, and the RLIMIT_FSIZE test covers the
    // same path.
    if (!isRoot())
        QSKIP("mounting a small tmpfs needs root; the RLIMIT_FSIZE cases cover this without it");
    QTemporaryDir dir;
    const QString mnt = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mnt));
    // A 64 KiB tmpfs, small enough to fill up quickly.
    if (::mount("tmpfs", native(mnt).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + sysText(errno)));
    // Detaches the mount when the test leaves by any route, including a failed QVERIFY.
    const auto unmount = qScopeGuard([&] { ::umount2(native(mnt).constData(), MNT_DETACH); });

    const QString path = mnt + (definitions ? QStringLiteral("/FDConnectionDefs.ini") : QStringLiteral("/velmic.ini"));
    writeBytes(path, before, 0640);
    // Fill the rest, then give back exactly freePages pages.
    const QString filler = mnt + QStringLiteral("/filler");
    // The filler file takes up all remaining space.
    const int fd = ::open(native(filler).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    // One page of zero bytes, written over and over into the filler.
    static const char page[4096] = {};
    off_t size = 0;
    // Stops at the first write that fails or writes nothing, which is when the tmpfs is full.
    for (ssize_t n; (n = ::write(fd, page, sizeof page)) > 0;)
        size += n;
    // Shrinking the filler gives back exactly freePages pages. For example, with 2 pages it
    // shrinks by 8192 bytes and frees them.
    QVERIFY(::ftruncate(fd, size - off_t(freePages) * 4096) == 0);
    ::close(fd);
    struct statvfs vfs {};
    QVERIFY(::statvfs(native(mnt).constData(), &vfs) == 0);
    // Confirms the free space is exactly what the row asks for before the save is tried.
    QCOMPARE(qint64(vfs.f_bavail) * qint64(vfs.f_frsize), qint64(freePages) * 4096);
    const QStringList entriesBefore = entries(mnt);

    // The save runs in the test process itself; the space limit comes from the mount, not from a
    // process limit.
    QString message;
    try {
        if (definitions) {
            velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                     QStringLiteral("new secret"));
        } else {
            IniFile ini(path);
            ini.setValue(QStringLiteral("program"), QStringLiteral("port"), QStringLiteral("8081"));
            ini.setValue(QStringLiteral("program"), QStringLiteral("New"), QStringLiteral("value"));
            ini.save();
        }
    } catch (const Error &e) {
        message = e.message();
    }
    qInfo("%s: file now %lld bytes (was %lld), error: '%s'", QTest::currentDataTag(),
          qlonglong(QFileInfo(path).size()), qlonglong(before.size()), qPrintable(message));
    // An empty message means save() returned without throwing.
    QVERIFY2(!message.isEmpty(), "the save reported success");
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    // The message must quote the system's text for ENOSPC.
    QVERIFY2(message.contains(sysText(ENOSPC)), qPrintable(message));
    QCOMPARE(TempProgramDir::readFile(path), before);
    QCOMPARE(entries(mnt), entriesBefore);

    // With room again (for the old file and its replacement), the same save
    // goes through.
    QVERIFY(QFile::remove(filler));
    // The 39000-byte file plus a full replacement needs about 78000 bytes, more than the 64 KiB
    // tmpfs holds, so that row stops here.
    if (before.size() > 24 * 1024)
        return;
    IniFile ini(path);
    ini.setValue(QStringLiteral("program"), QStringLiteral("port"), QStringLiteral("8081"));
    ini.save();
    // A fresh IniFile rereads the file and must see the new port.
    QCOMPARE(IniFile(path).value(QStringLiteral("program"), QStringLiteral("port")), QStringLiteral("8081"));
}

// ---------------------------------------------------------------- owner and group

void IniFileSafetyTest::groupMemberWritesTheSharedFile_data()
{
    // The mode the shared definitions file starts with.
    QTest::addColumn<int>("fileMode");
    // The group may write, so the member's save must go through and the file must stay in the
    // shared group.
    QTest::newRow("the group may write: saved, the group kept") << 0664;
    // The group may only read, so the member's save must be refused even though the folder would
    // let the member replace the file.
    QTest::newRow("the group may only read: refused, as an editor would") << 0640;
}

void IniFileSafetyTest::groupMemberWritesTheSharedFile()
{
    QFETCH(int, fileMode);
    if (!isRoot())
        QSKIP("needs root to run a writer as another user");
    QTemporaryDir dir;
    // QTemporaryDir creates its folder as 0700. Opening it to 0755 lets nobody reach the share
    // inside.
    QVERIFY(::chmod(native(dir.path()).constData(), 0755) == 0);
    // The shared folder of the service: its group may write, without the
    // set-group-ID bit that would hand new files the group anyway. So any
    // member may replace a file in it; whether one may is the file's mode.
    const QString share = dir.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(share));
    // The share belongs to root and kSharedGroup, and only they may enter or write it.
    QVERIFY(::chown(native(share).constData(), 0, kSharedGroup) == 0);
    QVERIFY(::chmod(native(share).constData(), 0770) == 0);
    const QString path = share + QStringLiteral("/FDConnectionDefs.ini");
    writeBytes(path, connDefs(), mode_t(fileMode));
    // The file belongs to root and the shared group, so a save by nobody cannot keep root as
    // owner.
    QVERIFY(::chown(native(path).constData(), 0, kSharedGroup) == 0);

    const ChildResult r = runChild([&](QString &) {
        // nobody with kSharedGroup as its only supplementary group, so the shared group is the
        // only way it can reach the share.
        becomeNobody({kSharedGroup});
        velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                 QStringLiteral("new secret"));
        return 0;
    });
    const struct stat st = statOf(path);
    qInfo("after the save by nobody: owner %u group %u mode %s; child: %s", unsigned(st.st_uid), unsigned(st.st_gid),
          qPrintable(octal(st.st_mode & 07777)), qPrintable(r.describe()));
    // Nothing else may be left in the share: no temporary copy and no lock file.
    QCOMPARE(entries(share), QStringList{QStringLiteral("FDConnectionDefs.ini")});
    // The group must stay the shared group whether the save went through or was refused.
    QCOMPARE(st.st_gid, kSharedGroup);
    if (fileMode & S_IWGRP) {
        QVERIFY2(r.exited && r.code == 0, qPrintable(r.describe()));
        // A fresh read must see the new password.
        QCOMPARE(IniFile(path).value(QStringLiteral("VLMCWEB"), QStringLiteral("Password")),
                 QStringLiteral("new secret"));
        // The owner cannot be kept by someone else; the group, through which
        // the service reads the file, is.
        QCOMPARE(st.st_uid, kNobody);
        // The file started as 0664. Because it holds a password, the others' bit is dropped and it
        // becomes 0660.
        QCOMPARE(octal(st.st_mode & 07777), QStringLiteral("0660"));
    } else {
        // The refusal comes as an Error. Its message names the path and carries the localized text
        // about lacking permission to edit.
        QVERIFY2(r.exited && r.code == kChildError, qPrintable(r.describe()));
        QVERIFY2(r.report.contains(path) && r.report.contains(QStringLiteral("ไม่มีสิทธิ์แก้ไข")),
                 qPrintable(r.report));
        QCOMPARE(TempProgramDir::readFile(path), connDefs());
        // A refused save leaves the original file in place, still owned by root.
        QCOMPARE(st.st_uid, uid_t(0));
    }
}

void IniFileSafetyTest::groupThatCannotBeKeptRefusesTheSave()
{
    if (!isRoot())
        QSKIP("needs root to run a writer as another user");
    QTemporaryDir dir;
    // Everyone may write the folder, so nobody may create and rename files in it.
    QVERIFY(::chmod(native(dir.path()).constData(), 0777) == 0);
    const QString path = dir.filePath(QStringLiteral("velmic.ini"));
    const QByteArray before = programIni(600);
    // Mode 0666 lets anyone write the file itself, so permissions alone do not stop the save.
    writeBytes(path, before, 0666);
    // The file's group is kSharedGroup, which nobody is not a member of in this test.
    QVERIFY(::chown(native(path).constData(), 0, kSharedGroup) == 0);

    // nobody may replace the file (the folder lets everyone write) but is no
    // member of its group: the replacement would lose the group.
    const ChildResult r = runChild([&](QString &) {
        // No supplementary groups, so nobody cannot give a new file the group kSharedGroup.
        becomeNobody({});
        IniFile ini(path);
        ini.setValue(QStringLiteral("program"), QStringLiteral("port"), QStringLiteral("1"));
        ini.save();
        return 0;
    });
    const struct stat st = statOf(path);
    qInfo("after the save by nobody: owner %u group %u; child: %s", unsigned(st.st_uid), unsigned(st.st_gid),
          qPrintable(r.describe()));
    // The save must be refused with an Error, not done at the cost of the group.
    QVERIFY2(r.exited && r.code == kChildError, qPrintable(r.describe()));
    QVERIFY2(r.report.contains(QDir::toNativeSeparators(path)), qPrintable(r.report));
    // The message must carry the localized text about keeping the file's group.
    QVERIFY2(r.report.contains(QStringLiteral("คงกลุ่มของไฟล์")), qPrintable(r.report));
    QCOMPARE(TempProgramDir::readFile(path), before);
    QCOMPARE(st.st_gid, kSharedGroup);
    QCOMPARE(st.st_uid, uid_t(0));
    // The refused save leaves no temporary copy in the folder.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("velmic.ini")});
}

// ---------------------------------------------------------------- secrets

void IniFileSafetyTest::passwordFileNotReadableByOthers_data()
{
    QTest::addColumn<int>("before"); // mode of the existing file; -1: none
    // The umask the child sets before saving.
    QTest::addColumn<int>("umask");
    // The mode the file must have after the save.
    QTest::addColumn<int>("after");

    // For an existing file, only the others' bits are removed and the owner and group bits are
    // kept: 0644 becomes 0640, 0666 becomes 0660, 0604 becomes 0600.
    QTest::newRow("0644 file") << 0644 << 022 << 0640;
    QTest::newRow("0666 file") << 0666 << 022 << 0660;
    QTest::newRow("0604 file") << 0604 << 022 << 0600;
    QTest::newRow("0640 file") << 0640 << 022 << 0640;
    QTest::newRow("0600 file") << 0600 << 022 << 0600;
    // Every new-file row expects 0660, whether the umask is 000, 022 or 077. So the final mode of
    // a new file does not follow the umask.
    QTest::newRow("new file, umask 000") << -1 << 0 << 0660;
    QTest::newRow("new file, umask 022") << -1 << 022 << 0660;
    QTest::newRow("new file, umask 077") << -1 << 077 << 0660;
}

void IniFileSafetyTest::passwordFileNotReadableByOthers()
{
    QFETCH(int, before);
    QFETCH(int, umask);
    QFETCH(int, after);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FDConnectionDefs.ini"));
    // The group the file must end with. It is the test's own effective group, unless root has
    // given the existing file kSharedGroup, which must then be kept.
    gid_t group = ::getegid();
    if (before >= 0) {
        writeBytes(path, connDefs(), mode_t(before));
        if (isRoot()) {
            group = kSharedGroup;
            QVERIFY(::chown(native(path).constData(), 0, group) == 0);
        }
    }

    const ChildResult r = runChild([&](QString &) {
        ::umask(mode_t(umask));
        velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                 QStringLiteral("secret"));
        return 0;
    });
    QVERIFY2(r.exited && r.code == 0, qPrintable(r.describe()));
    // A fresh read must find the new password.
    QCOMPARE(IniFile(path).value(QStringLiteral("VLMCWEB"), QStringLiteral("Password")), QStringLiteral("secret"));
    QCOMPARE(octal(modeOf(path)), octal(mode_t(after)));
    QCOMPARE(statOf(path).st_gid, group);
    // Nothing else may be left beside the file.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("FDConnectionDefs.ini")});
}

void IniFileSafetyTest::secretsSetterOnAnyFile()
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.ini"));
    const QString plain = dir.filePath(QStringLiteral("plain.ini"));
    writeBytes(secret, "[s]\r\nk=1\r\n", 0664);
    writeBytes(plain, "[s]\r\nk=1\r\n", 0664);

    IniFile a(secret);
    // Marks a file with an arbitrary name as holding secrets, so the save treats it like the
    // definitions file.
    a.setHoldsSecrets(true);
    a.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    a.save();
    // 0664 loses its others' bit and becomes 0660.
    QCOMPARE(octal(modeOf(secret)), QStringLiteral("0660"));

    IniFile b(plain);
    b.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    b.save();
    // Without the secrets mark, the same kind of save keeps 0664.
    QCOMPARE(octal(modeOf(plain)), QStringLiteral("0664"));

    // A new secret file: the new-file permissions, less the others' bits.
    const QString fresh = dir.filePath(QStringLiteral("new.ini"));
    IniFile c(fresh);
    c.setHoldsSecrets(true);
    // These bits make 0646: 0600 for the owner, 0040 for the group, 0006 for others. Dropping the
    // others' bits gives the 0640 checked below.
    c.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther);
    c.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    c.save();
    QCOMPARE(octal(modeOf(fresh)), QStringLiteral("0640"));
}

void IniFileSafetyTest::killedSaveLeavesNoReadableCopy_data()
{
    QTest::addColumn<bool>("definitions");
    // The mode expected after the next, successful save.
    QTest::addColumn<QString>("modeAfter");
    // The password file drops its others' bits, so 0644 becomes 0640.
    QTest::newRow("definitions file (a password)") << true << "0640";
    // An ordinary settings file keeps 0644.
    QTest::newRow("velmic.ini") << false << "0644";
}

void IniFileSafetyTest::killedSaveLeavesNoReadableCopy()
{
    QFETCH(bool, definitions);
    QFETCH(QString, modeAfter);

    QTemporaryDir dir;
    const QString name = definitions ? QStringLiteral("FDConnectionDefs.ini") : QStringLiteral("velmic.ini");
    const QString path = dir.filePath(name);
    // Large enough that the write is cut in the middle.
    const QByteArray before = connDefs() + programIni(20000);
    writeBytes(path, before, 0644);
    // Writes a new password either through registerConfigDb or as a plain key set through IniFile.
    auto save = [&](const QString &password) {
        if (definitions) {
            velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                     password);
        } else {
            IniFile ini(path);
            ini.setValue(QStringLiteral("VLMCWEB"), QStringLiteral("Password"), password);
            ini.save();
        }
    };

    // The kernel kills the writer (SIGXFSZ) when it writes past 4 KB: a kill
    // at the worst moment, with the password half written.
    const ChildResult r = runChild([&](QString &) {
        // SIGXFSZ is left at its default action, so the first write past 4096 bytes kills the
        // child.
        limitFileSize(4096, true);
        save(QStringLiteral("killed secret"));
        return 0;
    });
    // The child must have died by SIGXFSZ and not by returning.
    QCOMPARE(r.signal, SIGXFSZ);
    // The kill must leave the original file untouched.
    QCOMPARE(TempProgramDir::readFile(path), before);
    const QStringList left = entries(dir.path());
    qInfo("left behind by the killed writer: %s", qPrintable(left.join(u' ')));
    for (const QString &entry : left) {
        const QString p = dir.filePath(entry);
        qInfo("  %s mode %s, %lld bytes", qPrintable(entry), qPrintable(octal(modeOf(p))),
              qlonglong(QFileInfo(p).size()));
        // The file itself and its lock file are skipped. Everything else is a copy the killed save
        // left behind.
        if (entry == name || entry == name + QStringLiteral(".lock")) // the lock file holds nothing
            continue;
        // Its owner's alone until every byte is on the disk.
        QVERIFY2((modeOf(p) & 0077) == 0, qPrintable(entry + QStringLiteral(" is readable by others than its owner")));
        // The copy already carries the target's group, which the finished file needs.
        QCOMPARE(statOf(p).st_gid, statOf(path).st_gid);
    }

    // The next save clears what the killed one left.
    save(QStringLiteral("next secret"));
    // The leftover copy and the lock file are both gone after the next save.
    QCOMPARE(entries(dir.path()), QStringList{name});
    QCOMPARE(IniFile(path).value(QStringLiteral("VLMCWEB"), QStringLiteral("Password")), QStringLiteral("next secret"));
    // After a full save, the mode matches the row's expectation.
    QCOMPARE(octal(modeOf(path)), modeAfter);
}

void IniFileSafetyTest::staleTemporaryFilesOfOursOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    writeBytes(path, "[s]\r\nk=1\r\n", 0644);
    // Ours: ".<name>.velmic-" and six characters, a regular file.
    const QStringList ours{QStringLiteral(".t.ini.velmic-Ab12xZ"), QStringLiteral(".t.ini.velmic-000000")};
    // Near misses that must be kept: a suffix of three or of seven characters, a missing leading
    // dot, another file's name, another marker, no marker at all, and different letter case.
    const QStringList others{QStringLiteral(".t.ini.velmic-abc"),      QStringLiteral(".t.ini.velmic-abcdefg"),
                             QStringLiteral("t.ini.velmic-abcdef"),    QStringLiteral(".u.ini.velmic-abcdef"),
                             QStringLiteral(".t.ini.bak"),             QStringLiteral("t.ini.Ab12xZ"),
                             QStringLiteral(".T.INI.velmic-abcdef")};
    // Every planted file is a one-byte regular file readable by its owner only.
    for (const QString &name : ours + others)
        writeBytes(dir.filePath(name), "x", 0600);
    // The name matches the pattern, but a folder is not a regular file, so it must survive.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".t.ini.velmic-dirdir")));

    IniFile ini(path);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    ini.save();

    // Only the planted matches disappear. The near misses, the target and the folder stay.
    QStringList expected = others;
    expected << QStringLiteral("t.ini") << QStringLiteral(".t.ini.velmic-dirdir");
    // Sorted so that it can be compared with the name-sorted listing from entries().
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
}

// ---------------------------------------------------------------- several writers

void IniFileSafetyTest::concurrentWritersLoseNothing()
{
    // Each writer does this many separate saves.
    constexpr int kWrites = 300;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmic.ini"));
    writeBytes(path, "; shared\r\n[program]\r\nport=80\r\n", 0640);

    // Each writer opens the file afresh for every save and adds one key in its own section, so any
    // save that overwrote the other writer's work would show up as a missing key.
    auto writer = [&](int id) {
        // id is copied into the inner lambda, because the outer lambda's parameter is gone by the
        // time the child runs.
        return [&, id](QString &) {
            for (int i = 0; i < kWrites; ++i) {
                IniFile ini(path);
                ini.setValue(QStringLiteral("writer%1").arg(id), QStringLiteral("k%1").arg(i), QString::number(i));
                ini.save();
            }
            return 0;
        };
    };
    QElapsedTimer timer;
    timer.start();
    // Both children are started before either is waited for, so their saves overlap.
    const Child a = startChild(writer(1));
    const Child b = startChild(writer(2));
    // Each writer gets up to four minutes.
    const ChildResult ra = finishChild(a, 240000);
    const ChildResult rb = finishChild(b, 240000);
    const qint64 ms = timer.elapsed();

    const IniFile result(path);
    // Indexed by writer id, 1 or 2; element 0 is unused.
    int lost[3] = {0, 0, 0};
    for (int id : {1, 2}) {
        for (int i = 0; i < kWrites; ++i) {
            // A missing key reads as kDefault, so it counts as lost just as a wrong value would.
            if (result.value(QStringLiteral("writer%1").arg(id), QStringLiteral("k%1").arg(i), kDefault)
                != QString::number(i))
                ++lost[id];
        }
    }
    qInfo("%d + %d saves in %lld ms; lost %d and %d updates", kWrites, kWrites, ms, lost[1], lost[2]);
    QVERIFY2(ra.exited && ra.code == 0, qPrintable(ra.describe()));
    QVERIFY2(rb.exited && rb.code == 0, qPrintable(rb.describe()));
    QCOMPARE(lost[1], 0);
    QCOMPARE(lost[2], 0);
    // The key that was in the file before either writer ran must still be there.
    QCOMPARE(result.value(QStringLiteral("program"), QStringLiteral("port")), QStringLiteral("80"));
    QStringList sections = result.sections();
    sections.sort();
    // Exactly the original section plus one per writer.
    QCOMPARE(sections, (QStringList{"program", "writer1", "writer2"}));
    // No lock file and no temporary copy may be left over.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("velmic.ini")});
}

void IniFileSafetyTest::stagedChangesReplayedOnTheFileAsItIsNow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    writeBytes(path, "[s]\r\nk=1\r\nmine=0\r\n", 0640);

    // Both objects read the file in its original state.
    IniFile mine(path);
    IniFile theirs(path);
    theirs.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("theirs"));
    theirs.setValue(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("y"));
    // Changes the file after mine has read it.
    theirs.save();

    mine.setValue(QStringLiteral("s"), QStringLiteral("mine"), QStringLiteral("1"));
    mine.setValue(QStringLiteral("u"), QStringLiteral("z"), QStringLiteral("w"));
    // Until it is saved, the object shows the file as it read it, with its own changes.
    QCOMPARE(mine.value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("1"));
    // The section that theirs added is invisible to mine until mine saves.
    QCOMPARE(mine.value(QStringLiteral("t"), QStringLiteral("x"), kDefault), kDefault);
    QCOMPARE(mine.value(QStringLiteral("s"), QStringLiteral("mine")), QStringLiteral("1"));
    // The sections mine read, plus the one it staged.
    QCOMPARE(mine.sections(), (QStringList{"s", "u"}));
    // The save applies only mine's two changes to the file as it is now, so theirs' changes
    // survive.
    mine.save();

    // Theirs' k=theirs and [t] are kept, mine=1 replaces mine=0, and [u] is added at the end.
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=theirs\r\nmine=1\r\n[t]\r\nx=y\r\n[u]\r\nz=w\r\n"));
    // After the save, the object shows the file as written.
    QCOMPARE(mine.value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("theirs"));
    QCOMPARE(mine.value(QStringLiteral("t"), QStringLiteral("x")), QStringLiteral("y"));
    QCOMPARE(mine.sections(), (QStringList{"s", "t", "u"}));

    // A key both changed: the later save wins, on the other's file.
    IniFile first(path), second(path);
    first.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("first"));
    first.setValue(QStringLiteral("s"), QStringLiteral("f"), QStringLiteral("1"));
    second.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("second"));
    // The second save applies second's single change to the file that first just wrote. So
    // second's k wins and first's f stays.
    first.save();
    second.save();
    const IniFile now(path);
    QCOMPARE(now.value(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("second"));
    QCOMPARE(now.value(QStringLiteral("s"), QStringLiteral("f")), QStringLiteral("1"));

    // A file that appeared after the object found none keeps what it holds
    // and its mode; one that vanished is made anew with the object's changes.
    const QString late = dir.filePath(QStringLiteral("late.ini"));
    // Opened before the file exists.
    IniFile early(late);
    QVERIFY(!early.exists());
    early.setValue(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("1"));
    // Another writer creates the file with LF line ends and mode 0600.
    writeBytes(late, "; made by someone else\n[s]\nb=2\n", 0600);
    early.save();
    // The staged key joins the existing section after b=2, and the LF line ends are kept.
    QCOMPARE(TempProgramDir::readFile(late), QByteArray("; made by someone else\n[s]\nb=2\na=1\n"));
    // The mode the other writer chose is kept.
    QCOMPARE(octal(modeOf(late)), QStringLiteral("0600"));

    // Reads the current file and then stages one change.
    IniFile gone(path);
    gone.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("again"));
    // The file is deleted before the save.
    QVERIFY(QFile::remove(path));
    gone.save();
    // The new file holds only the staged change with CRLF line ends; nothing that was read earlier
    // is written back.
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=again\r\n"));
    // After the save, the object shows only what it wrote.
    QCOMPARE(gone.sections(), QStringList{"s"});
}

void IniFileSafetyTest::lockedFileTimesOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    const QByteArray before = "[s]\r\nk=1\r\n";
    writeBytes(path, before, 0640);

    // Another program holds the lock and does not let go.
    int ready[2];
    QVERIFY(::pipe2(ready, O_CLOEXEC) == 0);
    // The holder takes the lock, reports 'y' or 'n', then waits in pause() until it is killed, so
    // the lock is never released.
    const Child holder = startChild([&](QString &) {
        const int fd = holdWriterLock(path);
        const char c = fd >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        return 0;
    });
    ::close(ready[1]);
    char c = 0;
    // Blocks until the holder has tried the lock, so the save below cannot run before the lock is
    // held.
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(c, 'y');

    IniFile ini(path);
    // The save gives up after 400 ms instead of waiting for the lock indefinitely.
    ini.setLockTimeout(400);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        ini.save();
    } catch (const Error &e) {
        message = e.message();
    }
    // How long save() waited before it threw.
    const qint64 waited = timer.elapsed();
    ::kill(holder.pid, SIGKILL);
    // Reaps the killed holder; the lock goes with it.
    finishChild(holder, 10000);

    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    // The message must carry the localized text saying the file is locked by another program.
    QVERIFY2(message.contains(QStringLiteral("ไฟล์ถูกล็อกโดยโปรแกรมอื่น")), qPrintable(message));
    // At least about the 400 ms timeout, with 50 ms of slack, and far less than five seconds.
    QVERIFY2(waited >= 350 && waited < 5000, qPrintable(QString::number(waited)));
    QCOMPARE(TempProgramDir::readFile(path), before);

    // The holder is gone (its lock with it): the staged change goes through.
    ini.save();
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=2\r\n"));
    // The lock file is not left behind.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("t.ini")});
}

void IniFileSafetyTest::shortLockIsWaitedFor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    writeBytes(path, "[s]\r\nk=1\r\n", 0640);

    int ready[2];
    QVERIFY(::pipe2(ready, O_CLOEXEC) == 0);
    // Holds the lock for 300 ms, then exits, which releases it.
    const Child holder = startChild([&](QString &) {
        const int fd = holdWriterLock(path);
        const char c = fd >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::usleep(300 * 1000);
        return 0;
    });
    ::close(ready[1]);
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(c, 'y');

    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("2"));
    // With no timeout set, save() waits until the holder lets go.
    ini.save();
    const qint64 waited = timer.elapsed();
    const ChildResult r = finishChild(holder, 10000);
    QVERIFY2(r.exited && r.code == 0, qPrintable(r.describe()));
    // The timer starts after the holder has the lock, so the wait is somewhat under 300 ms. 200 ms
    // leaves room for that.
    QVERIFY2(waited >= 200, qPrintable(QString::number(waited)));
    QCOMPARE(TempProgramDir::readFile(path), QByteArray("[s]\r\nk=2\r\n"));
}

// ---------------------------------------------------------------- special files

void IniFileSafetyTest::specialFilesNeverBlockAndAreNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");
    // The message text the read error and the save error must each contain.
    QTest::addColumn<QString>("reason"); // part of the save's error

    // Each reason is a localized description of the kind of file found at the path.
    QTest::newRow("FIFO") << "fifo" << "ไม่ใช่ไฟล์ธรรมดา แต่เป็น FIFO";
    QTest::newRow("link to /dev/zero") << "zero" << "ไม่ใช่ไฟล์ธรรมดา แต่เป็นอุปกรณ์";
    QTest::newRow("folder") << "folder" << "ไม่ใช่ไฟล์ธรรมดา แต่เป็นโฟลเดอร์";
    QTest::newRow("socket") << "socket" << "ไม่ใช่ไฟล์ธรรมดา แต่เป็นซ็อกเก็ต";
    // A regular file that is simply too large.
    QTest::newRow("17 MiB file") << "large" << "ใหญ่กว่า 16 MiB";
}

void IniFileSafetyTest::specialFilesNeverBlockAndAreNeverReplaced()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmic.ini"));
    const QByteArray p = native(path);
    // The bound socket's descriptor, kept open until the end of the test.
    int sock = -1;
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading blocks until a writer appears.
        QVERIFY(::mkfifo(p.constData(), 0644) == 0);
    } else if (kind == QLatin1String("zero")) {
        // A link to /dev/zero: reading it never reaches end of file.
        QVERIFY(::symlink("/dev/zero", p.constData()) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("socket")) {
        sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path must hold the path plus the terminating zero, which the zeroed addr supplies.
        if (size_t(p.size()) >= sizeof addr.sun_path)
            QSKIP("temporary path too long for a socket");
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        // Binding creates the socket file at the path.
        QVERIFY(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    } else {
        writeBytes(path, "[program]\r\nport=1\r\n", 0640);
        // 17 << 20 is 17 MiB, just over the 16 MiB the reason names.
        QVERIFY(::truncate(p.constData(), 17 << 20) == 0); // sparse: no disk used
    }
    // Closes the socket on every exit, including a skip or a failed check.
    const auto closeSocket = qScopeGuard([&] {
        if (sock >= 0)
            ::close(sock);
    });
    // Taken with lstat, so the zero row records the link itself.
    const struct stat before = statOf(path);
    const QStringList entriesBefore = entries(dir.path());

    // In a child, so that a read that blocks or never ends is cut off.
    const ChildResult r = runChild(
        [&](QString &report) {
            QElapsedTimer timer;
            timer.start();
            IniFile ini(path);
            const qint64 readMs = timer.elapsed();
            // Records whether the file is seen as present, the port read, and how long the
            // constructor took.
            report = QStringLiteral("exists=%1 port=%2 readMs=%3 ")
                         .arg(ini.exists())
                         .arg(ini.value(QStringLiteral("program"), QStringLiteral("port"), kDefault))
                         .arg(readMs);
            // Reading succeeds but leaves a read error naming the reason.
            CHILD_CHECK(!ini.readError().isEmpty() && ini.readError().contains(reason));
            // The callers read such a file as empty: start-up goes on with the defaults.
            const velmic::ProgramSettings settings = velmic::ProgramSettingsFile(path, path).read();
            CHILD_CHECK(settings.port == 0 && settings.slotCount == 0 && settings.countLogin == QLatin1String("5"));
            // No connection definitions are found.
            CHILD_CHECK(velmic::connectionDefNames(path).isEmpty());
            // The default user comes back when the file cannot be read.
            CHILD_CHECK(velmic::readConfigDbCredentials(path).user == QLatin1String("sysdba"));
            try {
                // Writing through registerConfigDb must throw; reaching the next line fails the
                // check.
                velmic::registerConfigDb(path, QStringLiteral("/x.fdb"), QStringLiteral("sysdba"), QString());
                CHILD_CHECK(false);
            } catch (const Error &e) {
                CHILD_CHECK(e.message().contains(reason));
            }
            try {
                // The settings writer must refuse as well.
                velmic::ProgramSettingsFile(path, path).write(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
                CHILD_CHECK(false);
            } catch (const Error &e) {
                CHILD_CHECK(e.message().contains(reason));
            }
            ini.setValue(QStringLiteral("program"), QStringLiteral("port"), QStringLiteral("2"));
            // The outcome of a plain save is added to the report and checked by the parent.
            try {
                ini.save();
                report += QStringLiteral("saved");
            } catch (const Error &e) {
                report += QStringLiteral("error=") + e.message();
            }
            return 0;
        },
        5000);
    qInfo("%s: %s", QTest::currentDataTag(), qPrintable(r.describe()));
    QVERIFY2(!r.timedOut, "reading or saving blocked");
    QVERIFY2(r.exited && r.code == 0, qPrintable(r.describe()));
    // The path is reported as existing, but no value was read from it.
    QVERIFY2(r.report.startsWith(QStringLiteral("exists=1 port=<default> ")), qPrintable(r.report));
    // The save must have thrown.
    QVERIFY2(r.report.contains(QStringLiteral("error=")), qPrintable(r.report));
    QVERIFY2(r.report.contains(QDir::toNativeSeparators(path)), qPrintable(r.report));
    QVERIFY2(r.report.contains(reason), qPrintable(r.report));

    const struct stat after = statOf(path);
    // The same inode, mode and size show that the special file was not replaced or altered.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    // No temporary copy was left beside it.
    QCOMPARE(entries(dir.path()), entriesBefore);
}

void IniFileSafetyTest::linkToRegularFileIsFollowed()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real/velmic.ini"));
    const QString link = dir.filePath(QStringLiteral("prog/velmic.ini"));
    writeBytes(real, "[program]\r\nport=1\r\n", 0640);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prog"))));
    // A relative link, resolved from the prog folder.
    QVERIFY(::symlink("../real/velmic.ini", native(link).constData()) == 0);

    IniFile ini(link);
    QCOMPARE(ini.value(QStringLiteral("program"), QStringLiteral("port")), QStringLiteral("1"));
    ini.setValue(QStringLiteral("program"), QStringLiteral("port"), QStringLiteral("2"));
    // The save goes through the link to the real file.
    ini.save();

    // The link is still a link and was not replaced by a regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TempProgramDir::readFile(real), QByteArray("[program]\r\nport=2\r\n"));
    // The target keeps its 0640 mode.
    QCOMPARE(octal(modeOf(real)), QStringLiteral("0640"));
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))), QStringList{QStringLiteral("velmic.ini")});
    // Neither folder holds a leftover copy.
    QCOMPARE(entries(dir.filePath(QStringLiteral("prog"))), QStringList{QStringLiteral("velmic.ini")});

    // A link whose target is missing: the target is made, the link stays.
    const QString dangling = dir.filePath(QStringLiteral("prog/defs.ini"));
    // A link whose target does not exist yet.
    QVERIFY(::symlink("../real/defs.ini", native(dangling).constData()) == 0);
    IniFile fresh(dangling);
    QVERIFY(!fresh.exists());
    fresh.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    // The save creates the target behind the link.
    fresh.save();
    QVERIFY(QFileInfo(dangling).isSymLink());
    QCOMPARE(TempProgramDir::readFile(dir.filePath(QStringLiteral("real/defs.ini"))), QByteArray("[s]\r\nk=v\r\n"));
}

void IniFileSafetyTest::plantedLinkInASharedFolderIsNotFollowed_data()
{
    // Whether the link points at an existing file or at a name where a file would be created.
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("aimed at a file only root may write") << true;
    QTest::newRow("aimed at a new file in root's folder") << false;
}

void IniFileSafetyTest::plantedLinkInASharedFolderIsNotFollowed()
{
    QFETCH(bool, targetExists);
    if (!isRoot())
        QSKIP("needs root: the link must belong to another user, and the fault is root's write");
    QTemporaryDir dir;
    const QString share = dir.filePath(QStringLiteral("share"));
    const QString rootOnly = dir.filePath(QStringLiteral("etc"));
    QVERIFY(QDir().mkpath(share) && QDir().mkpath(rootOnly));
    QVERIFY(::chown(native(share).constData(), 0, kSharedGroup) == 0);
    // The group may write the share, and the set-group-ID bit gives new files in it kSharedGroup.
    QVERIFY(::chmod(native(share).constData(), 02770) == 0);
    // A file in a folder only root may write.
    const QString target = rootOnly + QStringLiteral("/passwd");
    const QByteArray precious = "root:x:0:0:root:/root:/bin/bash\n";
    if (targetExists)
        writeBytes(target, precious, 0644);
    // A member of the group replaces the definitions file by a link.
    const QString path = share + QStringLiteral("/FDConnectionDefs.ini");
    // The definitions file is now a link to the root-only file.
    QVERIFY(::symlink(native(target).constData(), native(path).constData()) == 0);
    // The link belongs to nobody, not to root, who runs the save.
    QVERIFY(::lchown(native(path).constData(), kNobody, kSharedGroup) == 0);

    try {
        // The test process runs as root here, so following the link would write the root-only
        // file.
        velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                 QStringLiteral("secret"));
        QFAIL("the save went through the link");
    } catch (const Error &e) {
        // The message names the path and carries the localized text about a folder that others may
        // write.
        QVERIFY2(e.message().contains(path) && e.message().contains(QStringLiteral("ในโฟลเดอร์ที่ผู้อื่นเขียนได้")),
                 qPrintable(e.message()));
    }
    if (targetExists) {
        QCOMPARE(TempProgramDir::readFile(target), precious);
        // The target's content and mode are unchanged.
        QCOMPARE(octal(modeOf(target)), QStringLiteral("0644"));
    } else {
        // No file was created at the target.
        QVERIFY(!QFileInfo::exists(target));
    }
    // The link itself is left in place.
    QVERIFY(QFileInfo(path).isSymLink());
}

// An ext4 file system that believes it has room, on a loop device whose
// backing file sits on a full tmpfs: every write() goes into the page cache
// and succeeds, and the failure shows only when fsync() sends the bytes down.
void IniFileSafetyTest::failureThatShowsOnlyAtFsyncKeepsTheOldFile()
{
    if (!isRoot())
        QSKIP("loop devices and mounts need root");
    QTemporaryDir dir;
    // back is the small tmpfs that holds the disk image. mnt is where the ext4 system inside the
    // image is mounted.
    const QString back = dir.filePath(QStringLiteral("back")), mnt = dir.filePath(QStringLiteral("mnt"));
    QVERIFY(QDir().mkpath(back) && QDir().mkpath(mnt));
    // Only 8 MB of real space for an image four times that size.
    if (::mount("tmpfs", native(back).constData(), "tmpfs", 0, "size=8m") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + sysText(errno)));
    auto unmountBack = qScopeGuard([&] { ::umount2(native(back).constData(), MNT_DETACH); });
    // Runs a tool and returns its exit code, or -1 if it did not exit normally, together with its
    // merged and trimmed output.
    auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(60000);
        return std::make_pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                              QString::fromLocal8Bit(p.readAll()).trimmed());
    };
    const QString image = back + QStringLiteral("/ext4.img");
    // A 32 MiB image that does not use up its space, on an 8 MB tmpfs, so ext4 sees more room than
    // there is.
    QVERIFY(QFile(image).open(QIODevice::WriteOnly) && QFile(image).resize(32 * 1024 * 1024));
    // -q keeps mkfs quiet and -F makes it format a plain file without asking.
    const auto made = run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image});
    if (made.first != 0)
        QSKIP(qPrintable(QStringLiteral("mkfs.ext4: ") + made.second));
    // Finds a free loop device for the image and prints its name, which is what second holds.
    const auto loop = run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image});
    if (loop.first != 0)
        QSKIP(qPrintable(QStringLiteral("no loop device: ") + loop.second));
    // The guards are destroyed in reverse order, so teardown unmounts ext4, then detaches the loop
    // device, then unmounts the tmpfs.
    auto detach = qScopeGuard([&] { run(QStringLiteral("losetup"), {QStringLiteral("-d"), loop.second}); });
    if (::mount(native(loop.second).constData(), native(mnt).constData(), "ext4", 0, nullptr) != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount ext4 here: ") + sysText(errno)));
    auto unmount = qScopeGuard([&] { ::umount2(native(mnt).constData(), MNT_DETACH); });

    const QString path = mnt + QStringLiteral("/FDConnectionDefs.ini");
    // The old file is written and then flushed to the image by sync.
    writeBytes(path, connDefs(), 0640);
    ::sync();
    // The backing store fills up; the ext4 above it does not know.
    {
        // Fills the tmpfs behind the image until a write comes up short.
        QFile fill(back + QStringLiteral("/fill"));
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray chunk(64 * 1024, '\0');
        // Writes until one write is short, when the tmpfs is full.
        while (fill.write(chunk) == chunk.size()) {
        }
    }
    try {
        velmic::registerConfigDb(path, QStringLiteral("/opt/velmic/data/VLMCWEB.fdb"), QStringLiteral("sysdba"),
                                 QStringLiteral("secret that never reached the disk ") + QString(200000, u'x'));
        QFAIL("the save reported success");
    } catch (const Error &e) {
        qInfo("refused: %s", qPrintable(e.message()));
        // The failure appears only when the data is flushed. The message must carry the localized
        // text saying the file is unchanged.
        QVERIFY2(e.message().contains(QStringLiteral("ไฟล์ยังคงเดิม")), qPrintable(e.message()));
    }
    // The old content is still readable through ext4.
    QCOMPARE(TempProgramDir::readFile(path), connDefs());
    // Nothing left behind, unless the write error turned the file system
    // read-only (ext4 does so on an I/O error): then nothing can be removed,
    // and the next save removes what is left.
    const bool readOnly = ::mkdir(native(mnt + QStringLiteral("/probe")).constData(), 0700) != 0 && errno == EROFS;
    if (readOnly)
        qInfo("the file system turned read-only: %s", qPrintable(entries(mnt).join(u' ')));
    else
        QCOMPARE(entries(mnt).filter(QStringLiteral("FDConnectionDefs")), QStringList{QStringLiteral("FDConnectionDefs.ini")});
}

// Outside the folder's group, the user is told which group and how to join.
void IniFileSafetyTest::outsideTheGroupIsToldHowToJoin_data()
{
    // Whether the child is a member of the data folder's group.
    QTest::addColumn<bool>("member");
    QTest::newRow("not a member") << false;
    QTest::newRow("a member") << true;
}

void IniFileSafetyTest::outsideTheGroupIsToldHowToJoin()
{
    QFETCH(bool, member);
    if (!isRoot())
        QSKIP("needs root to act as another user");
    QTemporaryDir tmp;
    ::chmod(native(tmp.path()).constData(), 0755);
    const QString data = tmp.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(data));
    QCOMPARE(::chown(native(data).constData(), 0, kSharedGroup), 0);
    // The folder belongs to root and kSharedGroup, with mode 02770, so only members may enter it.
    QCOMPARE(::chmod(native(data).constData(), 02770), 0);
    const ChildResult r = runChild([&](QString &report) {
        // Only the member row gets kSharedGroup as a supplementary group.
        becomeNobody(member ? QList<gid_t>{kSharedGroup} : QList<gid_t>{});
        // The advice text is sent back as the child's report.
        report = velmic::membershipAdvice(data);
        return 0;
    });
    QVERIFY2(r.exited && r.code == 0, qPrintable(r.describe()));
    const QString advice = r.report;
    if (member) {
        // A member gets no advice.
        QCOMPARE(advice, QString());
    } else {
        QVERIFY2(advice.contains(QStringLiteral("ไม่ได้เป็นสมาชิกกลุ่ม")), qPrintable(advice));
        // The group is looked up by name; if it has none on this system, the number is used.
        const group *g = ::getgrgid(kSharedGroup);
        const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(kSharedGroup);
        // The advice must hold a usermod command naming that group and the user nobody.
        QVERIFY2(advice.contains(QStringLiteral("sudo usermod -aG %1 nobody").arg(name)), qPrintable(advice));
    }
}

// Builds main() around a QCoreApplication, with no GUI, and runs this suite.
QTEST_GUILESS_MAIN(IniFileSafetyTest)
#include "tst_inifilesafety.moc"
