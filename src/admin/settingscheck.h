#pragma once
// A look at everything the web service depends on, without changing
// anything (not even the registration a start of the window writes).
#include "core/appcontext.h"
#include <QList>
#include <QString>

namespace velmic {

struct Finding {
    enum class Level { Error, Warning } level = Level::Error;
    QString place;  // "velmic.ini", "slot 3", "document type 7", ...
    QString reason;
    QString line() const;
};

struct CheckLimits {
    // How long one slot's payroll database may take to let us in and answer.
    // Slots are checked side by side, so this bounds them all.
    int slotTimeoutMs = 10000;
    // The bound of the whole look at the slots, whatever their number.
    int totalTimeoutMs = 30000;
};

// velmic.ini (readable, its values as the window checks them), the
// definitions file (readable, not by others, its group that of its folder),
// VLMCWEB pointing at the database the tool opens, the configuration database
// (opens, both tables, the five standard types as seeded), every slot 1..N
// (a row, its definition with a driver, a connect and COMPANYINFO within the
// bound, its document folder under wwwroot) and the document types
// (sequences unique, titles and prefixes given).
QList<Finding> checkSettings(const AppContext &ctx, const CheckLimits &limits);

} // namespace velmic
