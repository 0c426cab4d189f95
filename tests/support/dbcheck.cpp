/*
 * Gives each DbCheck its own named QIBASE connection and runs queries on it, keeping the last
 * error's text. The path constructor uses sysdba with no host or password, an embedded connection.
 * The other constructor connects to a server with a given login. Each query looks the connection
 * up by its name, and the destructor closes and removes it. makePayrollDatabase copies the empty
 * template and then fills COMPANYINFO through such a connection.
 */
#include "support/dbcheck.h"
#include "support/progdir.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

DbCheck::DbCheck(const QString &path) { open({}, path, QStringLiteral("sysdba"), {}); }

DbCheck::DbCheck(const QString &server, const QString &database, const QString &user, const QString &password)
{
    open(server, database, user, password);
}

void DbCheck::open(const QString &server, const QString &database, const QString &user, const QString &password)
{
    // The counter gives every connection a distinct name, so several DbCheck objects can coexist.
    // Reusing a name would replace the earlier connection.
    static int counter = 0;
    m_name = QStringLiteral("dbcheck_%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    db.setHostName(server);
    db.setDatabaseName(database);
    db.setUserName(user);
    db.setPassword(password);
    // A failed open records a test failure, but the object is still built, and later queries
    // report errors.
    if (!db.open())
        QTest::qFail(qPrintable(QStringLiteral("cannot open ") + database + u' ' + db.lastError().text()), __FILE__,
                     __LINE__);
}

DbCheck::~DbCheck()
{
    // database(name, false) only looks the connection up without reopening it. It is closed before
    // its name is removed.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool DbCheck::tableExists(const QString &table)
{
    // True when the query returns any row.
    return !rows(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = '%1'").arg(table)).isEmpty();
}

QStringList DbCheck::rows(const QString &sql)
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
        // The error comes back as a single row, so a comparison with the expected rows fails and
        // shows the message.
        return {QStringLiteral("ERROR: ") + m_error};
    }
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        out << cols.join(u'|');
    }
    return out;
}

bool DbCheck::exec(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

void makePayrollDatabase(const QString &path, const QString &thaiName, const QString &englishName)
{
    TempProgramDir::makeEmptyDatabase(path);
    DbCheck db(path);
    db.exec(QStringLiteral("create table COMPANYINFO (CMPNY_TCOMPANYNAME varchar(100), CMPNY_ECOMPANYNAME varchar(100))"));
    // Without a user name an ordinary user's embedded login is that user,
    // who must be allowed to read it, as root always is.
    db.exec(QStringLiteral("grant select on COMPANYINFO to public"));
    // Bound values carry the names, so their text is never quoted into the SQL.
    QSqlQuery q(QSqlDatabase::database(db.connectionName(), false));
    q.prepare(QStringLiteral("insert into COMPANYINFO values (?, ?)"));
    q.addBindValue(thaiName);
    q.addBindValue(englishName);
    if (!q.exec())
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
}
