#include "configdb/dbconnection.h"
#include "core/changerecord.h"
#include "core/errors.h"
#include "core/text.h"
#include "configdb/firebirdlock.h"
#include "settings/conndefs.h"
#include "configdb/connectiontest.h"
#include "core/dialogs.h"
#include <QCoreApplication>
#include <QLibrary>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <memory>
#include <optional>
#include <thread>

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

// The engine's handle of a Firebird attachment, as the driver holds it;
// invalid for other drivers.
QVariant attachmentHandle(QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::Interbase)
        return {};
    // An integer handle table index (or a pointer on 32-bit clients).
    const QVariant h = driver->handle();
    if (!h.isValid() || (h.metaType().sizeOf() != 4 && h.metaType().sizeOf() != int(sizeof(void *))))
        return {};
    return h;
}

// Closes an attachment on our side (the client library's fb_cancel_operation
// with fb_cancel_abort): a call waiting on it on another thread returns at
// once, with the connection broken; the server rolls back what it had not
// committed. The driver's own client library, found at run time, so that
// this needs no headers of its own.
void abortAttachment(QVariant &handle)
{
    using CancelOperation = intptr_t (*)(intptr_t *status, void *attachment, unsigned short option);
    constexpr unsigned short kCancelAbort = 4;
    static const CancelOperation cancel = [] {
#ifdef Q_OS_WIN
        QLibrary client(QStringLiteral("fbclient"));
#else
        QLibrary client(QStringLiteral("fbclient"), 2);
#endif
        return reinterpret_cast<CancelOperation>(client.resolve("fb_cancel_operation"));
    }();
    if (!cancel)
        return;
    intptr_t status[20] = {};
    cancel(status, handle.data(), kCancelAbort);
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

// What Cancel and the clock need of a wait for a server: whether it was given
// up on, and the attachment to end then.
struct ServerCall {
    enum class End { None, Cancelled, TimedOut };
    explicit ServerCall(QString server) : server(std::move(server)) {}

    // Ends the wait (once): the attachment in use is closed on our side, so
    // that the call waiting on it returns at once with a broken connection.
    void giveUp(End why)
    {
        std::lock_guard lock(mutex);
        if (end != End::None || finished)
            return;
        end = why;
        if (attachment.isValid())
            abortAttachment(attachment);
        changed.notify_all();
    }
    bool givenUp()
    {
        std::lock_guard lock(mutex);
        return end != End::None;
    }
    // Why the wait ended, naming the server.
    QString reason()
    {
        std::lock_guard lock(mutex);
        if (end == End::Cancelled)
            return Text::tr("หยุดรอเซิร์ฟเวอร์ฐานข้อมูล %1 แล้วตามที่สั่งยกเลิก").arg(server);
        return Text::tr("เซิร์ฟเวอร์ฐานข้อมูล %1 ไม่ตอบภายใน %2 วินาที จึงหยุดรอ "
                        "(ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้)")
            .arg(server)
            .arg(DbConnection::ServerWaitMs / 1000);
    }
    // What the administrator is told when no commit was under way.
    QString givenUpText() { return Text::tr("%1: งานที่ค้างอยู่ไม่ได้ทำ และไม่มีสิ่งใดถูกบันทึก").arg(reason()); }
    void useAttachment(QSqlDriver *driver)
    {
        std::lock_guard lock(mutex);
        attachment = attachmentHandle(driver);
    }

    const QString server;
    std::mutex mutex;
    std::condition_variable changed;
    End end = End::None;
    bool finished = false;
    QVariant attachment; // the engine's handle of the attachment in use
};

DbConnection::DbConnection(QString connectionName) : m_name(std::move(connectionName)) {}

DbConnection::~DbConnection()
{
    try {
        forget();
    } catch (const Error &) {
        // Still in use by a wait under way: it ends on its own.
    }
}

void DbConnection::adopt() const
{
    if (!m_driver || m_driver->thread() == QThread::currentThread())
        return;
    if (m_driver->thread())
        throw Error(Text::tr("ยังรอคำตอบจากเซิร์ฟเวอร์ฐานข้อมูล %1 อยู่: ลองอีกครั้งเมื่อรอเสร็จแล้ว")
                        .arg(m_params.value(QStringLiteral("Server"))));
    m_driver->moveToThread(QThread::currentThread());
}

void DbConnection::park()
{
    if (m_driver && m_driver->thread() == QThread::currentThread())
        m_driver->moveToThread(nullptr);
}

void DbConnection::forget()
{
    if (m_live.isEmpty())
        return;
    disconnect();
    QSqlDatabase::removeDatabase(m_live);
    m_live.clear();
    m_driver = nullptr;
}

void DbConnection::disconnect()
{
    if (m_live.isEmpty())
        return;
    adopt();
    QSqlDatabase::database(m_live, false).close();
}

bool DbConnection::connected() const
{
    if (m_live.isEmpty())
        return false;
    adopt();
    return QSqlDatabase::database(m_live, false).isOpen();
}

void DbConnection::connect()
{
    try {
        open();
        m_failure.clear();
    } catch (const Error &e) {
        // A wait given up on says nothing of the server's next answer.
        if (!m_call || !m_call->givenUp()) {
            m_failure = e.message();
            m_failedParams = m_params;
        }
        throw;
    }
}

namespace {

// A connection registered as name and set up from params, not yet open.
QSqlDatabase addConfigured(const ConnectionParams &params, const QString &name)
{
    const DatabaseKind kind = databaseKindOf(params.value(QStringLiteral("DriverID")));
    QSqlDatabase db;
    if (kind == DatabaseKind::Firebird) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(params.value(QStringLiteral("Database")));
        db.setHostName(trimCtl(params.value(QStringLiteral("Server"))));
        db.setUserName(params.value(QStringLiteral("User_Name")));
        db.setPassword(params.value(QStringLiteral("Password")));
    } else if (kind == DatabaseKind::SqlServer) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(buildOdbcConnectionString(params, QStringLiteral(VELMIC_MSSQL_ODBC_DRIVER)));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(DbConnection::LoginTimeoutSeconds));
    }
    if (!db.isValid())
        throw Error(Text::tr("ยังไม่ได้ติดตั้งไดรเวอร์ฐานข้อมูลสำหรับ \"%1\"").arg(driverIdOf(kind)));
    return db;
}

} // namespace

