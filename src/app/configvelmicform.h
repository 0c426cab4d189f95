#pragma once
#include "configdb/configdb.h"
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include "settings/programsettings.h"
#include <QWidget>
#include <functional>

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

// The settings window. Handler and control names are the ones the service's
// administrators' documentation uses; the rules live in the core.
class TConfigVelmicForm : public QWidget {
    Q_OBJECT
public:
    TConfigVelmicForm(const AppContext &ctx, Dialogs &dialogs, QWidget *parent = nullptr);
    ~TConfigVelmicForm() override;

    // The window's flags; the document-type rules own them.
    bool lApply() const;
    bool lCheck() const;
    int oldVTD_SEQ() const;

    ConfigDatabase &configDb() { return m_configDb; }
    DbConnection &connVlmc() { return m_configDb.connection(); }
    DbConnection &con1() { return m_con1; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    DocTypeTab *docTypeTab = nullptr; // the whole of TabSheet2

    // General tab.
    QFrame *AdvPanel1 = nullptr;
    QToolButton *AeroSpeedButton1 = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label1 = nullptr, *Label2 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *lbl1 = nullptr, *lbl2 = nullptr, *lbl3 = nullptr,
           *Label13 = nullptr, *Label16 = nullptr;
    QLineEdit *Edit1 = nullptr;     // port
    QLineEdit *SpinEdit1 = nullptr; // slot count
    ListBox *ComboBox3 = nullptr;   // slot number
    ListBox *ComboBox1 = nullptr;   // payroll database
    ListBox *ComboBox2 = nullptr;   // document folder
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr, *edtShortName = nullptr, *edt1 = nullptr,
              *edtLinkWebLeave = nullptr, *edtCountF = nullptr;
    QPushButton *btn1 = nullptr;

    // Handlers, public so that tests can drive them like the event loop does.
    void btnSaveClick();
    void btn1Click();
    void SpinEdit1Change();
    void ComboBox3Change();
    void ComboBox1Change();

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
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &canClose);
    void FormDestroy();
    void FillGeneralTab();
    ProgramSettingsFile programSettings() const;
    void FillSlotList(int count);
    // Sets an edit's text as the program does: a different text raises the
    // edit's change event at once.
    void setProgramText(QLineEdit *edit, const QString &text);
    void guarded(const std::function<void()> &handler);

    AppContext m_ctx;
    Dialogs &m_dialogs;
    ConfigDatabase m_configDb;
    DbConnection m_con1;
    bool m_shown = false;
    bool m_programSetsText = false;
    bool m_countPending = false; // a typed slot count not yet acted on
    QString m_lastFolder;        // the folder dialog's next starting point
};

} // namespace velmic
