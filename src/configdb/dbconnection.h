#pragma once
#include "core/connectionparams.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSqlDriver;

namespace velmic {

class Dialogs;
struct ServerCall;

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
    // Connects with the current parameters on a worker thread that wait
    // starts and waits for, bounded and cancellable as its caller decides
    // (wait returns whether the worker finished): the attachment made there
    // becomes this connection's, so a server sees one login. Returns false
    // when the wait gave up (the worker closes what it made, on its own);
    // raises Error with the refusal when the attach failed.
    bool connectOnWorker(const std::function<bool(std::function<void()>)> &wait);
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

    // Runs work, which uses this connection. When the server connection
    // turns out to be lost (a server restarted since), attaches again once
    // and runs work again; a second loss, or a server that cannot be reached,
    // raises Error saying so.
    //
    // Through a server, with waits shown (showWaitsWith), work runs off the
    // calling thread while its window stays usable: after half a second a
    // progress window offers Cancel, and a server that has not answered
    // within ServerWaitMs is given up on. Either ends the attachment under
    // way at once; what was not committed is not saved, and Error says so,
    // naming the server. Work must then touch nothing but the database and
    // files (no widget).
    void run(const std::function<void()> &work);
    // Waits of run() are shown by dialogs from now on (the window's); none
    // (commands, and the default) runs work in place, as it comes.
    void showWaitsWith(Dialogs *dialogs) { m_waits = dialogs; }
    // A wait of run() is under way (the window's events go on meanwhile).
    bool busy() const { return m_call != nullptr; }
    // Called with the driver of each new attachment once it is open, on the
    // thread that opened it: what listens to the database's events
    // subscribes there, again after every reconnect.
    void setOnAttach(std::function<void(QSqlDriver *)> onAttach) { m_onAttach = std::move(onAttach); }

    // A head start for a connection this process opens soon (the window's,
    // while its widgets are built): attaches the embedded database params
    // name on a worker now. The connection that then opens the same
    // parameters takes the attachment over, waiting for it if need be; a
    // failed one is not used (the connection attaches itself and says why).
    // One at a time; dropAttachAhead() closes one nobody took.
    static void attachAhead(const ConnectionParams &params);
    static void dropAttachAhead();

    // Login timeout for servers that accept and never answer, in seconds.
    static constexpr int LoginTimeoutSeconds = 5;
    // How long run() waits for a server's answer before it gives up.
    static constexpr int ServerWaitMs = 15000;

private:
    void open();
    void openInBackground(const QString &name);
    // Takes over the head start when it was made for these parameters.
    bool takeAttachAhead();
    void runOnce(const std::function<void()> &work);
    // A database open elsewhere (a worker) is taken over by the calling
    // thread; Error when a wait on another thread still uses it.
    void adopt() const;
    // Lets the next thread that uses the connection take it over.
    void park();
    void forget();
    // The last connect with these parameters reached a server that refused
    // or never answered: it is not asked again.
    bool serverGivenUp() const;
    QString m_name;
    // The attachment in use: its registered name (each attach its own, so
    // that one given up on can still end on its own thread) and its driver.
    QString m_live;
    QSqlDriver *m_driver = nullptr;
    quint64 m_attaches = 0;
    Dialogs *m_waits = nullptr;
    std::function<void(QSqlDriver *)> m_onAttach;
    // The wait of run() under way, which Cancel and the clock end.
    std::shared_ptr<ServerCall> m_call;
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
// not taken for a lost connection to try again on (OutcomeUnknown).
void runInTransaction(DbConnection &conn, const std::function<void()> &work);

// Whether the engine's error says the connection to the server is gone.
bool isConnectionLost(const QSqlError &e);

// Raises Error with the database's own message (ConnectionLost when the
// connection to the server is gone).
[[noreturn]] void throwSqlError(const QSqlError &e, const QString &context = {});

} // namespace velmic
