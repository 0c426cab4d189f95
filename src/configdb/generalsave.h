#pragma once
#include "configdb/dbconnection.h"
#include "core/appcontext.h"
#include "settings/generalrules.h"
#include <optional>

namespace velmic {

// The general tab's save as one operation: the checks (the first failure is
// returned and nothing is written), then velmic.ini, the slot's document
// folder under wwwroot, and the slot's row. A failure to write raises Error.
std::optional<ValidationFailure> saveGeneralSettings(const AppContext &ctx, DbConnection &configDb,
                                                     const GeneralTabInput &in);

} // namespace velmic
