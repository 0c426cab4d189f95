#pragma once
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include <QList>
#include <QStringList>
#include <QString>

namespace velmic {

class Dialogs;
struct Credentials;
struct ConfigDbLocation;

// The five document types every configuration database holds, as seeded.
struct StandardDocType {
    int seq;
    QString titleTh, titleEn, prefix;
};
const QList<StandardDocType> &standardDocTypes();

// The configuration database: its file, its connection and its bootstrap.
//
// A first start never works on data/VLMCWEB.fdb itself: it builds the whole
// database (template copy, tables, standard types) under buildPath() and only
// then renames it into place, so that the file is either absent or complete,
// whenever the start is interrupted.
class ConfigDatabase {
public:
    ConfigDatabase(const AppContext &ctx, const QString &connectionName);

    DbConnection &connection() { return m_conn; }
    QString databasePath() const { return databasePathOf(m_ctx); }
    static QString databasePathOf(const AppContext &ctx) { return ctx.path(QStringLiteral("data/VLMCWEB.fdb")); }
    QString templatePath() const { return m_ctx.path(QStringLiteral("Structure/Emptyv30Utf8.fdb")); }
    // Where a first start builds the database, holding a lock on data/ so
    // that two starts never build in it at once; a leftover is replaced.
    QString buildPath() const { return databasePath() + QStringLiteral(".build"); }

    // A head start for the window's open(): an embedded database that is
    // there is attached on a worker while the window is built (nothing
    // through a server, nothing to build). dropHeadStart() ends one unused.
    static void startHeadStart(const AppContext &ctx);
    static void dropHeadStart() { DbConnection::dropAttachAhead(); }

    // Builds the database when the file is missing, connects, and registers
    // the database in the connection definitions file. Failures are dropped:
    // the first table check reports a failed build or connect.
    //
    // When the VLMCWEB definition names a Server, the database is the one
    // that server holds (shared with the running service): nothing is built
    // and the registration keeps the server's Database. The connect runs in
    // the background, so the window's events go on; dialogs, when given,
    // shows that it waits and lets the administrator give up. A server that
    // has not answered within ServerAnswerTimeoutMs is given up on.
    void open(Dialogs *dialogs = nullptr);
    // Connects to the database as it is, for commands that only read it or
    // change rows: nothing is built, created or registered. Raises Error when
    // the file is missing or the connect fails (a server: within
    // serverTimeoutMs).
    void openForReading(int serverTimeoutMs = ServerAnswerTimeoutMs);
    // Why the last open() could not register the database in the definitions
    // file (the service cannot find it then); empty when it did, or when it
    // did not connect.
    const QString &registrationFailure() const { return m_registrationFailure; }
    // Runs each table's creation script when the catalogue lacks the table,
    // and creates the indexes that keep document types' sequences and
    // prefixes unique when they are missing and the rows allow it.
    void ensureTables();
    // Why those indexes are missing after ensureTables(): the rows that share
    // a sequence or prefix, or the database's refusal; empty when they are there.
    const QStringList &uniquenessProblems() const { return m_uniquenessProblems; }
    // Inserts the five standard document types into an empty document-type
    // table, in one transaction: all five or none. A failure is rolled back
    // and dropped; the table stays empty, so the next start tries again.
    void seedStandardDocTypes();

    // How long a first start waits for another one that is building the file.
    static constexpr int BuildLockWaitMs = 30000;
    // How long a start waits for a Firebird server to let it in. Its client
    // would wait three minutes for a server that accepts and never answers.
    static constexpr int ServerAnswerTimeoutMs = 10000;

private:
    void buildDatabase(const Credentials &login);
    void openThroughServer(const ConfigDbLocation &where, Dialogs *dialogs);
    void registerHere(const QString &database, const Credentials &login);

    AppContext m_ctx;
    DbConnection m_conn;
    QString m_buildConnectionName;
    // Why the last open() could not build the missing file; empty otherwise.
    QString m_buildFailure;
    QString m_registrationFailure;
    QStringList m_uniquenessProblems;
};

// What of the configuration database's own schema is there: its two tables,
// the triggers on them and the indexes on VLMCTYPEDOC, by name.
struct ConfigSchema {
    QStringList tables, triggers, indexes;
};
// Read in one query.
ConfigSchema readConfigSchema(DbConnection &conn);

// The unique indexes of the document types that the database lacks.
QStringList missingUniqueIndexes(const ConfigSchema &present);
// Creates those that are missing when no rows share a value; returns why
// they could not be (the duplicates, or the database's refusal).
QStringList ensureUniqueDocTypes(DbConnection &conn, const ConfigSchema &present);

// The names of the events posted at each commit that changes a table's rows
// (the table's own name), which windows listen to.
inline const QStringList &changeEvents()
{
    static const QStringList names{QStringLiteral("VELMICCONFIG"), QStringLiteral("VLMCTYPEDOC")};
    return names;
}
// The triggers that post them which the database lacks.
QStringList missingChangeEvents(const ConfigSchema &present);
// Creates those that are missing, where the login may (the owner's).
void ensureChangeEvents(DbConnection &conn, const ConfigSchema &present);

} // namespace velmic
