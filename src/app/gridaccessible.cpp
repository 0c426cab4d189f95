/*
 * Gives marked QTableViews an accessible table whose places are built only when asked for.
 * giveGridAccessible installs gridFactory once and tags the view with a property, and the factory
 * answers only for tagged table views. GridAccessible turns each flat child index into a row and
 * column, with -1 standing for a header line. It creates a GridHeader or GridCell on first request
 * and keeps its registered id in m_parts until the model changes or the table interface is
 * destroyed. Parts hold only the view and their coordinates, so every text, rectangle and state is
 * read live from the view and its model.
 */
#include "app/gridaccessible.h"
#include "app/showntext.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

namespace velmic {

namespace {

// One place of the grid: a cell, a header (row or column -1) or the corner
// (both -1). Created on demand, kept by the grid until its model changes.
class GridPart : public QAccessibleInterface {
public:
    GridPart(QTableView *view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    bool isValid() const override { return m_view && m_view->model(); }
    // No QObject of its own: a place is known by its row and column alone.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    // For a tagged view this is the GridAccessible, which columnHeaderCells and rowHeaderCells
    // cast it to.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    int row() const { return m_row; }
    int column() const { return m_column; }

protected:
    // Weak: turns null when the view is destroyed, which isValid and window() check before use.
    QPointer<QTableView> m_view;
    // -1 in m_row marks a column header, -1 in m_column a row header, and both -1 the corner.
    int m_row, m_column;
};

class GridHeader : public GridPart {
public:
    using GridPart::GridPart;

    QAccessible::Role role() const override
    {
        if (m_row < 0 && m_column < 0)
            return QAccessible::Pane;
        // Row -1 with a real column, such as (-1, 2), is a column header; otherwise the column is
        // -1, a row header such as (1, -1).
        return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QString text(QAccessible::Text t) const override
    {
        // The corner has no text, and neither has a part whose view or model is gone.
        if (!isValid() || (m_row < 0 && m_column < 0))
            return {};
        // A column header's section is its column in the horizontal header, and a row header's
        // section is its row in the vertical one.
        const Qt::Orientation o = m_row < 0 ? Qt::Horizontal : Qt::Vertical;
        const int section = m_row < 0 ? m_column : m_row;
        const QAbstractItemModel *model = m_view->model();
        if (t == QAccessible::Name) {
            const QString spoken = model->headerData(section, o, Qt::AccessibleTextRole).toString();
            // The spoken text wins; a header without one is read by its displayed text.
            return spoken.isEmpty() ? model->headerData(section, o, Qt::DisplayRole).toString() : spoken;
        }
        if (t == QAccessible::Description)
            return model->headerData(section, o, Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView *h = m_row < 0 ? m_view->horizontalHeader() : m_view->verticalHeader();
        // Checked before any section is looked up, so the corner never asks the header for section
        // -1 and gets an empty rectangle.
        if (m_row < 0 && m_column < 0)
            return {};
        const int section = m_row < 0 ? m_column : m_row;
        // A column header spans the header's full height from its section's position, and a row
        // header spans its full width; viewport positions are mapped to screen coordinates.
        const QPoint at = m_row < 0 ? QPoint(h->sectionViewportPosition(section), 0)
                                    : QPoint(0, h->sectionViewportPosition(section));
        const QSize size = m_row < 0 ? QSize(h->sectionSize(section), h->height())
                                     : QSize(h->width(), h->sectionSize(section));
        return QRect(h->viewport()->mapToGlobal(at), size);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid() || !m_view->isVisible())
            s.invisible = true;
        return s;
    }
};

class GridCell : public GridPart, public QAccessibleTableCellInterface, public ShownText {
public:
    using GridPart::GridPart;

