/*
 * Once per process, makes a unix datagram socket in the temp folder, named after the process id,
 * binds it and drains it on a detached thread. It then publishes the path in VELMIC_SYSLOG_SOCKET
 * and clears VELMIC_JOURNAL_SOCKET. The function-local static makes later calls do nothing, and a
 * static destructor removes the socket name at exit.
 */
#include "support/testlog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

void useTestSystemLog()
{
    static const bool started = [] {
        const QByteArray path =
            QFile::encodeName(QDir::temp().filePath(QStringLiteral("velmic-test-log-%1").arg(::getpid())));
        ::unlink(path.constData());
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
            qFatal("cannot make the test's system log %s: %s", path.constData(), std::strerror(errno));
        // Read for as long as the process lives; the name goes with it.
        std::thread([fd] {
            char buf[65536];
            while (::recv(fd, buf, sizeof buf, 0) >= 0 || errno == EINTR) {
            }
        }).detach();
        static const struct Unlink {
            QByteArray path;
            ~Unlink() { ::unlink(path.constData()); }
        } unlinkAtExit{path};
        qputenv("VELMIC_SYSLOG_SOCKET", path);
        qunsetenv("VELMIC_JOURNAL_SOCKET");
        return true;
    }();
    (void)started;
}
