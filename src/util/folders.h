#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

namespace velmic {

// Appends the names of folder's visible subfolders ("." and ".." and hidden
// ones excluded) to list, in the order the file system returns them. A missing
// or unreadable folder adds nothing. mask "*" matches every name.
void listSubfolders(const QString &folder, QStringList &list, const QString &mask);

// Creates path and its missing parents; reports nothing and always returns.
void forceFolder(const QString &path);

// What the folder utilities need of the platform: each platform's is in
// folders_posix.cpp or folders_win.cpp.
namespace folders_detail {

// The path separator forceFolder works with.
QChar separator();
// Whether a folder is there; only "nothing there" answers count as missing, so
// that forceFolder does not try to create folders above one it may merely
// not look into.
bool directoryExists(const QString &path);
// The drive rule: an absolute path stays; a relative one is taken from the
// root (Windows: the drive C:).
QString applyDriveRule(const QString &path);
// Creates one folder; a failure is not reported.
void createDir(const QString &path);
// The path with the separators the drive rule is written for.
QString withNativeSeparators(const QString &path);

} // namespace folders_detail

} // namespace velmic
