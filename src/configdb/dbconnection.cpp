#include "configdb/dbconnection.h"
#include "core/errors.h"
#include "core/text.h"
#include "configdb/firebirdlock.h"
#include "settings/conndefs.h"
#include <QCoreApplication>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(DbConnection)
};

// How a value reaches the login. QODBC hands the connection string to
// unixODBC's driver manager, which reads it for the keys it acts on itself
// (DRIVER, DSN, FILEDSN, SAVEFILE, its DM...Attr keys), and then to FreeTDS,
// which reads it again. The two read braces differently (tdsodbc 1.3.17 and
// unixODBC 2.3.11 on Debian 12, probed through QODBC against a listener that
// decodes the login packet):
//  - FreeTDS takes a braced value verbatim up to the first "}" followed by
//    ";" (or up to the end of the string, closing brace included) and undoes
//    no "}}": "{x}}}" arrives as "x}}";
//  - the driver manager ends a braced value at the first "}" that is not
//    doubled and reads the rest as more keys: "PWD={a}DRIVER=/x.so;}" makes
//    it load /x.so.
// Both take an unbraced value verbatim up to the next ";", whatever it holds.
// So a value goes as it is, "}" included, and only one that holds ";" or
// begins with "{" (which would open braces) goes in braces; such a value
// cannot also hold "}", since the two readers would part on it (and FreeTDS
// releases after 1.3 undo "}}", so no doubling would suit them all).
bool needsBraces(const QString &v)
{
    return v.startsWith(u'{') || v.contains(u';');
}

QString odbcValue(const QString &name, const QString &v)
{
    if (v.contains(u'\0') || v.contains(u'\r') || v.contains(u'\n'))
        throw Error(Text::tr("ค่า %1 มีอักขระควบคุม").arg(name));
    // QODBC takes a connection string holding ".dsn" anywhere for the name of
    // a file DSN, and the driver manager then finds no driver.
    if (v.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive))
        throw Error(Text::tr("ค่า %1 มี \".dsn\" ซึ่งชั้น ODBC ถือว่าเป็นชื่อไฟล์ DSN "
                             "จึงส่งค่านี้ให้ไดรเวอร์ SQL Server ไม่ได้")
                        .arg(name));
    if (!needsBraces(v))
        return v;
    if (v.contains(QStringLiteral("};")))
        throw Error(Text::tr("ค่า %1 มี \"};\" ซึ่งไดรเวอร์ ODBC ของ SQL Server ถือว่าเป็นจุดจบของค่า "
                             "จึงส่งค่านี้ให้ไดรเวอร์ไม่ได้")
                        .arg(name));
    if (v.contains(u'}'))
        throw Error(Text::tr("ค่า %1 มี \"}\" พร้อมกับ \";\" หรือขึ้นต้นด้วย \"{\" ซึ่งไดรเวอร์ ODBC ของ SQL Server "
                             "อ่านค่าเช่นนี้กลับมาให้ถูกต้องไม่ได้ จึงส่งค่านี้ให้ไดรเวอร์ไม่ได้")
                        .arg(name));
    return u'{' + v + u'}';
}

} // namespace

bool isConnectionLost(const QSqlError &e)
{
    if (e.nativeErrorCode() == QLatin1String("-902"))
        return true;
    const QString text = e.databaseText() + u' ' + e.driverText();
    for (const char *w : {"Error writing data to the connection", "Error reading data from the connection",
                          "connection shutdown", "connection lost"})
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

[[noreturn]] void throwSqlError(const QSqlError &e, const QString &context)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = Text::tr("เกิดข้อผิดพลาดของฐานข้อมูลโดยไม่ทราบสาเหตุ");
    if (!context.isEmpty())
        text = context + u'\n' + text;
    if (isConnectionLost(e))
        throw ConnectionLost(text);
    throw Error(text);
}

