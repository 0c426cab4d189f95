#pragma once
#include "app/connectiontestpanel.h"
#include "app/definitionsdialogbase.h"
#include "configdb/dbconnection.h"
#include "settings/conndefs.h"
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmic {

// Chooses a database file: returns its path, or an empty text when cancelled.
using ChooseFile = std::function<QString(QWidget *owner, const QString &startPath)>;

// One definition's form: its name, kind, server, database, login and, for SQL
// Server, sign-in with the operating-system account. It saves through the
// definitions file's rules; VLMCWEB is shown read-only.
class DefinitionForm : public DefinitionsDialogBase {
    Q_OBJECT
public:
    // originalName empty: a new definition. configDb is asked which slots
    // use the definition before it is renamed.
    DefinitionForm(ConnectionDefinitions &defs, const QString &originalName, DbConnection &configDb,
                   Dialogs &dialogs, ChooseFile chooseFile, QWidget *parent);

    bool isReadOnly() const { return m_readOnly; }
    // The definition as the fields hold it now.
    ConnectionDefinition edited() const;
    // The name it was saved under (after accept).
    const QString &savedName() const { return m_savedName; }

    QLabel *nameLabel = nullptr, *kindLabel = nullptr, *serverLabel = nullptr, *databaseLabel = nullptr,
           *userNameLabel = nullptr, *passwordLabel = nullptr;
    QLineEdit *nameEdit = nullptr, *serverEdit = nullptr, *databaseEdit = nullptr, *userNameEdit = nullptr,
              *passwordEdit = nullptr;
    QComboBox *kindList = nullptr;
    QPushButton *databaseFileButton = nullptr;
    QCheckBox *showPasswordBox = nullptr, *osAuthentBox = nullptr;
    QPushButton *testButton = nullptr, *saveButton = nullptr, *cancelButton = nullptr;
    ConnectionTestPanel *testPanel = nullptr;

    // Handlers, public so that tests can drive them like the event loop does.
    void save();
    void test();
    void chooseDatabaseFile();

private:
    void build();
    // Shows the definition as read (m_original) in the fields.
    void fillFields();
    void showKind();

    ConnectionDefinitions &m_defs;
    DbConnection &m_configDb;
    ChooseFile m_chooseFile;
    QString m_originalName;
    ConnectionDefinition m_original;
    bool m_readOnly = false;
    QString m_savedName;
};

} // namespace velmic
