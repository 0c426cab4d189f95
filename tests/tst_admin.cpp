// The administration commands (check, export, import, restore) run as the
// real executable on real program folders and Firebird databases, and the
// record each save leaves in the system log, read from a socket of the test's.
#include "configdb/configdb.h"
#include "configdb/slotsettings.h"
#include "settings/inifile.h"
#include "settings/programsettings.h"
#include "support/childprocess.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/sharedconfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include <atomic>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <random>
#include <unistd.h>

using namespace velmic;

namespace {

// Shared by Setup and write: each configuration database connection gets its own name and each
// written document its own file.
int counter = 0;

// Row queries whose results are part of Setup::state(); the order by clauses make two states
// comparable line by line.
const char *const kTypesSql = "select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC order by VTD_SEQ";
const char *const kSlotsSql = "select VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, "
                              "VMC_SHORT_NAME, VMC_PATHIMG, VMC_LINK_WEBLEAVE from VELMICCONFIG order by VMC_SEQDB";

// A unix datagram socket standing in for the system log, read all the time
// as a log daemon reads it (its queue holds only a few lines).
class LogSocket {
public:
    // The socket sits in a private temporary folder, so each Setup has its own log and records
    // from other tests never reach it.
    LogSocket()
    {
        m_path = QFile::encodeName(m_dir.path() + QStringLiteral("/log"));
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, m_path.constData(), size_t(m_path.size()));
        ::bind(m_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
        // A 50 ms receive timeout makes recv return regularly so the reader sees m_stop; without
        // it the destructor's join would wait for a datagram that might never come.
        const timeval tick{0, 50000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        // Reading continuously keeps the small datagram queue from filling while a child sends one
        // record per change.
        m_reader = std::thread([this] {
            char buf[65536];
            while (!m_stop) {
                const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
                if (n > 0) {
                    const std::lock_guard lock(m_mutex);
                    // One datagram is one record and is kept as one entry.
                    m_lines << QString::fromUtf8(buf, n);
                }
            }
        });
    }
    ~LogSocket()
    {
        // Set before join; the reader notices it within one 50 ms timeout.
        m_stop = true;
        m_reader.join();
        ::close(m_fd);
    }
    // A NAME=value entry in the form Child takes for the child's environment.
    QByteArray env() const { return "VELMIC_SYSLOG_SOCKET=" + m_path; }
    // What arrived since the last call; a child has ended before this is asked.
    QStringList lines()
    {
        // Gives datagrams already sent by a finished child time to pass through the reader thread
        // before the list is taken.
        QThread::msleep(100);
        const std::lock_guard lock(m_mutex);
        // exchange empties the list, so each call returns only what arrived since the previous
        // call.
        return std::exchange(m_lines, {});
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QStringList m_lines;
    std::thread m_reader;
};

struct Run {
    // code is -1 when the child did not end by exit, for example when it was killed or ran past
    // the wait.
    int code = -1;
    QString out, err;
};

// A program folder as a healthy set-up leaves it: the configuration database
// made by a start, a payroll database PAYROLL with its definition, velmic.ini
// with two slots and both slots' rows, the document folder Docs, type 6.
struct Setup {
    TempProgramDir p;
    // Declared after p, so p exists when the executable is installed: members are initialised in
    // declaration order.
    QString exe = p.installExecutable();
    LogSocket log;

    Setup()
    {
        {
            // The inner block closes this connection before db() opens the file again through
            // DbCheck; another connection to an embedded database held elsewhere is refused, as
            // aCommandExplainsAnEmbeddedDatabaseHeldElsewhere shows.
            ConfigDatabase db(p.context(), QStringLiteral("tst_admin_%1").arg(++counter));
            db.open();
            db.ensureTables();
            db.seedStandardDocTypes();
            addPayroll(p);
            // Rewrites velmic.ini through ProgramSettingsFile with the same port, slot count and
            // limit that addPayroll wrote by hand.
            ProgramSettingsFile(p.programDir() + QStringLiteral("velmic.ini"), p.connDefsPath()).write(8080, 2, 5);
            SlotSettings rows(db.connection());
            // Both slots point at PAYROLL and Docs; only the names carry the slot number, so slot
            // 2's English name is "One Co 2", the before value dryRunAndRealRunPrintTheSameChanges
            // expects.
            for (int slot : {1, 2})
                rows.save(slot, SlotRow{QStringLiteral("PAYROLL"), QStringLiteral("บริษัท หนึ่ง %1").arg(slot),
                                           QStringLiteral("One Co %1").arg(slot), QStringLiteral("Docs"),
                                           QStringLiteral("ONE"), QStringLiteral("/srv/img"), QString()},
                          std::nullopt);
        }
        // Type 6 is the only non-standard type: tests remove it, blank its prefix, repeat its
        // sequence or find its prefix on a document.
        db().exec(QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
                                 "values (6, 'หก', 'Six', 'SIX')"));
        // Discards whatever the set-up itself logged, so a test reads only its own commands'
        // records.
        log.lines();
    }

    DbCheck db() const { return DbCheck(p.configDbPath()); }
    QString ini() const { return p.programDir() + QStringLiteral("velmic.ini"); }

    Run run(const QStringList &args, const QString &stdinPath = {}, const QByteArray &env = {}) const
    {
        // A given env replaces the log socket entry, which is how a test points the child at a log
        // that takes nothing.
        Child c(exe, args, {env.isEmpty() ? log.env() : env}, stdinPath);
        const Ended e = c.wait(60000);
        return {e.byExit ? e.code : -1, QString::fromUtf8(c.out()), QString::fromUtf8(c.err())};
    }

    // Everything an import may change: both files and both tables.
    QStringList state() const
    {
        // The two files as raw text, then every type row and every slot row; two states are equal
        // only when no byte and no queried column differ.
        DbCheck check = db();
        return QStringList{QString::fromUtf8(TempProgramDir::readFile(ini())),
                           QString::fromUtf8(TempProgramDir::readFile(p.connDefsPath()))}
            + check.rows(QString::fromLatin1(kTypesSql)) + check.rows(QString::fromLatin1(kSlotsSql));
    }

    QJsonObject exported(const QStringList &more = {}) const
    {
        // A failed export is only warned about; the caller then gets an empty object, and its own
        // comparisons fail.
        const Run r = run(QStringList{QStringLiteral("export")} + more);
        if (r.code != 0)
            qWarning("export: %s", qPrintable(r.err));
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }

    QString write(const QJsonObject &doc) const
    {
        // Under the temporary root, so the document goes away with the folder; the counter keeps
        // the documents of one test apart.
        const QString path = p.root() + QStringLiteral("doc-%1.json").arg(++counter);
        TempProgramDir::writeFile(path, QJsonDocument(doc).toJson());
        return path;
    }
};

// index counts from 0, so 1 is slot 2. toArray and toObject return copies, so each level is
// changed and then written back into its parent.
void setSlotField(QJsonObject &doc, int index, const QString &field, const QJsonValue &value)
{
    QJsonArray rows = doc[QStringLiteral("slots")].toArray();
    QJsonObject s = rows[index].toObject();
    s[field] = value;
    rows[index] = s;
    doc[QStringLiteral("slots")] = rows;
}

void setProgram(QJsonObject &doc, const QString &field, const QJsonValue &value)
{
    QJsonObject program = doc[QStringLiteral("program")].toObject();
    program[field] = value;
    doc[QStringLiteral("program")] = program;
}

// Drops the VLMCWEB definition, which names each folder's own configuration database path and so
// always differs between two program folders.
QJsonObject withoutConfigDb(QJsonObject doc)
{
    QJsonArray defs;
    for (const QJsonValue &d : doc[QStringLiteral("definitions")].toArray())
        if (d.toObject()[QStringLiteral("name")].toString() != QStringLiteral("VLMCWEB"))
            defs.append(d);
    doc[QStringLiteral("definitions")] = defs;
    return doc;
}


constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Runs what as the ordinary user nobody (group nogroup) in a child process,
// as a second real user of the machine would; true when it succeeded.
bool asNobody(const std::function<bool()> &what)
{
    // Only the child changes identity; the test process keeps root after what returns.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Supplementary groups first and the group before the user: once the uid is no longer
        // root, the process can no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        ::_exit(what() ? 0 : 1);
    }
    int status = 0;
    // True only for a child that exited normally with status 0; a failed identity switch, a crash
    // and a false result all give false.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file only root may read or write, whose content a planted link would
// put in harm's way.
QString rootOnlyFile(const Setup &s, const QByteArray &content)
{
    // Created by the test's root process; 0600 keeps the content from every other user, and 0711
    // on the folder lets others pass through it but not list it.
    const QString path = s.p.root() + QStringLiteral("root-only/victim");
    TempProgramDir::writeFile(path, content);
    ::chmod(native(path).constData(), 0600);
    ::chmod(native(s.p.root() + QStringLiteral("root-only")).constData(), 0711);
    return path;
}

// A document that changes all three stores: velmic.ini, the definitions
// file, both tables.
QJsonObject changingEverything(const Setup &s)
{
    // Starts from a real export so every other field already matches the stores; the edits then
    // touch each store: the port, slot 2's English name, a new type 7, and a new definition PAY2.
    QJsonObject doc = s.exported();
    setProgram(doc, QStringLiteral("port"), 8181);
    setSlotField(doc, 1, QStringLiteral("displayNameEn"), QStringLiteral("Changed Co"));
    QJsonArray types = doc[QStringLiteral("documentTypes")].toArray();
    types.append(QJsonObject{{QStringLiteral("sequence"), 7}, {QStringLiteral("titleTh"), QStringLiteral("เจ็ด")},
                             {QStringLiteral("titleEn"), QStringLiteral("Seven")},
                             {QStringLiteral("prefix"), QStringLiteral("SEVEN")}});
    doc[QStringLiteral("documentTypes")] = types;
    QJsonArray defs = doc[QStringLiteral("definitions")].toArray();
    defs.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("PAY2")},
                            {QStringLiteral("keys"), QJsonArray{QJsonArray{QStringLiteral("DriverID"), QStringLiteral("FB")},
                                                                QJsonArray{QStringLiteral("Database"), QStringLiteral("/p2.fdb")}}}});
    doc[QStringLiteral("definitions")] = defs;
    return doc;
}

} // namespace

