#pragma once
#include <QObject>

namespace velmic {

// SIGTERM, SIGINT and SIGHUP as requests to close the window. The embedded
// database's client library installs handlers of its own that shut its engine
// down and leave the process running, so these signals are kept away from
// every handler: they are blocked in all threads and taken by a watcher thread
// of ours, which hands the first to the event loop. A second one, or a
// shutdown that has not finished kGraceMs (1.8 s) after the first, ends the
// process at once by the signal's default action.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the signals in the calling thread; call it first thing in
    // main(), before any thread starts, so that every thread inherits it.
    static void blockBeforeThreadsStart();

    // Starts the watcher; received() then comes in this object's thread.
    explicit TerminationSignals(QObject *parent = nullptr);

    // After the shutdown that a signal asked for: ends the process by that
    // signal's default action, so the parent sees what ended it.
    [[noreturn]] static void endBy(int signo);

    // How long the shutdown may take after the first signal.
    static constexpr int kGraceMs = 1800;

signals:
    void received(int signo);
};

} // namespace velmic
