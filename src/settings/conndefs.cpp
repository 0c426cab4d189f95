#include "settings/conndefs.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/inifile.h"
#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QHash>
#include <algorithm>
#include <functional>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ConnectionDefinitions)
};

// A definitions file that is there but cannot be read.
[[noreturn]] void refuseUnreadable(const QString &defsPath, const QString &why)
{
    throw Error(Text::tr("อ่าน '%1' ไม่ได้: %2").arg(QDir::toNativeSeparators(defsPath), why));
}

// What a connection is given from a definition: DriverID and Database always
// (also when empty), the other keys it understands when they are not blank,
// each with its value as read.
ConnectionParams connectionParams(const std::function<QString(const QString &key)> &valueOf)
{
    static const char *const kOptional[] = {"User_Name", "Password", "Server", "OSAuthent",
                                            "ExtendedMetadata", "CharacterSet", "MetaDefSchema"};
    ConnectionParams params;
    params.add(QStringLiteral("DriverID"), valueOf(QStringLiteral("DriverID")));
    params.add(QStringLiteral("Database"), valueOf(QStringLiteral("Database")));
    for (const char *k : kOptional) {
        const QString key = QString::fromLatin1(k);
        const QString v = valueOf(key);
        if (!isBlankCtl(v))
            params.add(key, v);
    }
    return params;
}

// The definitions file opened for a change. It holds passwords: never
// readable by others, whatever it was before. The service reads it through
// the group; administrators of that group replace it.
IniFile openForWriting(const QString &defsPath)
{
    IniFile ini(defsPath);
    ini.setHoldsSecrets(true);
    ini.setNewFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::WriteGroup);
    return ini;
}

// The definitions file as the dialog reads it: a file that is there but
// cannot be read is reported, not shown as an empty list to add to.
IniFile readDefinitionsFile(const QString &defsPath)
{
    IniFile ini(defsPath);
    if (!ini.readError().isEmpty())
        refuseUnreadable(defsPath, ini.readError());
    return ini;
}

} // namespace

QStringList connectionDefNames(const QString &defsPath)
{
    return IniFile(defsPath).sections();
}

ConnectionParams readConnectionDef(const QString &defsPath, const QString &defName)
{
    const IniFile ini(defsPath);
    return connectionParams([&](const QString &key) { return ini.value(defName, key); });
}

void registerConfigDb(const QString &defsPath, const QString &dbPath, const QString &user,
                         const QString &password)
{
    IniFile ini = openForWriting(defsPath);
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

ConfigDbLocation readConfigDbLocation(const QString &defsPath)
{
    const IniFile ini(defsPath);
    ConfigDbLocation where;
    where.server = trimCtl(ini.value(kConfigDbDefName, QStringLiteral("Server")));
    if (!where.server.isEmpty()) {
        // A server user is named as written; no default login is made up for it.
        where.database = ini.value(kConfigDbDefName, QStringLiteral("Database"));
        where.login.user = ini.value(kConfigDbDefName, QStringLiteral("User_Name"));
        where.login.password = ini.value(kConfigDbDefName, QStringLiteral("Password"));
        return where;
    }
    where.login = readConfigDbCredentials(defsPath);
    return where;
}

bool registerConfigDbOnServer(const QString &defsPath, const QString &server, const QString &database,
                              const Credentials &login)
{
    IniFile ini = openForWriting(defsPath);
    const std::pair<const char *, QString> wanted[] = {
        {"Server", server},
        {"Database", database},
        {"DriverID", QStringLiteral("FB")},
        {"User_Name", login.user},
        {"Password", login.password},
        {"ExtendedMetadata", QStringLiteral("true")},
        {"CharacterSet", QStringLiteral("UTF8")},
    };
    bool changed = false;
    for (const auto &[key, value] : wanted) {
        const QString k = QString::fromLatin1(key);
        // A missing key must be written even for an empty value; no value
        // read from a file holds a line break.
        if (ini.value(kConfigDbDefName, k, QStringLiteral("\n")) != value) {
            ini.setValue(kConfigDbDefName, k, value);
            changed = true;
        }
    }
    if (changed)
        ini.save();
    return changed;
}

// ------------------------------------------------------------------------

DatabaseKind databaseKindOf(const QString &driverId)
{
    const QString id = trimCtl(driverId);
    if (id.compare(QLatin1String("FB"), Qt::CaseInsensitive) == 0)
        return DatabaseKind::Firebird;
    if (id.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0)
        return DatabaseKind::SqlServer;
    return DatabaseKind::Other;
}

QString driverIdOf(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Firebird: return QStringLiteral("FB");
    case DatabaseKind::SqlServer: return QStringLiteral("MSSQL");
    case DatabaseKind::Other: break;
    }
    return {};
}

