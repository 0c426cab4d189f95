/*
 * Windows side of the safe-file functions, built on Qt's file classes. Reads check existence, kind
 * and size before opening, then read at most one byte past the limit so that a file that grew in
 * the meantime is still refused. SettingsFileUpdate takes the writers' lock, reads the file under
 * it, and stage() writes the previous version and the new content into QSaveFile objects held in
 * Private. commit() commits the previous version first, then the new content. writeWholeFile goes
 * through the same QSaveFile path, and placeFile renames only after checking that the destination
 * is free.
 */
#include "util/safefile.h"
#include "util/writerlock.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

#include <io.h>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SafeFile)
};

// The limit is fixed here. For example, 16 * 1024 * 1024 bytes divided by 1024 * 1024 gives the 16
// shown in the message.
QString tooLarge()
{
    return Text::tr("ไฟล์ใหญ่กว่า %1 MiB ซึ่งไม่มีไฟล์การตั้งค่าใดใหญ่ขนาดนี้").arg(kMaxSettingsFileSize / (1024 * 1024));
}

QString unreadable(const QString &why)
{
    return Text::tr("มีไฟล์อยู่แต่อ่านไม่ได้: %1").arg(why);
}

} // namespace

SettingsFileState readSettingsFile(const QString &path)
{
    SettingsFileState s;
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    s.exists = true;
    if (!info.isFile()) {
        s.error = Text::tr("ไม่ใช่ไฟล์ธรรมดา");
        return s;
    }
    if (info.size() > kMaxSettingsFileSize) {
        s.error = tooLarge();
        return s;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s.error = unreadable(file.errorString());
        return s;
    }
    // Reading limit + 1 bytes turns growth after the size check into a size error: a result of
    // exactly kMaxSettingsFileSize + 1 bytes can only come from a file that is too large.
    s.bytes = file.read(kMaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        s.error = unreadable(file.errorString());
        s.bytes.clear();
    } else if (s.bytes.size() > kMaxSettingsFileSize) {
        s.error = tooLarge();
        s.bytes.clear();
    }
    return s;
}

// Each staged QSaveFile owns a temporary file. If it is destroyed without commit(), that temporary
// is discarded and the target is left untouched.
struct SettingsFileUpdate::Private {
    QString target, shown;
    Options options;
    std::unique_ptr<WriterLock> lock;
    SettingsFileState now;
    // What stage() wrote and commit() has not yet put in place.
    std::unique_ptr<QSaveFile> stagedPrevious, stagedTarget;
};

SettingsFileUpdate::SettingsFileUpdate(const QString &path, const QString &shown, const Options &options)
    : d(std::make_unique<Private>())
{
    d->target = path;
    d->shown = shown;
    d->options = options;
    if (!QFileInfo(path).absoluteDir().exists())
        throw Error(Text::tr("เขียน %1 ไม่ได้: ไม่มีโฟลเดอร์ของไฟล์นี้").arg(shown));
    // The lock is taken before the read, so current() shows content that no other writer of the
    // tool is changing while this object lives.
    d->lock = std::make_unique<WriterLock>(path, shown, WriterLock::Access{}, options.lockTimeoutMs);
    d->now = readSettingsFile(path);
}

// Destroying the members discards every uncommitted QSaveFile, so staged content never reaches the
// files. The lock is released as well.
SettingsFileUpdate::~SettingsFileUpdate() = default;

const SettingsFileState &SettingsFileUpdate::current() const { return d->now; }

namespace {

// Unbuffered, so that a failed write is reported by write() itself rather
// than lost in a flush at commit(). The file is put in place by commit().
std::unique_ptr<QSaveFile> writeWhole(const QString &target, const QString &shown, const QByteArray &bytes,
                                      bool isNew, QFileDevice::Permissions newPermissions)
{
    auto file = std::make_unique<QSaveFile>(target);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, file->errorString()));
    if (isNew && !file->setPermissions(newPermissions))
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2").arg(shown, file->errorString()));
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        const QString why = file->errorString();
        file->cancelWriting();
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม").arg(shown, why));
    }
    return file;
}

void commitWhole(QSaveFile &file, const QString &shown)
{
    if (!file.commit())
        throw Error(Text::tr("เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม").arg(shown, file.errorString()));
}

} // namespace

