#include "configdb/configdb.h"
#include "configdb/connectiontest.h"
#include "configdb/doctypetable.h"
#include "configdb/firebirdlock.h"
#include "core/dialogs.h"
#include "core/errors.h"
#include "core/text.h"
#include "util/safefile.h"
#include "settings/conndefs.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ConfigDatabase)
};

// The database is ours: owner and group, never others.
constexpr QFile::Permissions kDatabasePermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;

ConnectionParams configDbParams(const QString &dbPath, const Credentials &login, const QString &server = {})
{
    ConnectionParams params;
    params.add(QStringLiteral("DriverID"), QStringLiteral("FB"));
    params.add(QStringLiteral("Database"), dbPath);
    if (!server.isEmpty())
        params.add(QStringLiteral("Server"), server);
    params.add(QStringLiteral("User_Name"), login.user);
    params.add(QStringLiteral("Password"), login.password);
    params.add(QStringLiteral("ExtendedMetadata"), QStringLiteral("True"));
    params.add(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    return params;
}

void createTable(DbConnection &conn, const AppContext &ctx, const QString &script)
{
    const QString scriptPath = ctx.path(script);
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(Text::tr("เปิดไฟล์ \"%1\" ไม่ได้: %2").arg(scriptPath, f.errorString()));
    const QString text = QString::fromUtf8(f.readAll());
    QSqlQuery cmd(conn.db());
    if (!cmd.exec(text))
        throwSqlError(cmd.lastError());
}

void createMissingTables(DbConnection &conn, const AppContext &ctx, const ConfigSchema &present)
{
    if (!present.tables.contains(QLatin1String("VELMICCONFIG")))
        createTable(conn, ctx, QStringLiteral("script/vlmcconfig.sql"));
    if (!present.tables.contains(QLatin1String("VLMCTYPEDOC")))
        createTable(conn, ctx, QStringLiteral("script/VLMCTYPEDOC.sql"));
}

// Triggers that tell every program listening (the windows of other
// administrators) that a table's rows changed: an event named after the
// table, posted at each commit that changed it.
const std::pair<const char *, const char *> kChangeTriggers[] = {
    {"VELMICCONFIG_CHANGED", "create trigger VELMICCONFIG_CHANGED for VELMICCONFIG active after insert or update or "
                             "delete position 0 as begin post_event 'VELMICCONFIG'; end"},
    {"VLMCTYPEDOC_CHANGED", "create trigger VLMCTYPEDOC_CHANGED for VLMCTYPEDOC active after insert or update or "
                            "delete position 0 as begin post_event 'VLMCTYPEDOC'; end"},
};

// The five standard document types in one transaction: all or none.
void insertStandardDocTypes(QSqlDatabase db)
{
    if (!db.transaction())
        throwSqlError(db.lastError());
    try {
        {
            DocTypeTable table(db);
            for (const StandardDocType &t : standardDocTypes())
                table.insert({QVariant(), t.seq, t.titleTh, t.titleEn, t.prefix});
        }
        if (!db.commit())
            throwSqlError(db.lastError());
    } catch (const Error &) {
        db.rollback();
        throw;
    }
}

// Copies the template to a new file that only owner and group may read.
void copyTemplate(const QString &from, const QString &to)
{
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly))
        throw Error(Text::tr("เปิดไฟล์ \"%1\" ไม่ได้: %2").arg(from, src.errorString()));
    QFile dst(to);
    if (!dst.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw Error(Text::tr("สร้างไฟล์ \"%1\" ไม่ได้: %2").arg(to, dst.errorString()));
    while (!src.atEnd()) {
        const QByteArray chunk = src.read(1 << 20);
        if (chunk.isEmpty() && src.error() != QFileDevice::NoError)
            throw Error(Text::tr("อ่านไฟล์ \"%1\" ไม่ได้: %2").arg(from, src.errorString()));
        if (dst.write(chunk) != chunk.size())
            throw Error(Text::tr("เขียนไฟล์ \"%1\" ไม่ได้: %2").arg(to, dst.errorString()));
    }
    if (!dst.flush())
        throw Error(Text::tr("เขียนไฟล์ \"%1\" ไม่ได้: %2").arg(to, dst.errorString()));
    dst.close();
    // The permissions of the database, whatever the umask: the group may write.
    if (!QFile::setPermissions(to, kDatabasePermissions))
        throw Error(Text::tr("กำหนดสิทธิ์ของ \"%1\" ไม่ได้").arg(to));
}

