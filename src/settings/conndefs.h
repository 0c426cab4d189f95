#pragma once
#include "core/connectionparams.h"
#include "settings/inifile.h"
#include <QHash>
#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

namespace velmic {

// The name under which the configuration database is registered.
inline const QString kConfigDbDefName = QStringLiteral("VLMCWEB");

struct Credentials {
    QString user;
    QString password;
};

// The section names of the definitions file, in file order.
QStringList connectionDefNames(const QString &defsPath);

// The connection parameters of the named definition: DriverID and Database
// always, the other keys a connection understands when they are not blank.
ConnectionParams readConnectionDef(const QString &defsPath, const QString &defName);

// Writes the VLMCWEB definition (six keys, in a fixed order for a new section)
// in one replacement of the file; raises Error when the file cannot be written.
// A Server key, which the registration never writes, stays as it is.
void registerConfigDb(const QString &defsPath, const QString &dbPath, const QString &user,
                         const QString &password);

// Points the VLMCWEB definition at a Firebird server: Server, Database, the
// server user's login, and the keys the registration writes. Only keys whose
// value differs are written, so pointing it at the same place again leaves
// the file untouched. Returns whether the file was changed.
bool registerConfigDbOnServer(const QString &defsPath, const QString &server, const QString &database,
                              const Credentials &login);

// The configuration database login: the VLMCWEB definition's when it has one,
// otherwise "sysdba" with an empty password.
Credentials readConfigDbCredentials(const QString &defsPath);

// Where the configuration database is, as the VLMCWEB definition says. A
// definition that names a Server shares the database through that Firebird
// server (host, or host/port) with the running service: Database is then the
// server's path or alias and the login is the server user's. Without a Server
// the database is the program folder's own file, opened by the embedded
// engine.
struct ConfigDbLocation {
    QString server;   // trimmed; empty for the embedded file
    QString database; // the server's path or alias; empty for the embedded file
    Credentials login;

    bool throughServer() const { return !server.isEmpty(); }
};
ConfigDbLocation readConfigDbLocation(const QString &defsPath);

// ------------------------------------------------------------------------
// Editing definitions.

// The kinds of database a DriverID names (trimmed, case ignored).
enum class DatabaseKind { Firebird, SqlServer, Other };
DatabaseKind databaseKindOf(const QString &driverId);
// The DriverID written for a kind: "FB" or "MSSQL".
QString driverIdOf(DatabaseKind kind);
// Whether an OSAuthent value signs in with the operating-system account
// ("Yes" or "True", blanks and case ignored).
bool signsInWithOsAccount(const QString &osAuthent);

// One definition as the definitions dialog edits it: its name and the keys
// the form knows. Every other key of the section stays as it is.
struct ConnectionDefinition {
    QString name;
    QString driverId;  // DriverID
    QString server;    // Server
    QString database;  // Database
    QString userName;  // User_Name
    QString password;  // Password
    QString osAuthent; // OSAuthent (SQL Server only)

    // The form's keys in the order a new section gets them.
    static const QStringList &keys();
    // The value of one of keys(); null for any other key.
    const QString *field(const QString &key) const;
    QString *field(const QString &key);

    DatabaseKind kind() const { return databaseKindOf(driverId); }
    // A new kind; a kind the definition already has keeps DriverID as written.
    void setKind(DatabaseKind kind);
    // Sign-in with the operating-system account, as the connection layer
    // reads OSAuthent ("Yes" or "True").
    bool signsInWithOsAccount() const;
    // A changed choice writes "Yes" or empties the key; the same choice keeps
    // OSAuthent as written.
    void setSignInWithOsAccount(bool on);

    friend bool operator==(const ConnectionDefinition &, const ConnectionDefinition &) = default;
};

// The definitions file as the definitions dialog changes it. Each change reads
// the file anew and is written in one atomic replacement through the INI layer
// (the file holds passwords: never readable by others; a new one is 0660). A
// refusal raises Error with a message for the administrator and writes nothing.
class ConnectionDefinitions {
public:
    explicit ConnectionDefinitions(QString defsPath) : m_path(std::move(defsPath)) {}
    const QString &path() const { return m_path; }

    // Definition names in file order. A later section with a name already
    // listed is left out: the service never reads it.
    QStringList names() const;
    // The definition as the file holds it now; a missing key reads as empty.
    ConnectionDefinition read(const QString &name) const;
    // VLMCWEB belongs to the tool's own database: shown, never changed here.
    static bool isProtected(const QString &name);

    // Why edited cannot be saved over the definition originalName (empty for
    // a new one), as the administrator is told; empty when it can. atKey,
    // when given, learns the key at fault ("Name" for the name, else one of
    // ConnectionDefinition::keys()).
    QString refusal(const QString &originalName, const ConnectionDefinition &edited, QString *atKey = nullptr) const;
    // The file's section names by IniFile::nameKey, read once for many
    // refusals (an import's thousands of definitions).
    using SectionIndex = QHash<QString, QStringList>;
    SectionIndex sectionIndex() const;
    QString refusal(const QString &originalName, const ConnectionDefinition &edited, const SectionIndex &sections,
                    QString *atKey = nullptr) const;
    // Saves edited over the definition originalName (empty: a new definition
    // at the end of the file), renaming it in its place when the name
    // changed. original is the definition as the form showed it: a field left
    // as it was leaves its line as it was (another writer's change to it
    // stays), a field emptied removes its key, keys the form does not know
    // stay untouched; a rename renames every section of that name. Raises
    // Error with refusal()'s message, or the INI layer's when the file cannot
    // be written or changed meanwhile so that the change no longer fits (the
    // definition removed, the name taken, or a field the form changed changed
    // by another program too since it was read: see changesSince).
    void save(const QString &originalName, const ConnectionDefinition &original, const ConnectionDefinition &edited);
    // Removes the definition's section lines (of every section of that name);
    // the other bytes stay. shown is the definition as the administrator saw
    // it when agreeing: when another program changed one of its fields since,
    // the removal is refused and nothing is written.
    void remove(const QString &name, const ConnectionDefinition &shown);
    // What another program changed in a definition since it was read as
    // shown, as the administrator is told (passwords named, never shown);
    // empty when nothing changed.
    QStringList changesSince(const ConnectionDefinition &shown) const;

    // The parameters a test of edited connects with: the form's values for
    // its keys, and the section's own (originalName's) values for the other
    // keys a connection understands, so that a definition can be tested
    // before it is saved.
    ConnectionParams testParams(const QString &originalName, const ConnectionDefinition &edited) const;

    // A definition as a document of exported settings carries it: every key
    // of its section, in file order.
    struct Keys {
        QString name;
        QList<std::pair<QString, QString>> keys;
    };
    // Every definition with its keys, in file order (the first section of a
    // name, the first line of a key, as the service reads them).
    QList<Keys> allKeys() const;
    // Makes each definition hold exactly the given keys in one replacement:
    // missing sections are added at the end, keys set, keys not given
    // removed, except Password (a definition given without one keeps the one
    // the file has). VLMCWEB is never touched.
    void replaceKeys(const QList<Keys> &definitions);
    // The same changes staged on the file as read now, not saved: the INI
    // layer's refusals show here, and the caller saves (or prepares the
    // save of) the result.
    IniFile stagedKeys(const QList<Keys> &definitions) const;

private:
    QString m_path;
};

} // namespace velmic
