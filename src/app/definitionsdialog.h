#pragma once
#include "configdb/connectiontest.h"
#include "configdb/dbconnection.h"
#include "core/dialogs.h"
#include "settings/conndefs.h"
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmic {

// Chooses a database file: returns its path, or an empty text when cancelled.
using ChooseFile = std::function<QString(QWidget *owner, const QString &startPath)>;

// A connection test in the dialogs: "กำลังเชื่อมต่อ..." with a Cancel button
// while the worker connects, then the result as a message. Hidden otherwise.
class ConnectionTestPanel : public QWidget {
    Q_OBJECT
public:
    ConnectionTestPanel(Dialogs &dialogs, QWidget *parent);
    void start(const ConnectionParams &params);
    // Stops waiting; the worker's result is dropped.
    void cancel();
    bool running() const { return m_tester.running(); }

    QLabel *waitLabel = nullptr;
    QPushButton *cancelButton = nullptr;

signals:
    void runningChanged(bool running);
    // The result was shown.
    void reported();

private:
    void finish(const ConnectionTestResult &result);
    void giveUp();
    Dialogs &m_dialogs;
    ConnectionTester m_tester;
    // A server that never answers is given up on after the bound of every
    // wait for a server.
    QTimer m_bound;
    QString m_server;
};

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
