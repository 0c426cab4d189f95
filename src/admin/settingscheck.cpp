/*
 * Runs a read-only health check and returns its findings in the order found. checkSettings first
 * notes a stopped import, then checks velmic.ini and the definitions file, then opens the
 * configuration database for reading. For each table present, it then checks rights, document
 * types and slots. The slot count read from velmic.ini sets how many slots checkSlots looks at.
 * Slot connects run on workers that share a SlotAnswers with the check, and one deadline covers
 * them all. A database error thrown during the table checks becomes a single finding and skips the
 * checks left after it.
 */
#include "admin/settingscheck.h"
#include "admin/settingsdocument.h"
#include "configdb/configdb.h"
#include "configdb/connectiontest.h"
#include "configdb/doctyperules.h"
#include "configdb/doctypetable.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/conndefs.h"
#include "settings/generalrules.h"
#include "settings/inifile.h"
#include "settings/programsettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace velmic {

namespace {

// Collects findings in the order the checks add them, without removing duplicates; the place names
// what the finding concerns and the reason says what is wrong.
struct Report {
    QList<Finding> findings;
    void error(const QString &place, const QString &reason) { findings.append({Finding::Level::Error, place, reason}); }
    void warning(const QString &place, const QString &reason)
    {
        findings.append({Finding::Level::Warning, place, reason});
    }
};

// What the slots' connects found so far, shared with their workers, which
// may outlive the check (a silent server holds a connect for minutes).
struct SlotAnswers {
    // Guards results; workers lock it to write and the check holds it while it waits and reads.
    std::mutex mutex;
    // Notified after each result, so the waiting check re-tests whether every started slot has
    // answered.
    std::condition_variable answered;
    // Keyed by slot number, one entry per worker that finished; the object is held through a
    // shared_ptr, so a worker still running after the check returns writes into memory it co-owns.
    std::map<int, ConnectionTestResult> results;
};

// Returns the DBCount value that bounds the slots checkSlots examines; the two early returns give
// 0, and then no slot is checked at all.
int checkProgramFile(const AppContext &ctx, Report &r)
{
    const QString place = QStringLiteral("velmic.ini");
    const IniFile ini(ctx.path(place));
    if (!ini.readError().isEmpty()) {
        r.error(place, ini.readError());
        return 0;
    }
    if (!ini.exists()) {
        r.error(place, QStringLiteral("missing (the window writes it at the first save of the general tab)"));
        return 0;
    }
    const QString section = QStringLiteral("program");
    const QString port = ini.value(section, QStringLiteral("port"));
    const QString count = ini.value(section, QStringLiteral("DBCount"));
    // A missing CountLogin is checked as "5".
    const QString countLogin = ini.value(section, QStringLiteral("CountLogin"), QStringLiteral("5"));
    // checkProgramValues can either return a finding or throw; both become one error, and the
    // Fileconfig check still runs.
    try {
        if (const auto f = checkProgramValues(port, count, countLogin))
            r.error(place, f->message);
    } catch (const Error &e) {
        r.error(place, e.message());
    }
    const QString fileconfig = ini.value(section, QStringLiteral("Fileconfig"));
    // Both paths are normalised for separators and "." or ".." parts before comparing, so
    // "C:\velmic\.\defs.ini" and "C:/velmic/defs.ini" match; case is not folded.
    if (QDir::cleanPath(QDir::fromNativeSeparators(fileconfig)) != QDir::cleanPath(ctx.connDefsPath))
        r.warning(place, QStringLiteral("Fileconfig is \"%1\", not the definitions file %2 that the tool writes")
                             .arg(fileconfig, QDir::toNativeSeparators(ctx.connDefsPath)));
    // The count is returned even when checkProgramValues rejected it, so the slots it names are
    // still examined.
    return ProgramSettingsFile::readInt(count, 0);
}

// The caller ignores the result, which is false only when the file cannot be read or does not
// exist.
bool checkDefinitionsFile(const AppContext &ctx, Report &r)
{
    const QString place = QFileInfo(ctx.connDefsPath).fileName();
    const IniFile ini(ctx.connDefsPath);
    if (!ini.readError().isEmpty()) {
        r.error(place, ini.readError());
        return false;
    }
    if (!ini.exists()) {
        r.error(place, QStringLiteral("missing: %1").arg(QDir::toNativeSeparators(ctx.connDefsPath)));
        return false;
    }
    const QFileInfo file(ctx.connDefsPath);
    // ReadOther is the permission bit for users outside the owner and group.
    if (file.permissions() & QFileDevice::ReadOther)
        r.error(place, QStringLiteral("readable by every user of the machine, and it holds passwords"));
    const QFileInfo folder(file.absolutePath());
    if (file.groupId() != folder.groupId())
        r.warning(place, QStringLiteral("its group \"%1\" is not its folder's group \"%2\", through which the service "
                                        "reads it")
                             .arg(file.group(), folder.group()));
    // Read from the same file; when the configuration database is reached through a server, its
    // registered path is not a local file and is not compared.
    const ConfigDbLocation where = readConfigDbLocation(ctx.connDefsPath);
    const IniFile defs(ctx.connDefsPath);
    if (!defs.sections().contains(kConfigDbDefName, Qt::CaseInsensitive)) {
        r.error(place, QStringLiteral("%1 is not registered: the service cannot find the configuration database")
                           .arg(kConfigDbDefName));
    } else if (!where.throughServer()) {
        const QString registered = defs.value(kConfigDbDefName, QStringLiteral("Database"));
        const QString opened = ctx.path(QStringLiteral("data/VLMCWEB.fdb"));
        if (QDir::cleanPath(QDir::fromNativeSeparators(registered)) != QDir::cleanPath(opened))
            r.error(place, QStringLiteral("%1 points at \"%2\", not at the configuration database %3 the tool opens")
                               .arg(kConfigDbDefName, registered, QDir::toNativeSeparators(opened)));
    }
    return true;
}

// A single pass over the rows fills three maps: how often each sequence occurs, the first row of
// each standard sequence, and the sequences using each prefix. The later loops report from these
// maps after the pass.
void checkDocTypes(DbConnection &conn, const ConfigSchema &present, Report &r)
{
    using T = DocTypeTable;
    std::map<int, int> seen;
    std::map<int, std::array<QString, 3>> standard;
    std::map<QString, QStringList> prefixes; // case-folded -> sequences
    for (const T::Values &v : T(conn.db()).readAll()) {
        const QVariant &seqValue = v[T::VTD_SEQ];
        const QString th = v[T::VTD_DESC_TH].toString(), en = v[T::VTD_DESC_EN].toString(),
                      prefix = v[T::VTD_TITLENAME].toString();
        // NULL and blank prefixes take no part in the uniqueness check, so any number of types may
        // have none; the key is trimmed and case-folded, so "Ab " and "ab" collide.
        if (!v[T::VTD_TITLENAME].isNull() && !trimCtl(prefix).isEmpty())
            prefixes[prefix.trimmed().toCaseFolded()]
                << (seqValue.isNull() ? QStringLiteral("(none)") : seqValue.toString());
        // A NULL sequence reads as 0 here, but its place shows "(none)".
        const int seq = seqValue.toInt();
        const QString place = QStringLiteral("document type %1").arg(seqValue.isNull() ? QStringLiteral("(none)")
                                                                                         : QString::number(seq));
        if (seqValue.isNull())
            r.error(place, QStringLiteral("a type without a sequence"));
        else if (++seen[seq] == 2)
            r.error(place, QStringLiteral("the sequence is used by more than one type"));
        if (const auto problem = DocTypeRules::textProblem(th, en, prefix))
            r.error(place, problem->message);
        // Only the first row carrying a standard sequence is compared below; a duplicate of it was
        // already reported above.
        if (DocTypeRules::isStandard(seq) && !standard.count(seq))
            standard[seq] = {th, en, prefix};
    }
    // The map iterates in key order; each error is placed at the first sequence seen with that
    // prefix and lists all of them, for example "sequences 6, 9".
    for (const auto &[prefix, seqs] : prefixes)
        if (seqs.size() > 1)
            r.error(QStringLiteral("document type %1").arg(seqs.first()),
                    QStringLiteral("the prefix \"%1\" is used by more than one type (sequences %2)")
                        .arg(prefix, seqs.join(QStringLiteral(", "))));
    for (const QString &index : missingUniqueIndexes(present))
        r.warning(QStringLiteral("configuration database"),
                  QStringLiteral("index %1 is missing, so the database does not keep document types' sequences and "
                                 "prefixes unique (the window creates it at its start when no two types share one; "
                                 "a database on a server: run configvelmic-setup-server again)")
                      .arg(index));
    for (const QString &trigger : missingChangeEvents(present))
        r.warning(QStringLiteral("configuration database"),
                  QStringLiteral("trigger %1 is missing, so open windows do not learn of changes others make to its "
                                 "table (the window creates it at its start where its login may; a database on a "
                                 "server: run configvelmic-setup-server again)")
                      .arg(trigger));
    // The texts must match the standard exactly, including case and spacing.
    for (const StandardDocType &t : standardDocTypes()) {
        auto it = standard.find(t.seq);
        const QString place = QStringLiteral("document type %1").arg(t.seq);
        if (it == standard.end())
            r.error(place, QStringLiteral("a standard type is missing"));
        else if (it->second != std::array<QString, 3>{t.titleTh, t.titleEn, t.prefix})
            r.error(place, QStringLiteral("a standard type was changed"));
    }
}

// Each right the tool needs, tried with a statement that touches no row,
// in a transaction that is rolled back: the engine checks the right all the
// same, and the login's rights through roles and PUBLIC count as they will.
void checkRights(DbConnection &conn, const QString &table, const QString &column, Report &r)
{
    // Each statement names the table and, where needed, a column, and matches no row with "where 1
    // = 0". The INSERT takes its empty source from rdb$database, so the insert privilege is still
    // tested.
    const std::pair<const char *, QString> rights[] = {
        {"SELECT", QStringLiteral("select 1 from %1 where 1 = 0").arg(table)},
        {"INSERT", QStringLiteral("insert into %1 (%2) select null from rdb$database where 1 = 0").arg(table, column)},
        {"UPDATE", QStringLiteral("update %1 set %2 = %2 where 1 = 0").arg(table, column)},
        {"DELETE", QStringLiteral("delete from %1 where 1 = 0").arg(table)},
    };
    QSqlDatabase db = conn.db();
    // A failure here throws, and checkSettings turns it into an error at the configuration
    // database.
    if (!db.transaction())
        throwSqlError(db.lastError());
    QStringList missing;
    QString reason;
    for (const auto &[right, sql] : rights) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            missing << QLatin1String(right);
            // When several rights are missing, only the last failure's database text is kept as
            // the reason.
            reason = q.lastError().databaseText().simplified();
        }
    }
    // Rolled back whatever happened, so the check leaves nothing behind.
    db.rollback();
    if (!missing.isEmpty())
        r.error(QStringLiteral("configuration database"),
                QStringLiteral("the login %1 lacks %2 on %3, which the tool needs (%4)")
                    .arg(conn.param(QStringLiteral("User_Name")).isEmpty() ? QStringLiteral("used")
                                                                           : conn.param(QStringLiteral("User_Name")),
                         missing.join(QStringLiteral(", ")), table, reason));
}

