#include "app/doctypegrid.h"
#include "app/doctypemodel.h"
#include "app/gridaccessible.h"
#include "configdb/doctypedataset.h"
#include "core/text.h"
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QToolTip>

namespace velmic {

using DS = DocTypeDataset;

namespace {

// Keeps a text cell editor within its column's width in characters (code
// points, as the database counts them), where QLineEdit::setMaxLength counts
// UTF-16 units: that would take half as many characters from outside the
// Basic Multilingual Plane, and cut a pasted one in half. Every change of the
// editor's text passes here: of what was typed or pasted, as much is kept as
// fits, without splitting a surrogate pair.
class CodePointLimit : public QValidator {
public:
    CodePointLimit(int maxChars, QLineEdit *edit) : QValidator(edit), m_max(maxChars)
    {
        // A cut text is set anew, which the editor takes as unmodified; it
        // was typed all the same (Esc throws it away before the row).
        connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setModified(true); });
    }

    State validate(QString &input, int &pos) const override
    {
        qsizetype cursor = pos;
        input = limitedEdit(m_shown, input, m_max, &cursor);
        pos = int(cursor);
        m_shown = input;
        return Acceptable;
    }

private:
    int m_max;
    // The editor's text as last validated: what the next change starts from.
    mutable QString m_shown;
};

} // namespace

QWidget *DocTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    const int field = DocTypeModel::fieldOfColumn(index.column());
    if (field == DS::VTD_SEQ)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]{0,10}")), e));
    else
        e->setValidator(new CodePointLimit(DocTypeTable::fieldSize(field), e));
    // Opening an editor changes nothing; the row's edit begins with the
    // first change the administrator makes.
    connect(e, &QLineEdit::textEdited, this, &DocTypeDelegate::valueTyped);
    m_editor = e;
    return e;
}

void DocTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *e = qobject_cast<QLineEdit *>(editor);
    // A refresh of the row (its edit beginning with this very keystroke) must
    // not throw away what the administrator is typing.
    if (e && !e->isModified())
        e->setText(index.data(Qt::EditRole).toString());
}

void DocTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        model->setData(index, e->text(), Qt::EditRole);
}

void DocTypeDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool DocTypeDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle *style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, view) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view).width() - 2 * margin;
    if (!opt.text.isEmpty() && opt.fontMetrics.horizontalAdvance(opt.text) > room) {
        QToolTip::showText(event->globalPos(), opt.text, view, option.rect);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

bool DocTypeDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(object);
    if (!e)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The first Esc throws away what was typed into the cell; an Esc on an
        // untouched cell cancels the whole row.
        emit closeEditor(e, e->isModified() ? NoHint : RevertModelCache);
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // A click into the grid itself: the grid writes the cell when the
        // click moves the cursor, and a refusal then keeps the cursor in
        // place with one message instead of two.
        QWidget *viewport = e->parentWidget();
        QWidget *view = viewport ? viewport->parentWidget() : nullptr;
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == viewport || focus == view))
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

DocTypeGrid::DocTypeGrid(DocTypeGridRows &rows, QWidget *parent)
    : QTableView(parent), m_rows(rows), m_delegate(new DocTypeDelegate(this))
{
    giveGridAccessible(this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setMinimumWidth(14);
}

bool DocTypeGrid::commitEditor()
{
    QWidget *ed = m_delegate->openEditor();
    if (!ed)
        return true;
    auto *m = static_cast<DocTypeModel *>(model());
    m->clearWriteRefused();
    commitData(ed);
    const bool ok = !m->writeRefused();
    // A refusal that cancelled a new row took its editor along.
    if (m_delegate->openEditor() == ed)
        closeEditor(ed, QAbstractItemDelegate::NoHint);
    return ok;
}

void DocTypeGrid::discardEditor()
{
    if (QWidget *ed = m_delegate->openEditor())
        closeEditor(ed, QAbstractItemDelegate::NoHint);
}

bool DocTypeGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opens = index.isValid() && !m_delegate->openEditor()
                       && (trigger == AllEditTriggers || (trigger & editTriggers()));
    if (opens && !m_rows.mayOpenEditor(index.row()))
        return false;
    return QTableView::edit(index, trigger, event);
}

QModelIndex DocTypeGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex from = currentIndex();
    const QModelIndex to = QTableView::moveCursor(action, modifiers);
    if (!from.isValid()) {
        // Focus arriving without a current cell lands on the list's row.
        const int row = m_rows.listRow();
        return row >= 0 && model() ? model()->index(row, std::max(to.column(), 0)) : to;
    }
    if (!to.isValid() || to.row() == from.row())
        return to;
    // Tab past the last cell would wrap to the top; the grid appends no row
    // there, so the cursor stays (and likewise Shift+Tab at the very first).
    if ((action == MoveNext && to.row() < from.row()) || (action == MovePrevious && to.row() > from.row()))
        return from;
    if (!m_rows.moveListTo(to.row()))
        return currentIndex();
    return model()->index(m_rows.listRow(), to.column());
}

void DocTypeGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Tab out of a cell editor: on to the next cell and its editor, as the
    // view does, except that a row the list keeps from editing (a standard
    // type) simply gets no editor.
    if (m_delegate->openEditor() != editor)
        return; // a refusal that cancelled a new row took it along
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // A refused value keeps the cursor in its cell.
    if (static_cast<DocTypeModel *>(model())->writeRefused())
        return;
    const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious,
                                        Qt::NoModifier);
    // Nowhere to go (the end of the list, or a refused post): no new editor.
    if (!next.isValid() || next == currentIndex())
        return;
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    edit(next, AllEditTriggers, nullptr);
}

void DocTypeGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Insert) {
            emit insertPressed();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            emit escapePressed();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DocTypeGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    const QModelIndex from = currentIndex();
    if (target.isValid() && from.isValid() && target.row() != from.row()) {
        event->accept();
        // The post may have put the rows elsewhere: the list knows where the
        // clicked row is now.
        if (m_rows.moveListTo(target.row()))
            setCurrentIndex(model()->index(m_rows.listRow(), target.column()));
        return;
    }
    // Another cell of the same row: the cell editor is written first, and a
    // refusal keeps the cursor in its cell.
    if (target.isValid() && target != from && m_delegate->openEditor() && !commitEditor()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    if (QWidget *ed = m_delegate->openEditor(); ed && !ed->hasFocus())
        ed->setFocus();
}

void DocTypeGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging would move the cursor past the list's back.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}


} // namespace velmic
