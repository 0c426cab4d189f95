// Times the window's start and a save of the general tab with the
// configuration database embedded (the program folder's file) and through a
// Firebird server on loopback (the test's own, set up by setup-server.sh,
// which lets the server keep the database open a minute after its last
// user, as a running service keeps it open anyway), and prints the medians,
// their ratio, and the floor under a start: its login alone. Then once more
// through the server with the database opened anew at each start.

#include "app/messageboxdialogs.h"
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "configdb/dbconnection.h"
#include "support/firebirdserver.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include "support/sharedconfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStarts = 15;
constexpr int kSaves = 50;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double start = 0, save = 0;
    double login = 0; // the floor: a bare connect and disconnect
};

// Later starts (the database is there) and saves of slot 1; with
// waitsShown, a server's waits go through the window's own progress
// machinery (a worker thread per save), as the administrator's do.
Timing measure(const TempProgramDir &p, bool waitsShown = false)
{
    std::vector<double> starts, saves;
    ScriptedDialogs dialogs;
    velmic::MessageBoxDialogs progress(QStringLiteral("Configvelmic"));
    if (waitsShown)
        dialogs.longWorkBy = &progress;
    { velmic::SettingsWindow first(p.context(), dialogs); } // a first start builds or seeds
    for (int i = 0; i < kStarts; ++i) {
        QElapsedTimer t;
        t.start();
        velmic::SettingsWindow w(p.context(), dialogs);
        starts.push_back(t.nsecsElapsed() / 1e6);
    }
    // The floor under a start: the same login alone, as the start makes it,
    // with no other attachment of this process open (as at a start).
    velmic::ConnectionParams params;
    {
        velmic::SettingsWindow w(p.context(), dialogs);
        params = velmic::ConnectionParams(w.configDb().params());
    }
    std::vector<double> logins;
    for (int i = 0; i < kStarts; ++i) {
        velmic::DbConnection bare(QStringLiteral("floor%1").arg(i));
        bare.setParams(params);
        QElapsedTimer t;
        t.start();
        bare.connect();
        bare.disconnect();
        logins.push_back(t.nsecsElapsed() / 1e6);
    }
    velmic::SettingsWindow w(p.context(), dialogs);
    saveSlot(w, QStringLiteral("สาขา"));
    for (int i = 0; i < kSaves; ++i) {
        w.generalTab->displayNameThEdit->setText(QStringLiteral("สาขา %1").arg(i));
        QElapsedTimer t;
        t.start();
        w.generalTab->saveGeneralButton->click();
        saves.push_back(t.nsecsElapsed() / 1e6);
    }
    if (!dialogs.errors().isEmpty())
        std::fprintf(stderr, "error: %s\n", qPrintable(dialogs.errors().first()));
    return {median(starts), median(saves), median(logins)};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TempProgramDir embedded;
    addPayroll(embedded);
    const Timing local = measure(embedded);

    FirebirdTestServer srv;
    if (!srv.failure().isEmpty()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(srv.failure()));
        return 1;
    }
    TempProgramDir shared;
    const ScriptRun setup = runSetupScript(srv, shared);
    if (setup.exitCode != 0) {
        std::fprintf(stderr, "setup-server.sh failed:\n%s\n", qPrintable(setup.output));
        return 1;
    }
    addPayroll(shared);
    const Timing remote = measure(shared);
    const Timing shown = measure(shared, true);
    // Without the set-up's linger, the server opens the database anew at
    // each start that finds no one else attached (no service running).
    srv.isql(QStringLiteral("vlmcweb"), QStringLiteral("alter database set linger to 0; commit;"));
    const Timing anew = measure(shared);

    std::printf("medians: start %d runs, save %d runs\n", kStarts, kSaves);
    std::printf("  embedded: start %.2f ms, save %.2f ms; a bare attach %.2f ms\n", local.start, local.save,
                local.login);
    std::printf("  server  : start %.2f ms, save %.2f ms; a bare login %.2f ms\n", remote.start, remote.save,
                remote.login);
    std::printf("  server, waits on a worker as the window does: start %.2f ms, save %.2f ms\n", shown.start,
                shown.save);
    std::printf("  server / embedded: start %.2f, save %.2f (save +%.2f ms)\n", remote.start / local.start,
                remote.save / local.save, remote.save - local.save);
    std::printf("  server, the database opened anew (no linger, nobody attached): start %.2f ms (%.2f x embedded); "
                "a bare login %.2f ms\n",
                anew.start, anew.start / local.start, anew.login);
    std::printf("  start beyond its login: embedded %.2f ms, server %.2f ms\n", local.start - local.login,
                remote.start - remote.login);
    return 0;
}
