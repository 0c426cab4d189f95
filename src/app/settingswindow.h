#pragma once
#include "configdb/configdb.h"
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QTabWidget;
class QToolButton;
class QKeySequence;

namespace velmic {

class DocTypeTab;
class GeneralTab;

// The settings window: its two tabs, its keys, and its lifecycle (start-up,
// what others change, the close question).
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
    GeneralTab *generalTab = nullptr; // the first page
    QWidget *generalPage = nullptr;   // the same, as the tabs know it
    QWidget *docTypePage = nullptr;
    DocTypeTab *docTypeTab = nullptr; // fills docTypePage

    // Closes the window for a signal, which cannot answer the close
    // question: pending document-type changes are dropped as Cancel drops them.
    void closeOnSignal();

    // Handlers, public so that tests can drive them like the event loop does.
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

private:
    void buildWindow();
    void addShortcut(const QKeySequence &keys, const QList<QToolButton *> &buttons,
                     const std::function<QToolButton *()> &target);
    void startUp();
    void firstShow();
    void mayClose(bool &canClose);
    void shutDown();
    void guarded(const std::function<void()> &handler);
    // Says, once, that the system log took no record of a save.
    void tellRecordLost(const QString &why);

    AppContext m_ctx;
    // Every message of the window and what it holds is owned by the window.
    OwnedDialogs m_dialogs;
    ConfigDatabase m_configDb;
    bool m_shown = false;
    bool m_closingOnSignal = false;
    // A child, not a member: the database's last notifications may arrive
    // while the members are destroyed (its connection closes then).
    QTimer *m_othersChanged = nullptr;
    bool m_toldRecordLost = false;
};

} // namespace velmic
