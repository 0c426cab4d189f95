#pragma once
// A configuration database shared through the test's own Firebird server, as
// the server set-up script makes it, and a general-tab save to share.
#include "support/firebirdserver.h"
#include "support/progdir.h"
#include <QString>

class QWidget;

namespace velmic {
class ListBox;
class SettingsWindow;
}

struct ScriptRun {
    int exitCode = -1;
    QString output;
};

// The set-up script against the test's server: no package installed or
// started, the program folder (with the tool installed) and definitions file
// of the test.
ScriptRun runSetupScript(const FirebirdTestServer &srv, const TempProgramDir &p);

// The value of a key of the VLMCWEB section as the test wrote or the tool left it.
QString defValue(const TempProgramDir &p, const QString &key);

// An embedded payroll database PAYROLL with one company, its definition, a
// program settings file with two slots and the document folder Docs.
void addPayroll(const TempProgramDir &p);
// A small configuration as an administrator leaves it: the database with its
// standard types, the payroll definition, velmic.ini for one slot, and that
// slot's row.
void makeOneSlotConfiguration(const TempProgramDir &p);

// Shows a window and makes it the active one, as the administrator's click
// would; false when the platform never activated it.
bool showInFront(QWidget &window);

// Types text into a list's field as the administrator does, and Enter.
void typeInto(velmic::ListBox *box, const QString &text);

// Fills slot 1 as the administrator does, with the given Thai display name,
// and saves it.
void saveSlot(velmic::SettingsWindow &w, const QString &thaiName);
