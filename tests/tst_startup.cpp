/*
 * Tests start-up and the settings window against a throwaway program directory. Each test builds a
 * TempProgramDir and a ScriptedDialogs recorder, then constructs a SettingsWindow, which runs the
 * start-up: the tests read its reports straight after construction. After the window goes out of
 * scope, the tests inspect the result through DbCheck on the configuration database, the
 * connection definitions file, the files left in data/ and the texts the dialogs recorded. The
 * cases cover the first build, leftovers, a concurrent start holding a lock on data/, seeding and
 * script failures, the head-start connection, merging into an existing definitions file, closing
 * with pending changes, and keyboard shortcuts.
 */
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "app/doctypetab.h"
#include "configdb/configdb.h"
#include "app/fields.h"
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QApplication>
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include "support/sharedconfig.h"
#include "support/standardtypes.h"
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <thread>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using velmic::SettingsWindow;

class TestStartup : public QObject {
    Q_OBJECT
private:
    // Collects the text of each entry in the general tab's payroll list, in display order, so
    // tests can compare it with the sections the definitions file should hold.
    static QStringList payrollDefs(SettingsWindow &window)
    {
        QStringList r;
        for (int i = 0; i < window.generalTab->payrollDbList->count(); ++i)
            r << window.generalTab->payrollDbList->itemText(i);
        return r;
    }
    // Builds the exact bytes a first start should write to the definitions file: one VLMCWEB
    // section with CRLF line ends and p's database path. The user defaults to sysdba and the
    // password to empty. Compared byte for byte, so key order and line ends both count.
    static QByteArray registered(const TempProgramDir &p, const QString &user = QStringLiteral("sysdba"),
                                 const QString &pwd = QString())
    {
        return QStringLiteral("[VLMCWEB]\r\nDatabase=%1\r\nDriverID=FB\r\nUser_Name=%2\r\nPassword=%3\r\n"
                              "ExtendedMetadata=true\r\nCharacterSet=UTF8\r\n")
            .arg(p.configDbPath(), user, pwd)
            .toUtf8();
    }
    // Lists the files in data/, hidden and system ones included. Any leftover from a build
    // therefore breaks a comparison against VLMCWEB.fdb alone.
    static QStringList dataFolder(const TempProgramDir &p)
    {
        return QDir(p.programDir() + QStringLiteral("data")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // A start-up that reports nothing and finishes.
    static bool startsCleanly(const TempProgramDir &p, ScriptedDialogs &dialogs)
    {
        SettingsWindow window(p.context(), dialogs);
        // Both conditions are needed, because a start can report an error and still activate its
        // rules, as the missing-definitions-folder test shows.
        return dialogs.texts().isEmpty() && window.rulesActive();
    }
    // Compares only these four columns, in sequence order, with standardRows(). VTD_KEY is left
    // out.
    static QStringList docTypes(const TempProgramDir &p)
    {
        return DbCheck(p.configDbPath())
            .rows(QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC "
                                 "order by VTD_SEQ"));
    }

private slots:
    // First start in an empty program directory: no report, rules active, no unsaved changes, a
    // live connection, and the database registered in the definitions file.
    void firstStartBuildsDatabaseTablesTypesAndDefinition()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        QVERIFY(!QFile::exists(p.configDbPath()));
        {
            SettingsWindow window(p.context(), dialogs);
            QCOMPARE(dialogs.texts(), QStringList());
            QVERIFY(window.rulesActive());
            QVERIFY(!window.changesPending());
            QVERIFY(window.configDb().connected());
            // Registered before the list is read, so it is offered at once.
            QCOMPARE(payrollDefs(window), QStringList{QStringLiteral("VLMCWEB")});
        }
        // Byte comparison, so a reordered key or a changed line end fails.
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), registered(p));
        // Masks the "other" permission bits; none may be set on the definitions file.
        QCOMPARE(QFile::permissions(p.connDefsPath()) & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        DbCheck db(p.configDbPath());
        QVERIFY(db.tableExists(QStringLiteral("VELMICCONFIG")));
        QCOMPARE(db.rows(QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC "
                                        "order by VTD_SEQ")),
                 standardRows());
        // Built aside and renamed into place: nothing else is left, and the
        // database is its owner's and group's only.
        QCOMPARE(dataFolder(p), QStringList{QStringLiteral("VLMCWEB.fdb")});
        QCOMPARE(QFile::permissions(p.configDbPath()) & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // Group write must stay set while others get nothing.
        QVERIFY(QFile::permissions(p.configDbPath()) & QFile::WriteGroup);
    }

    // A file sitting at the build path stands in for a build cut short; start-up must replace it
    // rather than fail on it.
    void leftoverOfAnInterruptedFirstStartIsReplaced()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        // Constructed only to ask where a build is written.
        velmic::ConfigDatabase probe(p.context(), QStringLiteral("probe"));
        p.writeFile(probe.buildPath(), "half a database");
        QVERIFY2(startsCleanly(p, dialogs), qPrintable(dialogs.texts().join(u'\n')));
        QCOMPARE(docTypes(p), standardRows());
        QCOMPARE(dataFolder(p), QStringList{QStringLiteral("VLMCWEB.fdb")});
    }

