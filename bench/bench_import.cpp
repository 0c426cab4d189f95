// Times "configvelmic import" (the real executable, a process per run) of a
// document with 100 slots, 10,000 document types and 5,000 payroll
// database definitions: a dry run, then the real import into a program
// folder that holds none of it yet. The import should grow with the size of
// the document, not its square.

#include "configdb/configdb.h"
#include "support/childprocess.h"
#include "support/progdir.h"
#include "support/sharedconfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

constexpr int kSlots = 100;
constexpr int kTypes = 10000;
constexpr int kDefinitions = 5000;

// Builds the document to import from what the freshly installed program exports, so every section
// it leaves alone keeps its exported shape. It then overwrites slotCount and the slots array, and
// appends document types and definitions to the exported lists.
QJsonObject document(const TempProgramDir &p)
{
    const QString exe = p.programDir() + QStringLiteral("ConfigVelmic");
    Child ex(exe, {QStringLiteral("export")});
    // Waits up to 60000 ms for the export to end; its standard output is the starting document.
    ex.wait(60000);
    QJsonObject doc = QJsonDocument::fromJson(ex.out()).object();
    QJsonObject program = doc.value(u"program").toObject();
    program[QStringLiteral("slotCount")] = kSlots;
    doc[QStringLiteral("program")] = program;
    QJsonArray slotRows;
    // Slots run from 1 to kSlots, and each names its own payroll database: slot 3, for example,
    // gets PAY3, short name B3 and "Branch 3".
    for (int slot = 1; slot <= kSlots; ++slot)
        slotRows.append(QJsonObject{{QStringLiteral("slot"), slot},
                                 {QStringLiteral("database"), QStringLiteral("PAY%1").arg(slot)},
                                 {QStringLiteral("displayNameTh"), QStringLiteral("สาขา %1").arg(slot)},
                                 {QStringLiteral("displayNameEn"), QStringLiteral("Branch %1").arg(slot)},
                                 {QStringLiteral("documentFolder"), QStringLiteral("Docs")},
                                 {QStringLiteral("shortName"), QStringLiteral("B%1").arg(slot)},
                                 {QStringLiteral("pictureFolder"), QStringLiteral("/srv/img")},
                                 {QStringLiteral("leaveLink"), QString()}});
    doc[QStringLiteral("slots")] = slotRows;
    QJsonArray types = doc.value(u"documentTypes").toArray();
    // Appends sequences 6 through 10,000 (6 + 10000 - 5 is the exclusive bound), 9,995 rows after
    // the exported ones; the total reaches kTypes only when the export held five.
    for (int seq = 6; seq < 6 + kTypes - 5; ++seq)
        types.append(QJsonObject{{QStringLiteral("sequence"), seq},
                                 {QStringLiteral("titleTh"), QStringLiteral("เอกสาร %1").arg(seq)},
                                 {QStringLiteral("titleEn"), QStringLiteral("Document %1").arg(seq)},
                                 {QStringLiteral("prefix"), QStringLiteral("D%1").arg(seq)}});
    doc[QStringLiteral("documentTypes")] = types;
    QJsonArray defs = doc.value(u"definitions").toArray();
    // Definitions PAY1 to PAY5000 each carry DriverID FB and their own database path; only PAY1 to
    // PAY100 are named by a slot.
    for (int i = 1; i <= kDefinitions; ++i)
        defs.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("PAY%1").arg(i)},
                                {QStringLiteral("keys"),
                                 QJsonArray{QJsonArray{QStringLiteral("DriverID"), QStringLiteral("FB")},
                                            QJsonArray{QStringLiteral("Database"), QStringLiteral("/srv/payroll/%1.fdb").arg(i)}}}});
    doc[QStringLiteral("definitions")] = defs;
    return doc;
}

// Measures one whole child process, its launch included. A failed run is reported on standard
// error, but its time is still returned and printed.
double timed(const TempProgramDir &p, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    Child c(p.programDir() + QStringLiteral("ConfigVelmic"), args);
    // Allows each run up to 600000 ms, ten minutes.
    const Ended e = c.wait(600000);
    const double seconds = t.nsecsElapsed() / 1e9;
    // A run fails unless it ended by exiting with status 0, so a crash or a timeout counts as
    // failed.
    if (!e.byExit || e.code != 0)
        std::fprintf(stderr, "import %s failed (%d): %s\n", qPrintable(args.join(u' ')), e.code, c.err().constData());
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TempProgramDir p;
    p.installExecutable();
    {
        // The block ends the database object before any child runs, after the tables and the
        // standard document types exist, so the export that follows sees them.
        velmic::ConfigDatabase db(p.context(), QStringLiteral("bench_import"));
        db.open();
        db.ensureTables();
        db.seedStandardDocTypes();
    }
    addPayroll(p);
    const QString path = p.root() + QStringLiteral("big.json");
    // The document is generated only now, from an export of the prepared folder, and written
    // beside it as big.json.
    TempProgramDir::writeFile(path, QJsonDocument(document(p)).toJson());
    const double dry = timed(p, {QStringLiteral("import"), QStringLiteral("--dry-run"), path});
    const double real = timed(p, {QStringLiteral("import"), path});
    // The same document once more: everything is already applied, so this run times the comparison
    // with nothing to write.
    const double again = timed(p, {QStringLiteral("import"), path});
    std::printf("import of %d slots, %d types, %d definitions:\n", kSlots, kTypes, kDefinitions);
    std::printf("  dry run %.2f s, real %.2f s, again (nothing to change) %.2f s\n", dry, real, again);
    return 0;
}
