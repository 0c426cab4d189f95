#include "settings/conndefs.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/inifile.h"

namespace velmic {

QStringList connectionDefNames(const QString &defsPath)
{
    return IniFile(defsPath).sections();
}

ConnectionParams readConnectionDef(const QString &defsPath, const QString &defName)
{
    static const char *const kOptional[] = {"User_Name", "Password", "Server", "OSAuthent",
                                            "ExtendedMetadata", "CharacterSet", "MetaDefSchema"};
    const IniFile ini(defsPath);
    ConnectionParams params;
    params.add(QStringLiteral("DriverID"), ini.value(defName, QStringLiteral("DriverID")));
    params.add(QStringLiteral("Database"), ini.value(defName, QStringLiteral("Database")));
    for (const char *k : kOptional) {
        const QString key = QString::fromLatin1(k);
        const QString v = ini.value(defName, key);
        if (!isBlankCtl(v))
            params.add(key, v);
    }
    return params;
}

void registerConfigDb(const QString &defsPath, const QString &dbPath, const QString &user,
                         const QString &password)
{
    IniFile ini(defsPath);
    // It holds the password: never readable by others, whatever it was before.
    ini.setHoldsSecrets(true);
    // The service reads it through the group; administrators of that group
    // replace it.
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::WriteGroup);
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
