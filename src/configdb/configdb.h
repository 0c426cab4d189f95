#pragma once
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include <QString>

namespace velmic {

// The configuration database: its file, its connection and its bootstrap.
class ConfigDatabase {
public:
    ConfigDatabase(const AppContext &ctx, const QString &connectionName);

    DbConnection &connection() { return m_conn; }
    QString databasePath() const { return m_ctx.path(QStringLiteral("data/VLMCWEB.fdb")); }
    QString templatePath() const { return m_ctx.path(QStringLiteral("Structure/Emptyv30Utf8.fdb")); }

    // Copies the template when the file is missing, connects, and registers
    // the database in the connection definitions file. Failures are dropped:
    // the first use of the connection reports them.
    void open();
    // Runs each table's creation script when the catalogue lacks the table.
    void ensureTables();
    // Inserts the five standard document types into an empty document-type table.
    void seedStandardDocTypes();
    // Inserts one document type in a transaction of its own; a failure is
    // rolled back and dropped.
    void insertDocType(int seq, const QString &th, const QString &en, const QString &prefix);

private:
    void ensureTable(const QString &table, const QString &script);

    AppContext m_ctx;
    DbConnection m_conn;
};

} // namespace velmic