void DbConnection::open()
{
    forget();
    const DatabaseKind kind = databaseKindOf(param(QStringLiteral("DriverID")));
    if (kind == DatabaseKind::Other) {
        if (isBlankCtl(param(QStringLiteral("DriverID"))))
            throw Error(Text::tr("ไม่ได้ระบุไดรเวอร์ฐานข้อมูล: ข้อมูลการเชื่อมต่อนี้ไม่มีค่า DriverID"));
        throw Error(Text::tr("ไม่รู้จักไดรเวอร์ฐานข้อมูล DriverID \"%1\"").arg(param(QStringLiteral("DriverID"))));
    }
    if (param(QStringLiteral("Database")).isEmpty() && kind == DatabaseKind::Firebird)
        throw Error(Text::tr("ไม่ได้ระบุชื่อฐานข้อมูล"));
    const QString name = QStringLiteral("%1#%2").arg(m_name).arg(++m_attaches);
    if (m_call && throughServer()) {
        openInBackground(name);
        return;
    }
    const bool embedded = kind == DatabaseKind::Firebird && isBlankCtl(param(QStringLiteral("Server")));
    if (embedded && takeAttachAhead()) {
        mendLockFileOwnership();
        if (m_onAttach)
            m_onAttach(m_driver);
        return;
    }
    QSqlDatabase db = addConfigured(m_params, name);
    m_live = name;
    m_driver = db.driver();
    if (embedded)
        requireRoomForLockFiles();
    const bool opened = db.open();
    if (embedded)
        mendLockFileOwnership(); // the attach may have made lock files, failed or not
    if (!opened)
        throwSqlError(db.lastError());
    if (m_onAttach)
        m_onAttach(m_driver);
}

namespace {

// What an attach made on a worker for another thread came to: the driver
// handed over, or why it failed.
struct Attached {
    QSqlDriver *driver = nullptr;
    QSqlError failure;
    QString refusal;
};

// Attaches on a worker for a thread that may stop waiting for it (a silent
// server keeps a login waiting for minutes). Under mutex, an open attachment
// still wanted() is parked for that thread to take over; deliver() learns the
// outcome either way. What is not handed over is closed here, on its own
// thread.
void attachForAnotherThread(const ConnectionParams &params, const QString &name, std::mutex &mutex,
                            const std::function<bool()> &wanted, const std::function<void(Attached)> &deliver)
{
    bool handedOver = false;
    {
        QSqlDatabase db;
        Attached a;
        bool opened = false;
        try {
            db = addConfigured(params, name);
            opened = db.open();
        } catch (const Error &e) {
            a.refusal = e.message();
        }
        std::lock_guard lock(mutex);
        if (opened && wanted()) {
            a.driver = db.driver();
            a.driver->moveToThread(nullptr);
            handedOver = true;
        } else if (!opened) {
            a.failure = db.lastError();
        }
        deliver(std::move(a));
        if (!handedOver)
            db.close();
    }
    if (!handedOver)
        QSqlDatabase::removeDatabase(name);
}

} // namespace

