// The account names and the system log of POSIX systems.
#include "core/changerecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmic {

using changerecord_detail::LogRecord;

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ChangeRecord)
};

// How long recording a save may wait, all records together, for a log that
// has stopped reading.
constexpr int kSendPatienceMs = 250;

struct LogSockets {
    QByteArray journal, syslog;
};

// A test names sockets of its own; naming either leaves the system's alone,
// so that nothing a test records reaches the machine's log.
LogSockets logSockets()
{
    LogSockets s{qgetenv("VELMIC_JOURNAL_SOCKET"), qgetenv("VELMIC_SYSLOG_SOCKET")};
    if (s.journal.isEmpty() && s.syslog.isEmpty())
        s = {"/run/systemd/journal/socket", "/dev/log"};
    return s;
}

// Connected, a missing or refusing log says so here, and poll() waits for
// room in the log's own queue rather than only in ours. -1 with errno set
// when it cannot be.
int connectTo(const QByteArray &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path) {
        errno = ENOENT;
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

// One datagram per record, as syslog(3) and sd_journal_send(3) send them,
// while patience lasts. Returns how many went in.
qsizetype sendAll(int fd, const QList<QByteArray> &datagrams, const QDeadlineTimer &patience)
{
    qsizetype sent = 0;
    for (const QByteArray &datagram : datagrams) {
        for (;;) {
            if (::send(fd, datagram.constData(), size_t(datagram.size()), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
                ++sent;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)
                return sent;
            const qint64 left = patience.remainingTime();
            if (left <= 0)
                return sent;
            pollfd p{fd, POLLOUT, 0};
            (void)::poll(&p, 1, int(left));
        }
    }
    return sent;
}

// The journal's native form: NAME=value lines, and a value that holds a line
// break as NAME, its length in 64 bits little-endian, the value.
void appendJournalField(QByteArray &out, const QByteArray &name, const QByteArray &value)
{
    out += name;
    if (!value.contains('\n')) {
        out += '=';
        out += value;
    } else {
        out += '\n';
        quint64 n = quint64(value.size());
        for (int i = 0; i < 8; ++i, n >>= 8)
            out += char(n & 0xff);
        out += value;
    }
    out += '\n';
}

// Facility user (1), level notice (5), as the syslog records say.
QByteArray journalDatagram(const LogRecord &r)
{
    QByteArray out;
    appendJournalField(out, "MESSAGE", r.message);
    appendJournalField(out, "PRIORITY", "5");
    appendJournalField(out, "SYSLOG_FACILITY", "1");
    appendJournalField(out, "SYSLOG_IDENTIFIER", "configvelmic");
    // One id for every record of a changed setting, to find them by.
    appendJournalField(out, "MESSAGE_ID", "9d64358f0d4d4a2da31718f2e8877e5d");
    for (const auto &[name, value] : r.fields)
        appendJournalField(out, name, value);
    return out;
}

// The time stamp in the classic form, whose month names are English
// whatever the locale.
QByteArray syslogHead()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QStringLiteral("%1 %2 %3")
                              .arg(QLocale::c().toString(now, QStringLiteral("MMM")))
                              .arg(now.date().day(), 2, 10, QLatin1Char(' '))
                              .arg(now.toString(QStringLiteral("HH:mm:ss")));
    return "<13>" + stamp.toLatin1() + " configvelmic[" + QByteArray::number(qint64(::getpid())) + "]: ";
}

} // namespace

QString accountName(uint id)
{
    if (const passwd *pw = ::getpwuid(uid_t(id)))
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(id);
}

QString changerecord_detail::sendToLog(const QList<LogRecord> &records)
{
    const LogSockets sockets = logSockets();
    const QDeadlineTimer patience(kSendPatienceMs);
    // The journal where it runs keeps each part of a record as a field.
    int fd = connectTo(sockets.journal);
    const int journalWhy = fd < 0 ? errno : 0;
    QList<QByteArray> datagrams;
    datagrams.reserve(records.size());
    if (fd >= 0) {
        for (const LogRecord &r : records)
            datagrams << journalDatagram(r);
    } else {
        fd = connectTo(sockets.syslog);
        if (fd < 0) {
            return Text::tr("ไม่มีบันทึกของระบบรับไว้ (journal ที่ %1: %2; syslog ที่ %3: %4)")
                .arg(QFile::decodeName(sockets.journal), QString::fromLocal8Bit(std::strerror(journalWhy)),
                     QFile::decodeName(sockets.syslog), QString::fromLocal8Bit(std::strerror(errno)));
        }
        const QByteArray head = syslogHead();
        for (const LogRecord &r : records)
            datagrams << head + r.message;
    }
    const qsizetype sent = sendAll(fd, datagrams, patience);
    const int why = errno;
    ::close(fd);
    if (sent == datagrams.size())
        return {};
    return Text::tr("บันทึกของระบบรับไว้ %1 จาก %2 รายการ ที่เหลือหายไป (%3)")
        .arg(sent)
        .arg(datagrams.size())
        .arg(why == EAGAIN || why == EWOULDBLOCK || why == ENOBUFS
                 ? Text::tr("บันทึกของระบบไม่รับต่อภายใน %1 มิลลิวินาที").arg(kSendPatienceMs)
                 : QString::fromLocal8Bit(std::strerror(why)));
}

QString changingAccount() { return accountName(::geteuid()); }

QString loginName()
{
    QString from = qEnvironmentVariable("SUDO_USER");
    if (from.isEmpty()) {
        if (const char *login = ::getlogin())
            from = QString::fromLocal8Bit(login);
    }
    return from.isEmpty() ? changingAccount() : from;
}

} // namespace velmic