QString buildOdbcConnectionString(const ConnectionParams &params, const QString &driver)
{
    auto v = [&](const char *n) { return params.value(QString::fromLatin1(n)); };
    QString s = QStringLiteral("DRIVER=") + odbcValue(QStringLiteral("DRIVER"), driver) + u';';
    // Errors name the definition's own parameter, which the administrator edits.
    auto add = [&](const QString &key, const QString &name, const QString &value) {
        s += key + u'=' + odbcValue(name, value) + u';';
    };
    add(QStringLiteral("SERVER"), QStringLiteral("Server"), v("Server"));
    add(QStringLiteral("DATABASE"), QStringLiteral("Database"), v("Database"));
    if (signsInWithOsAccount(v("OSAuthent"))) {
        add(QStringLiteral("Trusted_Connection"), QStringLiteral("OSAuthent"), QStringLiteral("Yes"));
    } else {
        add(QStringLiteral("UID"), QStringLiteral("User_Name"), v("User_Name"));
        add(QStringLiteral("PWD"), QStringLiteral("Password"), v("Password"));
    }
    // This FreeTDS ignores the login timeout while it probes protocol
    // versions, so a silent server would hang the window: name the version.
    add(QStringLiteral("TDS_Version"), QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
    // Thai company names must arrive intact.
    add(QStringLiteral("ClientCharset"), QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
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

    const DatabaseKind kind = databaseKindOf(param(QStringLiteral("DriverID")));
    QSqlDatabase db;
    if (kind == DatabaseKind::Firebird) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setDatabaseName(param(QStringLiteral("Database")));
        db.setHostName(trimCtl(param(QStringLiteral("Server"))));
        db.setUserName(param(QStringLiteral("User_Name")));
        db.setPassword(param(QStringLiteral("Password")));
    } else if (kind == DatabaseKind::SqlServer) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        db.setDatabaseName(buildOdbcConnectionString(m_params, QStringLiteral(VELMIC_MSSQL_ODBC_DRIVER)));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(LoginTimeoutSeconds));
    } else if (isBlankCtl(param(QStringLiteral("DriverID")))) {
        throw Error(Text::tr("ไม่ได้ระบุไดรเวอร์ฐานข้อมูล: ข้อมูลการเชื่อมต่อนี้ไม่มีค่า DriverID"));
    } else {
        throw Error(Text::tr("ไม่รู้จักไดรเวอร์ฐานข้อมูล DriverID \"%1\"").arg(param(QStringLiteral("DriverID"))));
    }
    if (!db.isValid())
        throw Error(Text::tr("ยังไม่ได้ติดตั้งไดรเวอร์ฐานข้อมูลสำหรับ \"%1\"").arg(driverIdOf(kind)));
    const bool embedded = kind == DatabaseKind::Firebird && isBlankCtl(param(QStringLiteral("Server")));
    if (param(QStringLiteral("Database")).isEmpty() && kind == DatabaseKind::Firebird)
        throw Error(Text::tr("ไม่ได้ระบุชื่อฐานข้อมูล"));
    if (embedded)
        requireRoomForLockFiles();
    const bool opened = db.open();
    if (embedded)
        mendLockFileOwnership(); // the attach may have made lock files, failed or not
    if (!opened)
        throwSqlError(db.lastError());
}

bool DbConnection::throughServer() const
{
    const DatabaseKind kind = databaseKindOf(param(QStringLiteral("DriverID")));
    return kind == DatabaseKind::SqlServer
        || (kind == DatabaseKind::Firebird && !isBlankCtl(param(QStringLiteral("Server"))));
}

void DbConnection::markFailed(const QString &message)
{
    disconnect();
    m_failure = message;
    m_failedParams = m_params;
}

QSqlDatabase DbConnection::db()
{
    if (!connected()) {
        // A server that did not answer is not asked again with the same
        // parameters (that would be a second wait, and this is the window's
        // thread); a local database file is cheap to try again, and its cause
        // may have been mended.
        if (!m_failure.isEmpty() && m_failedParams == m_params && throughServer())
            throw Error(m_failure);
        connect();
    }
    return QSqlDatabase::database(m_name, false);
}

void runInTransaction(DbConnection &conn, const std::function<void()> &work)
{
    QSqlDatabase db = conn.db();
    if (!db.transaction())
        throwSqlError(db.lastError());
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        if (isConnectionLost(e))
            throw Error(Text::tr("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูล %1 ขาดไปขณะยืนยันการบันทึก จึงไม่ทราบว่าบันทึกแล้วหรือไม่ "
                                 "ค่าที่บันทึกอยู่จริงจะแสดงเมื่อโหลดใหม่หลังเชื่อมต่อได้อีกครั้ง\n\n%2")
                            .arg(conn.param(QStringLiteral("Server")), e.databaseText().trimmed()));
        throwSqlError(e);
    }
}

void DbConnection::runReconnecting(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ConnectionLost &lost) {
        if (!throughServer())
            throw;
        // Once: a server that restarted lets us in again at once.
        try {
            connect();
        } catch (const Error &e) {
            throw Error(Text::tr("ติดต่อเซิร์ฟเวอร์ฐานข้อมูล %1 ไม่ได้: %2").arg(param(QStringLiteral("Server")), e.message()));
        }
        work();
    }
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