namespace {

// The head start: its worker, and what its attach came to.
struct AttachAhead {
    ConnectionParams params;
    QString name;
    std::mutex mutex; // guards wanted and result
    bool wanted = true;
    Attached result;
    std::thread worker;
};
std::mutex g_aheadMutex; // guards g_ahead
std::unique_ptr<AttachAhead> g_ahead;

} // namespace

void DbConnection::attachAhead(const ConnectionParams &params)
{
    dropAttachAhead();
    try {
        // As every embedded attach: never into a full disk.
        requireRoomForLockFiles();
    } catch (const Error &) {
        return; // the connection's own attach says so
    }
    auto ahead = std::make_unique<AttachAhead>();
    ahead->params = params;
    ahead->name = QStringLiteral("attachAhead");
    AttachAhead *a = ahead.get();
    try {
        a->worker = std::thread([a] {
            attachForAnotherThread(
                a->params, a->name, a->mutex, [a] { return a->wanted; }, [a](Attached r) { a->result = std::move(r); });
        });
    } catch (const std::system_error &) {
        return; // no thread: the connection attaches itself
    }
    std::lock_guard lock(g_aheadMutex);
    g_ahead = std::move(ahead);
}

void DbConnection::dropAttachAhead()
{
    std::unique_ptr<AttachAhead> ahead;
    {
        std::lock_guard lock(g_aheadMutex);
        ahead = std::move(g_ahead);
    }
    if (!ahead)
        return;
    {
        std::lock_guard lock(ahead->mutex);
        ahead->wanted = false;
    }
    ahead->worker.join();
    if (QSqlDriver *driver = ahead->result.driver) {
        driver->moveToThread(QThread::currentThread());
        QSqlDatabase::database(ahead->name, false).close();
        QSqlDatabase::removeDatabase(ahead->name);
    }
    mendLockFileOwnership(); // the attach may have made lock files, failed or not
}

bool DbConnection::takeAttachAhead()
{
    std::unique_ptr<AttachAhead> ahead;
    {
        std::lock_guard lock(g_aheadMutex);
        if (!g_ahead || g_ahead->params != m_params)
            return false;
        ahead = std::move(g_ahead);
    }
    ahead->worker.join();
    if (!ahead->result.driver)
        return false;
    m_live = ahead->name;
    m_driver = ahead->result.driver;
    adopt();
    return true;
}

bool DbConnection::connectOnWorker(const std::function<bool(std::function<void()>)> &wait)
{
    forget();
    struct Attach {
        std::mutex mutex;
        bool waited = true; // false once the caller no longer takes it
        Attached result;
    };
    auto attach = std::make_shared<Attach>();
    const QString name = QStringLiteral("%1#%2").arg(m_name).arg(++m_attaches);
    const bool finished = wait([attach, params = m_params, name] {
        attachForAnotherThread(
            params, name, attach->mutex, [&] { return attach->waited; },
            [&](Attached a) { attach->result = std::move(a); });
    });
    Attached result;
    {
        std::lock_guard lock(attach->mutex);
        attach->waited = false;
        result = attach->result;
    }
    if (result.driver) {
        m_live = name;
        m_driver = result.driver;
        adopt();
    }
    // Handed over just as the wait gave up: not wanted any longer.
    if (!finished) {
        forget();
        return false;
    }
    if (!result.driver) {
        if (!result.refusal.isEmpty())
            throw Error(result.refusal);
        throwSqlError(result.failure);
    }
    m_failure.clear();
    if (m_onAttach)
        m_onAttach(m_driver);
    return true;
}

