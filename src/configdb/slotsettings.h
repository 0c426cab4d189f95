#pragma once
#include "configdb/dbconnection.h"
#include "core/changerecord.h"
#include "settings/generalrules.h"
#include <QList>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <utility>

namespace velmic {

// One row of VELMICCONFIG: the settings of one database slot (its columns
// in kSlotColumns).
struct SlotRow {
    QString payrollDb;      // the payroll database's connection definition
    QString displayNameTh;
    QString displayNameEn;
    QString documentFolder; // a folder directly under wwwroot
    QString shortName;
    QString pictureFolder;
    QString leaveLink;
    bool operator==(const SlotRow &) const = default;
};

// A slot row's columns in the table's order: the column, the row's member,
// its key in the settings document, the characters the column holds, and
// the caption the general tab labels it with. Loading, saving, the record of
// changes, export and import all go through this one table.
struct SlotColumn {
    const char *column;
    QString SlotRow::*member;
    const char *documentKey;
    int width;
    QString (*caption)();
};
extern const std::array<SlotColumn, 7> kSlotColumns;

// What saving after over before changes in a slot's row, column by column
// (no before: a new row; no after: a removed one), for the record of a save.
QList<Change> slotChanges(int slot, const SlotRow *before, const SlotRow *after);

// Slot rows on the configuration database. Every change is recorded
// (recordChanges). A change is made only over the row as it was read: a row
// another administrator or program changed, removed or added meanwhile is
// refused with SaveConflict, naming the field and its value now, and the
// caller's transaction is then to be rolled back.
class SlotSettings {
public:
    explicit SlotSettings(DbConnection &conn) : m_conn(conn) {}
    // The slot's row, or nothing when it has none.
    std::optional<SlotRow> load(int slot);
    // Saves after over asRead (the row as read; nothing: the slot had none).
    // A new row is inserted (stamping VMC_DATECREATE); otherwise only the
    // fields that differ from asRead are set (stamping VMC_DATEEDIT), where
    // the row still holds asRead's values in them. Returns false when nothing
    // differs: nothing is written then. Raises Error with the database's
    // message.
    bool save(int slot, const SlotRow &after, const std::optional<SlotRow> &asRead);
    // Deletes the rows of slots above count, each only as it reads now or,
    // when asRead is given, as it was read there (a row it lacks was added
    // meanwhile: refused); the remaining slots keep theirs.
    void deleteSlotsAbove(int count, const std::map<int, SlotRow> *asRead = nullptr);
    // The slots whose row names the connection definition defName, in slot
    // order; names compare as the service finds a definition (blanks around
    // them ignored, the case of a to z only).
    QList<int> slotsUsing(const QString &defName);

private:
    // Why a change of the row over asRead hit no row: SaveConflict naming
    // the first field that differs now, or that the row is gone.
    [[noreturn]] void refuseChanged(int slot, const SlotRow &asRead);
    DbConnection &m_conn;
};

// Thai and English company names from the payroll database's first
// COMPANYINFO row (empty texts when it has none); raises Error when the
// database cannot be read.
std::pair<QString, QString> readCompanyNames(DbConnection &payroll);
// Thai and English company names of up to maxRows COMPANYINFO rows, in the
// order the query returns them; raises Error when the database cannot be read.
QList<std::pair<QString, QString>> readCompanies(DbConnection &payroll, int maxRows);

} // namespace velmic
