// Windows: the account from the environment; no system log is written yet.
#include "core/changerecord.h"
#include "core/changerecord_platform.h"

namespace velmic {

void sendToLog(const QList<QByteArray> &) {}

QString changingLogin() { return qEnvironmentVariable("USERNAME"); }

QString accountName(uint id) { return QStringLiteral("uid %1").arg(id); }

} // namespace velmic
