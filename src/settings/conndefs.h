#pragma once
#include "core/connectionparams.h"
#include <QString>
#include <QStringList>

namespace velmic {

// The name under which the configuration database is registered.
inline const QString kConfigDbDefName = QStringLiteral("VLMCWEB");

// The section names of the definitions file, in file order.
QStringList connectionDefNames(const QString &defsPath);

// The connection parameters of the named definition: DriverID and Database
// always, the other keys a connection understands when they are not blank.
ConnectionParams readConnectionDef(const QString &defsPath, const QString &defName);

// Writes the VLMCWEB definition (six keys, in a fixed order for a new section)
// in one replacement of the file; raises Error when the file cannot be written.
void registerConfigDb(const QString &defsPath, const QString &dbPath, const QString &user,
                         const QString &password);

struct Credentials {
    QString user;
    QString password;
};
// The configuration database login: the VLMCWEB definition's when it has one,
// otherwise "sysdba" with an empty password.
Credentials readConfigDbCredentials(const QString &defsPath);

} // namespace velmic
