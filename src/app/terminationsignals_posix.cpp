#include "app/terminationsignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace velmic {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// The watcher thread outlives every object of ours, so it speaks to the
// event loop through a pipe that stays open for the life of the process.
int g_pipe[2] = {-1, -1};

void watch()
{
    const sigset_t set = terminationSet();
    int first = 0;
    for (;;) {
        int signo;
        if (!first) {
            signo = sigwaitinfo(&set, nullptr);
        } else {
            // The shutdown is under way; it gets the grace period and no more.
            const timespec grace{TerminationSignals::kGraceMs / 1000,
                                 (TerminationSignals::kGraceMs % 1000) * 1000000L};
            signo = sigtimedwait(&set, nullptr, &grace);
            if (signo < 0 && errno == EAGAIN)
                TerminationSignals::endBy(first);
        }
        if (signo < 0)
            continue; // interrupted
        if (first)
            TerminationSignals::endBy(signo);
        first = signo;
        const unsigned char b = static_cast<unsigned char>(signo);
        while (::write(g_pipe[1], &b, 1) < 0 && errno == EINTR) {
        }
    }
}

} // namespace

void TerminationSignals::blockBeforeThreadsStart()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TerminationSignals::endBy(int signo)
{
    std::signal(signo, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signo);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    // Directed at this thread, where it is now unblocked, so that no other
    // thread can take it first.
    pthread_kill(pthread_self(), signo);
    ::_exit(128 + signo); // only if the default action were not to end
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] < 0) {
        if (::pipe2(g_pipe, O_CLOEXEC) != 0)
            return; // without a pipe the signals stay blocked: SIGKILL still ends us
        std::thread(watch).detach();
    }
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        if (::read(g_pipe[0], &b, 1) == 1)
            emit received(b);
    });
}

} // namespace velmic