    // Rebuilt from the coordinates on every call, so it follows whatever the model now holds at
    // that place.
    QModelIndex index() const { return isValid() ? m_view->model()->index(m_row, m_column) : QModelIndex(); }

    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text t) const override
    {
        const QModelIndex i = index();
        switch (t) {
        case QAccessible::Name: {
            // Name prefers the model's accessible text and falls back to the displayed text; Value
            // is always the displayed text.
            const QString spoken = i.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? i.data(Qt::DisplayRole).toString() : spoken;
        }
        case QAccessible::Value:
            return i.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return i.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    QRect rect() const override
    {
        const QModelIndex i = index();
        if (!i.isValid())
            return {};
        return QRect(m_view->viewport()->mapToGlobal(m_view->visualRect(i).topLeft()), m_view->visualRect(i).size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QModelIndex i = index();
        // A place the model no longer has reports only invalid.
        if (!i.isValid()) {
            s.invalid = true;
            return s;
        }
        // focused also needs keyboard focus on the view, while active marks the current cell even
        // after the view loses focus.
        s.focusable = s.selectable = true;
        s.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(i);
        s.focused = m_view->hasFocus() && m_view->currentIndex() == i;
        s.active = m_view->currentIndex() == i;
        // Read-only if any one of three holds: the model's ReadOnlyCellRole, a missing
        // ItemIsEditable, or a view that never opens an editor. An editable item in a
        // NoEditTriggers view is therefore still read-only.
        const bool readOnly = i.data(ReadOnlyCellRole).toBool() || !(i.flags() & Qt::ItemIsEditable)
                              || m_view->editTriggers() == QAbstractItemView::NoEditTriggers;
        s.readOnly = readOnly;
        s.editable = !readOnly;
        // Invisible when the view is hidden or the cell lies wholly outside the viewport, as after
        // scrolling it away.
        s.invisible = !m_view->isVisible() || !m_view->viewport()->rect().intersects(m_view->visualRect(i));
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        // The text interface is the base that ShownText brings, picked out by the static_cast.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return nullptr; // no actions: a cell is read, and edited by its editor
    }
    // The displayed text, the same as Value, not the accessible text that Name prefers.
    QString shownText() const override { return index().data(Qt::DisplayRole).toString(); }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    // Every cell is one row by one column: spans are never reported.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Made only by gridFactory, for a QTableView, which view() relies on when it casts widget().
    explicit GridAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Table) {}
    // Deletes every registered part, so none outlives the table that created it.
    ~GridAccessible() override { forget(); }

    QTableView *view() const { return static_cast<QTableView *>(widget()); }
    int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }
    int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }

    // Qt's own order, which QTableView's focus events count in.
    int indexOf(int row, int column) const { return (row + 1) * (columns() + 1) + column + 1; }

