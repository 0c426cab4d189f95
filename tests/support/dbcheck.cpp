#include "support/dbcheck.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

DbCheck::DbCheck(const QString &path)
{
    static int counter = 0;
    m_name = QStringLiteral("dbcheck_%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("sysdba"));
    if (!db.open())
        QTest::qFail(qPrintable(QStringLiteral("cannot open ") + path + u' ' + db.lastError().text()), __FILE__,
                     __LINE__);
}

DbCheck::~DbCheck()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

bool DbCheck::tableExists(const QString &table)
{
    return !rows(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = '%1'").arg(table)).isEmpty();
}

QStringList DbCheck::rows(const QString &sql)
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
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
