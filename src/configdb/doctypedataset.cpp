/*
 * Implements the document-type list as an in-memory, cached-updates dataset. readRows loads every
 * table row through the connection's run(), and sortBySequence puts the rows in VTD_SEQ order.
 * Edits go through a row buffer, and post() writes the buffer into the row and gives the row a
 * status and a stamp. Deleted rows move to m_deleted, and applyUpdates replays all stamped changes
 * in one transaction, then clears the log. Each structural change is bracketed by the
 * about-to/done signals so that a bound view stays in step with m_rows and m_current.
 */
#include "configdb/doctypedataset.h"
#include "configdb/doctypetable.h"
#include "core/changerecord.h"
#include "core/errors.h"
#include "core/text.h"
#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace velmic {

namespace {

// Gives tr() the DocTypeDataset translation context for the messages raised here.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(DocTypeDataset)
};

// Ascending on VTD_SEQ with empty sequences first, as the list's index sorts.
bool seqLess(const QVariant &a, const QVariant &b)
{
    // Nothing is less than an empty sequence, so two empty sequences compare equal: seqLess(empty,
    // 3) is true, while seqLess(3, empty) and seqLess(empty, empty) are false.
    if (!b.isValid())
        return false;
    if (!a.isValid())
        return true;
    return a.toInt() < b.toInt();
}

} // namespace

DocTypeDataset::DocTypeDataset(DbConnection &conn, QObject *parent) : QObject(parent), m_conn(conn) {}

QVariant DocTypeDataset::normalized(int field, const QVariant &v)
{
    // An absent or null value becomes an empty QVariant for every field, which clears it.
    if (!v.isValid() || v.isNull())
        return {};
    if (field == VTD_KEY || field == VTD_SEQ) {
        // Text goes through strictToInt, and an empty text clears the field. A non-text value must
        // convert with toInt, or Error names it.
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString();
            if (text.isEmpty())
                return {};
            return strictToInt(text);
        }
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok)
            throw Error(Text::tr("'%1' ไม่ใช่จำนวนเต็มที่ถูกต้อง").arg(v.toString()));
        return n;
    }
    // The database refuses a longer text, and the grid never types one. The
    // width counts characters, as VARCHAR(n) in UTF8 does: a character outside
    // the Basic Multilingual Plane is never cut in half (half of one can only
    // be stored as "?").
    return fitToCodePoints(v.toString(), DocTypeTable::fieldSize(field));
}

void DocTypeDataset::requireOpen() const
{
    if (!m_open)
        throw Error(Text::tr("VLMCTYPEDOC: ทำรายการนี้กับชุดข้อมูลที่ปิดอยู่ไม่ได้"));
}

void DocTypeDataset::requireRows() const
{
    requireOpen();
    if (m_rows.isEmpty())
        throw Error(Text::tr("VLMCTYPEDOC: ทำรายการนี้กับชุดข้อมูลที่ไม่มีแถวไม่ได้"));
}

QList<DocTypeDataset::Row> DocTypeDataset::readRows()
{
    QList<Row> rows;
    // run() may call the lambda a second time after a lost connection, so rows is cleared first;
    // otherwise a retry would append every row twice.
    m_conn.run([&] {
        rows.clear();
        for (const Values &values : DocTypeTable(m_conn.db()).readAll()) {
            Row r;
            r.values = r.original = values;
            rows.append(std::move(r));
        }
    });
    // Uids are given out after run() returns, once per row. m_nextUid is never reset, so uids stay
    // unique for the dataset's whole life.
    for (Row &r : rows)
        r.uid = m_nextUid++;
    return rows;
}

void DocTypeDataset::sortBySequence(QList<Row> &rows)
{
    // Ascending on VTD_SEQ with empty sequences first and ties in the order
    // they are, as seqLess orders them: the small keys are sorted, and then
    // each row moves once.
    std::vector<std::pair<qint64, qsizetype>> order;
    // Each key pairs a sequence with its index, and an empty sequence gets qint64's minimum, so
    // the sort puts empties first and keeps ties in index order. Example: sequences [3, empty, 1]
    // sort to (min,1), (1,2), (3,0).
    order.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant &seq = rows[i].values[VTD_SEQ];
        order.emplace_back(seq.isValid() ? qint64(seq.toInt()) : std::numeric_limits<qint64>::min(), i);
    }
    std::sort(order.begin(), order.end());
    // Place k takes the row order[k] names; each cycle of moves starts from
    // the row it pushes out, held aside.
    for (qsizetype start = 0; start < rows.size(); ++start) {
        // Tracing the example: from start 0, row 0 (seq 3) is held aside, row 1 moves to 0, row 2
        // moves to 1, and the aside row lands at 2, giving [empty, 1, 3].
        if (order[start].second == start)
            continue;
        Row aside = std::move(rows[start]);
        qsizetype to = start;
        for (qsizetype from = order[to].second; from != start; from = order[to].second) {
            rows[to] = std::move(rows[from]);
            // Marking a filled place as settled makes the outer loop skip it, so each row moves
            // once.
            order[to].second = to;
            to = from;
        }
        rows[to] = std::move(aside);
        order[to].second = to;
    }
}