// The engine's text, explained when it says that another process holds the
// file the embedded engine wants (the service, or a second copy of the tool).
QString explainEmbeddedFailure(const QString &engineText, const QString &dbPath)
{
    if (!engineText.contains(QLatin1String("incompatible with current"), Qt::CaseInsensitive))
        return engineText;
    return Text::tr("ฐานข้อมูลการตั้งค่า \"%1\" ถูกเปิดใช้อยู่โดยโปรแกรมอื่น (เช่น เว็บเซอร์วิส หรือโปรแกรมนี้อีกหน้าต่างหนึ่ง)\n"
                    "ฐานข้อมูลที่เปิดโดยตรงจากไฟล์ เปิดได้ทีละโปรแกรมเท่านั้น: ปิดโปรแกรมนั้นก่อน "
                    "หรือให้ทุกโปรแกรมใช้ฐานข้อมูลร่วมกันผ่าน Firebird server "
                    "(คำสั่ง configvelmic-setup-server ดูหัวข้อ \"Sharing the configuration database\" ใน README)\n\n%2")
        .arg(QDir::toNativeSeparators(dbPath), engineText);
}

// Connects conn to its server on a worker while the window's events go on:
// the one login the start makes. Returns why it could not, empty when conn
// is connected.
QString connectInBackground(DbConnection &conn, Dialogs *dialogs, const QString &server,
                            int timeoutMs = ConfigDatabase::ServerAnswerTimeoutMs)
{
    WorkerWait end = WorkerWait::Answered;
    try {
        if (conn.connectOnWorker([&](std::function<void()> job) {
                end = waitForWorker(dialogs, Text::tr("กำลังเชื่อมต่อฐานข้อมูลการตั้งค่าที่เซิร์ฟเวอร์ %1 ...").arg(server),
                                    timeoutMs, std::move(job));
                return end == WorkerWait::Answered;
            }))
            return {};
    } catch (const Error &e) {
        return e.message();
    }
    if (end == WorkerWait::Cancelled)
        return Text::tr("ยกเลิกการเชื่อมต่อฐานข้อมูลการตั้งค่าที่เซิร์ฟเวอร์ \"%1\" แล้ว "
                        "จึงแก้ไขการตั้งค่าไม่ได้จนกว่าจะเปิดโปรแกรมใหม่")
            .arg(server);
    return Text::tr("เซิร์ฟเวอร์ฐานข้อมูล \"%1\" ไม่ตอบภายใน %2 วินาที: ตรวจสอบว่า Firebird server ทำงานอยู่ "
                    "เปิดรับการเชื่อมต่อจากเครื่องนี้ และค่า Server ในส่วน [VLMCWEB] ของไฟล์การเชื่อมต่อถูกต้อง")
        .arg(server)
        .arg(QString::number(timeoutMs / 1000.0));
}

// The names among wanted (name, statement) that present lacks.
template <typename Wanted>
QStringList missingOf(const Wanted &wanted, const QStringList &present)
{
    QStringList missing;
    for (const auto &[name, sql] : wanted)
        if (!present.contains(QLatin1String(name)))
            missing << QLatin1String(name);
    return missing;
}

} // namespace

