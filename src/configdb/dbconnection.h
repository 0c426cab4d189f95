#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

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
    void clearParams() { m_params.clear(); }
    void addParam(const QString &name, const QString &value) { m_params << name + u'=' + value; }
    const QStringList &params() const { return m_params; }
    QString param(const QString &name) const;

    // Connects with the current parameters; raises Error on failure.
    void connect();
    bool connected() const;
    // The open database; a closed connection is opened on demand, as the
    // data-access layer does, so a failure surfaces at first use.
    QSqlDatabase db();

    // Login timeout for servers that accept and never answer, in seconds.
    static constexpr int LoginTimeoutSeconds = 5;

private:
    void open();
    QString m_name;
    QStringList m_params;
    // The last failed connect, so that an on-demand open of a server
    // connection with the same parameters reports it again without waiting
    // for a silent server twice.
    QString m_failure;
    QStringList m_failedParams;
};

// The ODBC connection string for an MSSQL parameter list: every value quoted
// so that none can add or change a key; raises Error for a value that cannot
// be carried.
QString buildOdbcConnectionString(const QStringList &params, const QString &driver);

// Raises Error with the database's own message.
[[noreturn]] void throwSqlError(const QSqlError &e, const QString &context = {});

} // namespace velmic
