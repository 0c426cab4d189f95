#include "util/safefile.h"
#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <io.h>

namespace velmic {

namespace {

const QString kTooLarge = QStringLiteral("it is larger than %1 MiB, which no settings file is")
                              .arg(kMaxSettingsFileSize / (1024 * 1024));

} // namespace

SettingsFileState readSettingsFile(const QString &path)
{
    SettingsFileState s;
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    s.exists = true;
    if (!info.isFile()) {
        s.error = QStringLiteral("it is not a regular file");
        return s;
    }
    if (info.size() > kMaxSettingsFileSize) {
        s.error = kTooLarge;
        return s;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        s.error = QStringLiteral("the file exists but could not be read: ") + file.errorString();
        return s;
    }
    s.bytes = file.read(kMaxSettingsFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        s.error = QStringLiteral("the file exists but could not be read: ") + file.errorString();
        s.bytes.clear();
    } else if (s.bytes.size() > kMaxSettingsFileSize) {
        s.error = kTooLarge;
        s.bytes.clear();
    }
    return s;
}

struct SettingsFileUpdate::Private {
    QString target, shown;
    Options options;
    std::unique_ptr<QLockFile> lock;
    SettingsFileState now;
};

SettingsFileUpdate::SettingsFileUpdate(const QString &path, const QString &shown, const Options &options)
    : d(std::make_unique<Private>())
{
    d->target = path;
    d->shown = shown;
    d->options = options;
    if (!QFileInfo(path).absoluteDir().exists())
        throw Error(QStringLiteral("Cannot write %1: its folder does not exist").arg(shown));
    d->lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!d->lock->tryLock(options.lockTimeoutMs)) {
        if (d->lock->error() == QLockFile::LockFailedError)
            throw Error(QStringLiteral("Cannot write %1: the file is locked by another program; try again later")
                            .arg(shown));
        throw Error(QStringLiteral("Cannot write %1: cannot create its lock file").arg(shown));
    }
    d->now = readSettingsFile(path);
}

SettingsFileUpdate::~SettingsFileUpdate() = default;

const SettingsFileState &SettingsFileUpdate::current() const { return d->now; }

namespace {

// Unbuffered, so that a failed write is reported by write() itself rather
// than lost in a flush at commit().
void writeWhole(const QString &target, const QString &shown, const QByteArray &bytes, bool isNew,
                QFileDevice::Permissions newPermissions)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    if (isNew && !file.setPermissions(newPermissions))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(shown, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write %1: %2; the file was left as it was").arg(shown, why));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write %1: %2; the file was left as it was").arg(shown, file.errorString()));
}

} // namespace

void SettingsFileUpdate::replace(const QByteArray &bytes)
{
    if (d->now.exists && d->now.bytes != bytes)
        writeWhole(previousPath(), QDir::toNativeSeparators(previousPath()), d->now.bytes, true,
                   QFile::permissions(d->target));
    writeWhole(d->target, d->shown, bytes, !d->now.exists, d->options.newFilePermissions);
}

QString SettingsFileUpdate::previousPath() const { return d->target + QStringLiteral(".previous"); }

void syncFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    if (::_commit(f.handle()) != 0)
        throw Error(QStringLiteral("Cannot write file \"%1\" to the disk").arg(path));
}

void syncFolder(const QString &) {}

bool placeFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to))
        return false;
    QFile file(from);
    if (!file.rename(to))
        throw Error(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(from, to, file.errorString()));
    return true;
}

FolderLock::FolderLock(const QString &) {}
FolderLock::~FolderLock() = default;
bool FolderLock::lock(int) { return true; }

} // namespace velmic
