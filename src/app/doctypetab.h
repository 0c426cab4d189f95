#pragma once
#include "app/doctypegrid.h"
#include "app/doctypemodel.h"
#include "configdb/dbconnection.h"
#include "configdb/doctypedataset.h"
#include "configdb/doctyperules.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include <QWidget>

class QFrame;
class QToolButton;

namespace velmic {

// The second tab, "อักษรนำหน้าชื่อเอกสาร": tool bar docTypeToolBar and grid docTypeGrid
// over the document-type list.
class DocTypeTab : public QWidget, private DocTypeGridRows {
    Q_OBJECT
public:
    DocTypeTab(DbConnection &configDb, const AppContext &ctx, Dialogs &dialogs, QWidget *parent = nullptr);
    ~DocTypeTab() override;

    // Start-up: opens the list unless it is open. Raises on failure.
    void openList();
    // Show time. Raises when the list is not open.
    void walkToLastRowAtShow();
    // The close question with its save. Returns whether the window may
    // close (false: Cancel); raises velmic::Error (or Abort after a reported
    // refusal) to keep it open.
    bool closeQuery();
    // Destruction: drops whatever is still pending.
    void closeList();

    DocTypeRules &rules() { return m_rules; }
    DocTypeDataset &list() { return m_list; }
    DocTypeModel *docTypeModel = nullptr;

    QFrame *docTypeToolBar = nullptr;
    QToolButton *saveDocTypesButton = nullptr;
    QToolButton *addDocTypeButton = nullptr;
    QToolButton *deleteDocTypeButton = nullptr;
    DocTypeGrid *docTypeGrid = nullptr;

private:
    bool mayOpenEditor(int row) override;
    bool moveListTo(int row) override;
    int listRow() const override;

    void saveDocTypes();
    void addDocType();
    void deleteDocType();
    void commitGridEditor();
    void selectColumn(int column, bool giveFocus);
    void followListRow();

    DocTypeDataset m_list;
    DocTypeRules m_rules;
    Dialogs &m_dialogs;
    QString m_wwwroot; // where the documents a delete looks for are
};

} // namespace velmic
