/*
 * Runs one handler so that no exception escapes, turning errors into an error report.
 */
#include "core/guard.h"
#include "core/errors.h"

namespace velmic {

bool runGuarded(Dialogs &dialogs, const std::function<void()> &handler)
{
    // Abort is caught before std::exception, from which it derives, so it shows nothing.
    try {
        handler();
        return true;
    } catch (const Abort &) {
    } catch (const Error &e) {
        dialogs.showError(e.message());
    } catch (const std::exception &e) {
        dialogs.showError(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace velmic