#ifdef Q_OS_UNIX
    // Unix only: another start is imitated with flock on the data/ directory.
    void startWaitsForAnotherStartsBuildAndUsesItsDatabase()
    {
        // A database that another start finished, marked to tell it apart.
        TempProgramDir other;
        ScriptedDialogs dialogs;
        { SettingsWindow window(other.context(), dialogs); }
        // Marker table that only the other start's database has.
        QVERIFY(DbCheck(other.configDbPath()).exec(QStringLiteral("create table BUILTBYOTHER (A integer)")));

        TempProgramDir p;
        // The other start holds data/ while it builds, and puts its database
        // in place just before it lets go.
        const int fd = ::open(QFile::encodeName(p.programDir() + QStringLiteral("data")).constData(),
                              O_RDONLY | O_DIRECTORY);
        // O_DIRECTORY makes the open fail unless data/ is a directory.
        QVERIFY(fd >= 0);
        // The test holds the exclusive lock, as a start still building would.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        // After 500 ms it copies the finished database into place and then closes the descriptor,
        // which releases the lock.
        std::thread finisher([&] {
            QThread::msleep(500);
            QFile::copy(other.configDbPath(), p.configDbPath());
            ::close(fd);
        });
        // Runs on the main thread and must block on the lock until the finisher lets go.
        const bool clean = startsCleanly(p, dialogs);
        // Joined before asserting, so the thread never outlives p or other.
        finisher.join();
        QVERIFY2(clean, qPrintable(dialogs.texts().join(u'\n')));
        // Not built again: had it not waited, the other's copy would have
        // found a database in place and failed.
        QVERIFY(DbCheck(p.configDbPath()).tableExists(QStringLiteral("BUILTBYOTHER")));
        QCOMPARE(dataFolder(p), QStringList{QStringLiteral("VLMCWEB.fdb")});
    }
