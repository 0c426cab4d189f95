#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace velmic {

// An error the administrator is shown as an error report.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A save refused because another administrator or program changed what it
// was decided on (a row, a value, a key of a file, a sequence or prefix now
// taken) between the read and the save. Nothing of the save took effect; the
// message names what changed and its value now, in the window's language.
class SaveConflict : public Error {
public:
    using Error::Error;
};

// The connection to a database server broke (the server restarted, the
// network dropped it): the statement did not run, and a new attach may.
class ConnectionLost : public Error {
public:
    using Error::Error;
};

// A commit whose answer never came (the connection broke, or the wait for
// it was given up on): the change may or may not have been stored.
class OutcomeUnknown : public Error {
public:
    using Error::Error;
};

// A refusal that ends the operation and shows nothing.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace velmic
