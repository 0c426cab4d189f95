#pragma once
#include "configdb/dbconnection.h"
#include "configdb/generalsave.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "settings/programsettings.h"
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QFrame;

namespace velmic {

class ListBox;

// The first tab, "ทั่วไป": velmic.ini's values and one slot's row of the
// configuration database, with its tool bar. It gathers what the
// administrator entered, hands it to the rules, and shows the results.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    // The connection and the dialogs outlive the tab.
    GeneralTab(const AppContext &ctx, DbConnection &configDb, Dialogs &dialogs, QWidget *parent = nullptr);

    // Start-up: the payroll databases defined, the document folders, and
    // velmic.ini's values. Raises on failure.
    void fill();
    // Nothing typed or picked since the tab was last shown or saved.
    bool untouched() const;
    // The tab shows the stored values, its edits dropped.
    void showStoredValues();
    // Others' change to the slot shown comes in when the tab holds no edit
    // of it; otherwise it is announced beside Save.
    void refreshShownSlot();

    QFrame *generalToolBar = nullptr;
    QToolButton *saveGeneralButton = nullptr;
    QLabel *portLabel = nullptr, *slotCountLabel = nullptr, *slotLabel = nullptr, *payrollDbLabel = nullptr, *documentFolderLabel = nullptr,
           *displayNameThLabel = nullptr, *displayNameEnLabel = nullptr, *shortNameLabel = nullptr, *pictureFolderLabel = nullptr, *leaveLinkLabel = nullptr,
           *failedLoginLimitLabel = nullptr, *timesLabel = nullptr;
    QLineEdit *portEdit = nullptr;
    QLineEdit *slotCountEdit = nullptr;
    ListBox *slotList = nullptr;
    ListBox *payrollDbList = nullptr;
    ListBox *documentFolderList = nullptr;
    QLineEdit *displayNameThEdit = nullptr, *displayNameEnEdit = nullptr, *shortNameEdit = nullptr, *pictureFolderEdit = nullptr,
              *leaveLinkEdit = nullptr, *failedLoginLimitEdit = nullptr;
    QPushButton *pictureFolderButton = nullptr;
    // Right of the payroll database list: opens the definitions dialog.
    QPushButton *payrollDbsButton = nullptr;
    // Shown when someone else changed the slot being edited.
    QLabel *othersChangedLabel = nullptr;

    // Handlers, public so that tests can drive them like the event loop does.
    void saveGeneralTab();
    void choosePictureFolder();
    void applySlotCount();
    void loadSlot();
    void fillCompanyNames();
    // Opens the payroll database definitions (modal); after Close the
    // payroll database list is filled again from the file.
    void editPayrollDatabases();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildTab();
    void showSlotRow(int slot, const std::optional<SlotRow> &row);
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

    AppContext m_ctx;
    DbConnection &m_configDb;
    Dialogs &m_dialogs;
    bool m_programSetsText = false;
    bool m_countPending = false;   // a typed slot count not yet acted on
    bool m_payrollPending = false; // a typed payroll database name not yet acted on
    // What the tab shows, which its save changes only over.
    GeneralAsShown m_asShown;
    int m_shownSlot = 0;
    bool m_generalEdited = false; // typed into since last shown or saved
    QString m_lastFolder;         // the folder dialog's next starting point
};

} // namespace velmic
