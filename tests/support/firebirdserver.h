#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real Firebird server of the test's own, on loopback and a free port: its
// root (firebird.conf, databases.conf, a security database with a SYSDBA
// password, SYSDBA.password as Debian keeps it) in a temporary folder, the
// engine's files linked in. Started by the constructor, stopped (SIGTERM) by
// the destructor. Tests skip when the server package is not installed.
class FirebirdTestServer {
public:
    FirebirdTestServer();
    ~FirebirdTestServer();
    FirebirdTestServer(const FirebirdTestServer &) = delete;
    FirebirdTestServer &operator=(const FirebirdTestServer &) = delete;

    static bool available();
    // Stops the server (SIGTERM, as a service restart does) and starts it
    // again on the same port and files.
    void restart();
    // Stops the server's process where it stands (SIGSTOP: it keeps its
    // connections and answers nothing), and lets it go on (SIGCONT).
    void pause();
    void resume();
    // Empty when the server runs; otherwise why it does not.
    const QString &failure() const { return m_failure; }

    QString root() const { return m_dir.path(); }
    QString dataDir() const { return root() + QStringLiteral("/data"); }
    int port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }
    static QString sysdbaPassword() { return QStringLiteral("test-sysdba-1"); }

    // Runs isql-fb as a client with the given login on server():database
    // (an alias or a path); returns what it printed, stderr included.
    QString isql(const QString &database, const QString &sql, const QString &user = QStringLiteral("SYSDBA"),
                 const QString &password = sysdbaPassword()) const;
    // The environment a client process of this server gets.
    static QProcessEnvironment clientEnvironment(const QString &user, const QString &password);

private:
    void launch();
    void stop();
    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
    bool m_paused = false;
    QString m_failure;
};