// Each test builds its own Setup, so no state passes from one test to the next; every command runs
// as a child process of the installed executable.
class TestAdmin : public QObject {
    Q_OBJECT
private slots:
    void checkOnAHealthySetUpChangesNothing()
    {
        Setup s;
        const QStringList before = s.state();
        // The modification time is compared as well, since a rewrite with identical content would
        // leave state() unchanged.
        const QFileInfo defs(s.p.connDefsPath());
        const QDateTime stamp = defs.lastModified();
        const Run r = s.run({QStringLiteral("check")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(!r.out.contains(QStringLiteral("ERROR")), qPrintable(r.out));
        // The first line has the monitoring plugin form: tool name, status and counts.
        QVERIFY2(r.out.startsWith(QStringLiteral("CONFIGVELMIC OK - 0 errors, 0 warnings\n")), qPrintable(r.out));
        QCOMPARE(s.state(), before);
        QCOMPARE(QFileInfo(s.p.connDefsPath()).lastModified(), stamp); // not even the registration
        // The JSON form carries the same verdict as fields.
        const Run json = s.run({QStringLiteral("check"), QStringLiteral("--json")});
        QCOMPARE(json.code, 0);
        const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QCOMPARE(report[QStringLiteral("format")].toString(), QStringLiteral("configvelmic-check"));
        QCOMPARE(report[QStringLiteral("version")].toInt(), 1);
        QCOMPARE(report[QStringLiteral("status")].toString(), QStringLiteral("OK"));
        QCOMPARE(report[QStringLiteral("ok")].toBool(), true);
    }

    void checkNamesEachBrokenItem_data()
    {
        // broken picks the damage done in the test; finding is a substring the check's output must
        // contain.
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("finding");
        QTest::newRow("port") << "port" << "ERROR velmic.ini: Port must be greater than 0";
        QTest::newRow("port beyond TCP's") << "bigport" << "ERROR velmic.ini: Port must not be greater than 65535";
        QTest::newRow("definition") << "definition"
                                    << "ERROR slot 2: payroll definition \"PAY3\" not in FDConnectionDefs.ini";
        QTest::newRow("driver") << "driver" << "ERROR slot 2: payroll definition \"NODRV\" names no DriverID";
        QTest::newRow("folder") << "folder" << "ERROR slot 2: document folder \"Gone\" does not exist under wwwroot";
        QTest::newRow("payroll") << "payroll" << "ERROR slot 1: cannot connect to payroll database \"PAYROLL\"";
        QTest::newRow("no row") << "row" << "ERROR slot 2: no settings saved for it";
        QTest::newRow("others read") << "mode" << "ERROR FDConnectionDefs.ini: readable by every user";
        // Only the start of the message is fixed here, as for the missing database.
        QTest::newRow("registration") << "registration" << "ERROR FDConnectionDefs.ini: VLMCWEB points at";
        QTest::newRow("standard type") << "standard" << "ERROR document type 1: a standard type was changed";
        QTest::newRow("two sixes") << "twice" << "ERROR document type 6: the sequence is used by more than one type";
        QTest::newRow("empty prefix") << "prefix" << "ERROR document type 6: Please enter the document prefix";
        QTest::newRow("no database") << "database" << "ERROR configuration database: the configuration database";
        QTest::newRow("stopped import") << "pending" << "ERROR import: an import was stopped before it was complete";
    }

    void checkNamesEachBrokenItem()
    {
        QFETCH(QString, broken);
        QFETCH(QString, finding);
        Setup s;
        // Appends raw bytes, a new section below the existing ones.
        auto defsPlus = [&](const QByteArray &more) {
            TempProgramDir::writeFile(s.p.connDefsPath(), TempProgramDir::readFile(s.p.connDefsPath()) + more);
        };
        auto slot2 = [&](const QString &set) {
            // QVERIFY inside a lambda returns only from the lambda: a failed update marks the test
            // failed and the test goes on to the check.
            QVERIFY(s.db().exec(QStringLiteral("update VELMICCONFIG set %1 where VMC_SEQDB = 2").arg(set)));
        };
        // Each row's value matches exactly one of the branches below.
        if (broken == u"port")
            TempProgramDir::writeFile(s.ini(), "[program]\r\nport=0\r\nDBCount=2\r\nCountLogin=5\r\n");
        if (broken == u"bigport")
            TempProgramDir::writeFile(s.ini(), "[program]\r\nport=65536\r\nDBCount=2\r\nCountLogin=5\r\n");
        else if (broken == u"definition")
            slot2(QStringLiteral("VMC_DBNAME = 'PAY3'"));
        else if (broken == u"driver") {
            // A section with a Database key but no DriverID.
            defsPlus("[NODRV]\r\nDatabase=/x.fdb\r\n");
            slot2(QStringLiteral("VMC_DBNAME = 'NODRV'"));
        } else if (broken == u"folder")
            slot2(QStringLiteral("VMC_POSITIONDOC = 'Gone'"));
        else if (broken == u"payroll")
            QFile::remove(s.p.root() + QStringLiteral("payroll/PAY.fdb"));
        else if (broken == u"row")
            QVERIFY(s.db().exec(QStringLiteral("delete from VELMICCONFIG where VMC_SEQDB = 2")));
        else if (broken == u"mode")
            QFile::setPermissions(s.p.connDefsPath(), QFile::permissions(s.p.connDefsPath()) | QFile::ReadOther);
        else if (broken == u"registration") {
            QByteArray defs = TempProgramDir::readFile(s.p.connDefsPath());
            // Replaces the configuration database path wherever it appears in the file, so VLMCWEB
            // points at a file the program folder does not hold.
            defs.replace(QFile::encodeName(s.p.configDbPath()), "/elsewhere/VLMCWEB.fdb");
            TempProgramDir::writeFile(s.p.connDefsPath(), defs);
        } else if (broken == u"standard")
            QVERIFY(s.db().exec(QStringLiteral("update VLMCTYPEDOC set VTD_TITLENAME = 'X' where VTD_SEQ = 1")));
        else if (broken == u"twice") {
            // A database made before sequences and prefixes were kept unique.
            QVERIFY(s.db().exec(QStringLiteral("drop index VLMCTYPEDOC_SEQ_UNIQUE")));
            // Without the unique indexes a second row with sequence 6 can be inserted.
            QVERIFY(s.db().exec(QStringLiteral("drop index VLMCTYPEDOC_PREFIX_UNIQUE")));
            QVERIFY(s.db().exec(QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, "
                                               "VTD_TITLENAME) values (6, 'a', 'b', 'six')")));
        }
        else if (broken == u"prefix")
            QVERIFY(s.db().exec(QStringLiteral("update VLMCTYPEDOC set VTD_TITLENAME = ' ' where VTD_SEQ = 6")));
        else if (broken == u"database")
            QFile::rename(s.p.configDbPath(), s.p.configDbPath() + QStringLiteral(".away"));
        else if (broken == u"pending")
            TempProgramDir::writeFile(s.p.programDir() + QStringLiteral("data/import-pending.json"), "{}");
        // With the database moved away no state can be read, so that row compares nothing.
        const QStringList before = broken == u"database" ? QStringList() : s.state();
        const Run r = s.run({QStringLiteral("check")});
        // An error is CRITICAL to a monitoring system; its first line says so.
        QVERIFY2(r.code == 2, qPrintable(QStringLiteral("%1\n%2%3").arg(r.code).arg(r.out, r.err)));
        QVERIFY2(r.out.startsWith(QStringLiteral("CONFIGVELMIC CRITICAL - ")), qPrintable(r.out));
        // Checked on standard output, where the check's findings go.
        QVERIFY2(r.out.contains(finding), qPrintable(r.out));
        // The check reports what it finds but repairs nothing.
        if (broken != u"database")
            QCOMPARE(s.state(), before);
    }

    // A payroll server that never answers holds one slot up to the bound;
    // the others are checked meanwhile, not after it.
    void aSilentPayrollServerIsBoundedByTheTimeout()
    {
        Setup s;
        // Accepts connections and never writes, so a client waiting for the server's reply gets
        // nothing.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TempProgramDir::writeFile(s.p.connDefsPath(), TempProgramDir::readFile(s.p.connDefsPath())
                                                          + QStringLiteral("[SILENT]\r\nDriverID=FB\r\nServer=127.0.0.1/%1"
                                                                           "\r\nDatabase=x\r\nUser_Name=u\r\nPassword=p\r\n")
                                                                .arg(silent.serverPort())
                                                                .toUtf8());
        // Slot 2 now points at the silent server; slot 1 stays healthy.
        QVERIFY(s.db().exec(QStringLiteral("update VELMICCONFIG set VMC_DBNAME = 'SILENT' where VMC_SEQDB = 2")));
        QElapsedTimer t;
        t.start();
        // The bound is 2 s; the 20 s limit on took leaves room for the process start and the other
        // checks.
        const Run r = s.run({QStringLiteral("check"), QStringLiteral("--timeout"), QStringLiteral("2")});
        const qint64 took = t.elapsed();
        QCOMPARE(r.code, 2);
        QVERIFY2(r.out.contains(QStringLiteral("ERROR slot 2: payroll database \"SILENT\" did not answer within 2 s")),
                 qPrintable(r.out));
        // Slot 1 gives no finding at all: waiting on slot 2 did not make it fail.
        QVERIFY2(!r.out.contains(QStringLiteral("slot 1")), qPrintable(r.out));
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));
    }

    void exportImportIntoAFreshFolderGivesTheSameDocument()
    {
        Setup s;
        const QJsonObject first = s.exported();
        QCOMPARE(first[QStringLiteral("format")].toString(), QStringLiteral("configvelmic-settings"));
        // Version 2 is the current document format, in which numbers are JSON numbers.
        QCOMPARE(first[QStringLiteral("version")].toInt(), 2);
        // Numbers are numbers.
        const QJsonObject program = first[QStringLiteral("program")].toObject();
        for (const char *number : {"port", "slotCount", "failedLoginLimit"})
            QVERIFY2(program[QLatin1String(number)].isDouble(), number);
        QCOMPARE(first[QStringLiteral("slots")].toArray().size(), 2);
        QCOMPARE(first[QStringLiteral("documentTypes")].toArray().size(), 6);

        // A second folder holding only a fresh database with the standard types, as a first start
        // leaves it.
        TempProgramDir fresh;
        fresh.installExecutable();
        {
            ConfigDatabase db(fresh.context(), QStringLiteral("tst_admin_%1").arg(++counter));
            db.open();
            db.ensureTables();
            db.seedStandardDocTypes();
        }
        // The fresh folder's own executable is run, so the import acts on that folder's stores
        // while logging to the first Setup's socket.
        Child in(fresh.programDir() + QStringLiteral("ConfigVelmic"), {QStringLiteral("import"), s.write(first)},
                 {s.log.env()});
        const Ended e = in.wait(60000);
        QVERIFY2(e.byExit && e.code == 0, qPrintable(QStringLiteral("%1 %2: %3 %4").arg(e.byExit).arg(e.code).arg(QString::fromUtf8(in.out()), QString::fromUtf8(in.err()))));
        Child again(fresh.programDir() + QStringLiteral("ConfigVelmic"), {QStringLiteral("export")}, {s.log.env()});
        again.wait(60000);
        const QJsonObject second = QJsonDocument::fromJson(again.out()).object();
        // VLMCWEB is dropped on both sides because each folder registers its own database path.
        QCOMPARE(withoutConfigDb(second), withoutConfigDb(first));
        // The import also created the document folder the slots name.
        QVERIFY(QFileInfo(fresh.programDir() + QStringLiteral("wwwroot/Docs")).isDir());

        // A document of version 1 (the failed-login limit as text) still imports.
        QJsonObject older = first;
        // Version 1 wrote the failed-login limit as a string; it must still import and land in
        // velmic.ini as CountLogin.
        older[QStringLiteral("version")] = 1;
        setProgram(older, QStringLiteral("failedLoginLimit"), QStringLiteral("7"));
        Child v1(fresh.programDir() + QStringLiteral("ConfigVelmic"), {QStringLiteral("import"), s.write(older)},
                 {s.log.env()});
        QCOMPARE(v1.wait(60000).code, 0);
        QVERIFY(TempProgramDir::readFile(fresh.programDir() + QStringLiteral("velmic.ini")).contains("CountLogin=7"));
    }

    void passwordsAreLeftOutUnlessAskedForAndThenOwnerOnly()
    {
        Setup s;
        // A definition with a password, appended to the definitions file.
        TempProgramDir::writeFile(s.p.connDefsPath(), TempProgramDir::readFile(s.p.connDefsPath())
                                                          + "[SECRET]\r\nDriverID=FB\r\nDatabase=/x.fdb\r\nPassword=s3cret\r\n");
        // Without --with-passwords the export holds no password value.
        QVERIFY(!s.run({QStringLiteral("export")}).out.contains(QStringLiteral("s3cret")));
        const QString file = s.p.root() + QStringLiteral("with.json");
        QCOMPARE(s.run({QStringLiteral("export"), QStringLiteral("-o"), file, QStringLiteral("--with-passwords")}).code, 0);
        QVERIFY(TempProgramDir::readFile(file).contains("s3cret"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // Only the owner may read or write a file holding passwords.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        // Imported without its password, a definition keeps the one it has.
        QJsonObject doc = s.exported();
        // exported() passes no --with-passwords, so SECRET comes back without its Password key.
        QVERIFY(s.run({QStringLiteral("import"), s.write(doc)}).code == 0);
        QCOMPARE(IniFile(s.p.connDefsPath()).value(QStringLiteral("SECRET"), QStringLiteral("Password")), QStringLiteral("s3cret"));
    }

    // The same list of changes either way; the dry run changes no byte and no
    // row; the real run changes them and records each in the system log,
    // passwords never shown.
    void dryRunAndRealRunPrintTheSameChanges()
    {
        Setup s;
        // One change of each kind of place: a program setting, a slot field, a new type and a new
        // definition carrying a password.
        QJsonObject doc = s.exported();
        setProgram(doc, QStringLiteral("port"), 8081);
        setSlotField(doc, 1, QStringLiteral("displayNameEn"), QStringLiteral("Two Co"));
        QJsonArray types = doc[QStringLiteral("documentTypes")].toArray();
        types.append(QJsonObject{{QStringLiteral("sequence"), 7}, {QStringLiteral("titleTh"), QStringLiteral("เจ็ด")},
                                 {QStringLiteral("titleEn"), QStringLiteral("Seven")},
                                 {QStringLiteral("prefix"), QStringLiteral("SEVEN")}});
        doc[QStringLiteral("documentTypes")] = types;
        QJsonArray defs = doc[QStringLiteral("definitions")].toArray();
        defs.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("PAY2")},
                                {QStringLiteral("keys"), QJsonArray{QJsonArray{QStringLiteral("DriverID"), QStringLiteral("FB")},
                                                                    QJsonArray{QStringLiteral("Database"), QStringLiteral("/p2.fdb")},
                                                                    QJsonArray{QStringLiteral("Password"), QStringLiteral("hidden-pw")}}}});
        doc[QStringLiteral("definitions")] = defs;
        const QString path = s.write(doc);

        const QStringList before = s.state();
        const Run dry = s.run({QStringLiteral("import"), path, QStringLiteral("--dry-run")});
        QVERIFY2(dry.code == 0, qPrintable(dry.err));
        // The dry run left every byte and row as it was and sent no log record.
        QCOMPARE(s.state(), before);
        QVERIFY(s.log.lines().isEmpty());

        const Run real = s.run({QStringLiteral("import"), path});
        QVERIFY2(real.code == 0, qPrintable(real.err));
        // Drops the output's last line, the one line that may differ between the two runs; for
        // example "a\nb\nsummary\n" splits into four parts, has three newlines and gives ["a",
        // "b"].
        const auto changeLines = [](const QString &out) { return out.split(u'\n').mid(0, out.count(u'\n') - 1); };
        QCOMPARE(changeLines(real.out), changeLines(dry.out));
        for (const QString &expected :
             {QStringLiteral("velmic.ini [program] port: \"8080\" -> \"8081\""),
              QStringLiteral("VELMICCONFIG slot 2 VMC_DISPLAYNAME_EN: \"One Co 2\" -> \"Two Co\""),
              QStringLiteral("VLMCTYPEDOC sequence 7 VTD_TITLENAME: (none) -> \"SEVEN\""),
              QStringLiteral("FDConnectionDefs.ini [PAY2] Password: set")})
            QVERIFY2(real.out.contains(expected), qPrintable(expected + u'\n' + real.out));
        // The password is reported only as set, never by its value.
        QVERIFY(!real.out.contains(QStringLiteral("hidden-pw")));
        QVERIFY(s.state() != before);
        // The new type row exists in the table itself, not only in the output.
        QCOMPARE(s.db().rows(QStringLiteral("select VTD_TITLENAME from VLMCTYPEDOC where VTD_SEQ = 7")),
                 QStringList{QStringLiteral("SEVEN")});

        // One record per change, as key=value, all of one save.
        const QStringList log = s.log.lines();
        // Joined so a record can be found whichever datagram carried it.
        const QString all = log.join(u'\n');
        for (const QString &expected :
             {QStringLiteral(R"(place="velmic.ini [program]" item="port" before="8080" after="8081")"),
              QStringLiteral(R"(place="VELMICCONFIG slot 2" item="VMC_DISPLAYNAME_EN" before="One Co 2" after="Two Co")"),
              QStringLiteral(R"(place="VLMCTYPEDOC sequence 7" item="VTD_TITLENAME" after="SEVEN")"),
              QStringLiteral(R"(place="FDConnectionDefs.ini [PAY2]" item="Password" secret=set)")})
            QVERIFY2(all.contains(expected), qPrintable(expected + u'\n' + all));
        QVERIFY(!all.contains(QStringLiteral("hidden-pw")));
        // Every line must be one whole record in this form: header, program name with its pid, a
        // 32-hex-digit save id, the origin, user and login, then the place.
        static const QRegularExpression record(
            QStringLiteral(R"(^<13>.* configvelmic\[\d+\]: save=([0-9a-f]{32}) origin=import user="[^"]+" login="[^"]+" place=)"));
        QSet<QString> saves;
        for (const QString &line : log) {
            const QRegularExpressionMatch m = record.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            saves << m.captured(1);
        }
        // All records of the one import share a single save id.
        QCOMPARE(saves.size(), 1);
    }

    // The system log may take nothing (none listening, or a socket that
    // refuses): the import is made all the same, exits as it would, and says
    // once on standard error that no record exists.
    void aChangeNoLogTakesIsSaidAndStands_data()
    {
        QTest::addColumn<bool>("refusing");
        QTest::newRow("none") << false;
        QTest::newRow("refusing") << true;
    }
    void aChangeNoLogTakesIsSaidAndStands()
    {
        // The "none" row leaves the path unbound; the "refusing" row binds a socket and closes it,
        // so the name exists with nobody reading behind it.
        QFETCH(bool, refusing);
        Setup s;
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("log")));
        if (refusing) {
            const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0);
            ::close(fd); // the name stays, nobody behind it
        }
        QJsonObject doc = s.exported();
        setProgram(doc, QStringLiteral("port"), 8082);
        setSlotField(doc, 0, QStringLiteral("displayNameEn"), QStringLiteral("Changed"));
        // This env replaces Setup's own log socket for the run.
        const Run r = s.run({QStringLiteral("import"), s.write(doc)}, {}, "VELMIC_SYSLOG_SOCKET=" + path);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The change was made even though no record was taken.
        QVERIFY(TempProgramDir::readFile(s.ini()).contains("port=8082"));
        // Said exactly once, not once per change.
        QCOMPARE(r.err.count(QStringLiteral("configvelmic import: warning: the system log took no record of the "
                                            "changes (no system log took it")),
                 1);
        // The warning names the socket it tried to send to.
        QVERIFY2(r.err.contains(QString::fromUtf8(path)), qPrintable(r.err));
    }

    void aDocumentThatBreaksARuleIsRefusedWholeAndChangesNothing()
    {
        Setup s;
        // A document still carries type 6's prefix: it may not go.
        TempProgramDir::writeFile(s.p.programDir() + QStringLiteral("wwwroot/Docs/2566/01/2566_SIX_001.pdf"), "%PDF");
        QJsonObject doc = s.exported();
        // Several rule breaks in one document; the refusal must name each of the five reasons
        // checked below, not stop at the first.
        setProgram(doc, QStringLiteral("port"), 0);
        setSlotField(doc, 0, QStringLiteral("database"), QStringLiteral("PAY9"));
        setSlotField(doc, 1, QStringLiteral("shortName"), QStringLiteral(" "));
        QJsonArray types = doc[QStringLiteral("documentTypes")].toArray();
        QJsonObject first = types[0].toObject();
        first[QStringLiteral("prefix")] = QStringLiteral("CHANGED");
        types[0] = first;
        // Index 5 is type 6, the sixth row in sequence order.
        types.removeAt(5); // 6
        types.append(QJsonObject{{QStringLiteral("sequence"), 8}, {QStringLiteral("titleTh"), QStringLiteral("แปด")},
                                 {QStringLiteral("titleEn"), QStringLiteral("Eight")}, {QStringLiteral("prefix"), QString()}});
        doc[QStringLiteral("documentTypes")] = types;
        const QStringList before = s.state();
        const Run r = s.run({QStringLiteral("import"), s.write(doc)});
        // Exit 1 for a refused import, against 2 for a usage error.
        QCOMPARE(r.code, 1);
        for (const QString &reason :
             {QStringLiteral("REFUSED velmic.ini: Port must be greater than 0"),
              QStringLiteral("REFUSED slot 1: payroll definition \"PAY9\" not in FDConnectionDefs.ini"),
              QStringLiteral("REFUSED document type 1: This is one of the program's standard types"),
              QStringLiteral("REFUSED document type 8: Please enter the document prefix"),
              QStringLiteral("REFUSED document type 6 (prefix \"SIX\"): documents under wwwroot still carry its prefix")})
            QVERIFY2(r.err.contains(reason), qPrintable(reason + u'\n' + r.err));
        QCOMPARE(s.state(), before);
        // Nothing changed, so nothing was logged.
        QVERIFY(s.log.lines().isEmpty());

        // The executable itself as the document: not JSON at all, refused with nothing changed.
        const Run notJson = s.run({QStringLiteral("import"), s.exe});
        QCOMPARE(notJson.code, 1);
        QCOMPARE(s.state(), before);
    }

    void restorePutsThePreviousVersionBack()
    {
        Setup s;
        // The write below is a save, so this content becomes velmic.ini.previous, which restore
        // must put back.
        const QByteArray before = TempProgramDir::readFile(s.ini());
        ProgramSettingsFile(s.ini(), s.p.connDefsPath()).write(9090, 2, 5);
        QVERIFY(TempProgramDir::readFile(s.ini()).contains("port=9090"));
        const Run r = s.run({QStringLiteral("restore"), QStringLiteral("velmic.ini")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("velmic.ini [program] port: \"9090\" -> \"8080\"")), qPrintable(r.out));
        QCOMPARE(TempProgramDir::readFile(s.ini()), before);
        // The restore is a save too: the version it replaced can come back.
        QVERIFY(TempProgramDir::readFile(s.ini() + QStringLiteral(".previous")).contains("port=9090"));
        const QString log = s.log.lines().join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("origin=restore "))
                     && log.contains(QStringLiteral(R"(place="velmic.ini [program]" item="port" before="9090" after="8080")")),
                 qPrintable(log));

        // An unknown file name is a usage error, exit 2.
        QCOMPARE(s.run({QStringLiteral("restore"), QStringLiteral("nothing")}).code, 2);
    }

    // Configuration management tells "changed" from "unchanged" by a count.
    void importJsonSaysHowManyChanged()
    {
        Setup s;
        // changingEverything gives at least one change in each store.
        const QString path = s.write(changingEverything(s));
        const Run first = s.run({QStringLiteral("import"), QStringLiteral("--json"), path});
        QVERIFY2(first.code == 0, qPrintable(first.err));
        const QJsonObject made = QJsonDocument::fromJson(first.out.toUtf8()).object();
        QCOMPARE(made[QStringLiteral("format")].toString(), QStringLiteral("configvelmic-import"));
        QCOMPARE(made[QStringLiteral("version")].toInt(), 1);
        QVERIFY(made[QStringLiteral("changed")].toInt() > 0);
        // changed equals the number of entries listed in changes.
        QCOMPARE(made[QStringLiteral("changes")].toArray().size(), made[QStringLiteral("changed")].toInt());
        const QJsonObject port = made[QStringLiteral("changes")].toArray().first().toObject();
        // A change entry carries at least its place and its before value.
        QVERIFY(port.contains(QStringLiteral("place")) && port.contains(QStringLiteral("before")));
        const Run again = s.run({QStringLiteral("import"), QStringLiteral("--json"), path});
        QCOMPARE(again.code, 0);
        // The same document again changes nothing, so the count is 0.
        QCOMPARE(QJsonDocument::fromJson(again.out.toUtf8()).object()[QStringLiteral("changed")].toInt(), 0);
    }

    void usageErrorsExitTwo()
    {
        Setup s;
        // check answers a bad option with 3, the monitoring plugin's UNKNOWN; import without a
        // document gives 2.
        QCOMPARE(s.run({QStringLiteral("check"), QStringLiteral("--bogus")}).code, 3); // UNKNOWN, as plugins say
        QCOMPARE(s.run({QStringLiteral("import")}).code, 2);
        const Run help = s.run({QStringLiteral("--help")});
        for (const char *command : {"check", "export", "import", "restore"})
            QVERIFY(help.out.contains(QLatin1String(command)));
    }


    // export -o writes like every settings save: never through a link that
    // another user planted, never over anything but a regular file, and a
    // write that fails is a failure.
    void exportWritesOnlyARegularFileOfItsOwn_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a root-only file") << "link" << "symbolic link";
        QTest::newRow("link to a missing file") << "dangling" << "symbolic link";
        QTest::newRow("FIFO") << "fifo" << "a FIFO";
        QTest::newRow("device") << "device" << "a device";
        QTest::newRow("folder") << "folder" << "a folder";
        QTest::newRow("full disk") << "full" << "No space left on device";
        QTest::newRow("standard output full") << "stdout" << "cannot write standard output";
    }

    void exportWritesOnlyARegularFileOfItsOwn()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        // A second user, device nodes and mounts all need root.
        if (::geteuid() != 0)
            QSKIP("a second user, device nodes and mounts need root");
        Setup s;
        const QByteArray secret = "root's own\n";
        // The file a planted link would overwrite; its content must be unchanged at the end.
        const QString victim = rootOnlyFile(s, secret);
        // A sticky folder every user may write, as /tmp is.
        const QString sticky = s.p.root() + QStringLiteral("sticky/");
        QDir().mkpath(sticky);
        ::chmod(native(s.p.root()).constData(), 0755);
        ::chmod(native(sticky).constData(), 01777);
        QString out = sticky + QStringLiteral("report.json");
        QString stdinPath;
        QString mounted;
        // Detaches the tmpfs on every way out, including QSKIP and failed checks.
        const auto unmount = qScopeGuard([&] {
            if (!mounted.isEmpty())
                ::umount2(native(mounted).constData(), MNT_DETACH);
        });
        // Made by nobody, so the report name is another user's link inside the sticky folder.
        if (target == u"link")
            QVERIFY(asNobody([&] { return ::symlink(native(victim).constData(), native(out).constData()) == 0; }));
        else if (target == u"dangling")
            QVERIFY(asNobody([&] { return ::symlink(native(victim + QStringLiteral("-new")).constData(), native(out).constData()) == 0; }));
        else if (target == u"fifo")
            QCOMPARE(::mkfifo(native(out).constData(), 0666), 0);
        else if (target == u"device")
            QCOMPARE(::mknod(native(out).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else if (target == u"folder")
            QVERIFY(QDir().mkpath(out));
        else if (target == u"full") {
            const QString mnt = s.p.root() + QStringLiteral("small/");
            QDir().mkpath(mnt);
            // A 16 KiB tmpfs filled by a 16 KiB file, so writing the report fails for lack of
            // space.
            if (::mount("tmpfs", native(mnt).constData(), "tmpfs", 0, "size=16k") != 0)
                QSKIP("cannot mount a tmpfs here");
            mounted = mnt;
            TempProgramDir::writeFile(mnt + QStringLiteral("filler"), QByteArray(16 * 1024, 'x'));
            out = mnt + QStringLiteral("report.json");
        }
        struct stat before;
        // Recorded so the end can show the thing at out was neither removed nor replaced.
        const bool existed = ::lstat(native(out).constData(), &before) == 0;
        Run r;
        if (target == u"stdout") {
            // The shell's "> /dev/full": the output itself cannot be written.
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Standard output goes to /dev/full, where every write fails with no space left.
                const int fd = ::open("/dev/full", O_WRONLY);
                ::dup2(fd, 1);
                ::execl(native(s.exe).constData(), "ConfigVelmic", "export", static_cast<char *>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 1);
            // The message went to the inherited standard error, which nothing captures, so only
            // the exit code is checked.
            return; // the message went to the test's own standard error
        }
        // --with-passwords makes the output one that holds passwords.
        r = s.run({QStringLiteral("export"), QStringLiteral("-o"), out, QStringLiteral("--with-passwords")});
        QVERIFY2(r.code == 1, qPrintable(QStringLiteral("%1: %2%3").arg(r.code).arg(r.out, r.err)));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(TempProgramDir::readFile(victim), secret);
        // The dangling link's target was not created through the link.
        QVERIFY(!QFileInfo::exists(victim + QStringLiteral("-new")));
        struct stat after;
        QCOMPARE(::lstat(native(out).constData(), &after) == 0, existed);
        if (existed) {
            // Same inode and file type: what was at out is still there, not swapped for a new
            // file.
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        }
    }

    // restore takes the previous version only when it is the file's own and
    // reads as the file: a member of the definitions folder's group cannot
    // plant one, and a copy cut short is not put back.
    void restoreTakesOnlyTheFilesOwnPreviousVersion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link by a member") << "definitions" << "link" << "symbolic link";
        QTest::newRow("another user's file") << "definitions" << "owned" << "belongs to user nobody";
        QTest::newRow("writable by everyone") << "definitions" << "world" << "every user may write it";
        QTest::newRow("without VLMCWEB") << "definitions" << "other" << "no section [VLMCWEB]";
        QTest::newRow("cut short") << "velmic.ini" << "cut" << "no key Fileconfig in section [program]";
    }

    void restoreTakesOnlyTheFilesOwnPreviousVersion()
    {
        QFETCH(QString, file);
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        // The "other" and "cut" rows need no second user, so only the rest are skipped without
        // root.
        if (::geteuid() != 0 && planted != u"other" && planted != u"cut")
            QSKIP("a second user needs root");
        Setup s;
        // The definitions rows restore FDConnectionDefs.ini; the "cut" row restores velmic.ini.
        const QString path = file == u"velmic.ini" ? s.ini() : s.p.connDefsPath();
        const QString previous = path + QStringLiteral(".previous");
        // A well-formed definitions file, so the "owned" and "world" rows are refused for owner
        // and mode, not for content.
        const QByteArray validDefs = TempProgramDir::readFile(s.p.connDefsPath());
        const QString victim = rootOnlyFile(s, validDefs);
        // The definitions folder as the package makes it: the group's, 2775.
        const QString folder = QFileInfo(path).absolutePath();
        ::chmod(native(s.p.root()).constData(), 0755);
        // Group nogroup with the set-group-ID bit and 02775, so nobody, whose group is nogroup,
        // may create files in the folder.
        QCOMPARE(::chown(native(folder).constData(), 0, kNogroup), 0);
        ::chmod(native(folder).constData(), 02775);
        if (planted == u"link")
            QVERIFY(asNobody([&] { return ::symlink(native(victim).constData(), native(previous).constData()) == 0; }));
        else if (planted == u"owned")
            QVERIFY(asNobody([&] {
                // O_EXCL makes a new file owned by nobody rather than opening an existing one.
                const int fd = ::open(native(previous).constData(), O_WRONLY | O_CREAT | O_EXCL, 0640);
                return fd >= 0 && ::write(fd, validDefs.constData(), size_t(validDefs.size())) == validDefs.size();
            }));
        else if (planted == u"world") {
            TempProgramDir::writeFile(previous, validDefs);
            ::chmod(native(previous).constData(), 0666);
        } else if (planted == u"other")
            TempProgramDir::writeFile(previous, "[PAYROLL]\r\nDriverID=FB\r\n");
        else if (planted == u"cut")
            TempProgramDir::writeFile(previous, "[program]\r\nFileconfi");
        const QStringList before = s.state();
        const Run r = s.run({QStringLiteral("restore"), file});
        QVERIFY2(r.code == 1, qPrintable(QStringLiteral("%1: %2%3").arg(r.code).arg(r.out, r.err)));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QCOMPARE(s.state(), before);
        // The link's target was not written either.
        QCOMPARE(TempProgramDir::readFile(victim), validDefs);
    }

    // A save that fails (a file-size limit) leaves the previous version as
    // it was: the version before it is not lost.
    void aFailedSaveKeepsThePreviousVersion()
    {
        Setup s;
        // A save, so velmic.ini.previous now holds Setup's version; both previous files are read
        // before the import to compare afterwards.
        ProgramSettingsFile(s.ini(), s.p.connDefsPath()).write(9090, 2, 5);
        const QString defsPrevious = s.p.connDefsPath() + QStringLiteral(".previous");
        // A hand-written previous version of the definitions file that the failed import must not
        // replace.
        TempProgramDir::writeFile(defsPrevious, "[VLMCWEB]\r\nDriverID=FB\r\nDatabase=/the/one/before.fdb\r\n");
        const QByteArray previous = TempProgramDir::readFile(s.ini() + QStringLiteral(".previous"));
        const QByteArray now = TempProgramDir::readFile(s.ini());
        QJsonObject doc = s.exported();
        setProgram(doc, QStringLiteral("port"), 9191);
        // The new definitions file is larger than the limit lets any file be.
        QJsonArray defs = doc[QStringLiteral("definitions")].toArray();
        defs.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("BIG")},
                                {QStringLiteral("keys"), QJsonArray{QJsonArray{QStringLiteral("DriverID"), QStringLiteral("FB")},
                                                                    QJsonArray{QStringLiteral("Database"), QString(5 * 1024 * 1024, u'x')}}}});
        doc[QStringLiteral("definitions")] = defs;
        const QString path = s.write(doc);
        const QStringList before = s.state();
        // prlimit starts the import with a file-size limit of 4194304 bytes, 4 MiB, so the write
        // of the large definitions file cannot complete.
        Child c(QStringLiteral("/usr/bin/prlimit"),
                {QStringLiteral("--fsize=4194304"), QStringLiteral("--"), s.exe, QStringLiteral("import"), path}, {s.log.env()});
        const Ended e = c.wait(60000);
        QVERIFY2(e.byExit && e.code == 1, qPrintable(QStringLiteral("%1 %2 ").arg(e.byExit).arg(e.code) + QString::fromUtf8(c.out() + c.err())));
        // The import reports that no store changed.
        QVERIFY2(c.err().contains("nothing was changed"), c.err().constData());
        QCOMPARE(s.state(), before);
        QCOMPARE(TempProgramDir::readFile(s.ini()), now);
        // The previous versions survived the failed save: the version before it is not lost.
        QCOMPARE(TempProgramDir::readFile(s.ini() + QStringLiteral(".previous")), previous);
        QCOMPARE(TempProgramDir::readFile(defsPrevious), QByteArray("[VLMCWEB]\r\nDriverID=FB\r\nDatabase=/the/one/before.fdb\r\n"));
    }

    // An import takes effect whole or not at all: a writer holding a lock, a
    // key the file cannot hold, a write that fails all refuse it before any
    // store changes, and the dry run says the same as the real run.
    void aRefusedImportChangesNoStore_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("definitions locked") << "lock" << "locked by another program";
        QTest::newRow("key starting with ;") << "semicolon" << "begins with \";\"";
        QTest::newRow("key starting with [") << "bracket" << "begins with \"[\"";
        QTest::newRow("key named twice") << "twice" << "key \"database\" is listed twice";
        QTest::newRow("NUL in a name") << "nul" << "slots[1].displayNameEn: holds a NUL character";
        QTest::newRow("NUL in a definition") << "nulkey" << "holds a NUL character";
        QTest::newRow("prefix with a slash") << "slash" << "document type 7:";
        QTest::newRow("prefix ..") << "dots" << "document type 7:";
        QTest::newRow("name wider than its column") << "wide" << "slot 2: displayNameEn holds 300 characters, more than the 255";
        QTest::newRow("prefix wider than its column") << "wideprefix" << "document type 7: prefix holds 21 characters";
        QTest::newRow("document over 64 MiB") << "huge" << "larger than 64 MiB";
        QTest::newRow("port beyond TCP's") << "port" << "Port must not be greater than 65535";
    }

    void aRefusedImportChangesNoStore()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Setup s;
        // Every row starts from the same all-stores document and adds one fault to it.
        QJsonObject doc = changingEverything(s);
        // Type 7 is the last entry of documentTypes, appended by changingEverything.
        auto setType7 = [&](const QString &prefix) {
            QJsonArray types = doc[QStringLiteral("documentTypes")].toArray();
            QJsonObject t = types.last().toObject();
            t[QStringLiteral("prefix")] = prefix;
            types[types.size() - 1] = t;
            doc[QStringLiteral("documentTypes")] = types;
        };
        // The last definition is PAY2, so the keys go into the new definition.
        auto addKey = [&](const QString &key, const QString &value) {
            QJsonArray defs = doc[QStringLiteral("definitions")].toArray();
            QJsonObject d = defs.last().toObject();
            QJsonArray keys = d[QStringLiteral("keys")].toArray();
            keys.append(QJsonArray{key, value});
            d[QStringLiteral("keys")] = keys;
            defs[defs.size() - 1] = d;
            doc[QStringLiteral("definitions")] = defs;
        };
        int lockFd = -1;
        QString path;
        if (fault == u"lock") {
            // An exclusive flock on the .lock file beside the definitions file, held until unlock
            // closes the descriptor, as another writer would hold it.
            lockFd = ::open(native(s.p.connDefsPath() + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(lockFd >= 0 && ::flock(lockFd, LOCK_EX) == 0);
        } else if (fault == u"semicolon") {
            addKey(QStringLiteral(";Server"), QStringLiteral("x"));
        } else if (fault == u"bracket") {
            addKey(QStringLiteral("[Server"), QStringLiteral("x"));
        } else if (fault == u"twice") {
            // "database" differs from the existing "Database" only in case, and counts as the same
            // key listed twice.
            addKey(QStringLiteral("database"), QStringLiteral("/other.fdb"));
        } else if (fault == u"nul") {
            setSlotField(doc, 1, QStringLiteral("displayNameEn"), QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
        } else if (fault == u"nulkey") {
            addKey(QStringLiteral("Server"), QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
        } else if (fault == u"slash") {
            setType7(QStringLiteral("a/b"));
        } else if (fault == u"dots") {
            setType7(QStringLiteral(".."));
        } else if (fault == u"wide") {
            setSlotField(doc, 1, QStringLiteral("displayNameEn"), QString(300, u'x'));
        } else if (fault == u"wideprefix") {
            setType7(QString(21, u'P'));
        } else if (fault == u"port") {
            setProgram(doc, QStringLiteral("port"), 65536);
        } else if (fault == u"huge") {
            // A 70 MiB value makes the written document itself larger than 64 MiB.
            setSlotField(doc, 1, QStringLiteral("pictureFolder"), QString(70 * 1024 * 1024, u'x'));
        }
        // Closing the descriptor releases the flock whichever way the test ends.
        const auto unlock = qScopeGuard([&] { if (lockFd >= 0) ::close(lockFd); });
        path = s.write(doc);
        const QStringList before = s.state();
        // No dry run for the lock row; every other row must be refused by the dry run with the
        // same reason.
        if (fault != u"lock") {
            const Run dry = s.run({QStringLiteral("import"), path, QStringLiteral("--dry-run")});
            QVERIFY2(dry.code == 1, qPrintable(QStringLiteral("%1: %2%3").arg(dry.code).arg(dry.out, dry.err)));
            QVERIFY2(dry.err.contains(reason), qPrintable(dry.err));
        }
        const Run r = s.run({QStringLiteral("import"), path});
        QVERIFY2(r.code == 1, qPrintable(QStringLiteral("%1: %2%3").arg(r.code).arg(r.out, r.err)));
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("nothing was changed")), qPrintable(r.err));
        QCOMPARE(s.state(), before);
        // A refused import leaves no pending record behind.
        QVERIFY(!QFileInfo::exists(s.p.programDir() + QStringLiteral("data/import-pending.json")));
        // Nothing changed, so nothing was logged.
        QVERIFY(s.log.lines().isEmpty());
    }

    // kill -9 at random moments of an import: once the next command has
    // run, every store holds the old settings or every store the new.
    void anImportKilledAnywhereEndsAllOrNothing()
    {
        Setup s;
        const QString path = s.write(changingEverything(s));
        const QStringList files{s.ini(), s.p.connDefsPath(), s.p.configDbPath()};
        QList<QByteArray> original;
        for (const QString &f : files)
            original << TempProgramDir::readFile(f);
        // Puts all three files back byte for byte and removes any pending record, so each round
        // starts from the old settings.
        auto reset = [&] {
            for (qsizetype i = 0; i < files.size(); ++i)
                TempProgramDir::writeFile(files[i], original[i]);
            QFile::remove(s.p.programDir() + QStringLiteral("data/import-pending.json"));
        };
        const QStringList old = s.state();
        QElapsedTimer took;
        took.start();
        // One undisturbed run gives the changed state and the time a whole import takes.
        QCOMPARE(s.run({QStringLiteral("import"), path}).code, 0);
        const int whole = int(took.elapsed());
        const QStringList changed = s.state();
        QVERIFY(changed != old);
        int killed = 0, pending = 0;
        for (int round = 0; round < 24; ++round) {
            reset();
            Child c(s.exe, {QStringLiteral("import"), path}, {s.log.env()});
            // A kill time up to 1.2 times a whole import, so some rounds kill after the import has
            // finished; for example, whole = 500 gives bounded(601), 0 to 600 ms.
            QThread::msleep(QRandomGenerator::global()->bounded(whole + whole / 5 + 1));
            ::kill(c.pid(), SIGKILL);
            const Ended e = c.wait(30000);
            // killed counts rounds where the child did not end by exit; pending counts rounds
            // stopped between their stores.
            killed += e.byExit ? 0 : 1;
            pending += QFileInfo::exists(s.p.programDir() + QStringLiteral("data/import-pending.json")) ? 1 : 0;
            // An export is the next command; it finishes a stopped import before the state is
            // compared.
            const Run next = s.run({QStringLiteral("export")});
            QVERIFY2(next.code == 0, qPrintable(next.err));
            const QStringList now = s.state();
            QVERIFY2(now == old || now == changed,
                     qPrintable(QStringLiteral("round %1 ended mixed:\n%2").arg(round).arg(now.join(u'\n'))));
        }
        // Reported for information only; nothing fails on how many rounds were killed in time.
        qInfo("%d of 24 imports killed, %d of them between their stores", killed, pending);
    }

    // A command while another program holds the embedded database says what
    // the window says: close it, or share the database through a server.
    void aCommandExplainsAnEmbeddedDatabaseHeldElsewhere()
    {
        Setup s;
        // held keeps the embedded database open for the whole test, so the export's own connection
        // is refused.
        DbCheck held = s.db();
        QVERIFY(held.tableExists(QStringLiteral("VLMCTYPEDOC")));
        const Run r = s.run({QStringLiteral("export")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Firebird server")), qPrintable(r.err));
    }

    // The window finishes an import that was stopped between its stores
    // before it shows the settings, as every command but check does.
    void theWindowFinishesAStoppedImport()
    {
        Setup s;
        const QJsonObject doc = changingEverything(s);
        const QString pending = s.p.programDir() + QStringLiteral("data/import-pending.json");
        // A pending record written by hand, as an import stopped between its stores leaves it.
        TempProgramDir::writeFile(pending, QJsonDocument(doc).toJson());
        const QStringList before = s.state();
        // No arguments start the window; the offscreen platform lets it run without a display.
        Child window(s.exe, {}, {s.log.env(), "QT_QPA_PLATFORM=offscreen"});
        // The window removes the pending record once it has finished the import.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(pending), 30000);
        // It then tells the administrator so, in a message box that waits.
        QVERIFY(!window.wait(500).done);
        ::kill(window.pid(), SIGKILL);
        // After the kill this wait only collects the ended process.
        window.wait(10000);
        const QStringList after = s.state();
        QVERIFY(after != before);
        QVERIFY(TempProgramDir::readFile(s.ini()).contains("port=8181"));
        QVERIFY(TempProgramDir::readFile(s.p.connDefsPath()).contains("[PAY2]"));
        QCOMPARE(s.db().rows(QStringLiteral("select VTD_TITLENAME from VLMCTYPEDOC where VTD_SEQ = 7")),
                 QStringList{QStringLiteral("SEVEN")});
        // Recorded as the import's, not the window's.
        const QString log = s.log.lines().join(u'\n');
        // The records of the finished import carry origin=import and none carries origin=window.
        QVERIFY2(log.contains(QStringLiteral("origin=import ")) && !log.contains(QStringLiteral("origin=window")),
                 qPrintable(log));
    }
};

// Runs the tests without a GUI application; the window test starts its own process on the
// offscreen platform.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