void DocTypeDataset::open()
{
    if (m_open)
        return;
    // The read happens before aboutToReset, so an Error from run() leaves the dataset closed and
    // unchanged, with no reset signalled.
    QList<Row> rows = readRows();
    sortBySequence(rows);

    emit aboutToReset();
    m_rows = std::move(rows);
    m_deleted.clear();
    m_changedRows = 0;
    m_open = true;
    m_state = State::Browse;
    m_modified = false;
    m_buffer = {};
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    emit resetDone();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void DocTypeDataset::close()
{
    // Closing drops the row buffer and any change log that was never applied.
    if (!m_open)
        return;
    emit aboutToReset();
    m_open = false;
    m_rows.clear();
    m_deleted.clear();
    m_changedRows = 0;
    m_state = State::Browse;
    m_modified = false;
    m_buffer = {};
    m_current = -1;
    m_eof = false;
    emit resetDone();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

bool DocTypeDataset::refresh()
{
    requireOpen();
    if (m_state != State::Browse)
        return false;
    // Rows are matched to the database by VTD_KEY. Inserted rows have no stored counterpart and
    // are kept as they are.
    QList<Row> stored = readRows();
    QHash<int, qsizetype> storedAt;
    for (qsizetype i = 0; i < stored.size(); ++i)
        storedAt.insert(stored[i].values[VTD_KEY].toInt(), i);
    std::vector<bool> known(stored.size(), false);
    bool changed = false;
    QList<Row> rows;
    rows.reserve(std::max(m_rows.size(), stored.size()));
    for (Row &r : m_rows) {
        if (r.status == Status::Inserted) {
            rows.append(r);
            continue;
        }
        const auto it = storedAt.constFind(r.values[VTD_KEY].toInt());
        const Row *now = it == storedAt.cend() ? nullptr : &stored[*it];
        if (now)
            known[*it] = true;
        // An unchanged row takes the database's values, or is dropped when its key is gone.
        if (r.status == Status::Unchanged) {
            if (!now) {
                changed = true;
                continue;
            }
            if (now->values != r.values) {
                r.values = r.original = now->values;
                changed = true;
            }
        } else {
            // A row changed here is compared with its original. The list only counts as changed
            // when that comparison flips the changedElsewhere flag.
            const bool elsewhere = !now || now->values != r.original;
            changed = changed || elsewhere != r.changedElsewhere;
            r.changedElsewhere = elsewhere;
        }
        rows.append(r);
    }
    // Keys deleted here count as known, so refresh does not bring those rows back as new ones.
    for (const Row &r : m_deleted)
        if (const auto it = storedAt.constFind(r.values[VTD_KEY].toInt()); it != storedAt.cend())
            known[*it] = true;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Stored rows that no list row claimed appear as new Unchanged rows with fresh uids.
        if (!known[i]) {
            rows.append(std::move(stored[i]));
            changed = true;
        }
    }
    // When nothing differs, no reset is signalled and the current row stays where it was.
    if (!changed)
        return false;
    sortBySequence(rows);
    // Uids start at 1, so a currentUid of 0 matches no row and the current row falls back to 0.
    // The same happens when the previous current row was dropped.
    const quint64 currentUid = m_current >= 0 && m_current < m_rows.size() ? m_rows[m_current].uid : 0;
    emit aboutToReset();
    m_rows = std::move(rows);
    m_current = m_rows.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].uid == currentUid)
            m_current = int(i);
    m_eof = m_rows.isEmpty();
    emit resetDone();
    emit currentRowChanged(m_current);
    return true;
}

