#pragma once
#include "configdb/dbconnection.h"
#include "core/dialogs.h"
#include "settings/conndefs.h"
#include <QDialog>
#include <functional>

class QLabel;

namespace velmic {

// A dialog of the definitions: its messages stand over it while it is open,
// and its handlers run guarded, as the window's do.
class DefinitionsDialogBase : public QDialog {
    Q_OBJECT
public:
    DefinitionsDialogBase(Dialogs &dialogs, QWidget *parent);
    ~DefinitionsDialogBase() override;

protected:
    // The dialogs interface, its message boxes owned by this dialog.
    Dialogs &dialogs();
    void guarded(const std::function<void()> &handler);

private:
    OwnedDialogs m_dialogs; // every message owned by this dialog
};

// What the definitions dialogs share.

// Asks before a change that leaves the slots naming `name` without their
// definition. question ends the text; when nothing uses the name, it is asked
// only when askAlways. True to go on.
bool confirmForSlots(Dialogs &dialogs, QWidget *asker, DbConnection &configDb, const QString &name,
                     const QString &consequence, const QString &question, bool askAlways);
// After a save or a removal refused because another program changed the
// definition meanwhile: tells what changed. False when nothing did (the
// refusal had another cause).
bool showChangesMeanwhile(Dialogs &dialogs, const ConnectionDefinitions &defs, const ConnectionDefinition &shown);
// The file dialog that chooses a database file.
QString chooseFileWithDialog(QWidget *owner, const QString &startPath);
// A label that names its field: its buddy, and the field's accessible name.
QLabel *labelFor(const QString &caption, QWidget *field, QWidget *parent);

} // namespace velmic
