#pragma once
#include "app/connectiontestpanel.h"
#include "app/definitionform.h"
#include "app/definitionsdialogbase.h"
#include "configdb/dbconnection.h"
#include "settings/conndefs.h"
#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;

namespace velmic {

// "ฐานข้อมูลเงินเดือน": the connection definitions in file order, with Add,
// Edit, Remove, Test and Close. It stays thin: the rules are in
// ConnectionDefinitions and SlotSettings.
class DefinitionsDialog : public DefinitionsDialogBase {
    Q_OBJECT
public:
    // configDb: the configuration database, asked which slots use a
    // definition before it is removed or renamed.
    DefinitionsDialog(const QString &defsPath, DbConnection &configDb, Dialogs &dialogs, QWidget *parent);

    QLabel *listLabel = nullptr;
    QListWidget *definitionList = nullptr;
    QPushButton *addButton = nullptr, *editButton = nullptr, *removeButton = nullptr, *testButton = nullptr,
                *closeButton = nullptr;
    ConnectionTestPanel *testPanel = nullptr;

    // The file chooser of the forms' database field; replaceable for tests.
    ChooseFile chooseDatabaseFile;

    // The selected definition's name; empty when none.
    QString selectedName() const;
    // Fills the list from the file, selecting select when it is there.
    void reload(const QString &select = {});
    // The form now open, if any.
    DefinitionForm *openForm() const { return m_form; }

    // Handlers, public so that tests can drive them like the event loop does.
    void addDefinition();
    void editDefinition();
    void removeDefinition();
    void testDefinition();

private:
    void build();
    void openFormFor(const QString &name);
    void updateButtons();

    ConnectionDefinitions m_defs;
    DbConnection &m_configDb;
    QPointer<DefinitionForm> m_form;
};

} // namespace velmic
