#pragma once
#include <QString>
#include <QStringList>

namespace velmic {

// Appends the names of folder's visible subfolders ("." and ".." and hidden
// ones excluded) to list, in the order the file system returns them. A missing
// or unreadable folder adds nothing. mask "*" matches every name.
void listSubfolders(const QString &folder, QStringList &list, const QString &mask);

// Creates path and its missing parents; reports nothing and always returns.
void forceFolder(const QString &path);

} // namespace velmic
