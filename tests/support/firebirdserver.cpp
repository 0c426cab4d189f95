/*
 * Builds and runs a private Firebird server for tests. The constructor links the installed
 * engine's files into a temporary root and writes config files naming a free loopback port and a
 * security database there. It then creates that database with embedded isql-fb runs and gives
 * SYSDBA a password. launch() forks the server in its own session and waits for its port to accept
 * connections. stop() sends SIGTERM, escalates to SIGKILL after 10 seconds, and serves both
 * restart() and the destructor. Setup problems are kept in m_failure rather than thrown.
 */
#include "support/firebirdserver.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <sys/wait.h>

extern char **environ;

namespace {

const QString kEngine = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
const QString kServer = QStringLiteral("/usr/sbin/firebird");
const QString kSecuritySql = QStringLiteral("/usr/share/firebird/3.0/security.sql");

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// The system picks the port, and the probe closes on return. The port is only free until something
// else takes it, and 0 means listening failed.
int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// An embedded isql-fb run in the server's root (it makes the security database).
QString runIsql(const QString &root, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD points the engine at this root's firebird.conf and security database. FIREBIRD_LOCK
    // keeps its lock files inside the root.
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), args);
    p.write(input);
    p.closeWriteChannel();
    // Waits up to 60 seconds and returns stdout and stderr together. The constructor ignores the
    // result.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

} // namespace

bool FirebirdTestServer::available()
{
    return QFileInfo(kServer).isExecutable() && QFileInfo::exists(kSecuritySql);
}

FirebirdTestServer::FirebirdTestServer()
{
    if (!available()) {
        m_failure = QStringLiteral("the Firebird server package is not installed");
        return;
    }
    const QString r = root();
    QDir().mkpath(r + QStringLiteral("/lock"));
    QDir().mkpath(dataDir());
    // The engine's libraries, plugins and messages are linked in, not copied, so the root sees the
    // installed files.
    for (const char *f : {"intl", "plugins", "UDF", "lib", "firebird.msg", "plugins.conf"})
        QFile::link(kEngine + u'/' + QLatin1String(f), r + u'/' + QLatin1String(f));
    m_port = freePort();
    const QString security = r + QStringLiteral("/security3.fdb");
    writeText(r + QStringLiteral("/firebird.conf"),
              QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n")
                  .arg(m_port)
                  .arg(security));
    writeText(r + QStringLiteral("/databases.conf"),
              QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(security));
    writeText(r + QStringLiteral("/SYSDBA.password"),
              QStringLiteral("ISC_USER=sysdba\nISC_PASSWORD=\"%1\"\n").arg(sysdbaPassword()));
    // Owner-only, since the file holds the SYSDBA password.
    QFile::setPermissions(r + QStringLiteral("/SYSDBA.password"), QFile::ReadOwner | QFile::WriteOwner);

    // These three runs depend on their order: create the security database, load its schema from
    // the script, then create SYSDBA.
    runIsql(r, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba")},
            QStringLiteral("create database '%1'; quit;\n").arg(security).toUtf8());
    runIsql(r, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"), QStringLiteral("-i"),
                kSecuritySql, security},
            {});
    runIsql(r, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"), security},
            QStringLiteral("create user SYSDBA password '%1'; commit; quit;\n").arg(sysdbaPassword()).toUtf8());

    launch();
}

void FirebirdTestServer::launch()
{
    const QString r = root();
    // Its own session, so that the test's signals never reach it; reaped
    // here. Everything the child needs is made before the fork.
    QByteArrayList envBytes;
    // The inherited FIREBIRD variables are dropped so that the root's values below are the only
    // ones.
    for (char **e = environ; *e; ++e)
        if (!QByteArray(*e).startsWith("FIREBIRD=") && !QByteArray(*e).startsWith("FIREBIRD_LOCK="))
            envBytes << QByteArray(*e);
    envBytes << "FIREBIRD=" + QFile::encodeName(r) << "FIREBIRD_LOCK=" + QFile::encodeName(r + QStringLiteral("/lock"));
    QList<char *> envp;
    for (QByteArray &e : envBytes)
        envp << e.data();
    envp << nullptr;
    // Everything is built before the fork, so the child only sets up its session and descriptors
    // before exec.
    const QByteArray program = QFile::encodeName(kServer);
    char *const argv[] = {const_cast<char *>("firebird"), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execve(program.constData(), argv, envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    // Tries to connect for up to 10 seconds: each attempt waits 200 ms, then pauses 50 ms.
    const QDeadlineTimer ready(10000);
    while (!ready.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(200))
            return;
        QThread::msleep(50);
    }
    // m_pid stays set, so the destructor still stops and reaps a server that never listened.
    m_failure = QStringLiteral("the test's Firebird server did not listen on port %1").arg(m_port);
}

FirebirdTestServer::~FirebirdTestServer() { stop(); }

void FirebirdTestServer::restart()
{
    stop();
    launch();
}

void FirebirdTestServer::pause()
{
    if (m_pid > 0 && ::kill(pid_t(m_pid), SIGSTOP) == 0)
        m_paused = true;
}

void FirebirdTestServer::resume()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGCONT);
    m_paused = false;
}

void FirebirdTestServer::stop()
{
    if (m_pid <= 0)
        return;
    // A stopped process does not act on SIGTERM until it is continued.
    if (m_paused)
        resume();
    ::kill(pid_t(m_pid), SIGTERM);
    const QDeadlineTimer deadline(10000);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs.
    while (::waitpid(pid_t(m_pid), &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid_t(m_pid), SIGKILL);
            ::waitpid(pid_t(m_pid), &status, 0);
            break;
        }
        QThread::msleep(20);
    }
    // Zeroing the pid makes a second stop() do nothing.
    m_pid = 0;
}

QProcessEnvironment FirebirdTestServer::clientEnvironment(const QString &user, const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // isql-fb takes its login from ISC_USER and ISC_PASSWORD.
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    return env;
}

QString FirebirdTestServer::isql(const QString &database, const QString &sql, const QString &user,
                                 const QString &password) const
{
    QProcess p;
    p.setProcessEnvironment(clientEnvironment(user, password));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), server() + u':' + database});
    // The appended quit makes isql end after the given statements.
    p.write(sql.toUtf8() + "\nquit;\n");
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}
