#pragma once
// What the folder utilities need of the platform: each platform's code is in
// folders_posix.cpp or folders_win.cpp.
#include <QChar>
#include <QString>

namespace velmic::folders_platform {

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

} // namespace velmic::folders_platform
