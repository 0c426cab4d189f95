#pragma once
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

namespace velmic {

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

} // namespace velmic