bool DocTypeDataset::changedElsewhere(int row) const
{
    // An index out of range reads as false instead of raising.
    return row >= 0 && row < m_rows.size() && m_rows[row].changedElsewhere;
}

int DocTypeDataset::recordCount() const
{
    requireOpen();
    return int(m_rows.size());
}

QVariant DocTypeDataset::value(int field) const
{
    requireOpen();
    if (m_current < 0)
        return {};
    return value(m_current, field);
}

QVariant DocTypeDataset::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // The current row shows its buffer while it is edited or inserted; every other row shows its
    // posted values.
    if (row == m_current && m_state != State::Browse)
        return m_buffer[field];
    return m_rows[row].values[field];
}

int DocTypeDataset::seqAt(int row) const
{
    const QVariant v = value(row, VTD_SEQ);
    // An empty sequence reads as 0 here, so it cannot be told apart from a stored 0.
    return v.isValid() ? v.toInt() : 0;
}

QVariant DocTypeDataset::originalValue(int field) const
{
    requireOpen();
    if (m_current < 0 || m_state == State::Insert)
        return {};
    // During an edit, the row's values are still the pre-edit ones, because writes go only to
    // m_buffer.
    return m_rows[m_current].values[field];
}

void DocTypeDataset::setCurrent(int row)
{
    // Only a real change is signalled. m_eof is left to the callers.
    const bool changed = row != m_current;
    m_current = row;
    if (changed)
        emit currentRowChanged(row);
}

void DocTypeDataset::setState(State s)
{
    if (s == m_state)
        return;
    m_state = s;
    emit stateChanged(s);
}

int DocTypeDataset::indexOfUid(quint64 uid, int near) const
{
    // A post moves one row, which shifts the others by one place at most.
    for (int i = near - 1; i <= near + 1; ++i)
        if (i >= 0 && i < m_rows.size() && m_rows[i].uid == uid)
            return i;
    // When the row is not near, the whole list is scanned; -1 means the row is gone.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].uid == uid)
            return i;
    return -1;
}

void DocTypeDataset::setValue(int field, const QVariant &v)
{
    requireOpen();
    if (field == VTD_KEY)
        throw Error(Text::tr("แก้ไขฟิลด์ 'VTD_KEY' ไม่ได้"));
    // Normalizing first means a refused value raises before any edit begins.
    const QVariant value = normalized(field, v);
    if (m_state == State::Browse)
        edit();
    m_buffer[field] = value;
    m_modified = true;
    emit rowChanged(m_current);
    // The check runs after the write, so a refusal still leaves the value in the buffer and
    // m_modified set.
    if (field == VTD_SEQ && m_checks)
        m_checks->sequenceChanged();
}

void DocTypeDataset::checkBrowseMode()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    // When post's beforePost refuses, the Error propagates and the row stays in Edit, so the move
    // that called this does not happen.
    if (m_modified)
        post();
    else
        cancel();
}

