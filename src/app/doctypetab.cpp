#include "app/doctypetab.h"
#include "app/gridaccessible.h"
#include <QHelpEvent>
#include <QToolTip>
#include "app/toolbar.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/text.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmic {

using DS = DocTypeDataset;

namespace {

const char *const kTitles[] = {QT_TRANSLATE_NOOP("velmic::DocTypeModel", "ลำดับ"),
                               QT_TRANSLATE_NOOP("velmic::DocTypeModel", "หัวข้อเอกสารภาษาไทย"),
                               QT_TRANSLATE_NOOP("velmic::DocTypeModel", "หัวข้อเอกสารอังกฤษ"),
                               QT_TRANSLATE_NOOP("velmic::DocTypeModel", "อักษรนำหน้าเอกสาร")};
constexpr int kColumns = 4;

// Pale yellow marks the standard types, which may not be changed.
QColor cellBackground(int seq)
{
    return DocTypeEditor::isStandard(seq) ? QColor(255, 255, 225) : QColor(Qt::white);
}

QString cellText(const QVariant &v)
{
    return v.isValid() ? v.toString() : QString();
}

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

// ---------------------------------------------------------------- model

DocTypeModel::DocTypeModel(DocTypeDataset &list, Dialogs &dialogs, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_dialogs(dialogs)
{
    connect(&m_list, &DS::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_list, &DS::resetDone, this, [this] { endResetModel(); });
    connect(&m_list, &DS::rowAboutToBeInserted, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(&m_list, &DS::rowInserted, this, [this] { endInsertRows(); });
    connect(&m_list, &DS::rowAboutToBeRemoved, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(&m_list, &DS::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&m_list, &DS::rowAboutToBeMoved, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); });
    connect(&m_list, &DS::rowMoved, this, [this] { endMoveRows(); });
    connect(&m_list, &DS::rowChanged, this, [this](int r) {
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, kColumns - 1));
    });
    // The row indicator follows the cursor and the row's state: the row that
    // showed it and the row that shows it are told, not the whole header.
    auto indicator = [this] {
        const int rows = rowCount();
        const int now = rows > 0 ? m_list.currentRow() : -1;
        if (m_indicatorRow != now && m_indicatorRow >= 0 && m_indicatorRow < rows)
            emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
        if (now >= 0 && now < rows)
            emit headerDataChanged(Qt::Vertical, now, now);
        m_indicatorRow = now;
    };
    connect(&m_list, &DS::currentRowChanged, this, indicator);
    connect(&m_list, &DS::stateChanged, this, indicator);
}

int DocTypeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_list.isOpen() ? 0 : m_list.recordCount();
}

int DocTypeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DocTypeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int field = fieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(m_list.value(index.row(), field));
    case Qt::TextAlignmentRole:
        return field == DS::VTD_SEQ ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (m_list.changedElsewhere(index.row()))
            return QColor(255, 214, 153);
        return cellBackground(m_list.seqAt(index.row()));
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (m_list.changedElsewhere(index.row()))
            return tr("ผู้ดูแลหรือโปรแกรมอื่นเปลี่ยนหรือลบแถวนี้หลังจากที่อ่านมา จึงบันทึกการแก้ไขแถวนี้ไม่ได้ "
                      "(F5: แสดงค่าที่บันทึกไว้)");
        return {};
    case ReadOnlyCellRole:
        return DocTypeEditor::isStandard(m_list.seqAt(index.row()));
    case Qt::ForegroundRole:
        // The backgrounds are light whatever the desktop's theme: a dark
        // theme's light text would hardly show on them.
        return QColor(Qt::black);
    default:
        return {};
    }
}

QVariant DocTypeModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        if (section < 0 || section >= kColumns)
            return {};
        if (role == Qt::DisplayRole)
            return tr(kTitles[section]);
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
        return {};
    }
    // A screen reader hears the row in words, not the marks drawn for it.
    if (role == Qt::AccessibleTextRole) {
        if (!m_list.isOpen() || section < 0 || section >= rowCount())
            return {};
        if (section == m_list.currentRow() && m_list.state() == DS::State::Insert)
            return tr("แถวใหม่");
        const QString row = tr("แถว %1").arg(section + 1);
        return section == m_list.currentRow() && m_list.state() == DS::State::Edit ? tr("%1 กำลังแก้ไข").arg(row) : row;
    }
    if (role != Qt::DisplayRole || !m_list.isOpen() || section != m_list.currentRow())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (m_list.state()) {
    case DS::State::Edit:
        return QStringLiteral("I");
    case DS::State::Insert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("▸");
    }
}

