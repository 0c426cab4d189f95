#include "configdb/configdb.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

namespace velmic {

ConfigDatabase::ConfigDatabase(const AppContext &ctx, const QString &connectionName)
    : m_ctx(ctx), m_conn(connectionName)
{
}

void ConfigDatabase::open()
{
    const QString dbPath = databasePath();
    if (!QFile::exists(dbPath)) {
        // A failed copy surfaces as the connect failure that follows.
        if (QFile::copy(templatePath(), dbPath))
            QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                              | QFile::WriteGroup);
    }
    try {
        const Credentials login = readConfigDbCredentials(m_ctx.connDefsPath);
        ConnectionParams params;
        params.add(QStringLiteral("DriverID"), QStringLiteral("FB"));
        params.add(QStringLiteral("Database"), dbPath);
        params.add(QStringLiteral("User_Name"), login.user);
        params.add(QStringLiteral("Password"), login.password);
        params.add(QStringLiteral("ExtendedMetadata"), QStringLiteral("True"));
        params.add(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
        m_conn.disconnect();
        m_conn.setParams(std::move(params));
        m_conn.connect();
        registerConfigDb(m_ctx.connDefsPath, dbPath, login.user, login.password);
    } catch (const Error &) {
        // Start-up goes on; the first table check reports a connect failure,
        // and a registration that could not be written is retried next start.
    }
}

void ConfigDatabase::ensureTable(const QString &table, const QString &script)
{
    QSqlQuery q(m_conn.db());
    const QString check = QStringLiteral(" SELECT 1 as tbfound  FROM rdb$relations WHERE rdb$relation_name = '%1' ")
                              .arg(table);
    if (!q.exec(check))
        throwSqlError(q.lastError());
    const int found = q.next() ? q.value(QStringLiteral("tbfound")).toInt() : 0;
    q.finish();
    if (found == 1)
        return;

    const QString scriptPath = m_ctx.path(script);
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(scriptPath, f.errorString()));
    const QString text = QString::fromUtf8(f.readAll());
    QSqlQuery cmd(m_conn.db());
    if (!cmd.exec(text))
        throwSqlError(cmd.lastError());
}

void ConfigDatabase::ensureTables()
{
    ensureTable(QStringLiteral("VELMICCONFIG"), QStringLiteral("script/vlmcconfig.sql"));
    ensureTable(QStringLiteral("VLMCTYPEDOC"), QStringLiteral("script/VLMCTYPEDOC.sql"));
}

void ConfigDatabase::seedStandardDocTypes()
{
    {
        QSqlQuery q(m_conn.db());
        if (!q.exec(QStringLiteral("select * from VLMCTYPEDOC order by VTD_SEQ")))
            throwSqlError(q.lastError());
        if (q.next())
            return;
    }
    insertDocType(1, QStringLiteral("ใบจ่ายเงินเดือน"), QStringLiteral("Payslip"), QStringLiteral("Payslip"));
    insertDocType(2, QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย 50 ทวิ"),
                QStringLiteral("Certificate of Withholding Tax"), QStringLiteral("PND50"));
    insertDocType(3, QStringLiteral("ภ.ง.ด.91"), QStringLiteral("PND 91"), QStringLiteral("PND91"));
    insertDocType(4, QStringLiteral("ภ.ง.ด.3"), QStringLiteral("PND 3"), QStringLiteral("PNDx3"));
    insertDocType(5, QStringLiteral("รายงานอื่นๆ"), QStringLiteral("Other Documents"), QStringLiteral("OTHER"));
}

void ConfigDatabase::insertDocType(int seq, const QString &th, const QString &en, const QString &prefix)
{
    QSqlDatabase db;
    bool started = false;
    try {
        db = m_conn.db();
        started = db.transaction();
        if (!started)
            throwSqlError(db.lastError());
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                                     "values (?, ?, ?, ?)"));
            q.addBindValue(seq);
            q.addBindValue(th);
            q.addBindValue(en);
            q.addBindValue(prefix);
            if (!q.exec())
                throwSqlError(q.lastError());
        }
        if (!db.commit())
            throwSqlError(db.lastError());
    } catch (const Error &) {
        // One standard type that cannot be stored must not keep the others out.
        if (started)
            db.rollback();
    }
}

} // namespace velmic
