// Windows grants the program folder through its own access lists: no group
// to join is named here.
#include "core/membership.h"

namespace velmic {

QString membershipAdvice(const QString &) { return {}; }

} // namespace velmic
