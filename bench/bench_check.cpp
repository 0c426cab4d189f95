// Times "configvelmic check" (the real executable, a process per run) on 100
// slots with 100 definitions: most reach an embedded payroll database, some
// name a server that accepts and never answers, some a port nobody listens
// on. Slots are connected side by side, so the time should follow the
// per-slot bound, not the number of slots or their sum.

#include "configdb/configdb.h"
#include "configdb/slotsettings.h"
#include "settings/programsettings.h"
#include "support/childprocess.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/sharedconfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <cstdio>

namespace {

struct Result {
    double seconds = 0;
    int code = -1;
    int errors = 0;
};

// A program folder with slots 1..n: every tenth names a silent server, every
// tenth but one a closed port, the rest the payroll database.
Result measure(int n, int silentPort, int closedPort, double timeoutSeconds)
{
    TempProgramDir p;
    const QString exe = p.installExecutable();
    {
        velmic::ConfigDatabase db(p.context(), QStringLiteral("bench_check_%1").arg(n));
        db.open();
        db.ensureTables();
        db.seedStandardDocTypes();
        addPayroll(p);
        QByteArray defs = TempProgramDir::readFile(p.connDefsPath());
        velmic::SlotSettings rows(db.connection());
        for (int slot = 1; slot <= n; ++slot) {
            QString def = QStringLiteral("PAYROLL");
            if (slot % 10 == 0 || slot % 10 == 9) {
                def = QStringLiteral("UNREACHABLE%1").arg(slot);
                defs += QStringLiteral("[%1]\r\nDriverID=FB\r\nServer=127.0.0.1/%2\r\nDatabase=pay\r\nUser_Name=u\r\n"
                                       "Password=p\r\n")
                            .arg(def)
                            .arg(slot % 10 == 0 ? silentPort : closedPort)
                            .toUtf8();
            } else if (slot > 1) {
                def = QStringLiteral("PAY%1").arg(slot);
                defs += QStringLiteral("[%1]\r\nDriverID=FB\r\nDatabase=%2\r\n")
                            .arg(def, p.root() + QStringLiteral("payroll/PAY.fdb"))
                            .toUtf8();
            }
            rows.save(slot, velmic::SlotRow{def, QStringLiteral("สาขา %1").arg(slot), QStringLiteral("Branch"),
                                               QStringLiteral("Docs"), QStringLiteral("BR"), QStringLiteral("/img"), {}},
                      std::nullopt);
        }
        TempProgramDir::writeFile(p.connDefsPath(), defs);
        velmic::ProgramSettingsFile(p.programDir() + QStringLiteral("velmic.ini"), p.connDefsPath()).write(8080, n, 5);
    }
    QElapsedTimer t;
    t.start();
    Child c(exe, {QStringLiteral("check"), QStringLiteral("--timeout"), QString::number(timeoutSeconds)}, {});
    const Ended e = c.wait(600000);
    Result r;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.code = e.byExit ? e.code : -1;
    r.errors = int(c.out().count("ERROR"));
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QElapsedTimer whole;
    whole.start();
    QTcpServer silent; // accepts into its backlog and never answers
    silent.listen(QHostAddress::LocalHost);
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost);
    const int closedPort = gone.serverPort();
    gone.close();
    const double bound = 3;
    std::printf("check, per-slot bound %.0f s; a tenth of the slots silent, a tenth refused\n", bound);
    std::printf("%8s %12s %8s %6s\n", "slots", "wall s", "errors", "exit");
    for (int n : {10, 50, 100}) {
        const Result r = measure(n, silent.serverPort(), closedPort, bound);
        std::printf("%8d %12.2f %8d %6d\n", n, r.seconds, r.errors, r.code);
    }
    std::printf("benchmark ran %.1f s\n", whole.elapsed() / 1000.0);
    return 0;
}
