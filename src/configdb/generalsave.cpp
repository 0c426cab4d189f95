/*
 * Runs the general tab's save: validation, then velmic.ini, the document folder and the slot row,
 * ordered so that a database failure leaves velmic.ini as it was.
 */
#include "configdb/generalsave.h"
#include "core/changerecord.h"
#include "core/text.h"
#include "util/folders.h"

namespace velmic {

std::optional<ValidationFailure> saveGeneralSettings(const AppContext &ctx, DbConnection &configDb,
                                                     const GeneralTabInput &in, const GeneralAsShown &shown)
{
    GeneralNumbers n;
    if (auto failure = validateGeneralTab(in, &n))
        return failure;
    const SlotRow row{in.payrollDb, in.displayNameTh, in.displayNameEn, in.documentFolder,
                         in.shortName, in.pictureFolder, in.leaveLink};
    HeldChanges held; // recorded once velmic.ini's lock is released
    {
        // Staged over the values shown; prepareSave writes the new version without putting it in
        // place.
        IniFile program = ProgramSettingsFile(ctx.path(QStringLiteral("velmic.ini")), ctx.connDefsPath)
                              .staged(n.port, n.slotCount, n.countLogin, &shown.program);
        IniFile::PreparedSave file = program.prepareSave();
        // An empty folder is no setting: made first, it never needs undoing.
        forceFolder(ctx.path(QStringLiteral("wwwroot/")) + trimCtl(in.documentFolder));
        runInTransaction(configDb, [&] { SlotSettings(configDb).save(n.slot, row, shown.slotRow); });
        // Reached only once the transaction has returned; if it throws, the staged file is never
        // committed.
        file.commit();
        recordChanges(file.changes());
    }
    // After the inner scope ends, so the ini objects are gone first.
    held.commit();
    return std::nullopt;
}

} // namespace velmic
