#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmic {

// One changed item of a save: a key of a settings file, or a field of a row
// of the configuration database. A missing value (a key or row that was not
// there, or is gone) is null, an empty one is empty.
struct Change {
    QString place; // "velmic.ini [program]", "VELMICCONFIG slot 3", "VLMCTYPEDOC 6"
    QString item;  // the key or column
    QString before;
    QString after;
    bool secret = false; // a password: the values are never shown
    friend bool operator==(const Change &, const Change &) = default;
};

// "place item: before -> after", with "(none)" for a missing value and a
// password shown only as set, changed or removed. No character of a name or
// value is shown as a control: line breaks and tabs read "\n", "\r", "\t",
// the other controls "\xNN" (C1 ones "\u00NN"); inside a value's quotes a
// quote reads "\"" and a backslash "\\", so a value never seems to end early.
QString describeChange(const Change &c);

// The account the program runs as, and the login it was reached from (the
// same account when nobody switched).
QString changingAccount();
QString loginName();
// The name of the account with this id ("uid N" when the system knows none).
QString accountName(uint id);

// What made the changes this process records: "window", "import",
// "restore", "register-server". Set once at start, before any save.
void setChangeOrigin(const QString &origin);

// Changes made by this thread while one exists are recorded as made by
// another origin (an import the window finishes at its start).
class RecordedAs {
public:
    explicit RecordedAs(const QString &origin);
    ~RecordedAs();
    RecordedAs(const RecordedAs &) = delete;
    RecordedAs &operator=(const RecordedAs &) = delete;

private:
    std::optional<QString> m_outer;
};

// Told why, each time a save's record was not taken by any system log (the
// save itself stands). Called on the thread that saved; set once at start.
void setRecordLostHandler(void (*handler)(const QString &why));

// Records a save in the system log: one record per change, every record of
// the save sharing one id, each in key=value form:
//   save=<id> origin=import user="root" login="ann" place="velmic.ini [program]"
//   item="port" before="8080" after="8081"
// A missing value has no key; a password shows only secret=set, changed or
// removed. Free text is quoted and escaped as describeChange escapes a
// value, and a value or name longer than 512 characters (128) is cut, its
// whole length given as before_length=N (after_length, place_length,
// item_length). Where the journal runs, each record carries these as fields
// of its own (CONFIGVELMIC_SAVE, CONFIGVELMIC_ORIGIN, ... with the values
// as they are) beside the line as its message; otherwise it goes to syslog
// (facility user, level notice, ident "configvelmic").
//
// The save being recorded has already happened, so the record never holds
// it up for long: a log that has stopped reading gets a quarter of a second
// for the whole save. Whatever no log took is reported to the handler.
//
// While a HeldChanges exists on this thread (a save in progress), the
// changes are kept instead, and recorded, as one save, when it is committed.
void recordChanges(const QList<Change> &changes);

class HeldChanges {
public:
    HeldChanges();
    ~HeldChanges();
    HeldChanges(const HeldChanges &) = delete;
    HeldChanges &operator=(const HeldChanges &) = delete;
    // Records what was held; the changes took effect.
    void commit();
    // Hands what was held to whoever records it next (a save's work done on
    // another thread returns its changes to the saving thread).
    QList<Change> release();
    const QList<Change> &changes() const { return m_changes; }

private:
    friend void recordChanges(const QList<Change> &changes);
    QList<Change> m_changes;
    HeldChanges *m_outer;
    QString m_origin;
};

// What recording a change needs of the platform: each platform's is in
// changerecord_posix.cpp or changerecord_win.cpp.
namespace changerecord_detail {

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

} // namespace changerecord_detail

} // namespace velmic
