#include "util/folders.h"

#include <QDir>

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

namespace velmic {

namespace {

// Error codes that mean "nothing there"; any other failure (a refused access,
// say) is taken as an existing folder, so that forceFolder does not try to create
// folders above one it may merely not look into.
bool directoryExists(const QString &path)
{
    const DWORD attrs = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.utf16()));
    if (attrs != INVALID_FILE_ATTRIBUTES)
        return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
        return false;
    default:
        return true;
    }
}

QString applyDriveRule(const QString &path)
{
    if (path.size() >= 2 && path.at(1) == u':')
        return path;
    if (path.size() >= 3 && path.at(2) == u'\\')
        return QStringLiteral("C:") + path;
    if (path.size() >= 1 && path.at(0) == u'\\')
        return QStringLiteral("C:") + path;
    return QStringLiteral("C:\\") + path;
}

constexpr QChar kSep = u'\\';

void createDir(const QString &path)
{
    CreateDirectoryW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr);
}

} // namespace

namespace folders_detail {

QChar separator() { return kSep; }
bool directoryExists(const QString &path) { return ::velmic::directoryExists(path); }
QString applyDriveRule(const QString &path) { return ::velmic::applyDriveRule(path); }
void createDir(const QString &path) { ::velmic::createDir(path); }
// Qt hands out "/" paths; the drive rule is written for "\\".
QString withNativeSeparators(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace folders_detail

} // namespace velmic
