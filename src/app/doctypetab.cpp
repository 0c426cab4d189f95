/*
 * Builds the document-type tab: a tool bar, and a grid whose model reads the list, while
 * DocTypeRules saves, adds, deletes and closes. Every action first pushes an open cell editor into
 * the list through commitGridEditor. On a refusal it throws Abort, so the action stops there. The
 * handlers of the buttons and grid signals run under runGuarded with the tab's dialogs. The tab
 * also answers the grid as its DocTypeGridRows, and keeps the grid's current cell on the list's
 * cursor after moves and resets.
 */
#include "app/doctypetab.h"
#include "app/doctypedelete.h"
#include "app/toolbar.h"
#include "core/errors.h"
#include "core/guard.h"
#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmic {

using DS = DocTypeDataset;

DocTypeTab::DocTypeTab(DbConnection &configDb, const AppContext &ctx, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_list(configDb), m_rules(m_list, dialogs), m_dialogs(dialogs),
      m_wwwroot(ctx.path(QStringLiteral("wwwroot/")))
{
    setObjectName(QStringLiteral("DocTypeTab"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    docTypeToolBar = makeToolBar(this, QStringLiteral("docTypeToolBar"));
    saveDocTypesButton = addToolButton(docTypeToolBar, QStringLiteral("saveDocTypesButton"), tr("บันทึก"), Glyph::Save);
    addDocTypeButton = addToolButton(docTypeToolBar, QStringLiteral("addDocTypeButton"), tr("เพิ่ม"), Glyph::Add);
    deleteDocTypeButton = addToolButton(docTypeToolBar, QStringLiteral("deleteDocTypeButton"), tr("ลบ"), Glyph::Remove);
    lay->addWidget(docTypeToolBar);

    // The grid takes the tab as its DocTypeGridRows; its model is set once the model exists.
    docTypeGrid = new DocTypeGrid(*this, this);
    docTypeGrid->setObjectName(QStringLiteral("docTypeGrid"));
    docTypeModel = new DocTypeModel(m_list, dialogs, this);
    docTypeModel->setObjectName(QStringLiteral("docTypeModel"));
    docTypeGrid->setModel(docTypeModel);
    docTypeGrid->setColumnWidth(DocTypeRules::ColDescTh, 150);
    docTypeGrid->setColumnWidth(DocTypeRules::ColDescEn, 150);
    docTypeGrid->setColumnWidth(DocTypeRules::ColTitleName, 120);
    lay->addWidget(docTypeGrid, 1);
    setFocusProxy(docTypeGrid);

    // The first typed change puts a browsing row into edit. An editor that is only opened leaves
    // the row in browse (see mayOpenEditor).
    connect(docTypeGrid->delegate(), &DocTypeDelegate::valueTyped, this, [this] {
        runGuarded(m_dialogs, [&] {
            if (m_list.isOpen() && m_list.state() == DS::State::Browse)
                m_list.edit();
        });
    });
    // The open editor is written first. A refusal throws inside the guard, so no row is inserted.
    connect(docTypeGrid, &DocTypeGrid::insertPressed, this, [this] {
        runGuarded(m_dialogs, [&] {
            commitGridEditor();
            m_list.insert();
        });
    });
    connect(docTypeGrid, &DocTypeGrid::escapePressed, this, [this] {
        runGuarded(m_dialogs, [&] {
            if (m_list.isOpen())
                m_list.cancel();
        });
    });

    connect(&m_rules, &DocTypeRules::columnSelected, this, &DocTypeTab::selectColumn);
    // Both a cursor move and a whole reset put the grid's current cell back on the list's row.
    connect(&m_list, &DS::currentRowChanged, this, &DocTypeTab::followListRow);
    connect(&m_list, &DS::resetDone, this, &DocTypeTab::followListRow);

    connect(saveDocTypesButton, &QToolButton::clicked, this, [this] { runGuarded(m_dialogs, [this] { saveDocTypes(); }); });
    connect(addDocTypeButton, &QToolButton::clicked, this, [this] { runGuarded(m_dialogs, [this] { addDocType(); }); });
    connect(deleteDocTypeButton, &QToolButton::clicked, this, [this] { runGuarded(m_dialogs, [this] { deleteDocType(); }); });
}

DocTypeTab::~DocTypeTab()
{
    // The grid and its model refer to the list, which goes before them.
    delete docTypeGrid;
    delete docTypeModel;
}

void DocTypeTab::openList()
{
    m_rules.openList();
}

void DocTypeTab::walkToLastRowAtShow()
{
    m_rules.walkToLastRowAtShow();
}

// A value still in the grid's cell editor is written into the row before
// the rules work on the list; a refusal stops the action there.
bool DocTypeTab::closeQuery()
{
    // Stay keeps the window open. Save writes an open editor and then saves, and a refusal throws
    // out of closeQuery. Any other answer closes without saving.
    switch (m_rules.closeQuestion()) {
    case DocTypeRules::CloseAnswer::Stay:
        return false;
    case DocTypeRules::CloseAnswer::Save:
        commitGridEditor();
        m_rules.saveOnClose();
        return true;
    default:
        return true;
    }
}

void DocTypeTab::closeList()
{
    // The editor is dropped, not written, because the rules are about to drop what is pending.
    docTypeGrid->discardEditor();
    m_rules.closeList();
}

void DocTypeTab::saveDocTypes()
{
    commitGridEditor();
    m_rules.saveDocTypes();
}

void DocTypeTab::addDocType()
{
    commitGridEditor();
    m_rules.addDocType();
}

void DocTypeTab::deleteDocType()
{
    commitGridEditor();
    // The rules get a check that passes the row's prefix, the wwwroot folder and the dialogs to
    // mayDeleteDocType.
    m_rules.deleteDocType(
        [this](const QString &prefix) { return mayDeleteDocType(m_wwwroot, prefix, m_dialogs); });
}

void DocTypeTab::commitGridEditor()
{
    // The refusal has been reported by the write itself.
    if (!docTypeGrid->commitEditor())
        throw Abort();
}

// An editor opens on a row that may be edited, without beginning its edit:
// only a changed value does that (a look into a cell leaves nothing to save).
bool DocTypeTab::mayOpenEditor(int row)
{
    // may stays false when the move or the rule check fails inside the guard, so a failed move
    // opens no editor. A row already in edit or insert may be edited; a browsing row asks the
    // rules.
    bool may = false;
    runGuarded(m_dialogs, [&] {
        if (m_list.currentRow() != row)
            m_list.moveTo(row);
        may = m_list.state() != DS::State::Browse || m_rules.mayEditCurrentRow();
    });
    return may;
}

bool DocTypeTab::moveListTo(int row)
{
    // False when either the editor write or the move fails; runGuarded reports the failure.
    return runGuarded(m_dialogs, [&] {
        commitGridEditor();
        m_list.moveTo(row);
    });
}

int DocTypeTab::listRow() const { return m_list.currentRow(); }

void DocTypeTab::selectColumn(int column, bool giveFocus)
{
    // With no current row nothing is selected, though focus may still be given.
    const int row = m_list.currentRow();
    if (row >= 0)
        docTypeGrid->selectionModel()->setCurrentIndex(docTypeModel->index(row, column),
                                                     QItemSelectionModel::ClearAndSelect);
    if (giveFocus)
        docTypeGrid->setFocus(Qt::OtherFocusReason);
}

void DocTypeTab::followListRow()
{
    QItemSelectionModel *sm = docTypeGrid->selectionModel();
    const int row = m_list.currentRow();
    if (row < 0) {
        sm->clear();
        return;
    }
    // The grid's column is kept across row changes; with no current index (column -1) it starts at
    // 0. Example: column 2 on row 3, and the list moves to 7, so the current cell becomes (7, 2).
    // The index is set only when it differs.
    const int column = std::max(docTypeGrid->currentIndex().column(), 0);
    const QModelIndex idx = docTypeModel->index(row, column);
    if (docTypeGrid->currentIndex() != idx)
        sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    docTypeGrid->scrollTo(idx);
}

} // namespace velmic