    // One extra row and one extra column for the headers: 2 rows and 3 columns give 3 × 4 = 12
    // children, and a view without a model has the corner alone.
    int childCount() const override { return (rows() + 1) * (columns() + 1); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A cached place is returned by its id, so each index gives the same interface until
        // forget() runs.
        if (const auto found = m_parts.constFind(index); found != m_parts.cend())
            return QAccessible::accessibleInterface(*found);
        // Inverse of indexOf: with 3 columns, index 9 gives row 9 / 4 - 1 = 1 and column 9 % 4 - 1
        // = 0, the cell (1, 0), and index 2 gives (-1, 1), a column header.
        const int row = index / (columns() + 1) - 1, column = index % (columns() + 1) - 1;
        GridPart *part = row >= 0 && column >= 0 ? static_cast<GridPart *>(new GridCell(view(), row, column))
                                                 : new GridHeader(view(), row, column);
        // Registering hands the part to Qt's accessibility registry, which forget() later asks to
        // delete it.
        m_parts.insert(index, QAccessible::registerAccessibleInterface(part));
        return part;
    }
    int indexOfChild(const QAccessibleInterface *c) const override
    {
        // Any interface not made by this grid answers -1.
        const auto *part = dynamic_cast<const GridPart *>(c);
        return part ? indexOf(part->row(), part->column()) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Only cells are found here: indexAt gives model indexes, so a point over a header or past
        // the last cell gives no child.
        const QModelIndex i = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return i.isValid() ? child(indexOf(i.row(), i.column())) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex i = view()->currentIndex();
        return i.isValid() ? child(indexOf(i.row(), i.column())) : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Out-of-range coordinates, including a header's -1, give no cell.
        return row >= 0 && row < rows() && column >= 0 && column < columns() ? child(indexOf(row, column)) : nullptr;
    }
    // Counts selected indexes, so one selected row of 3 columns counts 3.
    int selectedCellCount() const override { return int(selection().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &i : selection())
            cells << cellAt(i.row(), i.column());
        return cells;
    }
    QString columnDescription(int column) const override
    {
        // Column descriptions read the horizontal header's display text, while row descriptions
        // read the vertical header's accessible text.
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model() ? view()->model()->headerData(row, Qt::Vertical, Qt::AccessibleTextRole).toString()
                               : QString();
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    QList<int> selectedColumns() const override
    {
        QList<int> l;
        // QItemSelectionModel lists a column only when all of its rows are selected; without a
        // selection model the list is empty.
        if (QItemSelectionModel *m = view()->selectionModel())
            for (const QModelIndex &i : m->selectedColumns())
                l << i.column();
        return l;
    }
    QList<int> selectedRows() const override
    {
        QList<int> l;
        if (QItemSelectionModel *m = view()->selectionModel())
            for (const QModelIndex &i : m->selectedRows())
                l << i.row();
        return l;
    }
    bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectRow(int row) override
    {
        // The view selects by its own selection mode; true is returned whatever that mode allowed.
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int column) override
    {
        view()->selectColumn(column);
        return true;
    }
    bool unselectRow(int row) override
    {
        if (QItemSelectionModel *m = view()->selectionModel())
            m->select(view()->model()->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int column) override
    {
        if (QItemSelectionModel *m = view()->selectionModel())
            m->select(view()->model()->index(0, column), QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
        return true;
    }
    // Rows come and go: every place is made anew.
    void modelChange(QAccessibleTableModelChangeEvent *) override { forget(); }

private:
    QModelIndexList selection() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }
    void forget() const
    {
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
        // Emptied so that the next child() call creates fresh parts for the new rows and columns.
        m_parts.clear();
    }

    // Maps a flat child index to its part's registry id; mutable because the const child() fills
    // it on demand.
    mutable QHash<int, QAccessible::Id> m_parts;
};

QList<QAccessibleInterface *> GridCell::columnHeaderCells() const
{
    // A cell is made only by GridAccessible::child, so its view's interface is that grid.
    auto *grid = static_cast<GridAccessible *>(parent());
    // The column header sits at indexOf(-1, column), that is column + 1 whatever the column count:
    // child 3 for column 2.
    return {grid->child(grid->indexOf(-1, m_column))};
}

QList<QAccessibleInterface *> GridCell::rowHeaderCells() const
{
    auto *grid = static_cast<GridAccessible *>(parent());
    // With 3 columns, row 1's header is indexOf(1, -1) = 2 × 4 = 8.
    return {grid->child(grid->indexOf(m_row, -1))};
}

QAccessibleInterface *gridFactory(const QString &, QObject *object)
{
    // Returning nullptr for any untagged view or other object lets Qt build its usual interface.
    auto *view = qobject_cast<QTableView *>(object);
    if (view && view->property("velmicGridAccessible").toBool())
        return new GridAccessible(view);
    return nullptr;
}

} // namespace

void giveGridAccessible(QTableView *view)
{
    // The function-local static runs the lambda once, even across threads, so the factory is
    // installed once however many views are tagged.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // The property is what gridFactory checks, so only views passed here get the grid.
    view->setProperty("velmicGridAccessible", true);
}

} // namespace velmic