// Checks every slot from 1 to count: its saved row, its document folder, and its payroll
// definition with a DriverID. Slots that pass start a connect worker. After the loop it waits once
// for all answers and then reports each slot.
void checkSlots(const AppContext &ctx, DbConnection &conn, int count, const CheckLimits &limits, Report &r)
{
    // The definition names are read once and matched below with the file's own name comparison;
    // the first name that matches is used.
    const QStringList names = IniFile(ctx.connDefsPath).sections();
    const QString defsName = QFileInfo(ctx.connDefsPath).fileName();
    auto answers = std::make_shared<SlotAnswers>();
    std::map<int, QString> waiting; // slot -> definition
    SlotSettings rows(conn);
    for (int slot = 1; slot <= count; ++slot) {
        const QString place = QStringLiteral("slot %1").arg(slot);
        const std::optional<SlotRow> row = rows.load(slot);
        if (!row) {
            r.error(place, QStringLiteral("no settings saved for it"));
            continue;
        }
        const QString folder = trimCtl(row->documentFolder);
        if (folder.isEmpty() || !isSingleFolderName(folder)
            || !QFileInfo(ctx.path(QStringLiteral("wwwroot/")) + folder).isDir())
            r.error(place, QStringLiteral("document folder \"%1\" does not exist under wwwroot").arg(row->documentFolder));
        const auto def = std::find_if(names.cbegin(), names.cend(),
                                      [&](const QString &n) { return IniFile::namesMatch(n, row->payrollDb); });
        if (def == names.cend()) {
            r.error(place, QStringLiteral("payroll definition \"%1\" not in %2").arg(row->payrollDb, defsName));
            // Skipped slots start no connect, so they are never added to waiting.
            continue;
        }
        const ConnectionParams params = readConnectionDef(ctx.connDefsPath, *def);
        if (isBlankCtl(params.value(QStringLiteral("DriverID")))) {
            r.error(place, QStringLiteral("payroll definition \"%1\" names no DriverID").arg(*def));
            continue;
        }
        // waiting holds only slots whose connect started, so the wait below compares its size with
        // the number of answers.
        waiting[slot] = *def;
        // The worker captures answers by shared_ptr and params by value, so it stays valid if it
        // outlives this function.
        startConnectWorker([answers, params, slot] {
            ConnectionTestResult result = testConnection(params);
            const std::lock_guard lock(answers->mutex);
            answers->results[slot] = std::move(result);
            answers->answered.notify_all();
        });
    }
    // Side by side: the slowest slot, not their sum, sets the time.
    const QDeadlineTimer deadline(std::min(limits.slotTimeoutMs, limits.totalTimeoutMs));
    std::unique_lock lock(answers->mutex);
    // Returns once every started slot has answered or the deadline has passed. The lock stays held
    // while reporting, so a late worker blocks until it is released and then writes into a map
    // nobody reads.
    answers->answered.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                               [&] { return answers->results.size() == waiting.size(); });
    for (const auto &[slot, def] : waiting) {
        const QString place = QStringLiteral("slot %1").arg(slot);
        auto it = answers->results.find(slot);
        // The limit is shown in seconds: 10000 ms gives "10 s".
        if (it == answers->results.end())
            r.error(place, QStringLiteral("payroll database \"%1\" did not answer within %2 s")
                               .arg(def)
                               .arg(std::min(limits.slotTimeoutMs, limits.totalTimeoutMs) / 1000.0));
        else if (!it->second.connected)
            r.error(place, QStringLiteral("cannot connect to payroll database \"%1\": %2").arg(def, it->second.error));
        else if (!it->second.error.isEmpty())
            r.error(place, QStringLiteral("COMPANYINFO of \"%1\" cannot be read: %2").arg(def, it->second.error));
    }
}

} // namespace

