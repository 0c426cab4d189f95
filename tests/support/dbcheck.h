#pragma once
#include <QString>
#include <QVariantList>

// Reads a Firebird database through a connection of its own, so that tests see
// what was committed, not what a window's connection holds.
class DbCheck {
public:
    explicit DbCheck(const QString &path);
    // A database on a Firebird server (host/port), with a server user's login.
    DbCheck(const QString &server, const QString &database, const QString &user, const QString &password);
    ~DbCheck();
    bool tableExists(const QString &table);
    // Rows of a query, each row's columns joined with "|".
    QStringList rows(const QString &sql);
    bool exec(const QString &sql);
    QString lastError() const { return m_error; }
    const QString &connectionName() const { return m_name; }

private:
    void open(const QString &server, const QString &database, const QString &user, const QString &password);
    QString m_name;
    QString m_error;
};

// An embedded payroll database at path with one COMPANYINFO row (Thai and
// English company names) that any login may read.
void makePayrollDatabase(const QString &path, const QString &thaiName, const QString &englishName);