namespace {

struct FormKey {
    const char *key;
    QString ConnectionDefinition::*member;
};
const FormKey kFormKeys[] = {
    {"DriverID", &ConnectionDefinition::driverId}, {"Server", &ConnectionDefinition::server},
    {"Database", &ConnectionDefinition::database}, {"User_Name", &ConnectionDefinition::userName},
    {"Password", &ConnectionDefinition::password}, {"OSAuthent", &ConnectionDefinition::osAuthent},
};

} // namespace

bool signsInWithOsAccount(const QString &value)
{
    const QString v = trimCtl(value);
    return v.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

const QStringList &ConnectionDefinition::keys()
{
    static const QStringList k = [] {
        QStringList l;
        for (const FormKey &f : kFormKeys)
            l << QString::fromLatin1(f.key);
        return l;
    }();
    return k;
}

const QString *ConnectionDefinition::field(const QString &key) const
{
    for (const FormKey &f : kFormKeys)
        if (key.compare(QLatin1String(f.key), Qt::CaseInsensitive) == 0)
            return &(this->*f.member);
    return nullptr;
}

QString *ConnectionDefinition::field(const QString &key)
{
    return const_cast<QString *>(std::as_const(*this).field(key));
}

void ConnectionDefinition::setKind(DatabaseKind k)
{
    if (k != kind() && k != DatabaseKind::Other)
        driverId = driverIdOf(k);
}

bool ConnectionDefinition::signsInWithOsAccount() const { return velmic::signsInWithOsAccount(osAuthent); }

void ConnectionDefinition::setSignInWithOsAccount(bool on)
{
    if (on != signsInWithOsAccount())
        osAuthent = on ? QStringLiteral("Yes") : QString();
}

// ------------------------------------------------------------------------

namespace {

// The first section of each name, in file order. Names match without regard
// to the case of ASCII letters: one set of upper-cased names keeps the list
// linear in the file's size.
QStringList firstOfEachName(const QStringList &sections)
{
    QStringList names;
    QSet<QString> listed;
    for (const QString &s : sections) {
        if (!listed.contains(upperAZ(s))) {
            listed.insert(upperAZ(s));
            names << s;
        }
    }
    return names;
}

} // namespace

QStringList ConnectionDefinitions::names() const
{
    return firstOfEachName(readDefinitionsFile(m_path).sections());
}

ConnectionDefinition ConnectionDefinitions::read(const QString &name) const
{
    const IniFile ini = readDefinitionsFile(m_path);
    ConnectionDefinition d;
    d.name = name;
    for (const QString &key : ConnectionDefinition::keys())
        *d.field(key) = ini.value(name, key);
    return d;
}

bool ConnectionDefinitions::isProtected(const QString &name)
{
    return IniFile::namesMatch(name, kConfigDbDefName);
}

namespace {

QString protectedMessage()
{
    return Text::tr("%1 เป็นฐานข้อมูลของโปรแกรมเอง แก้ไข เปลี่ยนชื่อ หรือลบไม่ได้").arg(kConfigDbDefName);
}

// The longest name a slot's row can hold (VELMICCONFIG.VMC_DBNAME).
constexpr int kMaxNameLength = 255;

} // namespace

ConnectionDefinitions::SectionIndex ConnectionDefinitions::sectionIndex() const
{
    SectionIndex index;
    for (const QString &section : IniFile(m_path).sections())
        index[IniFile::nameKey(section)].append(section);
    return index;
}

QString ConnectionDefinitions::refusal(const QString &originalName, const ConnectionDefinition &edited,
                                       QString *atKey) const
{
    return refusal(originalName, edited, sectionIndex(), atKey);
}

QString ConnectionDefinitions::refusal(const QString &originalName, const ConnectionDefinition &edited,
                                       const SectionIndex &sections, QString *atKey) const
{
    QString unused;
    QString &at = atKey ? *atKey : unused;
    at = QStringLiteral("Name");
    const bool isNew = originalName.isEmpty();
    if (!isNew && isProtected(originalName))
        return protectedMessage();
    // The profile functions trim the blanks around a name; so does the save.
    const QString name = trimCtl(edited.name);
    if (name.isEmpty())
        return Text::tr("กรุณาระบุชื่อ");
    if (edited.name.contains(u']') || edited.name.contains(u'\r') || edited.name.contains(u'\n'))
        return Text::tr("ชื่อต้องไม่มีเครื่องหมาย ] หรือการขึ้นบรรทัดใหม่");
    // A NUL at either end too, which the trimming would otherwise drop unseen.
    if (containsControl(name) || containsNul(edited.name))
        return Text::tr("ชื่อต้องไม่มีอักขระควบคุม (เช่น Tab)");
    if (name.size() > kMaxNameLength)
        return Text::tr("ชื่อยาวได้ไม่เกิน %1 ตัวอักษร").arg(kMaxNameLength);
    if (isProtected(name))
        return Text::tr("ชื่อ %1 ใช้สำหรับฐานข้อมูลของโปรแกรมเท่านั้น").arg(kConfigDbDefName);
    for (const QString &other : sections.value(IniFile::nameKey(name))) {
        if (isNew || !IniFile::namesMatch(other, originalName))
            return Text::tr("มีฐานข้อมูลชื่อ \"%1\" อยู่แล้ว (ชื่อที่ต่างกันแค่ตัวพิมพ์เล็กหรือใหญ่ถือว่าซ้ำกัน)").arg(other);
    }
    at = QStringLiteral("DriverID");
    if (edited.kind() == DatabaseKind::Other && isBlankCtl(edited.driverId))
        return Text::tr("กรุณาเลือกชนิดฐานข้อมูล");
    // What a connection of the kind cannot do without.
    const bool sqlServer = edited.kind() == DatabaseKind::SqlServer;
    at = QStringLiteral("Server");
    if (sqlServer && isBlankCtl(edited.server))
        return Text::tr("กรุณาระบุ Server: ไม่มีค่านี้ก็เชื่อมต่อ SQL Server ไม่ได้");
    at = QStringLiteral("Database");
    if (edited.kind() != DatabaseKind::Other && isBlankCtl(edited.database))
        return Text::tr("กรุณาระบุ Database: ไม่มีค่านี้ก็เชื่อมต่อไม่ได้");
    for (const QString &key : ConnectionDefinition::keys()) {
        at = key;
        const QString &v = *edited.field(key);
        if (v.contains(u'\r') || v.contains(u'\n'))
            return Text::tr("ค่า %1 ต้องไม่มีการขึ้นบรรทัดใหม่").arg(key);
        if (containsNul(v))
            return Text::tr("ค่า %1 ต้องไม่มีอักขระ NUL").arg(key);
    }
    at.clear();
    return {};
}

void ConnectionDefinitions::save(const QString &originalName, const ConnectionDefinition &original,
                                 const ConnectionDefinition &edited)
{
    const QString why = refusal(originalName, edited);
    if (!why.isEmpty())
        throw Error(why);
    const QString name = trimCtl(edited.name);
    const bool isNew = originalName.isEmpty();
    const bool renamed = !isNew && name != trimCtl(originalName);
    // A new definition gets every field it has, the kind shown first among
    // them; an existing one only what the form changed.
    const ConnectionDefinition before = isNew ? ConnectionDefinition{} : original;
    QStringList changedKeys;
    for (const QString &key : ConnectionDefinition::keys()) {
        if (*edited.field(key) != *before.field(key))
            changedKeys << key;
    }
    if (!isNew && !renamed && changedKeys.isEmpty())
        return;

    IniFile ini = openForWriting(m_path);
    if (isNew) {
        ini.addSection(name);
    } else {
        // Values for a definition that another administrator removed
        // meanwhile would make a new section of a few keys: refused instead.
        ini.requireSection(originalName);
        // A field the form changed is written only over the value the form
        // showed: another program's change to it meanwhile is never lost.
        for (const QString &key : std::as_const(changedKeys))
            ini.expectValue(originalName, key, *original.field(key));
        if (renamed)
            ini.renameSection(originalName, name);
    }
    for (const QString &key : std::as_const(changedKeys)) {
        const QString &value = *edited.field(key);
        // An emptied field removes its key, as the profile functions do when
        // they are given no value.
        if (isBlankCtl(value))
            ini.removeKey(name, key);
        else
            ini.setValue(name, key, value);
    }
    ini.save();
}

void ConnectionDefinitions::remove(const QString &name, const ConnectionDefinition &shown)
{
    if (isProtected(name))
        throw Error(protectedMessage());
    IniFile ini = openForWriting(m_path);
    // Only the definition the administrator agreed to remove: a change made
    // to it meanwhile is not discarded unseen.
    for (const QString &key : ConnectionDefinition::keys())
        ini.expectValue(name, key, *shown.field(key));
    ini.removeSection(name);
    ini.save();
}

QStringList ConnectionDefinitions::changesSince(const ConnectionDefinition &shown) const
{
    const IniFile ini = readDefinitionsFile(m_path);
    QStringList changes;
    const QStringList sections = ini.sections();
    if (std::none_of(sections.cbegin(), sections.cend(),
                     [&](const QString &s) { return IniFile::namesMatch(s, shown.name); }))
        return {Text::tr("[%1] ถูกลบแล้ว").arg(shown.name)};
    for (const QString &key : ConnectionDefinition::keys()) {
        const QString now = ini.value(shown.name, key);
        if (now == *shown.field(key))
            continue;
        // A password is named, never shown.
        if (key == QLatin1String("Password"))
            changes << Text::tr("Password ถูกเปลี่ยน");
        else
            changes << QStringLiteral("%1: \"%2\" -> \"%3\"").arg(key, *shown.field(key), now);
    }
    return changes;
}

ConnectionParams ConnectionDefinitions::testParams(const QString &originalName,
                                                   const ConnectionDefinition &edited) const
{
    const IniFile ini(m_path);
    return connectionParams([&](const QString &key) {
        if (const QString *v = edited.field(key))
            return *v;
        return originalName.isEmpty() ? QString() : ini.value(originalName, key);
    });
}

QList<ConnectionDefinitions::Keys> ConnectionDefinitions::allKeys() const
{
    const IniFile ini = readDefinitionsFile(m_path);
    QHash<QString, QList<std::pair<QString, QString>>> keysOf;
    for (const IniFile::Entry &e : ini.entries())
        keysOf[upperAZ(e.section)].append({e.key, e.value});
    QList<Keys> defs;
    // A section without keys is a definition all the same.
    for (const QString &name : firstOfEachName(ini.sections()))
        defs.append({name, keysOf.value(upperAZ(name))});
    return defs;
}

void ConnectionDefinitions::replaceKeys(const QList<Keys> &definitions)
{
    stagedKeys(definitions).save();
}

IniFile ConnectionDefinitions::stagedKeys(const QList<Keys> &definitions) const
{
    IniFile ini = openForWriting(m_path);
    if (!ini.readError().isEmpty())
        refuseUnreadable(m_path, ini.readError());
    // Each definition looks up its section and keys: linear in the file.
    const QList<IniFile::Entry> entries = ini.entries();
    QHash<QString, QList<const IniFile::Entry *>> entriesOf;
    for (const IniFile::Entry &e : entries)
        entriesOf[IniFile::nameKey(e.section)].append(&e);
    QSet<QString> sections;
    for (const QString &section : ini.sections())
        sections.insert(IniFile::nameKey(section));
    for (const Keys &def : definitions) {
        if (isProtected(def.name))
            continue;
        const QString nameKey = IniFile::nameKey(def.name);
        const bool exists = sections.contains(nameKey);
        if (!exists)
            ini.addSection(def.name);
        for (const auto &[key, value] : def.keys) {
            if (!exists || !ini.contains(def.name, key) || ini.value(def.name, key) != value)
                ini.setValue(def.name, key, value);
        }
        for (const IniFile::Entry *e : entriesOf.value(nameKey)) {
            if (IniFile::namesMatch(e->key, u"Password"))
                continue;
            const bool given = std::any_of(def.keys.cbegin(), def.keys.cend(),
                                           [&](const auto &kv) { return IniFile::namesMatch(kv.first, e->key); });
            if (!given)
                ini.removeKey(def.name, e->key);
        }
    }
    return ini;
}

} // namespace velmic
