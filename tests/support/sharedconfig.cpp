/*
 * Builds shared-configuration fixtures and drives the settings window. addPayroll appends a
 * PAYROLL payroll database and its definition to the test's definitions file and writes a two-slot
 * velmic.ini. makeOneSlotConfiguration builds on it, then rewrites velmic.ini for one slot and
 * saves that slot's row. runSetupScript runs the server set-up script as a bash child against the
 * test's server and program folder. showInFront, typeInto and saveSlot work the window through
 * real widget events, as an administrator would.
 */
#include "support/sharedconfig.h"
#include "app/fields.h"
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "configdb/configdb.h"
#include "configdb/slotsettings.h"
#include "settings/programsettings.h"
#include "support/dbcheck.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using namespace velmic;

bool showInFront(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    // qWaitForWindowActive waits a limited time, so a platform that never activates the window
    // gives false rather than hanging.
    return QTest::qWaitForWindowActive(&window);
}

void typeInto(ListBox *box, const QString &text)
{
    // Selecting first makes the typed characters replace whatever the field held.
    box->lineEdit()->selectAll();
    // Each character goes as its own key event, with Key_unknown and the character as text, so
    // characters that have no Qt key code, such as Thai, still reach the field.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

ScriptRun runSetupScript(const FirebirdTestServer &srv, const TempProgramDir &p)
{
    // The script works on a program folder with the tool installed, so the executable is copied in
    // first.
    p.installExecutable();
    QProcess sh;
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start(QStringLiteral("bash"),
             {QStringLiteral(VELMIC_SOURCE_DIR "/scripts/setup-server.sh"), QStringLiteral("--no-install"),
              QStringLiteral("--program-dir"), p.programDir(), QStringLiteral("--defs"), p.connDefsPath(),
              QStringLiteral("--firebird-conf"), srv.root(), QStringLiteral("--server"), srv.server(),
              QStringLiteral("--data-dir"), srv.dataDir()});
    // With standard input closed, a prompt in the script reads end of input instead of waiting out
    // the timeout.
    sh.closeWriteChannel();
    ScriptRun r;
    // exitCode stays -1 when the script runs past 120 s or does not end by a normal exit; the
    // merged standard output and error are read in every case.
    if (sh.waitForFinished(120000))
        r.exitCode = sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1;
    r.output = QString::fromUtf8(sh.readAll());
    return r;
}

// The value of a key of the VLMCWEB section as the test wrote or the tool left it.
QString defValue(const TempProgramDir &p, const QString &key)
{
    // Scans every line of the file, not only the VLMCWEB section, and returns the rest of the
    // first line whose key matches without regard to case; for example, key Database and the line
    // "database=/x.fdb" give "/x.fdb". No match gives a null QString.
    for (const QString &line : QString::fromUtf8(TempProgramDir::readFile(p.connDefsPath())).split(u'\n')) {
        const QString l = line.trimmed();
        if (l.startsWith(key + u'=', Qt::CaseInsensitive))
            return l.mid(key.size() + 1);
    }
    return {};
}

// A payroll database for the general tab's save, and its definition.
void addPayroll(const TempProgramDir &p)
{
    const QString payroll = p.root() + QStringLiteral("payroll/PAY.fdb");
    makePayrollDatabase(payroll, QStringLiteral("บริษัท หนึ่ง จำกัด"), QStringLiteral("One Co"));
    QByteArray defs = TempProgramDir::readFile(p.connDefsPath());
    // The leading CRLF keeps the new section off the last line of whatever the file held.
    defs += QStringLiteral("\r\n[PAYROLL]\r\nDriverID=FB\r\nDatabase=%1\r\n").arg(payroll).toUtf8();
    TempProgramDir::writeFile(p.connDefsPath(), defs);
    TempProgramDir::writeFile(p.programDir() + QStringLiteral("velmic.ini"),
                              "[program]\r\nport=8080\r\nDBCount=2\r\nCountLogin=5\r\n");
    QDir().mkpath(p.programDir() + QStringLiteral("wwwroot/Docs"));
}

void makeOneSlotConfiguration(const TempProgramDir &p)
{
    ConfigDatabase db(p.context(), QStringLiteral("oneSlotConfiguration"));
    db.open();
    db.ensureTables();
    db.seedStandardDocTypes();
    addPayroll(p);
    // Replaces the two-slot velmic.ini that addPayroll wrote with a one-slot one.
    ProgramSettingsFile(p.programDir() + QStringLiteral("velmic.ini"), p.connDefsPath()).write(8080, 1, 5);
    SlotSettings(db.connection())
        .save(1,
              SlotRow{QStringLiteral("PAYROLL"), QStringLiteral("สาขา"), QStringLiteral("Branch"), QStringLiteral("Docs"),
                      QStringLiteral("BR"), QStringLiteral("/img"), {}},
              std::nullopt);
}

void saveSlot(SettingsWindow &w, const QString &thaiName)
{
    // The lists take typed text followed by Enter, as a pick from the list; the plain edits are
    // set directly.
    typeInto(w.generalTab->slotList, QStringLiteral("1"));
    typeInto(w.generalTab->payrollDbList, QStringLiteral("PAYROLL"));
    typeInto(w.generalTab->documentFolderList, QStringLiteral("Docs"));
    w.generalTab->displayNameThEdit->setText(thaiName);
    w.generalTab->shortNameEdit->setText(QStringLiteral("ABC"));
    w.generalTab->pictureFolderEdit->setText(QStringLiteral("/srv/img"));
    w.generalTab->leaveLinkEdit->setText(QStringLiteral("https://leave.example"));
    w.generalTab->saveGeneralButton->click();
}

