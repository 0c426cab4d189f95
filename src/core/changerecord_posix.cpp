// The account names and the system log of POSIX systems.
#include "core/changerecord.h"
#include "core/changerecord_platform.h"

#include <QDateTime>
#include <QLocale>

#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmic {

namespace {

QString accountName(uid_t uid)
{
    if (const passwd *pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(uid);
}

} // namespace

// One datagram per line, as syslog(3) sends it; a test may name a socket of
// its own. syslog(3) itself cannot be pointed elsewhere.
void sendToLog(const QList<QByteArray> &lines)
{
    QByteArray path = qgetenv("VELMIC_SYSLOG_SOCKET");
    if (path.isEmpty())
        path = "/dev/log";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A log that has stopped reading holds a save up at most this long per
    // line (its queue is a few lines deep); a busy one is waited for.
    const timeval patience{2, 0};
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    // Facility user (1), level notice (5); the time stamp in the classic
    // form, whose month names are English whatever the locale.
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QStringLiteral("%1 %2 %3")
                              .arg(QLocale::c().toString(now, QStringLiteral("MMM")))
                              .arg(now.date().day(), 2, 10, QLatin1Char(' '))
                              .arg(now.toString(QStringLiteral("HH:mm:ss")));
    const QByteArray head = "<13>" + stamp.toLatin1() + " configvelmic[" + QByteArray::number(qint64(::getpid())) + "]: ";
    for (const QByteArray &line : lines) {
        const QByteArray datagram = head + line;
        (void)::sendto(fd, datagram.constData(), size_t(datagram.size()), MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    }
    ::close(fd);
}

QString changingLogin()
{
    const QString account = accountName(::geteuid());
    QString from = qEnvironmentVariable("SUDO_USER");
    if (from.isEmpty()) {
        if (const char *login = ::getlogin())
            from = QString::fromLocal8Bit(login);
    }
    return from.isEmpty() || from == account ? account : QStringLiteral("%1 (login %2)").arg(account, from);
}

} // namespace velmic
