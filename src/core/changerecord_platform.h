#pragma once
// What recording a change needs of the platform: changerecord_posix.cpp or
// changerecord_win.cpp.
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace velmic {

struct LogRecord {
    QByteArray message; // the line as syslog shows it, UTF-8
    // What the journal keeps as fields of their own, beside the message.
    QList<std::pair<QByteArray, QByteArray>> fields;
};

// Sends the records to the system log, in order, as records of
// "configvelmic": to the journal where it runs, else to syslog. Waits for a
// log that has stopped reading a quarter of a second at most for all of
// them. Returns why when some went nowhere, empty when all went in.
QString sendToLog(const QList<LogRecord> &records);

} // namespace velmic
