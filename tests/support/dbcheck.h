#pragma once
#include <QString>
#include <QVariantList>

// Reads a Firebird database through a connection of its own, so that tests see
// what was committed, not what a window's connection holds.
class DbCheck {
public:
    explicit DbCheck(const QString &path);
    ~DbCheck();
    bool tableExists(const QString &table);
    // Rows of a query, each row's columns joined with "|".
    QStringList rows(const QString &sql);
    bool exec(const QString &sql);
    QString lastError() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};