ConfigSchema readConfigSchema(DbConnection &conn)
{
    // One query for all three: through a server every query costs round trips.
    QSqlQuery q(conn.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "select 1, trim(rdb$relation_name) from rdb$relations "
            "where rdb$relation_name in ('VELMICCONFIG', 'VLMCTYPEDOC') "
            "union all select 2, trim(rdb$trigger_name) from rdb$triggers "
            "where rdb$relation_name in ('VELMICCONFIG', 'VLMCTYPEDOC') "
            "union all select 3, trim(rdb$index_name) from rdb$indices where rdb$relation_name = 'VLMCTYPEDOC'")))
        throwSqlError(q.lastError());
    ConfigSchema present;
    while (q.next()) {
        const int kind = q.value(0).toInt();
        (kind == 1 ? present.tables : kind == 2 ? present.triggers : present.indexes) << q.value(1).toString();
    }
    return present;
}

QStringList missingUniqueIndexes(const ConfigSchema &present)
{
    return missingOf(DocTypeTable::uniqueIndexes(), present.indexes);
}

QStringList missingChangeEvents(const ConfigSchema &present)
{
    return missingOf(kChangeTriggers, present.triggers);
}

void ensureChangeEvents(DbConnection &conn, const ConfigSchema &present)
{
    const QStringList missing = missingChangeEvents(present);
    for (const auto &[name, sql] : kChangeTriggers) {
        if (!missing.contains(QLatin1String(name)))
            continue;
        // A login that may only change rows (a server's) cannot: the server
        // set-up script creates them as the owner, and check names them.
        QSqlQuery q(conn.db());
        q.exec(QLatin1String(sql));
    }
}

QStringList ensureUniqueDocTypes(DbConnection &conn, const ConfigSchema &present)
{
    const QStringList missing = missingUniqueIndexes(present);
    if (missing.isEmpty())
        return {};
    const QStringList duplicates = DocTypeTable(conn.db()).duplicates();
    if (!duplicates.isEmpty()) {
        QStringList problems = duplicates;
        problems << Text::tr("แก้ไขรายการเหล่านี้ในแท็บอักษรนำหน้าชื่อเอกสารให้ไม่ซ้ำกัน แล้วเปิดโปรแกรมใหม่");
        return problems;
    }
    for (const auto &[name, sql] : DocTypeTable::uniqueIndexes()) {
        if (!missing.contains(QLatin1String(name)))
            continue;
        QSqlQuery q(conn.db());
        // A login that may only change rows (a server's) cannot: its set-up
        // script creates them as the database's owner.
        if (!q.exec(QLatin1String(sql)))
            return {Text::tr("สร้างดัชนี %1 ไม่ได้: %2 (ฐานข้อมูลที่ใช้ผ่าน Firebird server: "
                             "สั่ง configvelmic-setup-server อีกครั้งเพื่อสร้างดัชนีนี้)")
                        .arg(QLatin1String(name), q.lastError().databaseText().simplified())};
    }
    return {};
}

ConfigDatabase::ConfigDatabase(const AppContext &ctx, const QString &connectionName)
    : m_ctx(ctx), m_conn(connectionName), m_buildConnectionName(connectionName + QStringLiteral("_build"))
{
}

void ConfigDatabase::startHeadStart(const AppContext &ctx)
{
    try {
        const ConfigDbLocation where = readConfigDbLocation(ctx.connDefsPath);
        const QString dbPath = databasePathOf(ctx);
        if (!where.throughServer() && QFileInfo::exists(dbPath))
            DbConnection::attachAhead(configDbParams(dbPath, where.login));
    } catch (const Error &) {
        // open() meets the same and says so.
    }
}

