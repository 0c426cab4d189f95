#pragma once
#include <QString>
#include <QStringList>

namespace velmic {

class DbConnection;

// The name under which the configuration database is registered.
inline const QString kConfigDbDefName = QStringLiteral("VLMCWEB");

// Replaces list with the section names of the definitions file, in file order.
void LoadConnectionDefNames(QStringList &list, const QString &defsPath);

// Reconfigures conn from the named definition and connects it. A failure to
// connect is dropped: conn then stays disconnected with the parameters added so
// far, and its next use reports the failure.
void ApplyConnectionDef(DbConnection &conn, const QString &defsPath, const QString &defName);

// Writes the VLMCWEB definition (six keys, in a fixed order for a new section)
// in one replacement of the file; raises Error when the file cannot be written.
void RegisterConfigDbDef(const QString &defsPath, const QString &dbPath, const QString &user,
                         const QString &password);

struct Credentials {
    QString user;
    QString password;
};
// The configuration database login: the VLMCWEB definition's when it has one,
// otherwise "sysdba" with an empty password.
Credentials readConfigDbCredentials(const QString &defsPath);

} // namespace velmic
