#include "configdb/generalsave.h"
#include "configdb/slotsettings.h"
#include "core/text.h"
#include "settings/programsettings.h"
#include "util/folders.h"

namespace velmic {

std::optional<ValidationFailure> saveGeneralSettings(const AppContext &ctx, DbConnection &configDb,
                                                     const GeneralTabInput &in)
{
    GeneralNumbers n;
    if (auto failure = validateGeneralTab(in, &n))
        return failure;
    ProgramSettingsFile(ctx.path(QStringLiteral("velmic.ini")), ctx.connDefsPath).write(n.port, n.slotCount, n.countLogin);
    forceFolder(ctx.path(QStringLiteral("wwwroot/")) + trimCtl(in.positionDoc));
    SlotSettings(configDb).save(n.slot, SiteConfig{in.dbName, in.displayName, in.displayNameEn, in.positionDoc,
                                                   in.shortName, in.pathImg, in.linkWebLeave});
    return std::nullopt;
}

} // namespace velmic
