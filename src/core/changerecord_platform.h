#pragma once
// What recording a change needs of the platform: changerecord_posix.cpp or
// changerecord_win.cpp.
#include <QByteArray>
#include <QList>

namespace velmic {

// Sends each line to the system log as one record of "configvelmic".
void sendToLog(const QList<QByteArray> &lines);

} // namespace velmic
