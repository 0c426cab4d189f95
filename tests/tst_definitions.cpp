// The payroll database definitions: the rules that change the definitions
// file (on real files), the connection test (on real Firebird databases, and
// a silent local listener standing in for a SQL Server that never answers),
// and the dialog, its form and the "..." button of the settings window.
#include "app/definitionsdialog.h"
#include "app/fields.h"
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "configdb/configdb.h"
#include "configdb/connectiontest.h"
#include "configdb/dbconnection.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include "settings/inifile.h"
#include "support/dbcheck.h"
#include "support/iniencoding.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QAccessible>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmic;

namespace {

// Long enough for a login timeout on a slow machine under a sanitizer.
constexpr int kResultWaitMs = (DbConnection::LoginTimeoutSeconds + 25) * 1000;
// A group the kernel takes although no file of the machine needs it.
constexpr gid_t kSharedGroup = 47113;

// A Firebird payroll database; companies are "'Thai', 'English'" rows, and
// none at all leaves COMPANYINFO out.
void makePayroll(const QString &path, const QStringList &companies)
{
    // Every database starts from an empty file. With an empty list it stays without COMPANYINFO,
    // which is the case the "no COMPANYINFO" test row needs.
    TempProgramDir::makeEmptyDatabase(path);
    if (companies.isEmpty())
        return;
    // The table has the Thai company name column first and the English one second, in the same
    // order as the two literals each row string carries.
    DbCheck db(path);
    db.exec(QStringLiteral("create table COMPANYINFO (CMPNY_TCOMPANYNAME varchar(100), CMPNY_ECOMPANYNAME varchar(100))"));
    // Without a user name an ordinary user's embedded login is that user,
    // who must be allowed to read it, as root always is.
    db.exec(QStringLiteral("grant select on COMPANYINFO to public"));
    // Each entry is spliced verbatim into the VALUES list, so it must already be two quoted SQL
    // literals separated by a comma. An empty entry inserts nothing. For example {QString()}
    // creates COMPANYINFO with zero rows, while {} creates no table at all.
    for (const QString &c : companies) {
        if (!c.isEmpty())
            db.exec(QStringLiteral("insert into COMPANYINFO values (%1)").arg(c));
    }
}

// Masking st_mode with 07777 keeps only the permission, setuid, setgid and sticky bits. For
// example, a regular file whose st_mode is 0100640 gives 0640. If stat fails, the zero-initialised
// struct yields 0.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Gives the owning group id, which is compared with kSharedGroup after a save. As in modeOf, a
// failed stat leaves the zeroed struct and so gives 0.
gid_t groupOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_gid;
}

// Raw bytes rather than parsed values, so comparisons catch every difference in encoding, byte
// order mark, line break style and spacing.
QByteArray defsOf(const TempProgramDir &p)
{
    return TempProgramDir::readFile(p.connDefsPath());
}

// Hidden and system entries are listed too, sorted by name, so any temporary file a save leaves in
// the folder shows up next to the definitions file.
QStringList folderEntries(const QString &dir)
{
    // The version a save keeps beside the file is tested on its own.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    // What remains after this must be exactly the definitions file, which is what the callers
    // compare against.
    names.removeIf([](const QString &n) { return n.endsWith(QStringLiteral(".previous")); });
    return names;
}

// The driver id comes from driverIdOf(kind), so tests name a DatabaseKind instead of a driver
// string. Fields not set here keep the defaults of a fresh ConnectionDefinition.
ConnectionDefinition definition(const QString &name, DatabaseKind kind, const QString &server,
                                const QString &database, const QString &user, const QString &password)
{
    ConnectionDefinition d;
    d.name = name;
    d.driverId = driverIdOf(kind);
    d.server = server;
    d.database = database;
    d.userName = user;
    d.password = password;
    return d;
}

// The result of one test through the threaded tester.
std::optional<ConnectionTestResult> runTest(const ConnectionParams &params)
{
    // The tester lives only for this call. The lambda captures got by reference, and that stays
    // valid because qWaitFor keeps processing events inside this frame.
    ConnectionTester tester;
    std::optional<ConnectionTestResult> got;
    // got is filled when finished is emitted. An empty optional after the wait means no result
    // arrived within kResultWaitMs.
    QObject::connect(&tester, &ConnectionTester::finished, [&](const ConnectionTestResult &r) { got = r; });
    tester.start(params);
    (void)QTest::qWaitFor([&] { return got.has_value(); }, kResultWaitMs);
    // Callers check has_value() themselves, which is why qWaitFor's own boolean is discarded.
    return got;
}