void ConfigDatabase::open(Dialogs *dialogs)
{
    const QString dbPath = databasePath();
    m_buildFailure.clear();
    m_registrationFailure.clear();
    try {
        const ConfigDbLocation where = readConfigDbLocation(m_ctx.connDefsPath);
        if (where.throughServer()) {
            openThroughServer(where, dialogs);
            return;
        }
        const Credentials login = where.login;
        if (!QFileInfo::exists(dbPath)) {
            try {
                buildDatabase(login);
            } catch (const Error &e) {
                // Nothing was put in place; the connect below fails too, and
                // the first table check reports this cause.
                m_buildFailure = e.message();
            }
        }
        m_conn.disconnect();
        m_conn.setParams(configDbParams(dbPath, login));
        m_conn.connect();
        // Always the final name: the build's own name is never registered.
        registerHere(dbPath, login);
    } catch (const Error &) {
        // Start-up goes on; the first table check reports a connect failure.
    }
}

const QList<StandardDocType> &standardDocTypes()
{
    static const QList<StandardDocType> types = {
        {1, QStringLiteral("ใบจ่ายเงินเดือน"), QStringLiteral("Payslip"), QStringLiteral("Payslip")},
        {2, QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย 50 ทวิ"), QStringLiteral("Certificate of Withholding Tax"),
         QStringLiteral("PND50")},
        {3, QStringLiteral("ภ.ง.ด.91"), QStringLiteral("PND 91"), QStringLiteral("PND91")},
        {4, QStringLiteral("ภ.ง.ด.3"), QStringLiteral("PND 3"), QStringLiteral("PNDx3")},
        {5, QStringLiteral("รายงานอื่นๆ"), QStringLiteral("Other Documents"), QStringLiteral("OTHER")},
    };
    return types;
}

void ConfigDatabase::openForReading(int serverTimeoutMs)
{
    const ConfigDbLocation where = readConfigDbLocation(m_ctx.connDefsPath);
    m_conn.disconnect();
    if (where.throughServer()) {
        m_conn.setParams(configDbParams(where.database, where.login, where.server));
        const QString failure = connectInBackground(m_conn, nullptr, where.server, serverTimeoutMs);
        if (!failure.isEmpty())
            throw Error(failure);
        return;
    }
    if (!QFileInfo::exists(databasePath()))
        throw Error(Text::tr("ไม่มีฐานข้อมูลการตั้งค่า %1 (หน้าต่างตั้งค่าจะสร้างฐานข้อมูลนี้เมื่อเปิดโปรแกรมครั้งแรก)")
                        .arg(QDir::toNativeSeparators(databasePath())));
    m_conn.setParams(configDbParams(databasePath(), where.login));
    try {
        m_conn.connect();
    } catch (const Error &e) {
        // The window holds the file: say so, and how to share it.
        throw Error(explainEmbeddedFailure(e.message(), databasePath()));
    }
}

void ConfigDatabase::registerHere(const QString &database, const Credentials &login)
{
    try {
        registerConfigDb(m_ctx.connDefsPath, database, login.user, login.password);
    } catch (const Error &e) {
        // The database works without it, but the service finds the database
        // only through it: the start goes on, and the administrator is told.
        m_registrationFailure = e.message();
    }
}

void ConfigDatabase::openThroughServer(const ConfigDbLocation &where, Dialogs *dialogs)
{
    m_conn.disconnect();
    m_conn.setParams(configDbParams(where.database, where.login, where.server));
    // A server knows no "sysdba with any password": without a login of its
    // own the server would only refuse, after a round trip that may be slow.
    if (isBlankCtl(where.login.user) || where.login.password.isEmpty()) {
        m_conn.markFailed(Text::tr("ส่วน [VLMCWEB] ของ %1 ระบุ Server=%2 แต่ไม่มี User_Name หรือ Password: "
                                   "การใช้ฐานข้อมูลผ่าน Firebird server ต้องใช้ชื่อผู้ใช้และรหัสผ่านของเซิร์ฟเวอร์")
                              .arg(QDir::toNativeSeparators(m_ctx.connDefsPath), where.server));
        return;
    }
    const QString failure = connectInBackground(m_conn, dialogs, where.server);
    if (!failure.isEmpty()) {
        m_conn.markFailed(failure);
        return;
    }
    // The service reads the same section: it keeps pointing at the server.
    registerHere(where.database, where.login);
}

