/*
 * Adapts the document-type list to Qt's item-model interface. Each list notification is passed on
 * as the matching begin/end model call, so views stay in step with inserts, removals, moves,
 * resets and row changes. Reads go straight to the list for every role, with each column's field
 * number derived from the column number. The vertical header draws a mark for the list's cursor
 * and state. Writes through setData run under runGuarded, move the list's cursor to the edited row
 * first, and record whether the list refused, which callers read back through writeRefused().
 */
#include "app/doctypemodel.h"
#include "app/gridaccessible.h"
#include "configdb/doctyperules.h"
#include "core/errors.h"
#include "core/guard.h"
#include <QColor>
#include <QScopedValueRollback>

namespace velmic {

using DS = DocTypeDataset;

namespace {

// The order must match the columns: entry i titles column i, which fieldOfColumn maps to field
// VTD_SEQ + i. QT_TRANSLATE_NOOP only marks the texts; tr() in headerData translates them when
// they are shown.
const char *const kTitles[] = {QT_TRANSLATE_NOOP("velmic::DocTypeModel", "ลำดับ"),
                               QT_TRANSLATE_NOOP("velmic::DocTypeModel", "หัวข้อเอกสารภาษาไทย"),
                               QT_TRANSLATE_NOOP("velmic::DocTypeModel", "หัวข้อเอกสารอังกฤษ"),
                               QT_TRANSLATE_NOOP("velmic::DocTypeModel", "อักษรนำหน้าเอกสาร")};
// The sequence and the three texts, one per entry of kTitles; kColumns - 1 is the last column a
// row change repaints.
constexpr int kColumns = 4;

// Pale yellow marks the standard types, which may not be changed.
QColor cellBackground(int seq)
{
    return DocTypeRules::isStandard(seq) ? QColor(255, 255, 225) : QColor(Qt::white);
}

// A null field shows as empty text.
QString cellText(const QVariant &v)
{
    return v.isValid() ? v.toString() : QString();
}

} // namespace

DocTypeModel::DocTypeModel(DocTypeDataset &list, Dialogs &dialogs, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_dialogs(dialogs)
{
    // The list's begin and end signals are relayed one to one, so Qt hears each begin call before
    // the list changes and each end call after it.
    connect(&m_list, &DS::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_list, &DS::resetDone, this, [this] { endResetModel(); });
    connect(&m_list, &DS::rowAboutToBeInserted, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(&m_list, &DS::rowInserted, this, [this] { endInsertRows(); });
    connect(&m_list, &DS::rowAboutToBeRemoved, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(&m_list, &DS::rowRemoved, this, [this] { endRemoveRows(); });
    // beginMoveRows wants the row before which the moved row lands, counted before the move.
    // Moving down therefore needs one past the target. Example: from 2 to 5 passes 6, so the row
    // ends at 5. From 5 to 2 passes 2.
    connect(&m_list, &DS::rowAboutToBeMoved, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); });
    connect(&m_list, &DS::rowMoved, this, [this] { endMoveRows(); });
    // A change for a row outside the current row count emits nothing. For example, a closed list
    // counts no rows.
    connect(&m_list, &DS::rowChanged, this, [this](int r) {
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, kColumns - 1));
    });
    // The row indicator follows the cursor and the row's state: the row that
    // showed it and the row that shows it are told, not the whole header.
    auto indicator = [this] {
        // With no rows the mark belongs to no row (-1). Example: the cursor moves from 3 to 4, so
        // headers 3 and 4 are refreshed. A state change on row 4 refreshes 4 only. The old row is
        // skipped when it no longer exists.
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
    // The model is flat, so a valid parent has no rows; a closed list shows none either.
    return parent.isValid() || !m_list.isOpen() ? 0 : m_list.recordCount();
}

int DocTypeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DocTypeModel::data(const QModelIndex &index, int role) const
{
    // A row at or past rowCount, as every row is while the list is closed, gives no data.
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
        // A row changed elsewhere takes its own background over the standard or plain one, and the
        // tooltip below explains it.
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
        // The same test that colours a standard row reports it read-only under ReadOnlyCellRole.
        return DocTypeRules::isStandard(m_list.seqAt(index.row()));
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
        // Here section is a row number; rows outside the open list give nothing.
        if (!m_list.isOpen() || section < 0 || section >= rowCount())
            return {};
        // The row in insert is named as new, without a number. The row in edit adds a note to its
        // number. Numbers are one-based, so section 0 reads as row 1.
        if (section == m_list.currentRow() && m_list.state() == DS::State::Insert)
            return tr("แถวใหม่");
        const QString row = tr("แถว %1").arg(section + 1);
        return section == m_list.currentRow() && m_list.state() == DS::State::Edit ? tr("%1 กำลังแก้ไข").arg(row) : row;
    }
    // Only the list's current row shows a mark. Every other row's display text is empty, and roles
    // other than display give nothing.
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

// m_writing turns away a write that re-enters while another is running. Such a nested call returns
// false and leaves m_writeRefused as it was.
bool DocTypeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_writing)
        return false;
    const QScopedValueRollback<bool> writing(m_writing, true);
    m_writeRefused = false;
    // runGuarded reports a failure through m_dialogs and returns false, and that result becomes
    // m_writeRefused.
    const bool ok = runGuarded(m_dialogs, [&] {
        // An editor left as it was writes nothing, so it neither begins an
        // edit nor runs the field's change event.
        if (value.toString() == data(index, Qt::EditRole).toString())
            return;
        // The list writes into its current row, so the cursor is moved to the edited row first.
        if (m_list.currentRow() != index.row())
            m_list.moveTo(index.row());
        m_list.setValue(fieldOfColumn(index.column()), value.toString());
    });
    m_writeRefused = !ok;
    return ok;
}

void DocTypeModel::revert()
{
    // Only an edit or insert in progress is cancelled; a browsing or closed list is left alone.
    // revert returns nothing, so a failure is only reported by the guard.
    runGuarded(m_dialogs, [this] {
        if (m_list.isOpen() && m_list.state() != DS::State::Browse)
            m_list.cancel();
    });
}

} // namespace velmic
