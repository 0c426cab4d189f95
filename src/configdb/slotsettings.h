#pragma once
#include "configdb/dbconnection.h"
#include "core/changerecord.h"
#include "settings/generalrules.h"
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace velmic {

// One row of VELMICCONFIG: the settings of one database slot.
struct SiteConfig {
    QString dbName;        // VMC_DBNAME
    QString displayName;   // VMC_DISPLAYNAME
    QString displayNameEn; // VMC_DISPLAYNAME_EN
    QString positionDoc;   // VMC_POSITIONDOC
    QString shortName;     // VMC_SHORT_NAME
    QString pathImg;       // VMC_PATHIMG
    QString linkWebLeave;  // VMC_LINK_WEBLEAVE
};

// What saving after over before changes in a slot's row, column by column
// (no before: a new row; no after: a removed one), for the record of a save.
QList<Change> slotChanges(int slot, const SiteConfig *before, const SiteConfig *after);

// Slot rows on the configuration database. Every change is recorded
// (recordChanges).
class SlotSettings {
public:
    explicit SlotSettings(DbConnection &conn) : m_conn(conn) {}
    // The slot's row, or nothing when it has none.
    std::optional<SiteConfig> load(int slot);
    // Inserts the row (stamping VMC_DATECREATE) or updates it (stamping
    // VMC_DATEEDIT); raises Error with the database's message.
    void save(int slot, const SiteConfig &c);
    // Deletes the rows of slots above count; the remaining slots keep theirs.
    void deleteSlotsAbove(int count);
    // The slots whose row names the connection definition defName, in slot
    // order; names compare as the service finds a definition (blanks around
    // them ignored, the case of a to z only).
    QList<int> slotsUsing(const QString &defName);

private:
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