void ConfigDatabase::buildDatabase(const Credentials &login)
{
    const QString dbPath = databasePath();
    FolderLock lock(QFileInfo(dbPath).absolutePath());
    if (!lock.lock(BuildLockWaitMs))
        throw Error(Text::tr("ฐานข้อมูลการตั้งค่า \"%1\" กำลังถูกสร้างโดยโปรแกรมนี้อีกหน้าต่างหนึ่งที่กำลังเริ่มทำงาน")
                        .arg(dbPath));
    if (QFileInfo::exists(dbPath))
        return; // built by the start that held the lock meanwhile

    const QString building = buildPath();
    // What an interrupted start left is started over.
    if (!QFile::remove(building) && QFileInfo::exists(building))
        throw Error(Text::tr("ลบไฟล์ \"%1\" ไม่ได้").arg(building));
    // The copy, what the tables and types add to it, and the engine's lock
    // files when they share the file system: a full one fails here, cleanly,
    // instead of in the engine's mapped lock files (SIGBUS) or half-way.
    const qint64 copySize = QFileInfo(templatePath()).size();
    const qint64 growth = 1024 * 1024;
    const QString dataDir = QFileInfo(dbPath).absolutePath();
    const bool lockFilesHere = QStorageInfo(dataDir).device() == QStorageInfo(lockFolder()).device();
    const qint64 free = freeBytes(dataDir);
    const qint64 needed = copySize + growth + (lockFilesHere ? kLockFilesRoom : 0);
    if (free >= 0 && free < needed)
        throw Error(Text::tr("พื้นที่ว่างที่ %1 เหลือ %2 KB ไม่พอสร้างฐานข้อมูลการตั้งค่า (ต้องการอย่างน้อย %3 KB): "
                             "เพิ่มพื้นที่ว่างแล้วเปิดโปรแกรมใหม่")
                        .arg(QDir::toNativeSeparators(dataDir))
                        .arg(free / 1024)
                        .arg(needed / 1024));
    try {
        copyTemplate(templatePath(), building);
        {
            DbConnection conn(m_buildConnectionName);
            conn.setParams(configDbParams(building, login));
            conn.connect();
            const ConfigSchema present = readConfigSchema(conn);
            createMissingTables(conn, m_ctx, present);
            ensureUniqueDocTypes(conn, present);
            ensureChangeEvents(conn, present);
            insertStandardDocTypes(conn.db());
            // Embedded Firebird: this process holds the file until the
            // connection is closed and removed (the destructor removes it).
            conn.disconnect();
        }
        syncFile(building);
        if (!placeFile(building, dbPath))
            QFile::remove(building); // one was put in place meanwhile: that one stays
        syncFolder(QFileInfo(dbPath).absolutePath());
    } catch (const Error &) {
        QFile::remove(building);
        throw;
    }
}

void ConfigDatabase::ensureTables()
{
    if (!m_buildFailure.isEmpty() && !m_conn.connected())
        throw Error(m_buildFailure);
    if (!m_conn.connected() && !m_conn.throughServer()) {
        try {
            m_conn.connect();
        } catch (const Error &e) {
            throw Error(explainEmbeddedFailure(e.message(), databasePath()));
        }
    }
    const ConfigSchema present = readConfigSchema(m_conn);
    createMissingTables(m_conn, m_ctx, present);
    ensureChangeEvents(m_conn, present);
    m_uniquenessProblems.clear();
    try {
        m_uniquenessProblems = ensureUniqueDocTypes(m_conn, present);
    } catch (const Error &e) {
        m_uniquenessProblems << e.message();
    }
}

void ConfigDatabase::seedStandardDocTypes()
{
    const QSqlDatabase db = m_conn.db();
    if (!DocTypeTable(db).isEmpty())
        return;
    try {
        insertStandardDocTypes(db);
    } catch (const Error &) {
        // Rolled back: the table stays empty and the next start seeds it.
    }
}

} // namespace velmic