// For example "ERROR slot 3: no settings saved for it".
QString Finding::line() const
{
    return QStringLiteral("%1 %2: %3").arg(level == Level::Error ? QStringLiteral("ERROR") : QStringLiteral("WARNING"),
                                           place, reason);
}

QList<Finding> checkSettings(const AppContext &ctx, const CheckLimits &limits)
{
    Report r;
    // Check changes nothing, so it leaves finishing it to the others.
    if (importPending(ctx))
        r.error(QStringLiteral("import"),
                QStringLiteral("an import was stopped before it was complete (%1); the settings may be partly its "
                               "document's until the window or any other command finishes it")
                    .arg(QDir::toNativeSeparators(pendingImportPath(ctx))));
    const int count = checkProgramFile(ctx, r);
    // Its result is not used: the database is opened even when the definitions file is missing.
    checkDefinitionsFile(ctx, r);
    ConfigDatabase configDb(ctx, QStringLiteral("check"));
    const QString place = QStringLiteral("configuration database");
    try {
        // The slot bound also limits how long the open may take.
        configDb.openForReading(limits.slotTimeoutMs);
    } catch (const Error &e) {
        r.error(place, e.message());
        // If the open fails, no table, rights, document-type or slot check is made.
        return r.findings;
    }
    DbConnection &conn = configDb.connection();
    try {
        const ConfigSchema present = readConfigSchema(conn);
        const bool settings = present.tables.contains(QLatin1String("VELMICCONFIG"));
        const bool types = present.tables.contains(QLatin1String("VLMCTYPEDOC"));
        if (!settings)
            r.error(place, QStringLiteral("table VELMICCONFIG is missing"));
        if (!types)
            r.error(place, QStringLiteral("table VLMCTYPEDOC is missing"));
        // Each table's rights, types and slots are checked only when that table exists; the slots
        // also rely on the count from velmic.ini.
        if (settings)
            checkRights(conn, QStringLiteral("VELMICCONFIG"), QStringLiteral("VMC_DBNAME"), r);
        if (types)
            checkRights(conn, QStringLiteral("VLMCTYPEDOC"), QStringLiteral("VTD_DESC_TH"), r);
        if (types)
            checkDocTypes(conn, present, r);
        if (settings)
            checkSlots(ctx, conn, count, limits, r);
    } catch (const Error &e) {
        r.error(place, e.message());
    }
    return r.findings;
}

} // namespace velmic
