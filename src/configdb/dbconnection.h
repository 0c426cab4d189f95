#pragma once
#include "core/connectionparams.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmic {

// A database connection configured by an ordered list of Name=Value
// parameters. DriverID=FB goes to QIBASE (embedded Firebird unless Server
// names a host); DriverID=MSSQL goes to QODBC through FreeTDS.
class DbConnection {
public:
    explicit DbConnection(QString connectionName);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    void disconnect();
    void setParams(ConnectionParams params) { m_params = std::move(params); }
    const QStringList &params() const { return m_params.entries(); }
    QString param(const QString &name) const { return m_params.value(name); }

    // Connects with the current parameters; raises Error on failure.
    void connect();
    bool connected() const;
    // The parameters reach a database server (SQL Server, or Firebird with a
    // Server) rather than a local file.
    bool throughServer() const;
    // Records a failure to connect with the current parameters found
    // elsewhere (a connect tried on a worker thread), so that the next use
    // reports it instead of waiting for the same server again.
    void markFailed(const QString &message);
    // The open database; a closed connection is opened on demand, as the
    // data-access layer does, so a failure surfaces at first use.
    QSqlDatabase db();

    // Runs work; when the server connection turns out to be lost (a server
    // restarted since), attaches again once and runs work again. A second
    // loss, or a server that cannot be reached, raises Error saying so.
    void runReconnecting(const std::function<void()> &work);

    // Login timeout for servers that accept and never answer, in seconds.
    static constexpr int LoginTimeoutSeconds = 5;

private:
    void open();
    QString m_name;
    ConnectionParams m_params;
    // The last failed connect, so that an on-demand open of a server
    // connection with the same parameters reports it again without waiting
    // for a silent server twice.
    QString m_failure;
    ConnectionParams m_failedParams;
};

// The ODBC connection string for an MSSQL parameter list, written the way the
// driver manager and FreeTDS of Debian 12 both read it, so that every value
// arrives at the server as it is and none can add or change a key: a value as
// it is, or in braces when it holds ";" or begins with "{". Raises Error for a
// value that cannot be carried (a control character; "}" in a value that needs
// braces, "};" among them; ".dsn", which QODBC takes for a file DSN).
QString buildOdbcConnectionString(const ConnectionParams &params, const QString &driver);

// Reconfigures conn from the named definition of the definitions file and
// connects it. A failure to connect is dropped: conn then stays disconnected
// with the definition's parameters, and its next use reports the failure.
void connectToDefinition(DbConnection &conn, const QString &defsPath, const QString &defName);

// Runs work in one transaction of conn: committed when it returns, rolled
// back when it raises (and the exception goes on). A connection lost while
// the commit was under way leaves its outcome unknown: Error says so, and is
// not taken for a lost connection to try again on.
void runInTransaction(DbConnection &conn, const std::function<void()> &work);

// Whether the engine's error says the connection to the server is gone.
bool isConnectionLost(const QSqlError &e);

// Raises Error with the database's own message (ConnectionLost when the
// connection to the server is gone).
[[noreturn]] void throwSqlError(const QSqlError &e, const QString &context = {});

} // namespace velmic
