// Windows: the account from the environment; no system log is written yet,
// which the record says rather than dropping it unsaid.
#include "core/changerecord.h"

#include <QCoreApplication>

namespace velmic {

using changerecord_detail::LogRecord;

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ChangeRecord)
};

} // namespace

QString changerecord_detail::sendToLog(const QList<LogRecord> &)
{
    return Text::tr("โปรแกรมรุ่นนี้ยังไม่เขียนบันทึกของระบบบน Windows");
}

QString changingAccount() { return qEnvironmentVariable("USERNAME"); }

QString loginName() { return changingAccount(); }

QString accountName(uint id) { return QStringLiteral("uid %1").arg(id); }

} // namespace velmic