void DocTypeDataset::first()
{
    checkBrowseMode();
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void DocTypeDataset::next()
{
    checkBrowseMode();
    // At the last row, next() only sets eof and does not move.
    if (m_current + 1 < m_rows.size())
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void DocTypeDataset::last()
{
    checkBrowseMode();
    m_eof = false;
    setCurrent(int(m_rows.size()) - 1);
}

void DocTypeDataset::moveTo(int row)
{
    requireOpen();
    if (m_rows.isEmpty())
        return;
    // An index outside the list is clamped; for example, with 10 rows, moveTo(25) goes to row 9.
    row = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_eof = false;
    // Moving to the current row leaves a pending edit alone.
    if (row == m_current)
        return;
    // The post may put rows elsewhere; the move goes to the row that was asked
    // for, not to whatever then stands at its index.
    const quint64 target = m_rows[row].uid;
    checkBrowseMode();
    const int idx = indexOfUid(target, row);
    if (idx >= 0)
        setCurrent(idx);
}

void DocTypeDataset::append()
{
    checkBrowseMode();
    // checkBrowseMode has already posted, so a refusal here still keeps that post.
    if (m_checks)
        m_checks->beforeInsert();
    insertNewRow(int(m_rows.size()));
}

void DocTypeDataset::insert()
{
    checkBrowseMode();
    if (m_checks)
        m_checks->beforeInsert();
    // The row that was current will stand below the new one.
    insertNewRow(m_current < 0 ? 0 : m_current);
}

void DocTypeDataset::insertNewRow(int pos)
{
    // The new row starts with empty values and status Unchanged. post() gives it status Inserted,
    // and cancel() removes it.
    Row r;
    r.uid = m_nextUid++;
    emit rowAboutToBeInserted(pos);
    m_rows.insert(pos, r);
    m_buffer = {};
    m_modified = false;
    m_state = State::Insert;
    m_eof = false;
    m_current = pos;
    emit rowInserted(pos);
    emit stateChanged(m_state);
    emit currentRowChanged(pos);
}

void DocTypeDataset::edit()
{
    requireOpen();
    if (m_state != State::Browse)
        return;
    // On an empty list, edit() runs insert()'s beforeInsert check instead of beforeEdit.
    if (m_rows.isEmpty()) {
        // Typing into an empty list begins a new row, as a bound grid does.
        insert();
        return;
    }
    if (m_checks)
        m_checks->beforeEdit();
    // The buffer starts as a copy of the row, so fields that are never written keep their values
    // on post.
    m_buffer = m_rows[m_current].values;
    m_modified = false;
    setState(State::Edit);
    emit rowChanged(m_current);
}

void DocTypeDataset::cancel()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    m_modified = false;
    m_buffer = {};
    // A cancelled insert removes its placeholder row. Example: after insert() at row 2 of a 5-row
    // list, the removal leaves row 2 current, which is the row that had been current.
    if (m_state == State::Insert) {
        const int pos = m_current;
        emit rowAboutToBeRemoved(pos);
        m_rows.removeAt(pos);
        m_state = State::Browse;
        // Back to the row that was current when the insert began.
        m_current = m_rows.isEmpty() ? -1 : std::min(pos, int(m_rows.size()) - 1);
        emit rowRemoved(pos);
        emit stateChanged(m_state);
        emit currentRowChanged(m_current);
        return;
    }
    // A cancelled edit needs nothing restored, because only the buffer held the changes.
    setState(State::Browse);
    emit rowChanged(m_current);
}

void DocTypeDataset::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    // A refusal here leaves the row in Edit or Insert with its buffer intact.
    if (m_checks)
        m_checks->beforePost();
    Row &r = m_rows[m_current];
    // Only a row's first change gets a stamp and is counted. Later posts keep both the stamp and
    // the status, so an inserted row that is edited again stays Inserted, and original keeps the
    // database's values.
    if (m_state == State::Insert) {
        r.status = Status::Inserted;
        r.stamp = m_nextStamp++;
        ++m_changedRows;
    } else if (r.status == Status::Unchanged) {
        r.status = Status::Modified;
        r.stamp = m_nextStamp++;
        ++m_changedRows;
    }
    r.values = m_buffer;
    m_buffer = {};
    m_modified = false;
    m_state = State::Browse;
    // reposition already moves m_current and signals the change, so setCurrent then does nothing
    // unless the row stayed in place.
    const int at = reposition(m_current);
    emit stateChanged(m_state);
    setCurrent(at);
}

int DocTypeDataset::reposition(int i)
{
    const QVariant seq = m_rows[i].values[VTD_SEQ];
    const int n = int(m_rows.size());
    // The row fits where it is when it is not below its upper neighbour and its lower neighbour is
    // not below it.
    const bool fits = (i == 0 || !seqLess(seq, m_rows[i - 1].values[VTD_SEQ]))
                      && (i == n - 1 || !seqLess(m_rows[i + 1].values[VTD_SEQ], seq));
    if (fits) {
        emit rowChanged(i);
        return i;
    }
    // After the rows of equal sequence, so that those keep their order: the
    // number of the other rows (which stand in order) not above it.
    int lo = 0, hi = n - 1;
    // The search runs over the n-1 other rows, with k skipping index i. It counts the rows whose
    // sequence is not above seq. Example: with [6,2,5,7] and i=0, the search gives 2, and the move
    // yields [2,5,6,7].
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int k = mid < i ? mid : mid + 1;
        if (seqLess(seq, m_rows[k].values[VTD_SEQ]))
            hi = mid;
        else
            lo = mid + 1;
    }
    const int to = lo;
    emit rowAboutToBeMoved(i, to);
    m_rows.move(i, to);
    if (m_current == i)
        m_current = to;
    emit rowMoved(i, to);
    emit rowChanged(to);
    emit currentRowChanged(m_current);
    return to;
}

