#pragma once
#include "configdb/dbconnection.h"
#include "configdb/slotsettings.h"
#include "core/appcontext.h"
#include "settings/generalrules.h"
#include "settings/programsettings.h"
#include <optional>

namespace velmic {

// What the general tab showed, which its save changes only over.
struct GeneralAsShown {
    ProgramSettings program;           // velmic.ini's values
    std::optional<SlotRow> slotRow; // the slot's row (none: it had none)
};

// The general tab's save as one operation: the checks (the first failure is
// returned and nothing is written), then velmic.ini's changed values, the
// slot's document folder under wwwroot, and the slot's changed fields. Each
// value goes only over the one shown: another administrator's or program's
// change meanwhile raises SaveConflict and nothing of the save takes effect
// (velmic.ini's new version is on the disk before the row is written, and
// put in place only once the database has committed). Nothing that differs
// from what was shown: nothing written. A failure to write raises Error.
std::optional<ValidationFailure> saveGeneralSettings(const AppContext &ctx, DbConnection &configDb,
                                                     const GeneralTabInput &in, const GeneralAsShown &shown);

} // namespace velmic
