#pragma once
#include "configdb/configdb.h"
#include "configdb/generalsave.h"
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "settings/programsettings.h"
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QTabWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QFrame;
class QKeySequence;

namespace velmic {

class ListBox;
class DocTypeTab;

// The settings window: it gathers what the administrator entered, hands it to
// the core, and shows the results; the rules live in the core.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(const AppContext &ctx, Dialogs &dialogs, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    // The window's flags; the document-type rules own them.
    bool changesPending() const;
    bool rulesActive() const;

    ConfigDatabase &configDatabase() { return m_configDb; }
    DbConnection &configDb() { return m_configDb.connection(); }

    QTabWidget *tabs = nullptr;
    QWidget *generalPage = nullptr;
    QWidget *docTypePage = nullptr;
    DocTypeTab *docTypeTab = nullptr; // fills docTypePage

    // General tab.
    QFrame *generalToolBar = nullptr;
    QToolButton *saveGeneralButton = nullptr;
    QLabel *portLabel = nullptr, *slotCountLabel = nullptr, *slotLabel = nullptr, *payrollDbLabel = nullptr, *docFolderLabel = nullptr,
           *displayNameThLabel = nullptr, *displayNameEnLabel = nullptr, *shortNameLabel = nullptr, *pictureFolderLabel = nullptr, *leaveLinkLabel = nullptr,
           *failedLoginLimitLabel = nullptr, *timesLabel = nullptr;
    QLineEdit *portEdit = nullptr;
    QLineEdit *slotCountEdit = nullptr;
    ListBox *slotList = nullptr;
    ListBox *payrollDbList = nullptr;
    ListBox *docFolderList = nullptr;
    QLineEdit *displayNameThEdit = nullptr, *displayNameEnEdit = nullptr, *shortNameEdit = nullptr, *pictureFolderEdit = nullptr,
              *leaveLinkEdit = nullptr, *failedLoginLimitEdit = nullptr;
    QPushButton *pictureFolderButton = nullptr;
    // Right of the payroll database list: opens the definitions dialog.
    QPushButton *payrollDbsButton = nullptr;
    // Shown when someone else changed the slot being edited.
    QLabel *othersChangedLabel = nullptr;

    // Closes the window for a signal, which cannot answer the close
    // question: pending document-type changes are dropped as Cancel drops them.
    void closeOnSignal();

    // Handlers, public so that tests can drive them like the event loop does.
    void saveGeneralTab();
    void choosePictureFolder();
    void applySlotCount();
    void loadSlot();
    void fillCompanyNames();
    // Opens the payroll database definitions (modal); after Close the
    // payroll database list is filled again from the file.
    void editPayrollDatabases();
    // F5: both tabs show what is stored now, after asking when changes
    // would be lost.
    void reloadFromStore();
    // What others committed (the database's events) comes into the tabs
    // that hold no change of the administrator's; waits while a wait, a
    // question or a row's edit is under way.
    void takeInOthersChanges();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void buildWindow();
    void buildGeneralTab();
    void addShortcut(const QKeySequence &keys, const QList<QToolButton *> &buttons,
                     const std::function<QToolButton *()> &target);
    void startUp();
    void firstShow();
    void mayClose(bool &canClose);
    void shutDown();
    void fillGeneralTab();
    void showSlotRow(int slot, const std::optional<SiteConfig> &row);
    void refreshShownSlot();
    // The general tab shows the stored values, its edits dropped.
    void showStoredGeneralValues();
    bool generalTabUntouched() const;
    // velmic.ini's values into the tab, as they are now.
    void showProgramSettings();
    // Shows a conflict and offers to show what is stored now instead of the
    // tab's unsaved values (reload).
    void offerReload(const QString &conflict, const std::function<void()> &reload);
    ProgramSettingsFile programSettings() const;
    void fillSlotList(int count);
    void refillPayrollDbList();
    // Sets an edit's text as the program does: a different text raises the
    // edit's change event at once.
    void setProgramText(QLineEdit *edit, const QString &text);
    void guarded(const std::function<void()> &handler);
    // Says, once, that the system log took no record of a save.
    void tellRecordLost(const QString &why);

    AppContext m_ctx;
    // Every message of the window and what it holds is owned by the window.
    OwnedDialogs m_dialogs;
    ConfigDatabase m_configDb;
    bool m_shown = false;
    bool m_closingOnSignal = false;
    bool m_programSetsText = false;
    bool m_countPending = false;   // a typed slot count not yet acted on
    bool m_payrollPending = false; // a typed payroll database name not yet acted on
    // What the general tab shows, which its save changes only over.
    GeneralAsShown m_asShown;
    int m_shownSlot = 0;
    bool m_generalEdited = false; // typed into since last shown or saved
    // A child, not a member: the database's last notifications may arrive
    // while the members are destroyed (its connection closes then).
    QTimer *m_othersChanged = nullptr;
    QString m_lastFolder;        // the folder dialog's next starting point
    bool m_toldRecordLost = false;
};

} // namespace velmic