Qt::ItemFlags DocTypeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell offers an editor; the list's edit start decides whether the
    // row may really enter editing.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool DocTypeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_writing)
        return false;
    const QScopedValueRollback<bool> writing(m_writing, true);
    m_writeRefused = false;
    const bool ok = runGuarded(m_dialogs, [&] {
        // An editor left as it was writes nothing, so it neither begins an
        // edit nor runs the field's change event.
        if (value.toString() == data(index, Qt::EditRole).toString())
            return;
        if (m_list.currentRow() != index.row())
            m_list.moveTo(index.row());
        m_list.setValue(fieldOfColumn(index.column()), value.toString());
    });
    m_writeRefused = !ok;
    return ok;
}

void DocTypeModel::revert()
{
    runGuarded(m_dialogs, [this] {
        if (m_list.isOpen() && m_list.state() != DS::State::Browse)
            m_list.cancel();
    });
}

// ---------------------------------------------------------------- delegate

QWidget *DocTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *e = new QLineEdit(parent);
    e->setFrame(false);
    const int field = DocTypeModel::fieldOfColumn(index.column());
    if (field == DS::VTD_SEQ)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]{0,10}")), e));
    else
        e->setValidator(new CodePointLimit(DS::fieldSize(field), e));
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

// ---------------------------------------------------------------- grid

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

// ---------------------------------------------------------------- tab

DocTypeTab::DocTypeTab(DbConnection &configDb, const AppContext &ctx, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_list(configDb), m_editor(m_list, ctx, dialogs), m_dialogs(dialogs)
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

    docTypeGrid = new DocTypeGrid(*this, this);
    docTypeGrid->setObjectName(QStringLiteral("docTypeGrid"));
    docTypeModel = new DocTypeModel(m_list, dialogs, this);
    docTypeModel->setObjectName(QStringLiteral("docTypeModel"));
    docTypeGrid->setModel(docTypeModel);
    docTypeGrid->setColumnWidth(DocTypeEditor::ColDescTh, 150);
    docTypeGrid->setColumnWidth(DocTypeEditor::ColDescEn, 150);
    docTypeGrid->setColumnWidth(DocTypeEditor::ColTitleName, 120);
    lay->addWidget(docTypeGrid, 1);
    setFocusProxy(docTypeGrid);

    connect(docTypeGrid->delegate(), &DocTypeDelegate::valueTyped, this, [this] {
        runGuarded(m_dialogs, [&] {
            if (m_list.isOpen() && m_list.state() == DS::State::Browse)
                m_list.edit();
        });
    });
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

    connect(&m_editor, &DocTypeEditor::columnSelected, this, &DocTypeTab::selectColumn);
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
    m_editor.openList();
}

void DocTypeTab::walkToLastRowAtShow()
{
    m_editor.walkToLastRowAtShow();
}

// A value still in the grid's cell editor is written into the row before
// the editor works on the list; a refusal stops the action there.
bool DocTypeTab::closeQuery()
{
    switch (m_editor.closeQuestion()) {
    case DocTypeEditor::CloseAnswer::Stay:
        return false;
    case DocTypeEditor::CloseAnswer::Save:
        commitGridEditor();
        m_editor.saveOnClose();
        return true;
    default:
        return true;
    }
}

void DocTypeTab::closeList()
{
    docTypeGrid->discardEditor();
    m_editor.closeList();
}

void DocTypeTab::saveDocTypes()
{
    commitGridEditor();
    m_editor.saveDocTypes();
}

void DocTypeTab::addDocType()
{
    commitGridEditor();
    m_editor.addDocType();
}

void DocTypeTab::deleteDocType()
{
    commitGridEditor();
    m_editor.deleteDocType();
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
    bool may = false;
    runGuarded(m_dialogs, [&] {
        if (m_list.currentRow() != row)
            m_list.moveTo(row);
        may = m_list.state() != DS::State::Browse || m_editor.mayEditCurrentRow();
    });
    return may;
}

bool DocTypeTab::moveListTo(int row)
{
    return runGuarded(m_dialogs, [&] {
        commitGridEditor();
        m_list.moveTo(row);
    });
}

int DocTypeTab::listRow() const { return m_list.currentRow(); }

void DocTypeTab::selectColumn(int column, bool giveFocus)
{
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
    const int column = std::max(docTypeGrid->currentIndex().column(), 0);
    const QModelIndex idx = docTypeModel->index(row, column);
    if (docTypeGrid->currentIndex() != idx)
        sm->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    docTypeGrid->scrollTo(idx);
}

} // namespace velmic
