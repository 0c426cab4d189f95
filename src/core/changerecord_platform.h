#pragma once
// What recording a change needs of the platform: changerecord_posix.cpp or
// changerecord_win.cpp.
#include <QByteArray>
#include <QList>

namespace velmic {

// Sends each line to the system log as one record of "configvelmic", in
// order. Returns at once when no log is there; waits for a log that has
// stopped reading a quarter of a second at most for all the lines, dropping
// those that do not go in that time.
void sendToLog(const QList<QByteArray> &lines);

} // namespace velmic
