#pragma once
#include "configdb/configdb.h"
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include <QWidget>

class QTabWidget;
class QLabel;

namespace velmic {

// The settings window. Handlers keep the names the administrator's manual and
// the service's documentation use; the rules they apply live in the core.
class TConfigVelmicForm : public QWidget {
    Q_OBJECT
public:
    TConfigVelmicForm(const AppContext &ctx, Dialogs &dialogs, QWidget *parent = nullptr);
    ~TConfigVelmicForm() override;

    // State that tests look at.
    bool lApply = false;
    bool lCheck = false;
    int oldVTD_SEQ = 0;

    ConfigDatabase &configDb() { return m_configDb; }
    DbConnection &connVlmc() { return m_configDb.connection(); }
    DbConnection &con1() { return m_con1; }

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;

    // The payroll database list; a widget arrives with the general tab.
    QStringList payrollDefs;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildWindow();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &canClose);
    void FormDestroy();

    AppContext m_ctx;
    Dialogs &m_dialogs;
    ConfigDatabase m_configDb;
    DbConnection m_con1;
    bool m_shown = false;
};

} // namespace velmic
