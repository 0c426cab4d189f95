// Windows ends a console program by its own events, not by signals: the
// handler only keeps the interface.
#include "app/terminationsignals.h"

#include <cstdlib>

namespace velmic {
void TerminationSignals::blockBeforeThreadsStart() {}
TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {}
void TerminationSignals::endBy(int signo) { std::_Exit(128 + signo); }
} // namespace velmic

