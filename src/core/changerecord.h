#pragma once
#include <QList>
#include <QString>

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

// Who is making the change: the account the program runs as, and the login
// it was reached from when that differs (sudo, su).
QString changingLogin();
// The name of the account with this id ("uid N" when the system knows none).
QString accountName(uint id);

// Sends one line per change to the system log (ident "configvelmic", facility
// user, level notice): the login and what changed, as describeChange shows it
// but for long values and names, which are cut after 512 characters (names
// 128) with "…[cut, N characters]" after them, so that every line stays well
// within what a syslog daemon takes. The log is the socket /dev/log, or the
// one VELMIC_SYSLOG_SOCKET names. Nothing is reported when no log is
// listening, and a log that has stopped reading is waited for a quarter of a
// second at most for all the lines together; the lines that do not go in that
// time are dropped: the save they record has already happened.
//
// While a HeldChanges exists (a transaction in progress), the changes are
// kept instead, and sent only when it is committed.
void recordChanges(const QList<Change> &changes);

class HeldChanges {
public:
    HeldChanges();
    ~HeldChanges();
    HeldChanges(const HeldChanges &) = delete;
    HeldChanges &operator=(const HeldChanges &) = delete;
    // Sends what was held; the changes took effect.
    void commit();
    const QList<Change> &changes() const { return m_changes; }

private:
    friend void recordChanges(const QList<Change> &changes);
    QList<Change> m_changes;
    HeldChanges *m_outer;
};

} // namespace velmic