void DocTypeDataset::remove()
{
    requireOpen();
    // A pending new row is simply cancelled, with no beforeDelete check.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireRows();
    if (m_checks)
        m_checks->beforeDelete();
    // A pending change of the row goes with it.
    m_buffer = {};
    m_modified = false;
    const int pos = m_current;
    emit rowAboutToBeRemoved(pos);
    Row r = m_rows.takeAt(pos);
    // The row leaves m_rows, so it no longer counts among m_changedRows. A row in m_deleted counts
    // through m_deleted's size instead.
    if (r.status != Status::Unchanged)
        --m_changedRows;
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : std::min(pos, int(m_rows.size()) - 1);
    // A row the database never saw leaves nothing to apply.
    if (r.status != Status::Inserted) {
        // A fresh stamp puts the delete after any earlier change of the same row. apply then uses
        // the row's original values.
        r.stamp = m_nextStamp++;
        m_deleted.append(r);
    }
    emit rowRemoved(pos);
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

int DocTypeDataset::changeCount() const
{
    return m_changedRows + int(m_deleted.size());
}

QList<Change> DocTypeDataset::rowChanges(const Values *before, const Values *after)
{
    const Values &row = after ? *after : *before;
    // Changes are labelled by the row's sequence, taken from the new values when there are any and
    // from the old values otherwise.
    const QString place = QStringLiteral("VLMCTYPEDOC sequence %1").arg(row[VTD_SEQ].isNull() ? QStringLiteral("(none)")
                                                                                              : row[VTD_SEQ].toString());
    auto text = [](const Values *v, int f) {
        return !v || (*v)[f].isNull() ? QString() : (*v)[f].toString();
    };
    QList<Change> changes;
    for (int f = VTD_SEQ; f <= VTD_TITLENAME; ++f) {
        const QString was = text(before, f), now = text(after, f);
        // QString() equals an empty text, so the isNull comparison also records a change between
        // null and empty.
        if (was != now || was.isNull() != now.isNull())
            changes << Change{place, DocTypeTable::fieldName(f), was, now};
    }
    return changes;
}

void DocTypeDataset::applyUpdates()
{
    // A pending edit is posted or cancelled first, so the log holds every change.
    checkBrowseMode();
    enum class Kind { Insert, Update, Delete };
    struct Step {
        quint64 stamp;
        Kind kind;
        const Row *row;
    };
    QList<Step> steps;
    // Steps point into m_rows and m_deleted, which stay untouched until the transaction has
    // finished.
    for (const Row &r : m_rows) {
        if (r.status == Status::Inserted)
            steps.append({r.stamp, Kind::Insert, &r});
        else if (r.status == Status::Modified)
            steps.append({r.stamp, Kind::Update, &r});
    }
    for (const Row &r : m_deleted)
        steps.append({r.stamp, Kind::Delete, &r});
    if (steps.isEmpty())
        return;
    // The database sees the changes in the order they were made.
    std::sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) { return a.stamp < b.stamp; });

    QHash<quint64, int> newKeys;
    QList<Change> changes;
    // A server restarted since the last use: the change log is still whole,
    // so it goes again over a new attach.
    m_conn.run([&] {
        // A retried run starts over, so keys and change records from a failed attempt are
        // discarded.
        newKeys.clear();
        changes.clear();
        runInTransaction(m_conn, [&] {
        DocTypeTable writer(m_conn.db());
        for (const Step &s : steps) {
            const Row &r = *s.row;
            switch (s.kind) {
            case Kind::Insert:
                newKeys.insert(r.uid, writer.insert(r.values));
                changes += rowChanges(nullptr, &r.values);
                break;
            case Kind::Update:
                // An update is recorded only when the writer reports that it changed the row.
                if (writer.update(r.original, r.values))
                    changes += rowChanges(&r.original, &r.values);
                break;
            case Kind::Delete:
                writer.remove(r.original);
                changes += rowChanges(&r.original, nullptr);
                break;
            }
        }
        });
    });
    // When run() raised, this point is never reached, so nothing is recorded and the log and
    // statuses stay intact for another try.
    recordChanges(changes);

    // Committed: the change log is done with.
    for (Row &r : m_rows) {
        if (r.status == Status::Inserted)
            r.values[VTD_KEY] = newKeys.value(r.uid);
        r.original = r.values;
        r.status = Status::Unchanged;
        r.stamp = 0;
    }
    m_deleted.clear();
    m_changedRows = 0;
}

} // namespace velmic
