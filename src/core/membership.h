#pragma once
#include <QString>

namespace velmic {

// When the program folder's data/ is closed to this user because they are
// not in its group (the group the package gives its administrators), what
// they are told: in Thai, the group and how to join it. Empty when the
// folder is theirs to write, or the reason is another.
QString membershipAdvice(const QString &dataDir);

} // namespace velmic
