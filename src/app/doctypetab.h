#pragma once
#include "configdb/dbconnection.h"
#include "configdb/doctypedataset.h"
#include "configdb/doctypeeditor.h"
#include "core/appcontext.h"
#include "core/dialogs.h"
#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QFrame;
class QToolButton;

namespace velmic {

// The grid's view of the document-type list: one row per list row, the
// sequence and the three texts; VTD_KEY is not shown.
class DocTypeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DocTypeModel(DocTypeDataset &list, Dialogs &dialogs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes a cell into the list's current row; a refusal is reported here
    // and leaves writeRefused() set until the next write.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Esc on an unchanged cell editor: the row's edit or insert is cancelled.
    void revert() override;

    static int fieldOfColumn(int column) { return column + DocTypeDataset::VTD_SEQ; }
    bool writeRefused() const { return m_writeRefused; }
    void clearWriteRefused() { m_writeRefused = false; }

private:
    DocTypeDataset &m_list;
    Dialogs &m_dialogs;
    bool m_writeRefused = false;
    bool m_writing = false;
    // The row whose header showed the indicator when it was last told.
    int m_indicatorRow = -1;
};

// Cell editors: the sequence takes whole numbers only, the texts no more than
// their column's width in characters (code points, a surrogate pair counting
// once and never split).
class DocTypeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    QWidget *openEditor() const { return m_editor; }
    // A cell's text cut short by its width shows whole as a tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    // The administrator changed the text of an open editor.
    void valueTyped();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    mutable QPointer<QWidget> m_editor;
};

// What the grid asks of the list behind it before it moves its cursor or
// opens a cell editor; the tab answers from the list.
class DocTypeGridRows {
public:
    virtual ~DocTypeGridRows() = default;
    // May the row's cells be edited (the list's cursor goes there first).
    virtual bool mayOpenEditor(int row) = 0;
    // Moves the list to the row, writing an open cell editor first; false
    // when a refusal (already reported) keeps the list where it was.
    virtual bool moveListTo(int row) = 0;
    // The list's current row, -1 when it has none.
    virtual int listRow() const = 0;
};

// The document-type grid. Every change of the current row by the
// administrator goes through the list first, so that a refused post keeps the
// cursor where it was, as a grid bound to a dataset behaves.
class DocTypeGrid : public QTableView {
    Q_OBJECT
public:
    // The rows outlive the grid.
    DocTypeGrid(DocTypeGridRows &rows, QWidget *parent = nullptr);

    DocTypeDelegate *delegate() const { return m_delegate; }
    // Writes an open cell editor into the list and closes it; false when the
    // write was refused (the refusal has been reported).
    bool commitEditor();
    // Closes an open cell editor without writing it.
    void discardEditor();

signals:
    void insertPressed();
    void escapePressed();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyboardSearch(const QString &) override {}
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    DocTypeGridRows &m_rows;
    DocTypeDelegate *m_delegate;
};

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

    DocTypeEditor &editor() { return m_editor; }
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
    DocTypeEditor m_editor;
    Dialogs &m_dialogs;
};

} // namespace velmic