// The attach of run()'s wait, which Cancel and the clock may end first.
void DbConnection::openInBackground(const QString &name)
{
    struct Attach {
        bool answered = false;
        Attached result;
    };
    auto attach = std::make_shared<Attach>();
    std::shared_ptr<ServerCall> call = m_call;
    startConnectWorker([call, attach, params = m_params, name] {
        attachForAnotherThread(
            params, name, call->mutex, [&] { return call->end == ServerCall::End::None; },
            [&](Attached a) {
                if (call->end != ServerCall::End::None)
                    return;
                attach->answered = true;
                attach->result = std::move(a);
                call->changed.notify_all();
            });
    });
    std::unique_lock lock(call->mutex);
    call->changed.wait(lock, [&] { return attach->answered || call->end != ServerCall::End::None; });
    if (!attach->answered) {
        lock.unlock();
        throw Error(call->givenUpText());
    }
    const Attached result = attach->result;
    lock.unlock();
    if (!result.refusal.isEmpty())
        throw Error(result.refusal);
    if (!result.driver)
        throwSqlError(result.failure);
    m_live = name;
    m_driver = result.driver;
    adopt();
    call->useAttachment(m_driver);
    if (m_onAttach)
        m_onAttach(m_driver);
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

bool DbConnection::serverGivenUp() const
{
    return !m_failure.isEmpty() && m_failedParams == m_params && throughServer();
}

QSqlDatabase DbConnection::db()
{
    if (!connected()) {
        // A server that did not answer is not asked again with the same
        // parameters (that would be a second wait, and this is the window's
        // thread); a local database file is cheap to try again, and its cause
        // may have been mended.
        if (serverGivenUp())
            throw Error(m_failure);
        connect();
    }
    return QSqlDatabase::database(m_live, false);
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
            throw OutcomeUnknown(Text::tr("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูล %1 ขาดไปขณะยืนยันการบันทึก จึงไม่ทราบว่าบันทึกแล้วหรือไม่ "
                                          "ค่าที่บันทึกอยู่จริงจะแสดงเมื่อโหลดใหม่หลังเชื่อมต่อได้อีกครั้ง\n\n%2")
                                     .arg(conn.param(QStringLiteral("Server")), e.databaseText().trimmed()));
        throwSqlError(e);
    }
}

void DbConnection::runOnce(const std::function<void()> &work)
{
    // A wait given up on broke the attachment: what that did to work is
    // said in the administrator's terms, and nothing is tried again.
    auto throwIfGivenUp = [this](const Error &e) {
        if (!m_call || !m_call->givenUp())
            return;
        if (dynamic_cast<const OutcomeUnknown *>(&e))
            throw OutcomeUnknown(m_call->reason() + u'\n' + e.message());
        throw Error(m_call->givenUpText());
    };
    try {
        work();
        return;
    } catch (const Error &e) {
        throwIfGivenUp(e);
        if (!dynamic_cast<const ConnectionLost *>(&e) || !throughServer())
            throw;
    }
    // Once: a server that restarted lets us in again at once.
    try {
        connect();
        work();
    } catch (const Error &e) {
        throwIfGivenUp(e);
        if (!connected())
            throw Error(Text::tr("ติดต่อเซิร์ฟเวอร์ฐานข้อมูล %1 ไม่ได้: %2").arg(param(QStringLiteral("Server")), e.message()));
        throw;
    }
}

void DbConnection::run(const std::function<void()> &work)
{
    // A server already given up on is not waited for: work learns so at once.
    if (!m_waits || m_call || !throughServer() || (serverGivenUp() && !connected())) {
        runOnce(work);
        return;
    }
    auto call = std::make_shared<ServerCall>(trimCtl(param(QStringLiteral("Server"))));
    if (connected())
        call->useAttachment(m_driver);
    m_call = call;
    std::thread clock([call] {
        std::unique_lock lock(call->mutex);
        if (call->changed.wait_for(lock, std::chrono::milliseconds(ServerWaitMs),
                                   [&] { return call->finished || call->end != ServerCall::End::None; }))
            return;
        lock.unlock();
        call->giveUp(ServerCall::End::TimedOut);
    });
    const auto ended = qScopeGuard([&] {
        {
            std::lock_guard lock(call->mutex);
            call->finished = true;
            call->changed.notify_all();
        }
        clock.join();
        m_call.reset();
        // Back on this thread between uses, where the driver's events (the
        // database's notifications) are delivered.
        if (m_driver && !m_driver->thread())
            m_driver->moveToThread(QThread::currentThread());
    });
    // Work may run on another thread, which takes the attachment over and
    // leaves it for the next user.
    park();
    // What work changed is recorded by this thread, as part of its save
    // (and only once work has done all it does).
    QList<Change> changed;
    m_waits->runLongWork(
        Text::tr("กำลังรอเซิร์ฟเวอร์ฐานข้อมูล %1 ...").arg(call->server),
        [&] {
            const auto leave = qScopeGuard([this] { park(); });
            HeldChanges onWorker;
            runOnce(work);
            changed = onWorker.release();
        },
        {}, [call] { call->giveUp(ServerCall::End::Cancelled); });
    recordChanges(changed);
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
