#pragma once
#include "configdb/dbconnection.h"
#include "configdb/doctypetable.h"
#include "core/changerecord.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <array>
#include <functional>

namespace velmic {

namespace doctypedetail {
// A row of the list as DocTypeDataset keeps it (see there).
enum class RowStatus { Unchanged, Inserted, Modified };
struct Row {
    using Values = DocTypeTable::Values;
    quint64 uid = 0;
    Values values;
    Values original; // as the database held it when read (or last saved)
    RowStatus status = RowStatus::Unchanged;
    quint64 stamp = 0; // place of its first change in the change log
    // Changed here, and changed or removed in the database by someone else
    // since it was read: its save will be refused.
    bool changedElsewhere = false;
};
} // namespace doctypedetail

} // namespace velmic

// A row is a few QVariants, which may be moved in memory: the rows after one
// inserted, moved or removed shift by one plain memory move.
Q_DECLARE_TYPEINFO(velmic::doctypedetail::Row, Q_RELOCATABLE_TYPE);

namespace velmic {

// The rules a document-type list consults around each change, as a bound
// dataset runs its events; DocTypeRules implements them. A
// before-rule refuses by throwing (Abort silently, Error with a message); the
// operation then leaves the list as it was.
class DocTypeChangeChecks {
public:
    virtual ~DocTypeChangeChecks() = default;
    virtual void beforeInsert() = 0;
    virtual void beforeEdit() = 0;
    virtual void beforePost() = 0;
    virtual void beforeDelete() = 0;
    // Right after a value has been written to VTD_SEQ of the current row; a
    // refusal leaves the value in the row.
    virtual void sequenceChanged() = 0;
};

// The document-type list VLMCTYPEDOC: every row of the table held in memory,
// kept in VTD_SEQ order, edited one row at a time through a row buffer, with
// the edits collected in a change log that reaches the database only when it
// is applied. It behaves as a cached-updates dataset bound to a grid: moves
// complete a pending edit first, a refusal raised from an event cancels the
// operation that raised it, and a posted row takes its place by sequence at
// once.
class DocTypeDataset : public QObject {
    Q_OBJECT
public:
    // The table's fields, DocTypeDataset::VTD_SEQ and so on.
    using Field = DocTypeTable::Field;
    using enum DocTypeTable::Field;
    enum class State { Browse, Edit, Insert };
    using Values = DocTypeTable::Values;

    explicit DocTypeDataset(DbConnection &conn, QObject *parent = nullptr);

    void open();
    void close();
    bool isOpen() const { return m_open; }

    // Rows the grid shows, a pending new row included.
    int recordCount() const;
    // -1 when the list has no row.
    int currentRow() const { return m_current; }
    State state() const { return m_state; }
    bool eof() const { return m_eof; }
    // The row buffer holds a written value.
    bool modified() const { return m_modified; }

    // The current row's value, from the row buffer while it is edited.
    QVariant value(int field) const;
    // Any row's value as the grid shows it.
    QVariant value(int row, int field) const;
    // A row's sequence as an integer; an empty one reads as 0.
    int seqAt(int row) const;
    // The current row's value before its edit began; empty for a new row.
    QVariant originalValue(int field) const;

    // Writes into the current row's buffer, beginning an edit when the row is
    // browsed. Texts are cut to their column's width in characters, never
    // splitting a surrogate pair, and a lone surrogate becomes U+FFFD; a
    // sequence given as text must be a whole number, an empty text clears it.
    void setValue(int field, const QVariant &v);

    void first();
    void next();
    void last();
    // Moves to the row shown at index row; the pending edit is completed
    // first, and the move then follows that row wherever the post put it.
    void moveTo(int row);
    // Posts a pending edit that holds changes, cancels one that holds none.
    void checkBrowseMode();

    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();

    // Takes in what others committed since the list was read: rows this list
    // has not changed show the database's values (new ones appear, removed
    // ones go); a row changed here that someone else changed or removed
    // meanwhile keeps its values and is marked (changedElsewhere). Only
    // between edits: returns false, doing nothing, while a row is edited.
    bool refresh();
    bool changedElsewhere(int row) const;

    // Posted inserts and changes and deletions not yet applied.
    int changeCount() const;
    bool hasChanges() const { return changeCount() > 0; }
    // Applies the whole change log in one transaction, each change only over
    // the row as it was read (see DocTypeTable). When the database refuses
    // any row, or another administrator or program changed one meanwhile
    // (SaveConflict), everything is rolled back, the change log stays as it
    // was and Error carries the reason. New rows get their keys.
    void applyUpdates();

    // The rules consulted around each change (none: every change goes).
    void setChecks(DocTypeChangeChecks *rules) { m_checks = rules; }

    // What one row's insert (no before), update or delete (no after) changes,
    // field by field, for the record of a save.
    static QList<Change> rowChanges(const Values *before, const Values *after);

signals:
    void aboutToReset();
    void resetDone();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // to is the row's index once it has moved.
    void rowAboutToBeMoved(int from, int to);
    void rowMoved(int from, int to);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(velmic::DocTypeDataset::State state);

private:
    void insertNewRow(int pos);
    QList<doctypedetail::Row> readRows();
    // Puts rows in VTD_SEQ order, empty sequences first, ties as they are.
    static void sortBySequence(QList<doctypedetail::Row> &rows);
    using Status = doctypedetail::RowStatus;
    using Row = doctypedetail::Row;

    void requireOpen() const;
    void requireRows() const;
    void setCurrent(int row);
    void setState(State s);
    // The index of the row uid, looked for first around near.
    int indexOfUid(quint64 uid, int near) const;
    // Puts the row at index i where its sequence belongs; returns its index.
    int reposition(int i);
    static QVariant normalized(int field, const QVariant &v);

    DbConnection &m_conn;
    DocTypeChangeChecks *m_checks = nullptr;
    bool m_open = false;
    QList<Row> m_rows;
    QList<Row> m_deleted;
    // Rows of m_rows whose status is not Unchanged.
    int m_changedRows = 0;
    int m_current = -1;
    State m_state = State::Browse;
    bool m_eof = false;
    bool m_modified = false;
    Values m_buffer;
    quint64 m_nextUid = 1;
    quint64 m_nextStamp = 1;
};

} // namespace velmic
