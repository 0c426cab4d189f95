#include "configdb/dbconnection.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/conndefs.h"

namespace velmic {

namespace {

// ODBC values that hold any of these must travel in braces.
bool needsBraces(const QString &v)
{
    static const QString special = QStringLiteral("[]{}(),;?*=!@");
    for (QChar c : v)
        if (special.contains(c))
            return true;
    return v != trimCtl(v);
}

QString odbcValue(const QString &key, const QString &v)
{
    if (v.contains(QStringLiteral("};")))
        throw Error(QStringLiteral("The value of %1 cannot be passed to the ODBC driver").arg(key));
    if (v.contains(u'\0') || v.contains(u'\r') || v.contains(u'\n'))
        throw Error(QStringLiteral("The value of %1 holds a control character").arg(key));
    if (!needsBraces(v))
        return v;
    QString escaped = v;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

} // namespace

[[noreturn]] void throwSqlError(const QSqlError &e, const QString &context)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    if (!context.isEmpty())
        text = context + u'\n' + text;
    throw Error(text);
}

QString buildOdbcConnectionString(const ConnectionParams &params, const QString &driver)
{
    auto v = [&](const char *n) { return params.value(QString::fromLatin1(n)); };
    QString s = QStringLiteral("DRIVER=") + odbcValue(QStringLiteral("DRIVER"), driver) + u';';
    auto add = [&](const QString &key, const QString &value) {
        s += key + u'=' + odbcValue(key, value) + u';';
    };
    add(QStringLiteral("SERVER"), v("Server"));
    add(QStringLiteral("DATABASE"), v("Database"));
    const QString os = trimCtl(v("OSAuthent"));
    if (os.compare(QStringLiteral("Yes"), Qt::CaseInsensitive) == 0
        || os.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
        add(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    } else {
        add(QStringLiteral("UID"), v("User_Name"));
        add(QStringLiteral("PWD"), v("Password"));
    }
    // This FreeTDS ignores the login timeout while it probes protocol
    // versions, so a silent server would hang the window: name the version.
    add(QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
    // Thai company names must arrive intact.
    add(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
    return s;
}

DbConnection::DbConnection(QString connectionName) : m_name(std::move(connectionName)) {}

DbConnection::~DbConnection()
{
    disconnect();
    QSqlDatabase::removeDatabase(m_name);
}

void DbConnection::disconnect()
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
}

bool DbConnection::connected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void DbConnection::connect()
{
    try {
        open();
        m_failure.clear();
    } catch (const Error &e) {
        m_failure = e.message();
        m_failedParams = m_params;
        throw;
    }
}

void DbConnection::open()
{
    disconnect();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);

    const QString driverId = param(QStringLiteral("DriverID")).trimmed().toUpper();
    QSqlDatabase db;
    if (driverId == QLatin1String("FB")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setDatabaseName(param(QStringLiteral("Database")));
        db.setHostName(trimCtl(param(QStringLiteral("Server"))));
        db.setUserName(param(QStringLiteral("User_Name")));
        db.setPassword(param(QStringLiteral("Password")));
    } else if (driverId == QLatin1String("MSSQL")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(buildOdbcConnectionString(m_params, QStringLiteral(VELMIC_MSSQL_ODBC_DRIVER)));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(LoginTimeoutSeconds));
    } else if (driverId.isEmpty()) {
        throw Error(QStringLiteral("No database driver given: the connection definition has no DriverID"));
    } else {
        throw Error(QStringLiteral("Unknown database driver ID \"%1\"").arg(param(QStringLiteral("DriverID"))));
    }
    if (!db.isValid())
        throw Error(QStringLiteral("The database driver for \"%1\" is not installed").arg(driverId));
    if (param(QStringLiteral("Database")).isEmpty() && driverId == QLatin1String("FB"))
        throw Error(QStringLiteral("No database name given"));
    if (!db.open())
        throwSqlError(db.lastError());
}

QSqlDatabase DbConnection::db()
{
    if (!connected()) {
        // A server that did not answer is not asked again with the same
        // parameters (that would be a second login timeout); a local database
        // file is cheap to try again, and its cause may have been mended.
        if (!m_failure.isEmpty() && m_failedParams == m_params
            && param(QStringLiteral("DriverID")).trimmed().toUpper() == QLatin1String("MSSQL"))
            throw Error(m_failure);
        connect();
    }
    return QSqlDatabase::database(m_name, false);
}

void connectToDefinition(DbConnection &conn, const QString &defsPath, const QString &defName)
{
    ConnectionParams params = readConnectionDef(defsPath, defName);
    try {
        conn.disconnect();
        conn.setParams(std::move(params));
        conn.connect();
    } catch (const Error &) {
        // A payroll database that cannot be reached is reported by the query
        // that needs it, not here.
    }
}

} // namespace velmic
