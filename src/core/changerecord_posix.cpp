// The account names and the system log of POSIX systems.
#include "core/changerecord.h"
#include "core/changerecord_platform.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmic {

namespace {

// How long recording a save's changes may wait, all lines together, for a log
// that has stopped reading.
constexpr int kSendPatienceMs = 250;

} // namespace

QString accountName(uint id)
{
    if (const passwd *pw = ::getpwuid(uid_t(id)))
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(id);
}

// One datagram per line, as syslog(3) sends it; a test may name a socket of
// its own. syslog(3) itself cannot be pointed elsewhere.
//
// The save being recorded has already happened, so the record never holds it
// up for long: a log that has stopped reading (its queue is a few lines deep)
// gets kSendPatienceMs for the whole batch, and the lines that do not fit in
// that time are dropped; a log that is missing or refuses ends it at once.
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
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // Connected, a missing or refusing log says so here, and poll() waits for
    // room in the log's own queue rather than only in ours.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return;
    }
    const QDeadlineTimer patience(kSendPatienceMs);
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
        for (;;) {
            if (::send(fd, datagram.constData(), size_t(datagram.size()), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno == EMSGSIZE) // this line only; recordChanges keeps lines far shorter
                break;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) {
                ::close(fd);
                return;
            }
            const qint64 left = patience.remainingTime();
            if (left <= 0) {
                ::close(fd);
                return;
            }
            pollfd p{fd, POLLOUT, 0};
            (void)::poll(&p, 1, int(left));
        }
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