// Staging again drops what an earlier stage() wrote. The previous version is staged only when the
// content actually changes, and it takes the target's current permissions.
void SettingsFileUpdate::stage(const QByteArray &bytes)
{
    d->stagedPrevious.reset();
    d->stagedTarget.reset();
    if (d->now.exists && d->now.bytes != bytes)
        d->stagedPrevious = writeWhole(previousPath(), QDir::toNativeSeparators(previousPath()), d->now.bytes, true,
                                       QFile::permissions(d->target));
    d->stagedTarget = writeWhole(d->target, d->shown, bytes, !d->now.exists, d->options.newFilePermissions);
}

// The previous version goes in place before the new content. std::exchange empties each slot
// before its commit runs, so a failure is never retried. If committing the previous version
// throws, the staged target is discarded when the object goes.
void SettingsFileUpdate::commit()
{
    if (d->stagedPrevious)
        commitWhole(*std::exchange(d->stagedPrevious, nullptr), QDir::toNativeSeparators(previousPath()));
    if (d->stagedTarget)
        commitWhole(*std::exchange(d->stagedTarget, nullptr), d->shown);
}

void SettingsFileUpdate::replace(const QByteArray &bytes)
{
    stage(bytes);
    commit();
}

SettingsFileState SettingsFileUpdate::previous() const
{
    SettingsFileState p = readSettingsFile(previousPath());
    // The link test comes after a successful read: a link to a regular file passes
    // readSettingsFile and is refused only here.
    if (p.exists && p.error.isEmpty() && QFileInfo(previousPath()).isSymLink()) {
        p.error = Text::tr("เป็นลิงก์สัญลักษณ์ (symbolic link) ซึ่งโปรแกรมไม่ตามในที่นี้");
        p.bytes.clear();
    }
    return p;
}

void writeWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        throw Error(Text::tr("เขียน %1 ไม่ได้: ไม่ใช่ไฟล์ธรรมดา ไฟล์ยังคงเดิม").arg(shown));
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Umask and OwnerAndGroup give the same result here: owner read and write, plus group read.
    auto file = writeWhole(path, shown, bytes, true,
                           access == NewFileAccess::OwnerOnly ? owner : owner | QFileDevice::ReadGroup);
    commitWhole(*file, shown);
}

SettingsFileState readOwnFile(const QString &path, qint64 maxSize)
{
    SettingsFileState s;
    const QFileInfo info(path);
    // A dangling link reports exists() false but isSymLink() true. It is therefore reported as an
    // error rather than taken as missing.
    if (!info.exists() && !info.isSymLink())
        return s;
    s.exists = true;
    if (info.isSymLink() || !info.isFile()) {
        s.error = Text::tr("ไม่ใช่ไฟล์ธรรมดา");
        return s;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s.error = file.errorString();
        return s;
    }
    s.bytes = file.read(maxSize + 1);
    if (s.bytes.size() > maxSize) {
        s.error = Text::tr("ไฟล์ใหญ่กว่า %1 MiB").arg(maxSize / (1024 * 1024));
        s.bytes.clear();
    }
    return s;
}

QString SettingsFileUpdate::previousPath() const { return d->target + QStringLiteral(".previous"); }

void syncFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(Text::tr("เปิดไฟล์ \"%1\" ไม่ได้: %2").arg(path, f.errorString()));
    // _commit asks the system to put the handle's data on the disk. Its failure gives no reason
    // text.
    if (::_commit(f.handle()) != 0)
        throw Error(Text::tr("บันทึกไฟล์ \"%1\" ลงดิสก์ไม่ได้").arg(path));
}

// Nothing is synced for a folder here, so a rename's durability rests on the system alone.
void syncFolder(const QString &) {}

bool placeFile(const QString &from, const QString &to)
{
    // QFile::rename also refuses an existing destination. A file that appears after this check
    // therefore raises Error instead of being overwritten.
    if (QFileInfo::exists(to))
        return false;
    QFile file(from);
    if (!file.rename(to))
        throw Error(Text::tr("เปลี่ยนชื่อ \"%1\" เป็น \"%2\" ไม่ได้: %3").arg(from, to, file.errorString()));
    return true;
}

} // namespace velmic