// Collects the item texts in row order, so a whole list can be checked with one QCOMPARE against a
// QStringList.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// This overload is needed because a QComboBox reads its items through itemText(i) rather than
// through item objects.
QStringList itemTexts(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// A program folder with two payroll databases, their definitions and a
// settings window over them.
struct Setup {
    // Owns the temporary program folder that holds the databases, the definitions file and the
    // config database.
    TempProgramDir p;
    // Records every message box the window shows (shown, texts, errors) and replies from the
    // queued answers, so no real dialog blocks a test.
    ScriptedDialogs dialogs;
    QString payroll, branch;
    // Stays empty until start(), so a test can rewrite files after the constructor and before the
    // window reads them.
    std::unique_ptr<SettingsWindow> window;

    // Each of the two databases holds one distinct company, so a test result that names One Co or
    // Branch Co tells which database was reached.
    Setup()
    {
        payroll = p.root() + QStringLiteral("payroll/PAY.fdb");
        branch = p.root() + QStringLiteral("payroll/BRANCH.fdb");
        makePayroll(payroll, {QStringLiteral("'บริษัท หนึ่ง จำกัด', 'One Co'")});
        makePayroll(branch, {QStringLiteral("'บริษัท สาขา จำกัด', 'Branch Co'")});
        // The file uses CRLF breaks and has two sections: PAYROLL, a Firebird definition that
        // carries a Port key the form does not show, and SQLPAY, a SQL Server definition. The
        // lists the tests expect also contain VLMCWEB, which this file does not define.
        p.writeFile(p.connDefsPath(), QStringLiteral("[PAYROLL]\r\nDriverID=FB\r\nDatabase=%1\r\nPort=3050\r\n\r\n"
                                                     "[SQLPAY]\r\nDriverID=MSSQL\r\nServer=127.0.0.1,9\r\nDatabase=P\r\n")
                                          .arg(payroll)
                                          .toUtf8());
        // Written before start(), so the window finds the program's settings file already in place
        // when it is built.
        p.writeFile(p.programDir() + QStringLiteral("velmic.ini"), "[program]\r\nport=80\r\nDBCount=3\r\nCountLogin=5\r\n");
    }
    // Calling this again replaces the previous window, because the unique_ptr is reassigned.
    SettingsWindow &start()
    {
        window = std::make_unique<SettingsWindow>(p.context(), dialogs);
        return *window;
    }
    QByteArray defsBytes() const { return TempProgramDir::readFile(p.connDefsPath()); }
    // Each row is the text of an insert's value list: a slot number, then a quoted database name,
    // for example "1, 'PAYROLL'". A failed QVERIFY2 returns only from this helper, not from the
    // calling test.
    void useSlots(const QStringList &rows) const
    {
        DbCheck db(p.configDbPath());
        for (const QString &r : rows)
            QVERIFY2(db.exec(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME) values (%1)").arg(r)),
                     qPrintable(db.lastError()));
    }
    // Presses "..." and returns the dialog it opened.
    DefinitionsDialog *openDialog()
    {
        // The dialog is looked up among the window's children after the click, so this returns
        // null if the button created none.
        window->generalTab->payrollDbsButton->click();
        return window->findChild<DefinitionsDialog *>();
    }
    static void select(DefinitionsDialog *d, const QString &name)
    {
        // The match is exact and case-sensitive. A name missing from the list leaves the current
        // item unchanged, and the following Edit or Remove then acts on whatever was current.
        const QList<QListWidgetItem *> found = d->definitionList->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            d->definitionList->setCurrentItem(found.first());
    }
    // Opens the form of the named definition by Edit, or by Add for no name.
    static DefinitionForm *openForm(DefinitionsDialog *d, const QString &name)
    {
        // An empty name means Add. Otherwise the named definition is selected first, so that Edit
        // opens that one.
        if (name.isEmpty()) {
            d->addButton->click();
        } else {
            select(d, name);
            d->editButton->click();
        }
        // The form is fetched from the dialog after the click, so null means the button opened no
        // form.
        return d->openForm();
    }
    // Starts the window and opens the form of the named definition (a new
    // one for no name) through "..." and the list.
    QPointer<DefinitionForm> startWithForm(const QString &name)
    {
        start();
        DefinitionsDialog *d = openDialog();
        // Returns null when no dialog was found, so the caller's QVERIFY(form) fails cleanly
        // instead of dereferencing null.
        return d ? openForm(d, name) : nullptr;
    }
    // Types any text, Thai included, key by key.
    static void keys(QWidget *w, const QString &text)
    {
        // Each character goes out as its own key event with Qt::Key_unknown and the character as
        // its text. Characters that have no Qt key code, such as Thai letters, still arrive as
        // typed text.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    static void retype(QLineEdit *e, const QString &text)
    {
        // Select-all followed by Delete clears the field through key events, so the widget sees
        // the same edits a user would make before the new text is typed.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        keys(e, text);
    }
};

} // namespace

// Each private slot is one test. Most build their own TempProgramDir, so no file state carries
// over from one test to the next.
class TestDefinitions : public QObject {
    Q_OBJECT

    TempProgramDir m_shared; // payroll databases the data-driven cases share
    // Paths of the databases initTestCase creates once. Only testResults and
    // cancelledOrDestroyedTestersGetNoResult read them.
    QString m_good, m_noCompanyTable, m_noCompanies, m_many;

private slots:
    // Runs once before any test function, because building Firebird databases is slow. The
    // data-driven testResults rows then reuse them.
    void initTestCase()
    {
        m_good = m_shared.root() + QStringLiteral("good.fdb");
        makePayroll(m_good, {QStringLiteral("'บริษัท ทดสอบ จำกัด', 'Test Co'")});
        m_noCompanyTable = m_shared.root() + QStringLiteral("notable.fdb");
        // An empty list means no table is created, which gives the "no COMPANYINFO" case.
        makePayroll(m_noCompanyTable, {});
        m_noCompanies = m_shared.root() + QStringLiteral("empty.fdb");
        // One empty string creates COMPANYINFO but inserts no row, which gives the "no company
        // row" case.
        makePayroll(m_noCompanies, {QString()});
        m_many = m_shared.root() + QStringLiteral("many.fdb");
        QStringList rows;
        // Twelve rows with empty English names. The expected message lists "บริษัท 1" through
        // "บริษัท 10" with no " / " part and then "...", so only the first ten are shown.
        for (int i = 1; i <= 12; ++i)
            rows << QStringLiteral("'บริษัท %1', ''").arg(i);
        makePayroll(m_many, rows);
    }

    // ------------------------------------------------------------ the file

    void addAppendsTheFormsKeys_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("osAccount");
        QTest::addColumn<QByteArray>("after");
        // The byte string has no line break at its end, so every expected output begins with the
        // break that has to be inserted before the new header.
        const QByteArray defs = "; definitions\r\n[PAYROLL]\r\nDriverID=FB\r\nDatabase=/p.fdb";
        // The password " p;w " has outer spaces and a semicolon. The expected line wraps it in
        // double quotes so that both survive a later read.
        QTest::newRow("SQL Server login") << defs << false
                                          << defs + "\r\n[NEW]\r\nDriverID=MSSQL\r\nServer=db1,1433\r\nDatabase=PAY\r\n"
                                                    "User_Name=sa\r\nPassword=\" p;w \"\r\n";
        // The login is kept for when the box is cleared again; the service ignores it.
        QTest::newRow("SQL Server, operating-system account")
            << defs << true
            << defs + "\r\n[NEW]\r\nDriverID=MSSQL\r\nServer=db1,1433\r\nDatabase=PAY\r\nUser_Name=sa\r\n"
                      "Password=\" p;w \"\r\nOSAuthent=Yes\r\n";
        // The input uses LF only, and every appended line must end in LF too: the break style is
        // taken from the file, not fixed to CRLF.
        QTest::newRow("LF file, no file break at the end")
            << QByteArray("[A]\nk=1") << false
            << QByteArray("[A]\nk=1\n[NEW]\nDriverID=MSSQL\nServer=db1,1433\nDatabase=PAY\nUser_Name=sa\n"
                          "Password=\" p;w \"\n");
    }
    void addAppendsTheFormsKeys()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, osAccount);
        QFETCH(QByteArray, after);
        TempProgramDir p;
        p.writeFile(p.connDefsPath(), before);
        ConnectionDefinitions defs(p.connDefsPath());
        // The name " NEW\t" carries surrounding blanks, while the expected header is "[NEW]", so
        // the name must be trimmed before it is written.
        ConnectionDefinition d = definition(QStringLiteral(" NEW\t"), DatabaseKind::SqlServer, QStringLiteral("db1,1433"),
                                            QStringLiteral("PAY"), QStringLiteral("sa"), QStringLiteral(" p;w "));
        d.setSignInWithOsAccount(osAccount);
        // An empty original name together with a default-constructed original is how save is told
        // that this is a new definition.
        defs.save(QString(), ConnectionDefinition(), d);
        QCOMPARE(defsOf(p), after);
    }

    void editTouchesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("lineBreak");
        // Three encodings times three break styles give nine rows, each checked byte-for-byte.
        for (const char *encoding : {"utf8", "utf8bom", "utf16le"})
            for (const auto &[shown, br] : {std::pair{"CRLF", "\r\n"}, std::pair{"LF", "\n"}, std::pair{"CR", "\r"}})
                QTest::addRow("%s %s", encoding, shown) << QString::fromLatin1(encoding) << QString::fromLatin1(br);
    }
    // A save rewrites only the lines of keys whose values changed. Comments, odd spacing around
    // "=" and unchanged values stay byte-for-byte, and an emptied key loses its line.
    void editTouchesOnlyWhatChanged()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, lineBreak);
        // " Server =  old.host  " and "Password = \"x y\" " test how values are read: outer blanks
        // are trimmed, and the surrounding double quotes are stripped.
        const QStringList before{
            "; payroll databases", "[PAYROLL]", "DriverID=FB", " Server =  old.host  ", "Database=/data/pay.fdb",
            "User_Name=sysdba", "Password = \"x y\" ", "Port=3050", "CharacterSet=UTF8", "; the branch office",
            "[SQLPAY]", "DriverID=MSSQL", ""};
        // Server is gone, Database and User_Name are replaced in place with Thai text, and the
        // untouched Password line keeps its exact spacing and quotes.
        const QStringList after{
            "; payroll databases", "[PAYROLL]", "DriverID=FB", "Database=/data/เงินเดือน.fdb",
            "User_Name=ผู้ใช้", "Password = \"x y\" ", "Port=3050", "CharacterSet=UTF8", "; the branch office",
            "[SQLPAY]", "DriverID=MSSQL", ""};
        TempProgramDir p;
        // encodedIni turns the joined text into bytes of the named encoding, so the expected
        // output is encoded the same way and the comparison also covers the encoding.
        p.writeFile(p.connDefsPath(), encodedIni(before.join(lineBreak), encoding));
        ConnectionDefinitions defs(p.connDefsPath());
        const ConnectionDefinition original = defs.read(QStringLiteral("PAYROLL"));
        QCOMPARE(original.server, QStringLiteral("old.host"));
        QCOMPARE(original.password, QStringLiteral("x y"));
        ConnectionDefinition edited = original;
        edited.server.clear(); // emptied: its line goes
        edited.database = QStringLiteral("/data/เงินเดือน.fdb");
        edited.userName = QStringLiteral("ผู้ใช้");
        defs.save(QStringLiteral("PAYROLL"), original, edited);
        QCOMPARE(defsOf(p), encodedIni(after.join(lineBreak), encoding));
        // Reading the section back must give exactly what was saved, which shows that the
        // rewritten lines parse to the same values.
        QCOMPARE(defs.read(QStringLiteral("PAYROLL")), edited);
        // Any temporary file a save creates must be gone once save returns.
        QCOMPARE(folderEntries(p.root() + QStringLiteral("share")), QStringList{"FDConnectionDefs.ini"});
    }

    // A field the form changed is written only over the value it showed (a
    // field it left keeps another program's change); a removal only of the
    // definition as shown. told: what the administrator is then shown, empty
    // when the save goes through.
    void anotherProgramsChangeMeanwhile_data()
    {
        QTest::addColumn<QString>("key");       // what the other program changes
        QTest::addColumn<bool>("remove");       // the form removes instead of saving
        QTest::addColumn<QString>("told");
        // The other program changes only Server, and the form changes only Password. There is no
        // conflict: the save goes through and keeps Server=EXT.
        QTest::newRow("a field the form left") << "Server" << false << "";
        // Both sides change Password, so the save is refused. The message names the key but not
        // the new value.
        QTest::newRow("password over password") << "Password" << false << "Password ถูกเปลี่ยน";
        // A removal compares every key with what was shown, so an outside change to a field the
        // form never touched still blocks it. Server is reported with its old and new values.
        QTest::newRow("remove after a server change") << "Server" << true << "Server: \"s1\" -> \"EXT\"";
        QTest::newRow("remove after a password change") << "Password" << true << "Password ถูกเปลี่ยน";
    }
    void anotherProgramsChangeMeanwhile()
    {
        QFETCH(QString, key);
        QFETCH(bool, remove);
        QFETCH(QString, told);
        TempProgramDir p;
        p.writeFile(p.connDefsPath(), "[PAY]\r\nDriverID=MSSQL\r\nServer=s1\r\nDatabase=d\r\nPassword=pa\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        // shown is the definition as the form would have loaded it, read before the other program
        // writes.
        const ConnectionDefinition shown = defs.read(QStringLiteral("PAY"));
        // A separate IniFile on the same path plays the other program, writing EXT to disk before
        // the form saves.
        IniFile other(p.connDefsPath());
        other.setValue(QStringLiteral("PAY"), key, QStringLiteral("EXT"));
        other.save();
        // between is the file after the outside change. A refused save or removal must leave
        // exactly these bytes.
        const QByteArray between = defsOf(p);
        ConnectionDefinition edited = shown;
        edited.password = QStringLiteral("DLG");
        if (told.isEmpty()) {
            defs.save(QStringLiteral("PAY"), shown, edited);
            QCOMPARE(defsOf(p), QByteArray("[PAY]\r\nDriverID=MSSQL\r\nServer=EXT\r\nDatabase=d\r\nPassword=DLG\r\n"));
            return;
        }
        // A refusal is an Error exception, not a return value. Afterwards the file is untouched,
        // and changesSince(shown) reports the conflicting key as the single line in told.
        QVERIFY_THROWS_EXCEPTION(Error, remove ? defs.remove(QStringLiteral("PAY"), shown)
                                               : defs.save(QStringLiteral("PAY"), shown, edited));
        QCOMPARE(defsOf(p), between);
        QCOMPARE(defs.changesSince(shown), QStringList{told});
    }

    // Removing the file after the read makes any write visible, because a write would create the
    // file again. Saving shown over itself must leave the file missing.
    void nothingChangedWritesNothing()
    {
        TempProgramDir p;
        p.writeFile(p.connDefsPath(), "[PAY]\r\nDriverID=FB\r\nDatabase=/a.fdb\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        const ConnectionDefinition shown = defs.read(QStringLiteral("PAY"));
        // Not even the same bytes again: a missing file stays missing.
        QVERIFY(QFile::remove(p.connDefsPath()));
        defs.save(QStringLiteral("PAY"), shown, shown);
        QVERIFY(!QFile::exists(p.connDefsPath()));
    }

    // The same conflict, this time through the form. Save is refused with one message, the form
    // reloads the file's current values and stays open, and a second save made on those values
    // goes through.
    void theFormTellsWhatChangedMeanwhileAndShowsIt()
    {
        Setup s;
        QPointer<DefinitionForm> form = s.startWithForm(QStringLiteral("SQLPAY"));
        QVERIFY(form);
        Setup::retype(form->passwordEdit, QStringLiteral("DLG"));
        IniFile other(s.p.connDefsPath());
        other.setValue(QStringLiteral("SQLPAY"), QStringLiteral("Password"), QStringLiteral("EXT"));
        other.save();
        form->saveButton->click();
        QVERIFY(form); // still open, showing the definition as it is now
        QCOMPARE(s.dialogs.texts().size(), 1);
        // The message names SQLPAY and the changed key, but it must never reveal the other
        // program's password value.
        QVERIFY2(s.dialogs.texts().first().contains(QStringLiteral("โปรแกรมอื่นแก้ไข SQLPAY"))
                     && s.dialogs.texts().first().contains(QStringLiteral("Password ถูกเปลี่ยน"))
                     && !s.dialogs.texts().first().contains(QStringLiteral("EXT")),
                 qPrintable(s.dialogs.texts().first()));
        // The form now shows the value that is on disk, so the administrator edits on top of the
        // other program's change.
        QCOMPARE(form->passwordEdit->text(), QStringLiteral("EXT"));
        // The refused save wrote nothing: the file still holds the other program's value.
        QCOMPARE(IniFile(s.p.connDefsPath()).value(QStringLiteral("SQLPAY"), QStringLiteral("Password")),
                 QStringLiteral("EXT"));
        // Made again on what is there now, the change goes through.
        Setup::retype(form->passwordEdit, QStringLiteral("DLG"));
        form->saveButton->click();
        QCOMPARE(IniFile(s.p.connDefsPath()).value(QStringLiteral("SQLPAY"), QStringLiteral("Password")),
                 QStringLiteral("DLG"));
    }

    // The profile functions read the first section of a name; renaming or
    // removing takes every one, so that none comes to light afterwards.
    void aNameThatOccursTwiceIsRenamedAndRemovedWhole()
    {
        TempProgramDir p;
        // [PAY] and [pay] are the same name once case is ignored. They sit on either side of an
        // empty section B.
        p.writeFile(p.connDefsPath(), "[PAY]\r\nDriverID=FB\r\nDatabase=/a.fdb\r\nPassword=first\r\n[B]\r\n"
                                      "[pay]\r\nDriverID=FB\r\nDatabase=/b.fdb\r\nPassword=second\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        const ConnectionDefinition shown = defs.read(QStringLiteral("PAY"));
        ConnectionDefinition renamed = shown;
        renamed.name = QStringLiteral("NEW");
        defs.save(QStringLiteral("PAY"), shown, renamed);
        // NEW takes the first section's place, and the second section goes with it: no
        // case-insensitive "pay" section remains.
        QCOMPARE(defs.names(), (QStringList{"NEW", "B"}));
        QVERIFY(!IniFile(p.connDefsPath()).sections().contains(QStringLiteral("pay"), Qt::CaseInsensitive));
        // The renamed section carries the first section's keys, so its password is "first", not
        // "second".
        QCOMPARE(defs.read(QStringLiteral("NEW")).password, QStringLiteral("first"));
        // Removing NEW leaves only B, which shows that both old sections are gone for good.
        defs.remove(QStringLiteral("NEW"), defs.read(QStringLiteral("NEW")));
        QCOMPARE(defs.names(), QStringList{"B"});
    }

    // A new definition gets the kind the form shows, and one that cannot
    // connect for want of a key is refused, naming it.
    void aNewDefinitionIsWrittenWholeOrRefused_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("told"); // empty: saved
        // Only text fields are typed in, so MSSQL in the saved section shows that SQL Server is
        // the kind a new form starts with.
        QTest::newRow("complete, kind left as shown") << "db1" << "P" << "";
        QTest::newRow("no server") << "" << "P" << "กรุณาระบุ Server: ไม่มีค่านี้ก็เชื่อมต่อ SQL Server ไม่ได้";
        // With both Server and Database missing, the message names Server, so Server is checked
        // first.
        QTest::newRow("name only") << "" << "" << "กรุณาระบุ Server: ไม่มีค่านี้ก็เชื่อมต่อ SQL Server ไม่ได้";
        QTest::newRow("no database") << "db1" << "" << "กรุณาระบุ Database: ไม่มีค่านี้ก็เชื่อมต่อไม่ได้";
    }
    void aNewDefinitionIsWrittenWholeOrRefused()
    {
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(QString, told);
        Setup s;
        QPointer<DefinitionForm> form = s.startWithForm(QString());
        QVERIFY(form);
        // Typed through keyClicks, so the form's own edit signals fire. User_Name is always set,
        // so only Server and Database vary between rows.
        QTest::keyClicks(form->nameEdit, QStringLiteral("MSPAY"));
        QTest::keyClicks(form->serverEdit, server);
        QTest::keyClicks(form->databaseEdit, database);
        QTest::keyClicks(form->userNameEdit, QStringLiteral("sa"));
        const QByteArray before = s.defsBytes();
        form->saveButton->click();
        if (told.isEmpty()) {
            QCOMPARE(s.dialogs.texts(), QStringList());
            const ConnectionDefinition saved = ConnectionDefinitions(s.p.connDefsPath()).read(QStringLiteral("MSPAY"));
            QCOMPARE(saved.driverId, QStringLiteral("MSSQL"));
            QCOMPARE(saved.server, server);
        } else {
            QCOMPARE(s.dialogs.texts(), QStringList{told});
            QVERIFY(form);
            QCOMPARE(s.defsBytes(), before);
            // The focus goes to the field at fault.
            QCOMPARE(form->focusWidget(), static_cast<QWidget *>(server.isEmpty() ? form->serverEdit : form->databaseEdit));
        }
    }

    void renameKeepsThePlace()
    {
        TempProgramDir p;
        // The PAYROLL header has leading spaces, spaces inside the brackets and a trailing
        // comment. It sits between A and B.
        p.writeFile(p.connDefsPath(), "[A]\r\nDriverID=MSSQL\r\nServer=s\r\nDatabase=d\r\n  [ PAYROLL ] ; main\r\nDriverID=FB\r\n"
                                      "Database=/p.fdb\r\nPassword=old\r\nPort=1\r\n[B]\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        const ConnectionDefinition original = defs.read(QStringLiteral("PAYROLL"));
        ConnectionDefinition edited = original;
        edited.name = QStringLiteral("เงินเดือน");
        edited.password = QStringLiteral("new");
        // Renaming and changing the password at once: only the name inside the brackets and the
        // Password line change, and the indent, inner spaces and "; main" stay.
        defs.save(QStringLiteral("PAYROLL"), original, edited);
        QCOMPARE(defsOf(p),
                 QStringLiteral("[A]\r\nDriverID=MSSQL\r\nServer=s\r\nDatabase=d\r\n  [ เงินเดือน ] ; main\r\nDriverID=FB\r\n"
                                "Database=/p.fdb\r\nPassword=new\r\nPort=1\r\n[B]\r\n").toUtf8());
        // names() keeps file order, so the renamed section is still the second name.
        QCOMPARE(defs.names(), (QStringList{"A", "เงินเดือน", "B"}));
        // A change of letter case only is a rename too.
        ConnectionDefinition lower = defs.read(QStringLiteral("A"));
        lower.name = QStringLiteral("a");
        // Saving "a" over "A" must rename the section; a case-blind comparison would otherwise see
        // no change in the name.
        defs.save(QStringLiteral("A"), defs.read(QStringLiteral("A")), lower);
        QCOMPARE(defs.names(), (QStringList{"a", "เงินเดือน", "B"}));
    }

    void removeTakesItsSectionLinesOnly()
    {
        TempProgramDir p;
        p.writeFile(p.connDefsPath(), "; definitions\r\n\r\n[VLMCWEB]\r\nDriverID=FB\r\n\r\n; the old payroll\r\n[PAYROLL]\r\n"
                                      "DriverID=FB\r\nPassword=x\r\n;Server=old\r\n\r\n; the branch office\r\n[SQLPAY]\r\n"
                                      "DriverID=MSSQL\r\n");
        // The mode is set before the removal so that the final check can show the removal kept it.
        QVERIFY(::chmod(QFile::encodeName(p.connDefsPath()).constData(), 0640) == 0);
        ConnectionDefinitions defs(p.connDefsPath());
        // The lower-case name still finds [PAYROLL]. The section's header, keys, the commented-out
        // ";Server=old" line and the blank line after it all go.
        defs.remove(QStringLiteral("payroll"), defs.read(QStringLiteral("payroll")));
        // The comment above its header belongs to the section above, as the
        // profile functions see it: it stays.
        QCOMPARE(defsOf(p), QByteArray("; definitions\r\n\r\n[VLMCWEB]\r\nDriverID=FB\r\n\r\n; the old payroll\r\n"
                                       "; the branch office\r\n[SQLPAY]\r\nDriverID=MSSQL\r\n"));
        QCOMPARE(defs.names(), (QStringList{"VLMCWEB", "SQLPAY"}));
        // The removal rewrites the file but keeps its 0640 mode.
        QCOMPARE(modeOf(p.connDefsPath()), mode_t(0640));
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("original"); // empty: a new definition
        QTest::addColumn<QString>("name");     // "-" with original: removal
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString protectedText = QStringLiteral("VLMCWEB เป็นฐานข้อมูลของโปรแกรมเอง แก้ไข เปลี่ยนชื่อ หรือลบไม่ได้");
        const QString reserved = QStringLiteral("ชื่อ VLMCWEB ใช้สำหรับฐานข้อมูลของโปรแกรมเท่านั้น");
        const QString bracket = QStringLiteral("ชื่อต้องไม่มีเครื่องหมาย ] หรือการขึ้นบรรทัดใหม่");
        QTest::newRow("empty name") << "" << "" << "pw" << "กรุณาระบุชื่อ";
        QTest::newRow("blank name") << "" << " \t " << "pw" << "กรุณาระบุชื่อ";
        QTest::newRow("name with ]") << "" << "A]B" << "pw" << bracket;
        QTest::newRow("name with a line break") << "" << "A\nB" << "pw" << bracket;
        QTest::newRow("rename to a name with a CR") << "PAYROLL" << "A\rB" << "pw" << bracket;
        QTest::newRow("name with a tab inside") << "" << "A\tB" << "pw" << "ชื่อต้องไม่มีอักขระควบคุม (เช่น Tab)";
        // 256 copies of one Thai letter: one character over the 255 allowed.
        QTest::newRow("name too long for a slot") << "" << QString(256, u'ก') << "pw" << "ชื่อยาวได้ไม่เกิน 255 ตัวอักษร";
        // The name is trimmed and compared without regard to case, so " sqlpay " collides with
        // SQLPAY. The message quotes the existing name as the file spells it.
        QTest::newRow("another section's name, case ignored")
            << "" << " sqlpay " << "pw" << "มีฐานข้อมูลชื่อ \"SQLPAY\" อยู่แล้ว (ชื่อที่ต่างกันแค่ตัวพิมพ์เล็กหรือใหญ่ถือว่าซ้ำกัน)";
        // Renaming PAYROLL onto another section's name is refused the same way as adding a
        // duplicate.
        QTest::newRow("rename onto another section")
            << "PAYROLL" << "Sqlpay" << "pw" << "มีฐานข้อมูลชื่อ \"SQLPAY\" อยู่แล้ว (ชื่อที่ต่างกันแค่ตัวพิมพ์เล็กหรือใหญ่ถือว่าซ้ำกัน)";
        // VLMCWEB is reserved whatever its case, both for a new definition and for a rename.
        QTest::newRow("a new VLMCWEB") << "" << "vlmcweb" << "pw" << reserved;
        QTest::newRow("rename to VLMCWEB") << "PAYROLL" << "VlmcWeb" << "pw" << reserved;
        QTest::newRow("edit VLMCWEB") << "VLMCWEB" << "VLMCWEB" << "new" << protectedText;
        // An original given as lower-case "vlmcweb" still identifies the protected section, so
        // renaming it is refused with protectedText.
        QTest::newRow("rename VLMCWEB") << "vlmcweb" << "MINE" << "secret" << protectedText;
        // "-" as the name turns the row into a removal, which is refused for VLMCWEB as well.
        QTest::newRow("remove VLMCWEB") << "VLMCWEB" << "-" << "" << protectedText;
        // A CR LF followed by "[X]" would start a new line and a section header in the file, so
        // values with line breaks are refused.
        QTest::newRow("value with a line break") << "PAYROLL" << "PAYROLL" << "a\r\n[X]" << "ค่า Password ต้องไม่มีการขึ้นบรรทัดใหม่";
        const QString nul(QChar(u'\0'));
        // A trailing NUL counts as a control character in a name, with the same message as a tab.
        QTest::newRow("name ending in a NUL") << "" << "NEW" + nul << "pw" << "ชื่อต้องไม่มีอักขระควบคุม (เช่น Tab)";
        // For values, NUL has a message of its own, separate from line breaks.
        QTest::newRow("password with a NUL") << "PAYROLL" << "PAYROLL" << "pw" + nul + "x" << "ค่า Password ต้องไม่มีอักขระ NUL";
    }
    // Each row must be refused twice. refusal() returns the message without writing, and then
    // save() or remove() throws an Error with the same text. Reaching QFAIL means nothing threw.
    void refusalsWriteNothing()
    {
        QFETCH(QString, original);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TempProgramDir p;
        const QByteArray before = "[VLMCWEB]\r\nDriverID=FB\r\nPassword=secret\r\n[PAYROLL]\r\nDriverID=FB\r\n"
                                  "Database=/p.fdb\r\n[SQLPAY]\r\nDriverID=MSSQL\r\n";
        p.writeFile(p.connDefsPath(), before);
        ConnectionDefinitions defs(p.connDefsPath());
        try {
            if (name == QLatin1String("-")) {
                defs.remove(original, defs.read(original));
            } else {
                // For a new definition, "was" is a default ConnectionDefinition, as in the add
                // path of addAppendsTheFormsKeys.
                const ConnectionDefinition was = original.isEmpty() ? ConnectionDefinition() : defs.read(original);
                ConnectionDefinition d = was;
                d.name = name;
                d.driverId = QStringLiteral("FB");
                d.password = password;
                // If this mismatches, QCOMPARE returns from the test without throwing, so a wrong
                // refusal() fails before save is tried.
                QCOMPARE(defs.refusal(original, d), message);
                defs.save(original, was, d);
            }
            QFAIL("not refused");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        // Whatever the refusal, the file keeps its starting bytes.
        QCOMPARE(defsOf(p), before);
        // A refused save must leave no temporary file behind either.
        QCOMPARE(folderEntries(p.root() + QStringLiteral("share")), QStringList{"FDConnectionDefs.ini"});
    }

    void definitionRemovedMeanwhileIsNotMadeAgain()
    {
        TempProgramDir p;
        p.writeFile(p.connDefsPath(), "[PAYROLL]\r\nDriverID=FB\r\nDatabase=/p.fdb\r\n[B]\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        const ConnectionDefinition original = defs.read(QStringLiteral("PAYROLL"));
        // A second ConnectionDefinitions on the same path removes PAYROLL, so defs still holds an
        // original that no longer exists on disk.
        ConnectionDefinitions(p.connDefsPath()).remove(QStringLiteral("PAYROLL"), original);
        const QByteArray between = defsOf(p);
        // Both saving under the old name and renaming must be refused. Neither may bring the
        // removed section back.
        for (const QString &name : {QStringLiteral("PAYROLL"), QStringLiteral("RENAMED")}) {
            ConnectionDefinition edited = original;
            edited.name = name;
            edited.password = QStringLiteral("pw");
            try {
                defs.save(QStringLiteral("PAYROLL"), original, edited);
                QFAIL("a definition removed meanwhile was written again");
            } catch (const Error &e) {
                // The message has to name the missing section PAYROLL, whatever the name the edit
                // carries.
                QVERIFY2(e.message().contains(QStringLiteral("ไม่มีส่วน 'PAYROLL'")), qPrintable(e.message()));
            }
            QCOMPARE(defsOf(p), between);
        }
    }

    void fileModeAndGroupKept_data()
    {
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::addColumn<int>("after");
        // A file the save creates gets 0660, which the test checks with the umask cleared.
        QTest::newRow("a new file is 0660") << -1 << 0660;
        QTest::newRow("0640 kept") << 0640 << 0640;
        QTest::newRow("0600 kept") << 0600 << 0600;
        // 0664 loses the read bit for others: 0664 & ~0007 = 0660.
        QTest::newRow("readable by others: no longer") << 0664 << 0660;
    }
    // Checks that a save keeps the file's mode, minus any bits for others, and keeps its group.
    void fileModeAndGroupKept()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        TempProgramDir p;
        const QByteArray path = QFile::encodeName(p.connDefsPath());
        // Only root may hand a file to an arbitrary group, so the chown and the later group check
        // run only then.
        const bool root = ::geteuid() == 0;
        if (before >= 0) {
            p.writeFile(p.connDefsPath(), "[A]\r\n");
            QVERIFY(::chmod(path.constData(), mode_t(before)) == 0);
            if (root)
                QVERIFY(::chown(path.constData(), uid_t(-1), kSharedGroup) == 0);
        }
        // Whatever the umask: the file holds passwords.
        const mode_t oldMask = ::umask(0);
        // Adding a new definition rewrites the whole file, which is when mode and group could be
        // lost.
        ConnectionDefinitions(p.connDefsPath())
            .save(QString(), ConnectionDefinition(),
                  definition(QStringLiteral("NEW"), DatabaseKind::SqlServer, QStringLiteral("s"), QStringLiteral("d"),
                             QStringLiteral("u"), QStringLiteral("secret")));
        ::umask(oldMask);
        // Compared against the expected mode from the data row, for example 0640 stays 0640.
        QCOMPARE(modeOf(p.connDefsPath()), mode_t(after));
        // Run only as root, because only then did the test set the group.
        if (root && before >= 0)
            QCOMPARE(groupOf(p.connDefsPath()), kSharedGroup);
    }

    void namesInFileOrder()
    {
        TempProgramDir p;
        // The input has a key before any header, a commented-out [OLD], a later "[ SqlPay ]" that
        // repeats SQLPAY and an empty "[]" header. None of these may be listed.
        p.writeFile(p.connDefsPath(), "k=0\r\n[SQLPAY]\r\n[VLMCWEB]\r\n;[OLD]\r\n[payroll]\r\n[ SqlPay ]\r\n[]\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        // A later section of a name listed already is never read by the service.
        QCOMPARE(defs.names(), (QStringList{"SQLPAY", "VLMCWEB", "payroll"}));
        // isProtected trims and ignores case. A longer name that merely begins with VLMCWEB is not
        // protected.
        QVERIFY(ConnectionDefinitions::isProtected(QStringLiteral(" vlmcWEB ")));
        QVERIFY(!ConnectionDefinitions::isProtected(QStringLiteral("VLMCWEB2")));
    }

    // Replacing the file with a folder after the window is up makes the dialog's read fail. The
    // list must be empty, and exactly one error must be shown, starting with the expected prefix
    // that holds the path.
    void unusableFileIsReportedNotListedEmpty()
    {
        Setup s;
        s.start();
        // A folder where the file should be: there, but no file to read.
        QVERIFY(QFile::remove(s.p.connDefsPath()));
        QVERIFY(QDir().mkpath(s.p.connDefsPath()));
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        QCOMPARE(d->definitionList->count(), 0);
        QCOMPARE(s.dialogs.errors().size(), 1);
        QVERIFY2(s.dialogs.errors().first().startsWith(QStringLiteral("อ่าน '%1' ไม่ได้: ").arg(s.p.connDefsPath())),
                 qPrintable(s.dialogs.errors().first()));
        QVERIFY(s.dialogs.errors().first().contains(QStringLiteral("แต่เป็นโฟลเดอร์")));
    }

    void slotsUsingADefinition()
    {
        TempProgramDir p;
        // open() and ensureTables() give the VELMICCONFIG table that the inserts below need.
        ConfigDatabase config(p.context(), QStringLiteral("slotsUsing"));
        config.open();
        config.ensureTables();
        {
            // The insert runs in its own block, so DbCheck is destroyed before SlotSettings reads.
            DbCheck db(p.configDbPath());
            QVERIFY(db.exec(QStringLiteral(
                "insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME) select 4, 'Payroll' from rdb$database union all "
                "select 1, 'PAYROLL' from rdb$database union all select 2, ' payroll ' from rdb$database union all "
                "select 3, 'PAYROLL2' from rdb$database union all select 5, null from rdb$database")));
        }
        SlotSettings slots_(config.connection());
        // Slots 1, 2 and 4 match "payroll" once trimmed and compared without case, and they come
        // back in slot order although slot 4 was inserted first. PAYROLL2 matches only slot 3, and
        // the null name in slot 5 matches nothing.
        QCOMPARE(slots_.slotsUsing(QStringLiteral("payroll")), (QList<int>{1, 2, 4}));
        QCOMPARE(slots_.slotsUsing(QStringLiteral("PAYROLL2")), QList<int>{3});
        QCOMPARE(slots_.slotsUsing(QStringLiteral("NONE")), QList<int>());
    }

    // ------------------------------------------------------------ the test

    void testResults_data()
    {
        QTest::addColumn<QStringList>("params"); // %GOOD% and the like name the shared databases
        QTest::addColumn<QString>("message");   // the whole message, or how it begins
        QTest::addColumn<QString>("fragment");  // what the rest must hold
        QTest::newRow("good") << QStringList{"DriverID=FB", "Database=%GOOD%"}
                              << "เชื่อมต่อสำเร็จ\n\nบริษัท:\nบริษัท ทดสอบ จำกัด / Test Co" << QString();
        // Twelve companies: ten are listed, then "...".
        QTest::newRow("several companies, the first ten")
            << QStringList{"DriverID=FB", "Database=%MANY%"}
            << "เชื่อมต่อสำเร็จ\n\nบริษัท:\nบริษัท 1\nบริษัท 2\nบริษัท 3\nบริษัท 4\nบริษัท 5\nบริษัท 6\nบริษัท 7\n"
               "บริษัท 8\nบริษัท 9\nบริษัท 10\n..."
            << QString();
        QTest::newRow("no company row") << QStringList{"DriverID=FB", "Database=%EMPTY%"}
                                        << "เชื่อมต่อสำเร็จ\n\nCOMPANYINFO ไม่มีข้อมูลบริษัท" << QString();
        // The connection succeeds but the company query fails. The message is given only as a
        // prefix, and the rest must name COMPANYINFO.
        QTest::newRow("no COMPANYINFO") << QStringList{"DriverID=FB", "Database=%NOTABLE%"}
                                        << "เชื่อมต่อสำเร็จ แต่อ่านชื่อบริษัทจาก COMPANYINFO ไม่ได้\n\n"
                                        << "COMPANYINFO";
        // %ROOT% expands to the shared folder, which has no "none" subfolder, so the file cannot
        // be found. The error must name the missing path.
        QTest::newRow("missing database file") << QStringList{"DriverID=FB", "Database=%ROOT%none/x.fdb"}
                                               << "เชื่อมต่อไม่สำเร็จ\n\n" << "none/x.fdb";
        // An unknown DriverID fails the test, and the error text names that driver.
        QTest::newRow("unknown driver") << QStringList{"DriverID=ORA", "Database=x"} << "เชื่อมต่อไม่สำเร็จ\n\n"
                                        << "ORA";
    }
    void testResults()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, message);
        QFETCH(QString, fragment);
        // The placeholders are expanded here because the database paths exist only after
        // initTestCase, and the data function runs without them.
        for (QString &entry : params) {
            entry.replace(QLatin1String("%GOOD%"), m_good);
            entry.replace(QLatin1String("%MANY%"), m_many);
            entry.replace(QLatin1String("%EMPTY%"), m_noCompanies);
            entry.replace(QLatin1String("%NOTABLE%"), m_noCompanyTable);
            entry.replace(QLatin1String("%ROOT%"), m_shared.root());
        }
        const std::optional<ConnectionTestResult> result = runTest(params);
        QVERIFY(result);
        // An empty fragment means the whole message must match. Otherwise the message must start
        // with the given text, and the rest must contain the fragment.
        if (fragment.isEmpty()) {
            QCOMPARE(result->message(), message);
        } else {
            QVERIFY2(result->message().startsWith(message), qPrintable(result->message()));
            QVERIFY2(result->message().mid(message.size()).contains(fragment), qPrintable(result->message()));
        }
        // The worker removed its connection in its own thread.
        QVERIFY(ConnectionTester::waitForWorkers(kResultWaitMs));
        // Every connection this tester opened carried the connectionTest_ prefix, so none may be
        // left registered afterwards.
        for (const QString &name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(QLatin1String("connectionTest_")), qPrintable(name));
    }

    void sqlServerConnectionStringFromTheForm_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("osAccount");
        QTest::addColumn<QString>("expected");
        const QString tail = QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
        // "p w" contains a space but no separator, so it goes into PWD unwrapped.
        QTest::newRow("as the file holds it") << "db1,1433" << "p w" << false
                                              << "DRIVER=drv;SERVER=db1,1433;DATABASE=PAY;UID=sa;PWD=p w;" + tail;
        // A password with ";" is wrapped in braces as {n;ew}, so the semicolon does not end the
        // PWD entry. The server comes from the form, not from the file.
        QTest::newRow("the form's values, not the file's")
            << "db2" << "n;ew" << false << "DRIVER=drv;SERVER=db2;DATABASE=PAY;UID=sa;PWD={n;ew};" + tail;
        // An emptied password gives an explicit "PWD=;", not the file's old value.
        QTest::newRow("emptied password") << "db1,1433" << "" << false
                                          << "DRIVER=drv;SERVER=db1,1433;DATABASE=PAY;UID=sa;PWD=;" + tail;
        // With the operating-system account, UID and PWD are left out and Trusted_Connection=Yes
        // takes their place, even though a password is still set.
        QTest::newRow("operating-system account") << "db1,1433" << "p w" << true
                                                  << "DRIVER=drv;SERVER=db1,1433;DATABASE=PAY;Trusted_Connection=Yes;" + tail;
    }
    void sqlServerConnectionStringFromTheForm()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(bool, osAccount);
        QFETCH(QString, expected);
        TempProgramDir p;
        // The file has spaces around Server, a quoted password and two further keys, Port and
        // MetaDefSchema, to show which section keys pass into the connection parameters.
        p.writeFile(p.connDefsPath(), "[SQLPAY]\r\nDriverID=MSSQL\r\n  Server = db1,1433 \r\nDatabase=PAY\r\nUser_Name=sa\r\n"
                                      "Password = \"p w\" \r\nPort=1433\r\nMetaDefSchema=dbo\r\n");
        ConnectionDefinitions defs(p.connDefsPath());
        ConnectionDefinition d = defs.read(QStringLiteral("SQLPAY"));
        d.server = server;
        d.password = password;
        d.setSignInWithOsAccount(osAccount);
        // The parameters are built from the edited definition d for the form's fields, while the
        // other keys still come from the SQLPAY section.
        const ConnectionParams params = defs.testParams(QStringLiteral("SQLPAY"), d);
        // The driver name passed here comes back as DRIVER=drv at the start of the string.
        QCOMPARE(buildOdbcConnectionString(params, QStringLiteral("drv")), expected);
        // The keys a connection understands come from the section; others do not.
        QCOMPARE(params.value(QStringLiteral("MetaDefSchema")), QStringLiteral("dbo"));
        // Port is dropped from the parameters, so an empty value comes back.
        QCOMPARE(params.value(QStringLiteral("Port")), QString());
    }

    void silentServerIsWaitedForOffTheWindowsThread()
    {
        // Accepts the connection and never answers.
        QTcpServer silent;
        // Binds to a free local port. serverPort() then gives the port the parameters name.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const ConnectionParams params(QStringList{"DriverID=MSSQL", QStringLiteral("Server=127.0.0.1,%1").arg(silent.serverPort()),
                                                  "Database=PAY", "User_Name=sa", "Password=x"});
        // The tester runs while this function holds the event loop, so a wait in the window's
        // thread would show up as running() being false or as got already being filled.
        ConnectionTester tester;
        std::optional<ConnectionTestResult> got;
        connect(&tester, &ConnectionTester::finished, this, [&](const ConnectionTestResult &r) { got = r; });
        tester.start(params);
        // Back at once, although the server has not answered.
        QVERIFY(tester.running());
        QVERIFY(!got);
        // QTRY spins the event loop until the result arrives or kResultWaitMs runs out. That wait
        // exceeds DbConnection::LoginTimeoutSeconds.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), kResultWaitMs);
        QVERIFY(!tester.running());
        // A server that never answers counts as a failed connection, with the common failure
        // prefix and a non-empty error.
        QVERIFY(!got->connected);
        QVERIFY2(got->message().startsWith(QStringLiteral("เชื่อมต่อไม่สำเร็จ\n\n")), qPrintable(got->message()));
        QVERIFY(!got->error.isEmpty());
    }

    // Three testers point at the silent server, and each is cancelled, destroyed or restarted.
    // Only the restart's second test may report, so reports must end at exactly 1.
    void cancelledOrDestroyedTestersGetNoResult()
    {
        auto silent = std::make_unique<QTcpServer>();
        QVERIFY(silent->listen(QHostAddress::LocalHost));
        const ConnectionParams slow(QStringList{"DriverID=MSSQL", QStringLiteral("Server=127.0.0.1,%1").arg(silent->serverPort()),
                                                "Database=PAY"});
        int reports = 0;
        ConnectionTester cancelled;
        connect(&cancelled, &ConnectionTester::finished, this, [&] { ++reports; });
        cancelled.start(slow);
        // After cancel, running() is already false, although the worker may still be waiting on
        // the server.
        cancelled.cancel();
        QVERIFY(!cancelled.running());
        auto destroyed = std::make_unique<ConnectionTester>();
        connect(destroyed.get(), &ConnectionTester::finished, this, [&] { ++reports; });
        destroyed->start(slow);
        // Destroyed while running, its connection to finished dies with it, so its worker's result
        // cannot reach the lambda.
        destroyed.reset();
        // A new start drops the test before it: one result, the second's.
        ConnectionTester restarted;
        std::optional<ConnectionTestResult> got;
        connect(&restarted, &ConnectionTester::finished, this, [&](const ConnectionTestResult &r) {
            ++reports;
            got = r;
        });
        restarted.start(slow);
        // The second start replaces the slow test with the Firebird database m_good, so the one
        // result must be a successful connection.
        restarted.start(ConnectionParams(QStringList{"DriverID=FB", "Database=" + m_good}));
        // The workers end by themselves; a server that hangs up spares the
        // login timeout.
        silent.reset();
        // waitForWorkers returns once all worker threads have ended. Posting and processing events
        // afterwards delivers any queued finished signal, so a stray report from a dropped test
        // would be counted before the check.
        QVERIFY(ConnectionTester::waitForWorkers(kResultWaitMs));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(reports, 1);
        QVERIFY(got && got->connected);
    }

    // ------------------------------------------------------------ the window and the dialog

    void buttonRightOfTheListAndNextInKeyboardOrder()
    {
        Setup s;
        SettingsWindow &f = s.start();
        f.show();
        QApplication::setActiveWindow(&f);
        // The button sits in the general tab but must be a direct child of generalPage, so the
        // geometry checks below all use the same coordinates.
        QPushButton *b = f.generalTab->payrollDbsButton;
        QCOMPARE(b->text(), QStringLiteral("..."));
        QCOMPARE(b->parentWidget(), f.generalPage);
        const QRect list = f.generalTab->payrollDbList->geometry(), button = b->geometry();
        // The button is right of the list, spans at least the list's height, ends inside the page
        // and overlaps no sibling widget.
        QVERIFY(button.left() > list.right());
        QVERIFY(button.top() <= list.top() && button.bottom() >= list.bottom());
        QVERIFY(button.right() < f.generalPage->width());
        for (QWidget *w : f.generalPage->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(w == b || !w->geometry().intersects(button), qPrintable(w->objectName()));
        // Its caption is only "...", so screen readers need the accessible name.
        QVERIFY(!b->accessibleName().isEmpty());

        f.generalTab->payrollDbList->setFocus();
        // Tab from the list reaches the button. The next stop is the document folder list or a
        // child of it, such as an editable combo's line edit, and Backtab returns to the button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b));
        QTest::keyClick(b, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next == f.generalTab->documentFolderList || next->parentWidget() == f.generalTab->documentFolderList);
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(b));
        // The keyboard opens it.
        QTest::keyClick(b, Qt::Key_Space);
        auto *d = f.findChild<DefinitionsDialog *>();
        QVERIFY(d);
        QVERIFY(d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("ฐานข้อมูลเงินเดือน"));
    }

    // Enter on a selected definition opens it, as a double-click does.
    void enterOpensTheSelectedDefinition()
    {
        Setup s;
        s.start();
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        // Selected as a screen reader selects: the cursor is not moved.
        d->definitionList->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        d->definitionList->clearSelection();
        d->definitionList->findItems(QStringLiteral("PAYROLL"), Qt::MatchExactly).first()->setSelected(true);
        d->definitionList->setFocus();
        QTest::keyClick(d->definitionList, Qt::Key_Return);
        QPointer<DefinitionForm> form = d->openForm();
        QVERIFY(form);
        QCOMPARE(form->nameEdit->text(), QStringLiteral("PAYROLL"));
        // Cancel closes the form. QTRY keeps processing events until the QPointer reports the form
        // deleted.
        form->cancelButton->click();
        QTRY_VERIFY(!form);
    }

    void dialogListsInFileOrderAndProtectsVlmcweb()
    {
        Setup s;
        s.start();
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        // PAYROLL and SQLPAY come in file order, and VLMCWEB comes after them.
        QCOMPARE(itemTexts(d->definitionList), (QStringList{"PAYROLL", "SQLPAY", "VLMCWEB"}));
        QCOMPARE(d->listLabel->buddy(), static_cast<QWidget *>(d->definitionList));
        QCOMPARE(d->definitionList->accessibleName(), d->listLabel->text());
        // The captions are checked in the order of the buttons.
        const QStringList captions{d->addButton->text(), d->editButton->text(), d->removeButton->text(),
                                   d->testButton->text(), d->closeButton->text()};
        QCOMPARE(captions, (QStringList{"เพิ่ม", "แก้ไข", "ลบ", "ทดสอบ", "ปิด"}));

        // With VLMCWEB selected, Remove is disabled and Edit changes its caption, because the form
        // will only show the definition.
        Setup::select(d, QStringLiteral("VLMCWEB"));
        QVERIFY(!d->removeButton->isEnabled());
        QCOMPARE(d->editButton->text(), QStringLiteral("ดู"));
        const QByteArray before = s.defsBytes();
        // Even asked directly, it is not removed.
        try {
            // Calling removeDefinition() directly, bypassing the disabled button, still throws the
            // protected message without asking anything first.
            d->removeDefinition();
            QFAIL("VLMCWEB was not refused");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("VLMCWEB เป็นฐานข้อมูลของโปรแกรมเอง แก้ไข เปลี่ยนชื่อ หรือลบไม่ได้"));
        }
        QCOMPARE(s.dialogs.shown.size(), 0);
        d->editButton->click();
        QPointer<DefinitionForm> form = d->openForm();
        QVERIFY(form);
        // Every QLineEdit is read-only except one whose parent is kindList, meaning the combo's
        // own edit; the combo itself is disabled below.
        QVERIFY(form->isReadOnly());
        for (QLineEdit *e : form->findChildren<QLineEdit *>())
            QVERIFY2(e->isReadOnly() || e->parentWidget() == form->kindList, qPrintable(e->objectName()));
        // A screen reader hears the fields as read-only, not editable.
        for (QLineEdit *e : {form->nameEdit, form->databaseEdit, form->passwordEdit}) {
            QAccessibleInterface *field = QAccessible::queryAccessibleInterface(e);
            QVERIFY(field);
            QVERIFY2(field->state().readOnly && !field->state().editable, qPrintable(e->objectName()));
            QCOMPARE(field->text(QAccessible::Name), e->accessibleName());
        }
        // The accessible Value of the name field is the definition's name.
        QCOMPARE(QAccessible::queryAccessibleInterface(form->nameEdit)->text(QAccessible::Value), QStringLiteral("VLMCWEB"));
        QVERIFY(!form->kindList->isEnabled());
        // Save is hidden rather than disabled, and Cancel is captioned as a plain close.
        QVERIFY(!form->saveButton->isVisibleTo(form));
        QCOMPARE(form->cancelButton->text(), QStringLiteral("ปิด"));
        QCOMPARE(form->passwordEdit->echoMode(), QLineEdit::Password);
        // Calling save() directly on a read-only form must write nothing. The byte comparison
        // after closing checks this.
        form->save();
        form->cancelButton->click();
        QTRY_VERIFY(!form);
        QCOMPARE(s.defsBytes(), before);
    }

    void addThroughTheFormTestedBeforeSaving()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // PAYROLL is picked in the window's list first, so the close at the end can show that the
        // pick survives the dialog.
        QVERIFY(f.generalTab->payrollDbList->selectExact(QStringLiteral("PAYROLL")));
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        QString chooserStart;
        // Replaces the file chooser so no real dialog opens: it records the folder it was given
        // and returns the branch database.
        d->chooseDatabaseFile = [&](QWidget *, const QString &start) {
            chooserStart = start;
            return s.branch;
        };
        DefinitionForm *form = Setup::openForm(d, QString());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("เพิ่มฐานข้อมูลเงินเดือน"));
        Setup::keys(form->nameEdit, QStringLiteral("สาขา"));
        // Choosing Firebird shows the file button and hides the operating-system account box,
        // which only applies to SQL Server.
        form->kindList->setCurrentIndex(form->kindList->findText(QStringLiteral("Firebird")));
        QVERIFY(form->databaseFileButton->isVisibleTo(form));
        QVERIFY(!form->osAuthentBox->isVisibleTo(form));
        form->databaseFileButton->click();
        // With the database field still empty, the chooser starts at the home folder.
        QCOMPARE(chooserStart, QDir::homePath());
        QCOMPARE(form->databaseEdit->text(), s.branch);
        QTest::keyClicks(form->userNameEdit, QStringLiteral("sysdba"));
        QTest::keyClicks(form->passwordEdit, QStringLiteral("pw"));

        // Tested before it is saved: the file knows nothing of it yet.
        const QByteArray before = s.defsBytes();
        // The test panel is visible while the test runs and hidden once the single result message
        // arrives. The file stays unchanged, because the test used only the form's values.
        form->testButton->click();
        QVERIFY(form->testPanel->isVisibleTo(form));
        QTRY_COMPARE_WITH_TIMEOUT(s.dialogs.texts().size(), 1, kResultWaitMs);
        QCOMPARE(s.dialogs.texts().first(), QStringLiteral("เชื่อมต่อสำเร็จ\n\nบริษัท:\nบริษัท สาขา จำกัด / Branch Co"));
        QVERIFY(!form->testPanel->isVisibleTo(form));
        QCOMPARE(s.defsBytes(), before);

        QPointer<DefinitionForm> closing = form;
        form->saveButton->click();
        QTRY_VERIFY(!closing);
        // The section is appended after the existing bytes with CRLF breaks. It has no Server
        // line, because that field was left empty, and its header is the Thai name in UTF-8.
        QCOMPARE(s.defsBytes(),
                 before + QStringLiteral("[สาขา]\r\nDriverID=FB\r\nDatabase=%1\r\nUser_Name=sysdba\r\nPassword=pw\r\n")
                              .arg(s.branch)
                              .toUtf8());
        // A save leaves no permission bits for others on a file that holds passwords.
        QCOMPARE(modeOf(s.p.connDefsPath()) & 0007, mode_t(0));
        // The new name is appended at the end of the dialog's list and selected.
        QCOMPARE(itemTexts(d->definitionList), (QStringList{"PAYROLL", "SQLPAY", "VLMCWEB", "สาขา"}));
        QCOMPARE(d->selectedName(), QStringLiteral("สาขา"));

        // Close fills the window's list again; the pick stays.
        QPointer<DefinitionsDialog> dialog = d;
        d->closeButton->click();
        QTRY_VERIFY(!dialog);
        // Closing the dialog reloads the window's list with the new name, while the earlier pick
        // PAYROLL stays current at index 0.
        QCOMPARE(itemTexts(f.generalTab->payrollDbList), (QStringList{"PAYROLL", "SQLPAY", "VLMCWEB", "สาขา"}));
        QCOMPARE(f.generalTab->payrollDbList->currentIndex(), 0);
        QCOMPARE(f.generalTab->payrollDbList->currentText(), QStringLiteral("PAYROLL"));
        // Still one message: the save and the close added none.
        QCOMPARE(s.dialogs.texts().size(), 1);
    }

    void aTestUsesTheFormsValuesNotTheFiles()
    {
        Setup s;
        s.start();
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        DefinitionForm *form = Setup::openForm(d, QStringLiteral("PAYROLL"));
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("แก้ไขฐานข้อมูลเงินเดือน"));
        QCOMPARE(form->nameEdit->text(), QStringLiteral("PAYROLL"));
        QCOMPARE(form->kindList->currentText(), QStringLiteral("Firebird"));
        QCOMPARE(form->databaseEdit->text(), s.payroll);
        // The database path is changed in the form but not saved, so the test's result tells
        // whether it used the form or the file.
        Setup::retype(form->databaseEdit, s.branch);
        const QByteArray before = s.defsBytes();
        form->testButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.dialogs.texts().size(), 1, kResultWaitMs);
        // Branch Co can only come from the branch database, which only the form named.
        QVERIFY2(s.dialogs.texts().last().contains(QStringLiteral("Branch Co")), qPrintable(s.dialogs.texts().last()));
        QPointer<DefinitionForm> closing = form;
        form->cancelButton->click();
        QTRY_VERIFY(!closing);
        // Cancelling discards the edit, and the file is unchanged.
        QCOMPARE(s.defsBytes(), before);

        // The list's Test takes the file's values.
        d->testButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.dialogs.texts().size(), 2, kResultWaitMs);
        // One Co means the list's Test read PAYROLL's database path from the file.
        QVERIFY2(s.dialogs.texts().last().contains(QStringLiteral("One Co")), qPrintable(s.dialogs.texts().last()));

        // Saved, the unknown key stays.
        d->editButton->click();
        form = d->openForm();
        QVERIFY(form);
        Setup::retype(form->databaseEdit, s.branch);
        closing = form;
        form->saveButton->click();
        QTRY_VERIFY(!closing);
        // The expected bytes are the old file with only the payroll path replaced by the branch
        // path, so every other line, Port included, is kept.
        const QByteArray expected = QByteArray(before).replace(s.payroll.toUtf8(), s.branch.toUtf8());
        QCOMPARE(s.defsBytes(), expected);
        QVERIFY(s.defsBytes().contains("Port=3050\r\n"));
    }

    void formFieldsAndPassword()
    {
        Setup s;
        s.start();
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        DefinitionForm *form = Setup::openForm(d, QStringLiteral("SQLPAY"));
        QVERIFY(form);
        const QList<QLabel *> labels{form->nameLabel,     form->kindLabel,     form->serverLabel,
                                     form->databaseLabel, form->userNameLabel, form->passwordLabel};
        QStringList captions;
        for (QLabel *l : labels) {
            QVERIFY(l->buddy());
            // Each label's text is its buddy's accessible name, so screen readers announce every
            // field by its caption.
            QCOMPARE(l->buddy()->accessibleName(), l->text());
            captions << l->text();
        }
        QCOMPARE(captions, (QStringList{"ชื่อ", "ชนิดฐานข้อมูล", "เซิร์ฟเวอร์", "ฐานข้อมูล", "ชื่อผู้ใช้งาน", "รหัสลับ"}));
        QCOMPARE(itemTexts(form->kindList), (QStringList{"SQL Server", "Firebird"}));
        // A screen reader hears the list by its label, the choice as its value.
        QAccessibleInterface *kind = QAccessible::queryAccessibleInterface(form->kindList);
        QVERIFY(kind);
        QCOMPARE(kind->text(QAccessible::Name), QStringLiteral("ชนิดฐานข้อมูล"));
        QCOMPARE(kind->text(QAccessible::Value), form->kindList->currentText());
        // The check accepts either an explicit accessible name or the box's text, whichever the
        // box exposes.
        QCOMPARE(form->osAuthentBox->accessibleName().isEmpty() ? form->osAuthentBox->text() : form->osAuthentBox->accessibleName(),
                 QStringLiteral("เข้าระบบด้วยบัญชีผู้ใช้ของระบบปฏิบัติการ"));
        QVERIFY(!form->databaseFileButton->accessibleName().isEmpty());

        // Masked until the administrator asks.
        QTest::keyClicks(form->passwordEdit, QStringLiteral("s3cret"));
        QCOMPARE(form->passwordEdit->echoMode(), QLineEdit::Password);
        QVERIFY(!form->passwordEdit->displayText().contains(QStringLiteral("s3cret")));
        // The box toggles the echo mode both ways: Normal while checked, Password again when
        // cleared.
        form->showPasswordBox->click();
        QCOMPARE(form->passwordEdit->echoMode(), QLineEdit::Normal);
        form->showPasswordBox->click();
        QCOMPARE(form->passwordEdit->echoMode(), QLineEdit::Password);

        // SQL Server: the operating-system account, which needs no login here.
        QVERIFY(form->osAuthentBox->isVisibleTo(form));
        QVERIFY(!form->databaseFileButton->isVisibleTo(form));
        // Checking the box disables user name and password and makes edited().osAuthent "Yes".
        // Clearing it again gives an empty string, not "No".
        form->osAuthentBox->click();
        QVERIFY(!form->userNameEdit->isEnabled());
        QVERIFY(!form->passwordEdit->isEnabled());
        QCOMPARE(form->edited().osAuthent, QStringLiteral("Yes"));
        form->osAuthentBox->click();
        QCOMPARE(form->edited().osAuthent, QString());

        // The keyboard goes through every field in order.
        form->show();
        QApplication::setActiveWindow(form);
        form->nameEdit->setFocus();
        const QList<QWidget *> order{form->nameEdit,     form->kindList,        form->serverEdit,
                                     form->databaseEdit, form->userNameEdit,    form->passwordEdit,
                                     form->showPasswordBox, form->osAuthentBox, form->testButton,
                                     form->saveButton,   form->cancelButton};
        // The loop starts at 1 because nameEdit already has the focus. Each Tab must land on the
        // next widget in the list.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    void formStaysResponsiveWhileTesting()
    {
        Setup s;
        auto silent = std::make_unique<QTcpServer>();
        QVERIFY(silent->listen(QHostAddress::LocalHost));
        // Rewriting the file before start() points SQLPAY at the silent server, so the test cannot
        // finish while the checks run.
        s.p.writeFile(s.p.connDefsPath(), QStringLiteral("[SQLPAY]\r\nDriverID=MSSQL\r\nServer=127.0.0.1,%1\r\nDatabase=P\r\n")
                                              .arg(silent->serverPort())
                                              .toUtf8());
        s.start();
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        QPointer<DefinitionForm> form = Setup::openForm(d, QStringLiteral("SQLPAY"));
        QVERIFY(form);

        form->testButton->click();
        QVERIFY(form->testPanel->isVisibleTo(form));
        QCOMPARE(form->testPanel->waitLabel->text(), QStringLiteral("กำลังเชื่อมต่อ..."));
        // Two buttons, two captions: stop waiting, close the form.
        QCOMPARE(form->testPanel->cancelButton->text(), QStringLiteral("หยุดรอ"));
        QCOMPARE(form->cancelButton->text(), QStringLiteral("ยกเลิก"));
        // The Test button is disabled while a test runs, so a second test cannot start over the
        // first.
        QVERIFY(!form->testButton->isEnabled());
        // The form takes typing while the server keeps silent.
        QTest::keyClicks(form->userNameEdit, QStringLiteral("sa"));
        QCOMPARE(form->userNameEdit->text(), QStringLiteral("sa"));
        // Stop waiting hides the panel and enables Test again while the form stays open.
        form->testPanel->cancelButton->click();
        QVERIFY(!form->testPanel->isVisibleTo(form));
        QVERIFY(form->testButton->isEnabled());

        // A test still running when the form closes never reports to it.
        form->testButton->click();
        // The form is closed with a test still running. The later event processing would deliver
        // any late result, and none may show.
        form->cancelButton->click();
        QTRY_VERIFY(!form);
        silent.reset();
        QVERIFY(ConnectionTester::waitForWorkers(kResultWaitMs));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(s.dialogs.texts(), QStringList());
    }

    void removeAsksNamingTheSlots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("left");
        // The question lists slots 1 and 3, the two that use the name in either case. Slot 2 uses
        // OTHER and is not named.
        const QString used = QStringLiteral("ฐานข้อมูลที่ 1, 3 ใช้ PAYROLL อยู่\nเมื่อลบแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของ"
                                            "ฐานข้อมูลที่เหล่านั้นใหม่\n\nต้องการลบ PAYROLL หรือไม่");
        // Answering No leaves the list and the file as they were.
        QTest::newRow("used, No") << "PAYROLL" << answer::No << used << QStringList{"PAYROLL", "SQLPAY", "VLMCWEB"};
        QTest::newRow("used, Yes") << "PAYROLL" << answer::Yes << used << QStringList{"SQLPAY", "VLMCWEB"};
        // A name no slot uses gets the short question only.
        QTest::newRow("unused, Yes") << "SQLPAY" << answer::Yes << "ต้องการลบ SQLPAY หรือไม่"
                                     << QStringList{"PAYROLL", "VLMCWEB"};
    }
    void removeAsksNamingTheSlots()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QStringList, left);
        Setup s;
        s.start();
        s.useSlots({QStringLiteral("1, 'PAYROLL'"), QStringLiteral("3, 'payroll'"), QStringLiteral("2, 'OTHER'")});
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        Setup::select(d, name);
        const QByteArray before = s.defsBytes();
        // The answer is queued before the click, because the box is asked for synchronously during
        // it.
        s.dialogs.answers << answer;
        d->removeButton->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown.first().kind, ScriptedDialogs::Kind::Box);
        QCOMPARE(s.dialogs.shown.first().text, question);
        QCOMPARE(s.dialogs.shown.first().caption, QStringLiteral("ฐานข้อมูลเงินเดือน"));
        QCOMPARE(s.dialogs.shown.first().flags, mb::IconWarning | mb::YesNo);
        QCOMPARE(itemTexts(d->definitionList), left);
        // A fresh read of the file must give the same names as the dialog's list.
        QCOMPARE(ConnectionDefinitions(s.p.connDefsPath()).names(), left);
        // After a Yes, the selection goes to the name that took the removed one's row. Removing
        // PAYROLL, at row 0, selects SQLPAY; removing SQLPAY, at row 1, selects VLMCWEB.
        if (answer == answer::No)
            QCOMPARE(s.defsBytes(), before);
        else
            QCOMPARE(d->selectedName(), left.first() == QLatin1String("PAYROLL") ? QStringLiteral("VLMCWEB") : left.first());
    }

    void renameAsksWhenSlotsUseTheName()
    {
        Setup s;
        s.start();
        s.useSlots({QStringLiteral("2, 'PAYROLL'")});
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        QPointer<DefinitionForm> form = Setup::openForm(d, QStringLiteral("PAYROLL"));
        QVERIFY(form);
        const QByteArray before = s.defsBytes();

        // A change of letter case only: the service still finds it.
        Setup::retype(form->nameEdit, QStringLiteral("Payroll"));
        // A case-only rename saves without asking, although slot 2 uses the name.
        form->saveButton->click();
        QTRY_VERIFY(!form);
        QCOMPARE(s.dialogs.shown.size(), 0);
        QCOMPARE(itemTexts(d->definitionList), (QStringList{"Payroll", "SQLPAY", "VLMCWEB"}));

        d->editButton->click();
        form = d->openForm();
        QVERIFY(form);
        Setup::retype(form->nameEdit, QStringLiteral("PAY2"));
        s.dialogs.answers << answer::No;
        form->saveButton->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        // A real rename asks first. The question names slot 2 and the name as it now stands,
        // "Payroll", and ends by naming the old and the new names.
        QVERIFY2(s.dialogs.shown.first().text.startsWith(QStringLiteral("ฐานข้อมูลที่ 2 ใช้ Payroll อยู่\n")),
                 qPrintable(s.dialogs.shown.first().text));
        QVERIFY(s.dialogs.shown.first().text.endsWith(QStringLiteral("ต้องการเปลี่ยนชื่อ Payroll เป็น PAY2 หรือไม่")));
        // The form asks in its own name, as the list does in its.
        QCOMPARE(s.dialogs.shown.first().caption, QStringLiteral("แก้ไขฐานข้อมูลเงินเดือน"));
        QVERIFY(form);
        // After No, the form stays open and the file keeps the earlier case-only rename.
        QCOMPARE(s.defsBytes(), QByteArray(before).replace("[PAYROLL]", "[Payroll]"));
        s.dialogs.answers << answer::Yes;
        form->saveButton->click();
        QTRY_VERIFY(!form);
        // After Yes, the section is renamed in place, and the dialog's list follows.
        QCOMPARE(s.defsBytes(), QByteArray(before).replace("[PAYROLL]", "[PAY2]"));
        QCOMPARE(itemTexts(d->definitionList), (QStringList{"PAY2", "SQLPAY", "VLMCWEB"}));
    }

    void refusalIsShownAndTheFormStays()
    {
        Setup s;
        s.start();
        DefinitionsDialog *d = s.openDialog();
        QVERIFY(d);
        QPointer<DefinitionForm> form = Setup::openForm(d, QString());
        QVERIFY(form);
        // The lower-case "sqlpay" collides with SQLPAY regardless of case.
        QTest::keyClicks(form->nameEdit, QStringLiteral("sqlpay"));
        const QByteArray before = s.defsBytes();
        form->saveButton->click();
        QCOMPARE(s.dialogs.texts(),
                 QStringList{"มีฐานข้อมูลชื่อ \"SQLPAY\" อยู่แล้ว (ชื่อที่ต่างกันแค่ตัวพิมพ์เล็กหรือใหญ่ถือว่าซ้ำกัน)"});
        // A refusal is a plain message, not a question.
        QCOMPARE(s.dialogs.shown.first().kind, ScriptedDialogs::Kind::Message);
        QVERIFY(form);
        // The message stands over the form, and the window's own over the window.
        QCOMPARE(s.dialogs.shown.first().owner, form.data());
        QCOMPARE(s.defsBytes(), before);
        form->reject();
        // The recorded dialogs are cleared, so the next owner check sees only the window's own
        // message.
        s.dialogs.clear();
        s.window->generalTab->saveGeneralButton->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown.first().owner, s.window.get());
    }

    void closeKeepsTypedTextAndPickWhileTheNameExists()
    {
        Setup s;
        SettingsWindow &f = s.start();
        // A typed text that is no entry stays as typed.
        f.generalTab->payrollDbList->setEditText(QStringLiteral("typed"));
        QPointer<DefinitionsDialog> d = s.openDialog();
        QVERIFY(d);
        d->closeButton->click();
        QTRY_VERIFY(!d);
        QCOMPARE(f.generalTab->payrollDbList->currentText(), QStringLiteral("typed"));
        QCOMPARE(f.generalTab->payrollDbList->currentIndex(), -1);

        // A pick whose definition is removed is no pick any more.
        QVERIFY(f.generalTab->payrollDbList->selectExact(QStringLiteral("SQLPAY")));
        d = s.openDialog();
        QVERIFY(d);
        Setup::select(d, QStringLiteral("SQLPAY"));
        s.dialogs.answers << answer::Yes;
        // The queued Yes answers the removal question, so SQLPAY is gone before Close reloads the
        // window's list.
        d->removeButton->click();
        d->closeButton->click();
        QTRY_VERIFY(!d);
        QCOMPARE(itemTexts(f.generalTab->payrollDbList), (QStringList{"PAYROLL", "VLMCWEB"}));
        // The removed name's text stays in the combo but no longer counts as a pick, so the index
        // is -1.
        QCOMPARE(f.generalTab->payrollDbList->currentIndex(), -1);
        QCOMPARE(f.generalTab->payrollDbList->currentText(), QStringLiteral("SQLPAY"));
        // The save then asks for a payroll database again.
        QCOMPARE(s.dialogs.errors(), QStringList());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots as tests,
// initTestCase first.
QTEST_MAIN(TestDefinitions)
#include "tst_definitions.moc"
