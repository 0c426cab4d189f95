#include "settings/conndefs.h"
#include "configdb/dbconnection.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/inifile.h"

namespace velmic {

void LoadConnectionDefNames(QStringList &list, const QString &defsPath)
{
    list.clear();
    list = IniFile(defsPath).sections();
}

void ApplyConnectionDef(DbConnection &conn, const QString &defsPath, const QString &defName)
{
    static const char *const kKeys[] = {"DriverID", "Database", "User_Name", "Password", "Server",
                                        "OSAuthent", "ExtendedMetadata", "CharacterSet", "MetaDefSchema"};
    QStringList values;
    {
        const IniFile ini(defsPath);
        for (const char *k : kKeys)
            values << ini.value(defName, QString::fromLatin1(k));
    }
    try {
        conn.disconnect();
        conn.clearParams();
        conn.addParam(QStringLiteral("DriverID"), values[0]);
        conn.addParam(QStringLiteral("Database"), values[1]);
        for (int i = 2; i < 9; ++i)
            if (!isBlankCtl(values[i]))
                conn.addParam(QString::fromLatin1(kKeys[i]), values[i]);
        conn.connect();
    } catch (const Error &) {
        // A payroll database that cannot be reached is reported by the query
        // that needs it, not here.
    }
}

void RegisterConfigDbDef(const QString &defsPath, const QString &dbPath, const QString &user,
                         const QString &password)
{
    IniFile ini(defsPath);
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ini.setValue(kConfigDbDefName, QStringLiteral("Database"), dbPath);
    ini.setValue(kConfigDbDefName, QStringLiteral("DriverID"), QStringLiteral("FB"));
    ini.setValue(kConfigDbDefName, QStringLiteral("User_Name"), user);
    ini.setValue(kConfigDbDefName, QStringLiteral("Password"), password);
    ini.setValue(kConfigDbDefName, QStringLiteral("ExtendedMetadata"), QStringLiteral("true"));
    ini.setValue(kConfigDbDefName, QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    ini.save();
}

Credentials readConfigDbCredentials(const QString &defsPath)
{
    const IniFile ini(defsPath);
    Credentials c;
    c.user = ini.value(kConfigDbDefName, QStringLiteral("User_Name"));
    if (isBlankCtl(c.user)) {
        c.user = QStringLiteral("sysdba");
        c.password.clear();
    } else {
        c.password = ini.value(kConfigDbDefName, QStringLiteral("Password"));
    }
    return c;
}

} // namespace velmic