#endif

    // A database file that exists without the program's tables gets them added in the same file.
    void existingDatabaseWithoutTablesGetsThemInPlace()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        // Creates a database file with no tables in it.
        TempProgramDir::makeEmptyDatabase(p.configDbPath());
        // Not rebuilt from the template: what the file holds stays.
        QVERIFY(DbCheck(p.configDbPath()).exec(QStringLiteral("create table KEEPME (A integer)")));
        QVERIFY2(startsCleanly(p, dialogs), qPrintable(dialogs.texts().join(u'\n')));
        QVERIFY(DbCheck(p.configDbPath()).tableExists(QStringLiteral("KEEPME")));
        QVERIFY(DbCheck(p.configDbPath()).tableExists(QStringLiteral("VELMICCONFIG")));
        QCOMPARE(docTypes(p), standardRows());
        QCOMPARE(dataFolder(p), QStringList{QStringLiteral("VLMCWEB.fdb")});
    }

    // Seeding is all or nothing: if one of the five standard types fails, none are stored.
    void seedingAnEmptyTableStoresAllFiveOrNone()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        { SettingsWindow window(p.context(), dialogs); }
        {
            DbCheck db(p.configDbPath());
            // An empty table makes the next start seed it.
            QVERIFY(db.exec(QStringLiteral("delete from VLMCTYPEDOC")));
            // The third type cannot be stored.
            QVERIFY(db.exec(QStringLiteral("alter table VLMCTYPEDOC add constraint NO91 check (VTD_TITLENAME <> 'PND91')")));
        }
        // The refused seed leaves the table empty yet produces no report, so the start still
        // counts as clean.
        QVERIFY2(startsCleanly(p, dialogs), qPrintable(dialogs.texts().join(u'\n')));
        QCOMPARE(docTypes(p), QStringList());
        QVERIFY(DbCheck(p.configDbPath()).exec(QStringLiteral("alter table VLMCTYPEDOC drop constraint NO91")));
        // With the constraint dropped, the next start seeds all five.
        QVERIFY2(startsCleanly(p, dialogs), qPrintable(dialogs.texts().join(u'\n')));
        QCOMPARE(docTypes(p), standardRows());
    }

    // A first start whose seed fails must not put a database or a registration in place.
    void failedSeedOfAFirstStartPutsNothingInPlace()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        const QString script = p.programDir() + QStringLiteral("script/VLMCTYPEDOC.sql");
        const QByteArray good = TempProgramDir::readFile(script);
        QByteArray bad = good;
        // Inserts a check constraint before the primary-key clause of the table script, so the
        // table is built but its seed fails on PND91.
        bad.replace("CONSTRAINT PK_VLMCTYPEDOC", "CONSTRAINT NO91 CHECK (VTD_TITLENAME <> 'PND91'),\n  CONSTRAINT PK_VLMCTYPEDOC");
        // Guards against the replace missing its target, which would let the test pass without a
        // bad script.
        QVERIFY(bad != good);
        p.writeFile(script, bad);
        {
            SettingsWindow window(p.context(), dialogs);
            // Exactly one report, and it names the constraint that refused the row.
            QCOMPARE(dialogs.errors().size(), 1);
            QVERIFY2(dialogs.errors().first().contains(QStringLiteral("NO91")), qPrintable(dialogs.errors().first()));
            QVERIFY(!window.rulesActive());
        }
        QCOMPARE(dataFolder(p), QStringList());
        QVERIFY(!QFile::exists(p.connDefsPath()));
        // Nothing half-built was left to stand in the way of the next start.
        p.writeFile(script, good);
        // Clears the recorded texts so the next check sees only the new start's reports.
        dialogs.clear();
        QVERIFY2(startsCleanly(p, dialogs), qPrintable(dialogs.texts().join(u'\n')));
        QCOMPARE(docTypes(p), standardRows());
    }

    // A second start must leave the definitions file and both tables as the first start left them.
    void secondStartChangesNothing()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        { SettingsWindow window(p.context(), dialogs); }
        {
            DbCheck db(p.configDbPath());
            // Marker row that a copy from the template would lose.
            QVERIFY(db.exec(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME) values (1, 'X')")));
        }
        const QByteArray defs = TempProgramDir::readFile(p.connDefsPath());
        // Snapshot of every column before the second start.
        const QStringList before = DbCheck(p.configDbPath()).rows(QStringLiteral("select * from VLMCTYPEDOC order by VTD_KEY"));
        { SettingsWindow window(p.context(), dialogs); }
        // The recorder was not cleared, so this covers the first start's reports too.
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), defs);
        DbCheck db(p.configDbPath());
        QCOMPARE(db.rows(QStringLiteral("select * from VLMCTYPEDOC order by VTD_KEY")), before);
        // The file was not copied over from the template.
        QCOMPARE(db.rows(QStringLiteral("select VMC_DBNAME from VELMICCONFIG")), QStringList{QStringLiteral("X")});
    }

    // The database attached while the window is built is the one the
    // window works on; one that could not be attached leaves the window to
    // attach and report as it would without it; one nobody took is closed.
    void headStart_data()
    {
        // One row where the database attaches normally, one where the file is garbage.
        QTest::addColumn<bool>("damaged");
        QTest::newRow("taken over") << false;
        QTest::newRow("not a database") << true;
    }
    // Compares a start with a head start against one without it.
    void headStart()
    {
        QFETCH(bool, damaged);
        TempProgramDir p;
        // Separate recorders keep the baseline reports apart from those of the head-started
        // window.
        ScriptedDialogs plain, ahead;
        { SettingsWindow window(p.context(), plain); }
        if (damaged)
            TempProgramDir::writeFile(p.configDbPath(), QByteArray(8192, 'x'));
        QStringList withoutHeadStart;
        // Baseline: what a start without a head start reports on the damaged file; it must report
        // something.
        if (damaged) {
            SettingsWindow window(p.context(), plain);
            withoutHeadStart = plain.texts();
            QVERIFY(!withoutHeadStart.isEmpty());
        }
        // Begins attaching before the window is built.
        velmic::ConfigDatabase::startHeadStart(p.context());
        {
            SettingsWindow window(p.context(), ahead);
            QCOMPARE(ahead.texts(), withoutHeadStart);
            QCOMPARE(window.configDb().connected(), !damaged);
            // The head start's connection, named attachAhead, exists during the window's life only
            // when the attach succeeded.
            QCOMPARE(QSqlDatabase::connectionNames().contains(QStringLiteral("attachAhead")), !damaged);
        }
        // Once the window is destroyed, the connection is gone in both rows.
        QVERIFY(!QSqlDatabase::connectionNames().contains(QStringLiteral("attachAhead")));
        // A head start that no window takes is removed by dropHeadStart.
        velmic::ConfigDatabase::startHeadStart(p.context());
        velmic::ConfigDatabase::dropHeadStart();
        QVERIFY(!QSqlDatabase::connectionNames().contains(QStringLiteral("attachAhead")));
    }

    // With only VLMCTYPEDOC dropped, start-up runs that table's script alone.
    void onlyTheMissingTableScriptRuns()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        { SettingsWindow window(p.context(), dialogs); }
        QVERIFY(DbCheck(p.configDbPath()).exec(QStringLiteral("drop table VLMCTYPEDOC")));
        // Running this one would fail the start-up.
        p.writeFile(p.programDir() + QStringLiteral("script/vlmcconfig.sql"), "THIS IS NOT SQL");
        {
            SettingsWindow window(p.context(), dialogs);
            QCOMPARE(dialogs.texts(), QStringList());
            QVERIFY(window.rulesActive());
        }
        QCOMPARE(DbCheck(p.configDbPath()).rows(QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, "
                                                               "VTD_TITLENAME from VLMCTYPEDOC order by VTD_SEQ")),
                 standardRows());
    }

    // On a fresh directory the first table script is invalid, and start-up stops after one report.
    void rejectedScriptEndsStartUpWithOneReport()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        p.writeFile(p.programDir() + QStringLiteral("script/vlmcconfig.sql"), "THIS IS NOT SQL");
        SettingsWindow window(p.context(), dialogs);
        // Exactly one error, not one per later step.
        QCOMPARE(dialogs.errors().size(), 1);
        // The script's own error, as the first table check reports it.
        QVERIFY2(dialogs.errors().first().contains(QStringLiteral("THIS")), qPrintable(dialogs.errors().first()));
        QVERIFY(!window.rulesActive());
        // Nothing half-built was put in place, or left.
        QCOMPARE(dataFolder(p), QStringList());
        QVERIFY(!QFile::exists(p.connDefsPath()));
    }

    // Without the template database, building the database fails without a report; the failure
    // surfaces once, at the first table check.
    void noTemplateFailsSilentlyThenAtTheFirstTableCheck()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        QVERIFY(QFile::remove(p.programDir() + QStringLiteral("Structure/Emptyv30Utf8.fdb")));
        SettingsWindow window(p.context(), dialogs);
        QCOMPARE(dialogs.errors().size(), 1);
        // shown counts every dialog, errors only the error ones; both are one, so nothing else was
        // shown.
        QCOMPARE(dialogs.shown.size(), 1);
        // The report ends with a full stop.
        QVERIFY(dialogs.errors().first().endsWith(u'.'));
        QVERIFY2(dialogs.errors().first().contains(QStringLiteral("Emptyv30Utf8.fdb")),
                 qPrintable(dialogs.errors().first()));
        QVERIFY(!window.rulesActive());
        QVERIFY(!QFile::exists(p.connDefsPath()));
        QCOMPARE(dataFolder(p), QStringList());
        // Nothing was registered, so the payroll list has no entries.
        QVERIFY(payrollDefs(window).isEmpty());
        // The list never opened, so showing the window reports once more.
        window.show();
        // Showing the window adds a second error.
        QCOMPARE(dialogs.errors().size(), 2);
        QVERIFY(window.isVisible());
    }

    // The service finds the database only through its registration: one that
    // cannot be written is reported, and the start goes on.
    void missingDefinitionsFolderIsReportedAndStartUpCompletes()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        // Definitions path inside a folder that does not exist, so the registration cannot be
        // written.
        const auto ctx = velmic::AppContext::forProgramDir(p.programDir(), p.root() + QStringLiteral("nofolder/defs.ini"));
        {
            SettingsWindow window(ctx, dialogs);
            QCOMPARE(dialogs.errors().size(), 1);
            // The single error must carry both Thai phrases checked here.
            QVERIFY2(dialogs.errors().first().contains(QStringLiteral("ลงทะเบียนฐานข้อมูลการตั้งค่า"))
                         && dialogs.errors().first().contains(QStringLiteral("ไม่มีโฟลเดอร์ของไฟล์นี้")),
                     qPrintable(dialogs.errors().first()));
            // Despite the report, start-up completes with rules active and the database attached.
            QVERIFY(window.rulesActive());
            QVERIFY(window.configDb().connected());
            QVERIFY(payrollDefs(window).isEmpty());
        }
        QVERIFY(!QFile::exists(ctx.connDefsPath));
        // The five standard types were seeded.
        QCOMPARE(DbCheck(p.configDbPath()).rows(QStringLiteral("select count(*) from VLMCTYPEDOC")),
                 QStringList{QStringLiteral("5")});
    }

    // Registering into an existing file updates the matching section in place and keeps everything
    // else.
    void registrationOverExistingDefinitionKeepsOtherKeys()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        // The section is named vlmcweb in lower case with an outdated DATABASE key, surrounded by
        // other sections, a comment and a blank line.
        p.writeFile(p.connDefsPath(), "[PAYROLL]\r\nDriverID=MSSQL\r\n[vlmcweb]\r\nDATABASE=/old/place.fdb\r\n"
                                      "Pooled=True\r\nUser_Name=SYSDBA\r\nPassword=s3cret\r\n; note\r\n\r\n[Other]\r\nA=1\r\n");
        {
            SettingsWindow window(p.context(), dialogs);
            QCOMPARE(dialogs.texts(), QStringList());
            // The list follows the file's order and keeps each section name's case as written.
            QCOMPARE(payrollDefs(window), (QStringList{QStringLiteral("PAYROLL"), QStringLiteral("vlmcweb"),
                                                     QStringLiteral("Other")}));
        }
        // Expected result: DATABASE keeps its spelling but takes the new path; Pooled, user and
        // password stay; the three missing keys follow the last key and come before the comment;
        // the other sections are untouched.
        const QByteArray expected = QStringLiteral("[PAYROLL]\r\nDriverID=MSSQL\r\n[vlmcweb]\r\nDATABASE=%1\r\n"
                                                   "Pooled=True\r\nUser_Name=SYSDBA\r\nPassword=s3cret\r\n"
                                                   "DriverID=FB\r\nExtendedMetadata=true\r\nCharacterSet=UTF8\r\n"
                                                   "; note\r\n\r\n[Other]\r\nA=1\r\n")
                                        .arg(p.configDbPath())
                                        .toUtf8();
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), expected);
    }

    // Closing with unsaved changes asks whether to save, and each answer is followed through.
    void closingWithPendingChanges()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow window(p.context(), dialogs);
        window.show();
        // Add leaves a new row without titles pending.
        window.docTypeTab->addDocTypeButton->click();
        QVERIFY(window.changesPending());
        // Cleared so only the close's dialogs are recorded.
        dialogs.clear();

        // Save: the save refuses the row, its message is shown and the window stays.
        dialogs.answers.enqueue(velmic::answer::Save);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        // The question, then the save's refusal of the untitled row.
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่"),
                                                QStringLiteral("กรุณาระบุ หัวข้อเอกสาร TH.")}));
        QCOMPARE(dialogs.shown.first().caption, QStringLiteral("ZorvexHRM Export to SAP"));
        QVERIFY(window.changesPending());

        // Cancel (and Esc): the window stays, the changes with it.
        dialogs.clear();
        dialogs.answers.enqueue(velmic::answer::Cancel);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("ต้องการบันทึกข้อมูลหรือไม่")});
        QVERIFY(window.changesPending());

        // Don't save: the window closes and nothing is saved.
        dialogs.answers.enqueue(velmic::answer::DontSave);
        QVERIFY(window.close());
        // Still five rows: the added row was not stored.
        QCOMPARE(DbCheck(p.configDbPath()).rows(QStringLiteral("select count(*) from VLMCTYPEDOC")),
                 QStringList{QStringLiteral("5")});
    }

    // Ctrl shortcuts pressed while the tab strip has focus act on the tab in front.
    void shortcutsReachTheButtonsOfTheTabInFront()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow window(p.context(), dialogs);
        // Key events reach the window only when it is shown in front.
        QVERIFY(showInFront(window));
        window.tabs->setCurrentIndex(1);
        // The focus on the tab strip, outside both pages.
        window.tabs->tabBar()->setFocus();
        // Adds a row: five standard types plus one gives 6.
        QTest::keyClick(window.tabs->tabBar(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(window.changesPending());
        QCOMPARE(window.docTypeTab->list().recordCount(), 6);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window.docTypeTab->docTypeGrid));
        // Ctrl+S saves this tab: the new row lacks its titles.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.errors(), QStringList{QStringLiteral("กรุณาระบุ หัวข้อเอกสาร TH.")});
        // Queued for whatever Ctrl+D asks; the delete takes the count back to 5.
        dialogs.answers.enqueue(velmic::answer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(window.docTypeTab->list().recordCount(), 5);
    }

    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and Ctrl+PgUp switch the tabs
    // wherever the focus is: in a field, in the grid, in a cell's editor.
    void tabSwitchKeysWorkEverywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Modifiers are stored as int to fit the column, and converted back when the key is
        // pressed.
        const int ctrl = int(Qt::ControlModifier), ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        for (const char *focus : {"field", "grid", "cell editor", "tab strip"}) {
            const bool inGrid = QByteArray(focus).startsWith("grid") || QByteArray(focus).startsWith("cell");
            // The grid and the cell editor live on tab 1, the field and the tab strip start on tab
            // 0. With two tabs every key toggles: "grid" goes from 1 to 0, "field" from 0 to 1.
            const int from = inGrid ? 1 : 0;
            QTest::addRow("%s, Ctrl+Tab", focus) << focus << int(Qt::Key_Tab) << ctrl << from << 1 - from;
            QTest::addRow("%s, Ctrl+Shift+Tab", focus) << focus << int(Qt::Key_Backtab) << ctrlShift << from << 1 - from;
            QTest::addRow("%s, Ctrl+PgDown", focus) << focus << int(Qt::Key_PageDown) << ctrl << from << 1 - from;
            QTest::addRow("%s, Ctrl+PgUp", focus) << focus << int(Qt::Key_PageUp) << ctrl << from << 1 - from;
        }
    }
    void tabSwitchKeysWorkEverywhere()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, from);
        QFETCH(int, to);
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow window(p.context(), dialogs);
        QVERIFY(showInFront(window));
        window.tabs->setCurrentIndex(from);
        QWidget *target = nullptr;
        // Picks the focus widget each row names; the cell editor starts from the grid.
        if (focus == u"field")
            target = window.generalTab->shortNameEdit;
        else if (focus == u"tab strip")
            target = window.tabs->tabBar();
        else
            target = window.docTypeTab->docTypeGrid;
        target->setFocus();
        // Adds a row and opens its editor with F2; the editor then holds focus.
        if (focus == u"cell editor") {
            // A new row, its title being typed.
            window.docTypeTab->addDocTypeButton->click();
            auto *grid = window.docTypeTab->docTypeGrid;
            QTest::keyClick(grid, Qt::Key_F2);
            target = QApplication::focusWidget();
            // The editor must be a widget distinct from the grid itself.
            QVERIFY(target && target != grid);
        }
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(window.tabs->currentIndex(), to);
    }

    // With nothing pending, closing succeeds without a single dialog.
    void closingWithoutPendingChangesAsksNothing()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        SettingsWindow window(p.context(), dialogs);
        window.show();
        QVERIFY(window.close());
        QCOMPARE(dialogs.texts(), QStringList());
    }
};


// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
